#include "core/guard/PromptContentRepairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scrivlet {
namespace {

using Strings = std::vector<std::string>;

struct Case {
    std::string draft, output, expected;
};

const std::string sales = "write a python script that reads sales.csv and finds the top customers";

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
        {"refactor this to use async await", "Refactor this to use async/await. Show the refactored code with a brief note.",
         {}},
        {"give me a lasagna recipe", "Give me a lasagna recipe for four people that takes under an hour.",
         {"under an hour", "four"}},
        {"give me a lasagna recipe", "Give me a lasagna recipe. List the ingredients first, then the steps.", {}},
        {"fix the bug", "Fix the bug and add tests, with error handling, in under 50 lines.",
         {"in under 50 lines", "error handling", "add tests"}},  // "50" is part of the limit
        {"fix the bug and test it", "Fix the bug and add tests.", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::addedAsksToPrompt(c.draft, c.output), c.asks) << c.output;
}

TEST(StrippingAddedDeliverables, Table) {
    const Case cases[] = {
        {"refactor the checkout function in cart.ts so its easier to read",
         "Refactor the checkout function in cart.ts to make it easier to read. Use clearer variable names, and add "
         "comments explaining the less obvious sections.",
         "Refactor the checkout function in cart.ts to make it easier to read. Use clearer variable names."},
        {"refactor this", "Refactor this function and show the refactored code with a brief note.",
         "Refactor this function and show the refactored code with a brief note."},
        {"write a python script that reads sales.csv",
         "Write a Python script that reads sales.csv. Make the code clear and comment the main steps.",
         "Write a Python script that reads sales.csv. Make the code clear."},
        {"refactor the checkout function so its easier to read",
         "Refactor the checkout function. Keep the same behaviour. Explain what each new function does and why you "
         "split it that way.",
         "Refactor the checkout function. Keep the same behaviour. Explain what each new function does and why you "
         "split it that way."},
        {"explain how this regex works", "Explain how this regex works, part by part.",
         "Explain how this regex works, part by part."},
        {sales,
         "Write a Python script that reads sales.csv and finds the top customers. Handle the case where the file "
         "doesn't exist.",
         "Write a Python script that reads sales.csv and finds the top customers."},
        {"fix this", "Fix this function. Briefly explain what caused the error.",
         "Fix this function. Briefly explain what caused the error."},
        {"read sales.csv and find the top customers",
         "Read sales.csv and find the top customers by total sales, then include tests for it.",
         "Read sales.csv and find the top customers by total sales, then include tests for it."},
        {"fix it and add tests", "Fix the function and add tests for the empty case.",
         "Fix the function and add tests for the empty case."},
        {"sort the list", "Sort the list.\nAdd type hints.\nDone.", "Sort the list.\n\nDone."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputGuard::strippingAddedDeliverables(c.draft, c.output), c.expected) << c.output;
}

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
    EXPECT_FALSE(OutputGuard::rulesAskForShortPrompts({"keep emails brief", "prompts in english"}));
    EXPECT_FALSE(OutputGuard::rulesAskForShortPrompts({}));
}

TEST(StrippingRuleName, Table) {
    const Strings acme{"acme labs"};
    const Case cases[] = {
        {"our new scheduling feature is live, would love your feedback on it",
         "Hi,\n\nOur new scheduling feature at Acme Labs is live.", "Hi,\n\nOur new scheduling feature is live."},
        {"acme shipped it", "Acme Labs shipped it at Acme Labs.", "Acme Labs shipped it at Acme Labs."},
        {"we shipped it", "Acme Labs\u2019s team shipped it.", "our team shipped it."},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::strippingRuleName(c.draft, c.output, acme), c.expected) << c.output;
    EXPECT_EQ(OutputGuard::strippingRuleName("x", "From Acme Labs.", {}), "From Acme Labs.");
}

}  // namespace
}  // namespace scrivlet
