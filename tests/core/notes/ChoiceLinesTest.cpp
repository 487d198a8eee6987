#include "core/notes/ChoiceLines.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

namespace scrivlet::RewriteTrailer {
namespace {

using Lines = std::vector<std::string>;

TEST(ChoiceLines, GroupedChoices) {
    struct Case {
        std::string name;
        Lines choices;
        Lines expected;
        int budget = 110;
        int maxLines = 3;
    };
    const std::vector<Case> cases{
        {"no choices", {}, {}},
        {"a short list stays a plain list", {"legible at 16px", "one accent colour"},
         {"chose: legible at 16px, one accent colour"}},
        {"three short choices stay plain", {"red", "blue", "calm"}, {"chose: red, blue, calm"}},
        {"four are always grouped", {"red", "blue", "calm", "flat"},
         {"chose: colour (red, blue), mood (calm), style (flat)"}},
        // Adding the second light phrase to the first line would make it 128 characters long.
        {"one kind shares an entry until the line is full",
         {"nestled", "rising", "warm golden light from the windows", "strong contrast between light and shadow",
          "photorealistic medium", "window light and tree shadows"},
         {"chose: setting (nestled), details (rising), warm golden light from the windows",
          "chose: light (strong contrast between light and shadow, window light and tree shadows), "
          "photorealistic medium"}},
        // Five lines both as they are and compacted: the last line takes the rest, over the budget.
        {"the last line takes the rest",
         {"business", "commit to one style", "example minimalist geometric or typographic",
          "logo must work in full colour and in solid black", "stay legible from favicon size up to large signage",
          "avoid gradients", "drop shadows and photographic elements", "scalable vector on a transparent background",
          "wordmark variant", "geometric or icon-based style", "scalability as the constraint"},
         {"chose: details (business), style (one style, minimalist geometric or typographic)",
          "chose: geometric or icon-based style, must work in full colour and in solid black",
          "chose: size (legible from favicon size up to large signage, scalable vector on transparent background, "
          "scalability as constraint), limits (avoid gradients), medium (drop shadows and photographic elements), "
          "deliverables (wordmark variant)"}},
        {"one phrase over the budget still gets its own line",
         {"a", "b", "c", "a very long phrase that is much longer than the tiny budget allows"},
         {"chose: details (a, b, c)", "chose: details (a very long phrase that is much longer than the tiny budget allows)"},
         30},
        // Seven lines at this budget: the first stays, the rest merge kind by kind into the last.
        {"the overflow line merges adjacent entries of a kind",
         {"red", "blue", "green", "calm", "quiet", "flat", "bold"},
         {"chose: colour (red)", "chose: colour (blue, green), mood (calm, quiet), style (flat, bold)"},
         24,
         2},
    };
    for (const Case& c : cases) EXPECT_EQ(groupedChoices(c.choices, c.budget, c.maxLines), c.expected) << c.name;
}

TEST(ChoiceLines, ChoiceKind) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"legible from favicon size up to large signage", "size"},
        {"avoid gradients", "limits"},
        {"1024px wide", "size"},
        {"3d render", "medium"},
        {"sky", "setting"},
        {"skyline", "details"},
        {"strong contrast between light and shadow", "light"},
        {"illustrated cover", "medium"},
        {"no people", "limits"},
        {"nothing matches here", "details"},
    };
    for (const auto& [phrase, kind] : cases) EXPECT_EQ(choiceKind(phrase), kind) << phrase;
}

TEST(ChoiceLines, CompactChoice) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"commit to one style", "one style"},
        {"scalable vector on a transparent background", "scalable vector on transparent background"},
        {"logo must work in full colour and in solid black", "must work in full colour and in solid black"},
        {"the logo, please", "the logo, please"},
        {"to and from", "to and from"},
        {"keep it to, please", "it to,"},
    };
    for (const auto& [phrase, compact] : cases) EXPECT_EQ(compactChoice(phrase), compact) << phrase;
}

}  // namespace
}  // namespace scrivlet::RewriteTrailer

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(ChoiceLines, TheSuiteRows) {
    suite::expectSuiteRows(cases::FidelityOp::groupedChoices, [](const cases::FidelityRow& r) { return cases::listOutcome(RewriteTrailer::groupedChoices(r.notes, 110, 3)); });
}

}  // namespace
}  // namespace scrivlet
