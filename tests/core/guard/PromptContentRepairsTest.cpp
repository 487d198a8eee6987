/*
 * Checks that a rewritten prompt asks for no more than its draft did. addedAsksToPrompt only
 * reports additions, while the other operations cut text: added deliverables, sentences beyond a
 * length limit, or a name known from the user's rules. shorteningToRule is given no rules, so
 * whether a rule wants short prompts is a separate question, answered by rulesAskForShortPrompts.
 */
#include "core/guard/PromptContentRepairs.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"
#include "core/guard/RepairPipeline.h"

#include <string>
#include <vector>

namespace scrivlet {
namespace {

using Strings = std::vector<std::string>;

struct Case {
    std::string draft, output, expected;
};

// Two tables below use this draft, so a change of wording affects both.
const std::string sales = "write a python script that reads sales.csv and finds the top customers";

// The asks come back in lower case and not in text order: "under an hour" is listed before "four",
// although "four people" stands first in the rewrite. A number inside a longer finding is not
// listed again. The draft's "test it" already covers "add tests", so that row expects an empty
// list.
TEST(AddedAsksToPrompt, Table) {
    struct AskCase {
        std::string draft, output;
        Strings asks;
    } cases[] = {
        {sales, "Write a Python script that reads sales.csv. Show the results, printed or saved to a new CSV file.",
         {"saved to a new csv file"}},
        {"write a python script that dedupes rows in data.csv by email",
         "Write a Python script that removes duplicate rows from data.csv by email and writes the result to a new CSV "
         "file.",
         {"writes the result to a new csv file"}},
        {"give me a lasagna recipe", "Give me a lasagna recipe for four people that takes under an hour.",
         {"under an hour", "four"}},
        {"fix the bug", "Fix the bug and add tests, with error handling, in under 50 lines.",
         {"in under 50 lines", "error handling", "add tests"}},  // "50" is part of the limit
        {"fix the bug and test it", "Fix the bug and add tests.", {}},
        {"pack the items", "Pack the items in 120 boxes of 12, then 7.", {"120", "7"}},  // "12" is inside "120"
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::addedAsksToPrompt(c.draft, c.output), c.asks) << c.output;
}

// The cut can be smaller than a sentence: ", and add comments" goes with the rest of its clause,
// while "Use clearer variable names" stays and gets the full stop. When a sentence fills its own
// line, the line breaks on both sides remain, which leaves an empty line in the last row.
TEST(StrippingAddedDeliverables, Table) {
    const Case cases[] = {
        {"refactor the checkout function in cart.ts so its easier to read",
         "Refactor the checkout function in cart.ts to make it easier to read. Use clearer variable names, and add "
         "comments explaining the less obvious sections.",
         "Refactor the checkout function in cart.ts to make it easier to read. Use clearer variable names."},
        {"refactor the checkout function so its easier to read",
         "Refactor the checkout function. Keep the same behaviour. Explain what each new function does and why you "
         "split it that way.",
         "Refactor the checkout function. Keep the same behaviour. Explain what each new function does and why you "
         "split it that way."},
        {sales,
         "Write a Python script that reads sales.csv and finds the top customers. Handle the case where the file "
         "doesn't exist.",
         "Write a Python script that reads sales.csv and finds the top customers."},
        {"sort the list", "Sort the list.\nAdd type hints.\nDone.", "Sort the list.\n\nDone."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputGuard::strippingAddedDeliverables(c.draft, c.output), c.expected) << c.output;
}

// The limit is three words for each word of the draft, but at least 12. The seven-word vaccine
// draft allows 21: its first two sentences make 15 words, and the third would bring them to 30, so
// it goes. Exactly 12 still fits in the second row. Whole sentences are dropped and the first one
// stays even when it is too long by itself. The two-line text keeps all its 16 words against a
// limit of 12.
TEST(ShorteningToRule, Table) {
    const std::string vaccines =
        "Explain how vaccines train the immune system to recognise pathogens. Cover antibodies and memory cells. Keep it "
        "clear for someone with no biology background, and say why boosters are needed.";
    const Case cases[] = {
        {"explain how vaccines train the immune system", vaccines,
         "Explain how vaccines train the immune system to recognise pathogens. Cover antibodies and memory cells."},
        // Three words give the limit 12, not 9.
        {"explain vaccines please", "One two three four five. Six seven eight nine ten eleven twelve. Thirteen.",
         "One two three four five. Six seven eight nine ten eleven twelve."},
        {"a b", "One long sentence that runs on well past any limit of twelve words at all here",
         "One long sentence that runs on well past any limit of twelve words at all here"},
        {"a b", "Line one has words.\nLine two has many more words than twelve in total here ok",
         "Line one has words.\nLine two has many more words than twelve in total here ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::shorteningToRule(c.draft, c.output), c.expected) << c.output;
    EXPECT_TRUE(OutputGuard::rulesAskForShortPrompts({"keep my prompts brief"}));
    // Brevity and prompts must meet in the same rule; here they are spread over two.
    EXPECT_FALSE(OutputGuard::rulesAskForShortPrompts({"keep emails brief", "prompts in english"}));
    EXPECT_FALSE(OutputGuard::rulesAskForShortPrompts({}));
}

// One word of the name in the draft is enough to keep the full name throughout the rewrite.
// Otherwise the possessive, with a curly apostrophe here, becomes "our", in lower case even where
// it opens the sentence.
TEST(StrippingRuleName, Table) {
    // The name is given in lower case and still matches the capitalised form in the rewrite.
    const Strings acme{"acme labs"};
    const Case cases[] = {
        {"acme shipped it", "Acme Labs shipped it at Acme Labs.", "Acme Labs shipped it at Acme Labs."},
        {"we shipped it", "Acme Labs\u2019s team shipped it.", "our team shipped it."},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::strippingRuleName(c.draft, c.output, acme), c.expected) << c.output;
    // With no names to look for, the text comes back as it was.
    EXPECT_EQ(OutputGuard::strippingRuleName("x", "From Acme Labs.", {}), "From Acme Labs.");
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(PromptContentRepairs, TheSuiteRows) {
    suite::expectSuiteRows(cases::FidelityOp::strippingAddedDeliverables, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::strippingAddedDeliverables(r.draft, r.output)); });
    // Unlike the table above, which passes a ready list, the names are drawn from the row's rules
    // first, so these rows test ruleNames along with the repair.
    suite::expectSuiteRows(cases::FidelityOp::strippingRuleName, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::strippingRuleName(r.draft, r.output, OutputGuard::ruleNames(r.rules))); });
    suite::expectSuiteRows(cases::FidelityOp::shorteningToRule, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::shorteningToRule(r.draft, r.output)); });
    // This operation yields a list instead of a text, hence listOutcome.
    suite::expectSuiteRows(cases::FidelityOp::addedAsksToPrompt, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::addedAsksToPrompt(r.draft, r.output)); });
}

}  // namespace
}  // namespace scrivlet
