#include "core/guard/ParameterRepairs.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include <string>
#include <vector>

namespace scrivlet {
namespace {

const std::string founder =
    "prompt: a tired founder at 2am in a dark office, laptop glow, film grain, --ar 16:9 --v 6";

struct Case {
    std::string draft, output, expected;
};

TEST(RestoringParameters, Table) {
    const Case cases[] = {
        {founder, "a tired founder at 2am in a dark office, laptop glow on his face, film grain, 16:9 aspect ratio",
         "a tired founder at 2am in a dark office, laptop glow on his face, film grain --ar 16:9 --v 6"},
        {founder, "founder at 2am, film grain --ar 16:9 --v 6", "founder at 2am, film grain --ar 16:9 --v 6"},
        {founder, "founder at 2am,\n  film grain --ar   16:9\n--v 6", "founder at 2am,\n  film grain --ar   16:9\n--v 6"},
        {"a cat --ar 3:2", "a cat --AR 3:2", "a cat --ar 3:2"},  // a flag whose case changed counts as lost
        {"a cat --ar 3:2", "a cat --ar 4:5", "a cat --ar 3:2"},  // so does a changed value
        {"a cat --ar 3:2", "a cat, aspect ratio: 3:2", "a cat --ar 3:2"},
        {"a cat --ar 3:2", "a cat in a 3:2 format", "a cat --ar 3:2"},
        {"a lighthouse --no people, text --ar 3:2", "a lighthouse --no boats --ar 3:2",
         "a lighthouse --ar 3:2 --no people, text"},
        {"a cat", "a cat --ar 3:2", "a cat --ar 3:2"},  // no flag in the draft
        // A lost short flag does not cut into a longer flag that starts with its name.
        {"a cat --s 250 --stylize 250", "a cat --stylize 250", "a cat --stylize 250 --s 250"},
        {"a cat --c 20", "a cat --chaos 20 --c 5", "a cat --chaos 20 --c 20"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::restoringParameters(c.draft, c.output), c.expected) << c.output;
}

TEST(ParametersLast, Table) {
    const Case cases[] = {
        {"a founder, film grain --ar 16:9 --v 6", "a founder at his desk, film grain, --ar 16:9 --v 6",
         "a founder at his desk, film grain --ar 16:9 --v 6"},
        {"a cat --v 6", "a cat --v 6.1 on a mat", "a cat --v 6.1 on a mat --v 6"},  // a longer value is another flag
        {"a cat --no dogs, birds", "--ar 1:1, a cat without any birds in frame, with no dogs",
         "--ar 1:1, a cat --no dogs, birds"},
        {"a cat", "a cat --ar 3:2 in the sun", "a cat --ar 3:2 in the sun"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::parametersLast(c.draft, c.output), c.expected) << c.output;
}

TEST(LostWeights, VerbatimOrLost) {
    using Strings = std::vector<std::string>;
    EXPECT_EQ(OutputGuard::lostWeights("cat::2 dog::-0.5 sky:: --ar 3:2", "cat::2 dog::0.5 --ar 3:2"),
              (Strings{"dog::-0.5", "sky::"}));
    EXPECT_TRUE(OutputGuard::lostWeights("a cat --ar 3:2", "a dog").empty());
}

TEST(Squashed, OneSpaceBetweenPieces) {
    EXPECT_EQ(OutputGuard::squashed("  a\n\tb   c \n"), "a b c");
    EXPECT_EQ(OutputGuard::squashed(" \n "), "");
    // Any White_Space is a gap; bad bytes stay as they were, inside their piece.
    EXPECT_EQ(OutputGuard::squashed("\u00A0x\u3000y\xFF\u2028z"), "x y\xFF z");
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(ParameterRepairs, TheSuiteRows) {
    suite::expectSuiteRows(cases::FidelityOp::restoringParameters, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::restoringParameters(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::parametersLast, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::parametersLast(r.draft, r.output)); });
}

}  // namespace
}  // namespace scrivlet
