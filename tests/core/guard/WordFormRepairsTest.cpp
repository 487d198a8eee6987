#include "core/guard/WordFormRepairs.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include <string>
#include <vector>

namespace scrivlet {
namespace {

struct Case {
    std::string draft, output, expected;
};

TEST(RestoringContractions, Table) {
    const Case cases[] = {
        {"ill catch up on the notes later, dont wait", "I will catch up on the notes later. Do not wait.",
         "I'll catch up on the notes later. Don't wait."},
        {"thats it", "That is. It is done, it is.", "That is. It's done, it is."},  // not before punctuation
        {"it\u2019s fine, dont worry", "It is fine, do not worry.", "It\u2019s fine, don\u2019t worry."},
        {"we're in", "We are in and they are not coming.", "We're in and they're not coming."},  // pairs in table order
        {"cant make it", "I cannot make it.", "I can't make it."},
        {"this is it", "This is it.", "This is it."},  // "this is" is no pair; "bit is" is not "it is"
        {"ok", "The habit is good and i am in.", "The habit is good and I'm in."},
        // Long forms in any case, also where only case folding makes them equal ("\u017F" is s).
        {"ok", "It wa\u017F not here and WE ARE in.", "It wasn't here and We're in."},
        // Long forms right after a digit, an underscore, a quote or a hyphen, or between spaces
        // outside ASCII, are repaired; after a letter outside ASCII they are not words.
        {"ok", "Item 5is not ready, and 7do not wait.", "Item 5isn't ready, and 7don't wait."},
        {"ok", "The key_is not set; \"do not wait\" he said.", "The key_isn't set; \"don't wait\" he said."},
        {"ok", "Caf\u00E9is not open. Stop-do not go.", "Caf\u00E9is not open. Stop-don't go."},
        {"ok", "We\u00A0are\u00A0in now.", "We're\u00A0in now."},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::restoringContractions(c.draft, c.output), c.expected) << c.output;
}

TEST(RestoringSpelling, EachWordKeepsTheDraftsVariety) {
    const Case cases[] = {
        {"the colour is off", "COLOR is off.", "Colour is off."},
        {"the colour is off", "The hue is off.", "The hue is off."},
        {"ok", "The colour is off.", "The colour is off."},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::restoringSpelling(c.draft, c.output), c.expected) << c.output;
}

TEST(Spelled, Forms) {
    using Strings = std::vector<std::string>;
    EXPECT_EQ(OutputGuard::spelled(40), Strings{"forty"});
    EXPECT_EQ(OutputGuard::spelled(42), (Strings{"forty-two", "forty two"}));
    EXPECT_EQ(OutputGuard::spelled(13), Strings{"thirteen"});
    EXPECT_EQ(OutputGuard::spelled(0), Strings{"zero"});
    EXPECT_EQ(OutputGuard::spelled(100), (Strings{"one hundred", "a hundred"}));
    EXPECT_TRUE(OutputGuard::spelled(101).empty());
    EXPECT_TRUE(OutputGuard::spelled(-1).empty());
}

TEST(RestoringDigits, Table) {
    const Case cases[] = {
        {"can we get 25 copies", "Could we get twenty-five copies?", "Could we get 25 copies?"},
        {"can we get 25 copies", "Could we get twenty five copies?", "Could we get 25 copies?"},
        {"25 copies please", "Twenty-five copies, please.", "Twenty-five copies, please."},  // opens a sentence
        {"for over 50 seats", "For over fifty seats.", "For over 50 seats."},
        {"100 people", "About a hundred people.", "About 100 people."},
        {"it costs 3.50, at 10:30 on 12/05, up 50%", "It costs three fifty, at ten thirty on twelve, up fifty percent.",
         "It costs three fifty, at ten thirty on twelve, up fifty percent."},
        {"we need 12", "We need 12.", "We need 12."},
        // A number the draft repeats puts its digits back once, where the spelling first stands.
        {"send 25, then 25", "Send twenty-five, then twenty-five.", "Send 25, then twenty-five."},
        {"room 7 and 250 chairs", "Room seven and two hundred fifty chairs.", "Room seven and two hundred fifty chairs."},
        {"\u0665\u0660 seats", "fifty seats", "fifty seats"},  // digits of another script are not read
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::restoringDigits(c.draft, c.output), c.expected) << c.draft;
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(WordFormRepairs, TheSuiteRows) {
    suite::expectSuiteRows(cases::FidelityOp::restoringContractions, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::restoringContractions(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::restoringSpelling, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::restoringSpelling(r.draft, r.output)); });
}

}  // namespace
}  // namespace scrivlet
