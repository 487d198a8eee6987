#include "core/notes/ChoiceNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/SuiteRows.h"

#include "core/language/NoteText.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::RewriteTrailer {
namespace {

using Lines = std::vector<std::string>;

const std::string logoPrompt =
    "Design a logo for my business. Commit to one style, for example minimalist geometric or typographic. The logo "
    "must work in full colour and in solid black, and stay legible from favicon size up to large signage. Avoid "
    "gradients, drop shadows and photographic elements. Deliver it as a scalable vector on a transparent "
    "background, with a wordmark variant.";
const std::string cabinPrompt =
    "Cozy cabin nestled in a forest clearing at night, warm golden light glowing from the windows, smoke curling "
    "from the chimney, surrounded by tall dark trees silhouetted against a starlit sky, snow on the ground and "
    "roof, isolated and peaceful, photorealistic";
const std::string containerPrompt =
    "Explain how Kubernetes works, covering: (1) what problem it solves and its core purpose; (2) the main "
    "components (control plane, nodes, pods) and what each does; (3) how it schedules and runs containers; (4) how "
    "it handles updates and keeps applications running; (5) the key concepts a beginner needs to know "
    "(deployments, services, namespaces). Structure it so someone with no container experience can follow it.";
const std::string workoutBrief =
    "Goal:\nCreate a workout plan I can follow.\n\nContext:\nState what you assume about my level.\n\n"
    "Requirements:\n- Exercises, sets and reps.\n- How to progress.\n\nOutput format:\nAssumptions first, then the "
    "plan.";
const std::string fishermanPrompt =
    "old fisherman mending nets in a cabin, weathered hands working rope by lamplight, eye-level shot, warm golden "
    "light against dark wood interior, photorealistic --ar 3:2";

// What one AI-prompt rewrite must show. Empty fields are not checked.
struct AdditionsCase {
    std::string name = {};
    Lines notes = {};
    std::string draft = {};
    std::string rewrite = {};
    std::optional<Lines> exactly = {};
    Lines named = {};            // each occurs in the "chose:" lines joined with a space
    std::size_t maxChose = 3;    // at most this many "chose:" lines
    Lines once = {};             // each occurs exactly once in all lines joined
    Lines after = {};            // the lines that follow the "chose:" lines, in order
    std::size_t maxLength = 0;   // every line shorter than this
    friend void PrintTo(const AdditionsCase& c, std::ostream* os) { *os << c.name; }
};

class Additions : public testing::TestWithParam<AdditionsCase> {};

TEST_P(Additions, NameWhatTheRewriteDecided) {
    const AdditionsCase& c = GetParam();
    const Lines lines = flaggingAdditions(c.notes, c.draft, c.rewrite);
    const std::string all = textops::join(lines, " | ");
    if (c.exactly) {
        EXPECT_EQ(lines, *c.exactly);
    }
    Lines chose;
    for (const std::string& l : lines)
        if (textops::startsWith(l, "chose: ")) chose.push_back(l);
    EXPECT_LE(chose.size(), c.maxChose) << all;
    const std::string choseText = textops::join(chose, " ");
    for (const std::string& n : c.named) EXPECT_NE(choseText.find(n), std::string::npos) << n << " in " << all;
    for (const std::string& o : c.once) EXPECT_EQ(notetext::occurrences(textops::join(lines, ""), o), 1u) << o << " in " << all;
    if (!c.after.empty()) {
        // The model's other notes follow the "chose:" lines.
        ASSERT_GE(lines.size(), c.after.size());
        EXPECT_EQ(Lines(lines.end() - static_cast<std::ptrdiff_t>(c.after.size()), lines.end()), c.after) << all;
    }
    for (const std::string& l : lines)
        if (c.maxLength) {
            EXPECT_LT(text::graphemeCount(l), c.maxLength) << l;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Additions,
    testing::Values(
        AdditionsCase{.name = "AnAddedSpecificationIsFlagged",
                      .draft = "make me a logo for my coffee shop called bean there",
                      .rewrite = "Design a logo for Bean There, my coffee shop. Keep it legible at 16px, with one "
                                 "accent colour.",
                      .exactly = Lines{"chose: legible at 16px, one accent colour"}},
        AdditionsCase{.name = "AnAdditionInsideAPhraseIsFound",
                      .notes = {"added framing for the aspect ratio",
                                "chose: photorealistic medium, window light and tree shadows"},
                      .draft = "a cabin in the woods at dusk, smoke from the chimney --ar 16:9 --v 6",
                      .rewrite = "A cabin nestled in the woods at dusk with smoke rising from the chimney, warm "
                                 "golden light from the windows, strong contrast between light and shadow, "
                                 "photorealistic --ar 16:9 --v 6",
                      .named = {"nestled", "golden", "strong contrast"},
                      .after = {"added framing for the aspect ratio"},
                      .maxLength = 111},
        AdditionsCase{.name = "TheModelsOwnChoiceIsNotListedTwice",
                      .notes = {"chose: cabin setting, lamplight, eye-level framing, photorealistic style"},
                      .draft = "old fisherman mending nets --ar 3:2",
                      .rewrite = fishermanPrompt,
                      .once = {"lamplight", "photorealistic"}},
        AdditionsCase{.name = "AFlaggedPhraseKeepsItsLastWord",
                      .draft = "old fisherman mending nets --ar 3:2",
                      .rewrite = "old fisherman mending nets, intimate close framing --ar 3:2",
                      .exactly = Lines{"chose: intimate close framing"}},
        AdditionsCase{.name = "EveryInventedImageDetailIsNamed",
                      .draft = "old fisherman mending nets in a cabin",
                      .rewrite = "An old fisherman mending nets in a cabin, thick grey beard, wool sweater, heavy "
                                 "snowfall outside --ar 3:2",
                      .named = {"beard", "snowfall"}},
        AdditionsCase{.name = "ALongLogoPromptFitsInThreeLines",
                      .notes = {"chose: geometric or icon-based style, scalability as the constraint"},
                      .draft = "make me a logo",
                      .rewrite = logoPrompt,
                      .named = {"favicon", "gradients", "transparent", "wordmark", "geometric", "black", "size (",
                                "limits ("}},
        AdditionsCase{.name = "AnImagePromptWithManyDetailsNamesEachOne",
                      .notes = {"chose: forest clearing setting, starlit sky, warm interior light, snow"},
                      .draft = "a cozy cabin in the woods at night",
                      .rewrite = cabinPrompt,
                      .named = {"nestled", "golden", "chimney", "snow", "photorealistic", "peaceful"}},
        AdditionsCase{.name = "ALongEngineeredPromptFitsInThreeLines",
                      .notes = {"chose: beginner level, five-part structure"},
                      .draft = "explain how kubernetes works",
                      .rewrite = containerPrompt,
                      .named = {"beginner", "five-part structure"}},
        AdditionsCase{.name = "ALabelledBriefKeepsTheModelsChoices",
                      .notes = {"chose: weekly structure, progression rules", "assumed: gym access",
                                "changed \u201Cgive me\u201D to \u201CGoal: Create\u201D"},
                      .draft = "give me a workout plan",
                      .rewrite = workoutBrief,
                      .exactly = Lines{"chose: weekly structure, progression rules", "assumed: gym access"}},
        AdditionsCase{.name = "OneModelChoiceWithNoAdditionsIsUnchanged",
                      .notes = {"Chose: red palette", "tightened it"},
                      .draft = "a poster",
                      .rewrite = "a poster",
                      .exactly = Lines{"Chose: red palette", "tightened it"}},
        AdditionsCase{.name = "TwoModelChoicesAreRegrouped",
                      .notes = {"chose: red palette", "picked: bold type", "tightened it"},
                      .draft = "a poster",
                      .rewrite = "a poster",
                      .exactly = Lines{"chose: red palette, bold type", "tightened it"}},
        AdditionsCase{.name = "AChoiceTheDraftMadeIsNotRepeated",
                      .notes = {"chose: red poster", "picked: bold type, red"},
                      .draft = "a red poster",
                      .rewrite = "a red poster",
                      .exactly = Lines{"chose: bold type"}},
        AdditionsCase{.name = "ALongPhraseIsCutToTwelveWords",
                      .draft = "a poster",
                      .rewrite = "a poster with one two three four five six seven eight nine ten eleven twelve "
                                 "thirteen",
                      .exactly = Lines{"chose: one two three four five six seven eight nine ten eleven twelve\u2026"}}),
    [](const testing::TestParamInfo<AdditionsCase>& info) { return info.param.name; });

TEST(ChoiceNotes, SameStem) {
    const std::vector<std::tuple<std::string, std::string, bool>> cases{
        {"scalable", "scalability", true}, {"icon", "iconic", true},   {"tree", "trees", true},
        {"sky", "skyline", false},         {"sky", "sky", true},       {"cat", "cats", false},
        {"light", "lights", true},         {"lamp", "lamplight", true}, {"photo", "photon", true},
        {"photo", "phone", false},         {"café", "cafés", true},
    };
    for (const auto& [a, b, same] : cases) {
        EXPECT_EQ(sameStem(a, b), same) << a << " / " << b;
        EXPECT_EQ(sameStem(b, a), same) << b << " / " << a;
    }
}

// Asked of a whole list at once, the answer is sameStem's against each word in turn.
TEST(ChoiceNotes, StemsAnswerAsSameStemDoes) {
    std::mt19937 rng(3);
    const std::vector<std::string> letters = {"a", "b", "c", "\u00E9", "e\u0301"};
    const auto word = [&] {
        std::string w;
        for (std::size_t k = 1 + rng() % 7; k > 0; --k) w += letters[rng() % letters.size()];
        return w;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> list;
        for (std::size_t k = rng() % 12; k > 0; --k) list.push_back(word());
        const Stems stems(list);
        for (int q = 0; q < 20; ++q) {
            const std::string w = word();
            const bool expected = std::any_of(list.begin(), list.end(), [&](const std::string& d) { return sameStem(d, w); });
            ASSERT_EQ(stems.anySameStem(w), expected) << w;
        }
    }
}

TEST(ChoiceNotes, IsLabelledBrief) {
    EXPECT_TRUE(isLabelledBrief(workoutBrief));
    EXPECT_TRUE(isLabelledBrief("  Goal:\nwrite it\n\tOutput format:\nshort"));
    EXPECT_FALSE(isLabelledBrief("Goal:\nwrite it"));  // one label is not a brief
    EXPECT_FALSE(isLabelledBrief("goal:\nformat:"));   // labels start with a capital
    EXPECT_FALSE(isLabelledBrief("Step 1:\nStep 2:"));  // only letters and spaces before the colon
    EXPECT_FALSE(isLabelledBrief("An extremely long heading line:\nAnother extremely long heading:"));
}

TEST(ChoiceNotes, NumberWordsStartAtTwo) {
    EXPECT_EQ(numberWords().at("three"), 3);
    EXPECT_EQ(numberWords().at("10"), 10);
    EXPECT_FALSE(numberWords().count("one"));
    EXPECT_FALSE(numberWords().count("1"));
}

}  // namespace
}  // namespace scrivlet::RewriteTrailer

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(ChoiceNotes, TheSuiteRows) {
    suite::expectSuiteRows(cases::FidelityOp::flaggingAdditions, [](const cases::FidelityRow& r) { return cases::listOutcome(RewriteTrailer::flaggingAdditions(r.notes, r.draft, r.output)); });
}

}  // namespace
}  // namespace scrivlet
