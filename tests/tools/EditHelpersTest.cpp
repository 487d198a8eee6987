// The suite's helpers over word edits: where a needle stands against the edits, the edits applied,
// and whether a field holds the draft beside the rewrite after a write.
#include <gtest/gtest.h>

#include "tools/cases/EditCases.h"
#include "tools/cases/RepairCases.h"

namespace scrivlet::cases {
namespace {

using TextWriter::Edit;

// An edit is a start, an end and a replacement, with the end exclusive. A needle counts as
// untouched if no edit reaches into its range; touching its border is allowed.
TEST(EditHelpers, Untouched) {
    struct Case {
        const char* what;
        std::string needle;
        std::vector<Edit> edits;
        bool untouched;
    };
    const std::string text = "ping @bruno now";  // "@bruno" is [5, 11)
    // The edit {10, 12} takes the "o" at 10 and the space at 11, so it breaks the needle although
    // it ends outside it.
    const std::vector<Case> cases{
        {"a needle that does not occur", "@ana", {}, false},
        {"no edits", "@bruno", {}, true},
        {"an edit inside the needle", "@bruno", {{7, 8, "x"}}, false},
        {"an edit over its last character", "@bruno", {{10, 12, "o!"}}, false},
        {"an insertion at its first character", "@bruno", {{5, 5, "hey "}}, true},
        {"an insertion just after its last", "@bruno", {{11, 11, ","}}, true},
        {"an insertion strictly inside", "@bruno", {{6, 6, "x"}}, false},
        {"edits around it", "@bruno", {{0, 4, "Ping"}, {12, 15, "now?"}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(untouched(c.needle, c.edits, text), c.untouched) << c.what;
    // Offsets are UTF-16 units: the emoji before the needle counts two.
    EXPECT_FALSE(untouched("@bo", {{3, 4, "B"}}, "\U0001F44B @bo"));
    // The needle is [3, 6) here. Counted in code points it would start at 2, and this edit of the
    // space would wrongly seem to hit it.
    EXPECT_TRUE(untouched("@bo", {{2, 3, "  "}}, "\U0001F44B @bo"));
}

TEST(EditHelpers, Apply) {
    EXPECT_EQ(cases::apply({}, "left alone"), "left alone");
    // A round trip: the edits computed from a draft to its rewrite must rebuild that rewrite
    // exactly when applied to the draft.
    for (const auto& [draft, rewrite] : kRebuildPairs)
        EXPECT_EQ(cases::apply(TextWriter::edits(draft, rewrite), draft), rewrite) << draft;
}

TEST(EditHelpers, HoldsBoth) {
    struct Case {
        const char* what;
        std::string draft, rewritten, after;
        bool both;
    };
    // In "the rewrite alone" the draft's words occur only as the start of the rewrite, which must
    // not count as the draft surviving. A rewrite of white space trims to nothing and never counts
    // as present.
    const std::vector<Case> cases{
        {"an empty rewrite", "hi there", " \n", "hi there", false},
        {"a value without the rewrite", "hi there", "Hi there!", "hi there", false},
        {"draft and rewrite side by side", "hi there", "Hello there!", "hi there Hello there!", true},
        {"in any case", "Hi There", "hello there!", "HI THERE\nHELLO THERE!", true},
        {"the rewrite alone", "hi there", "Hi there, friend", "Hi there, friend", false},
        {"white space at the ends aside", " hi there\n", "\tHello!\n", "  hi there\nhello!  ", true},
    };
    for (const auto& c : cases) EXPECT_EQ(holdsBoth(c.draft, c.rewritten, c.after), c.both) << c.what;
    // The shared append cases bring their own expected answer, so the helper is held to the same
    // table.
    for (const auto& c : appendCases()) EXPECT_EQ(holdsBoth(c.draft, c.rewritten, c.after), c.both) << c.name;
}

}  // namespace
}  // namespace scrivlet::cases
