/*
 * Checks how concrete details such as figures, links, dates, amounts and times are followed from a
 * draft into its output. One group of functions lists details that were added or lost; the other
 * returns the output with amounts or times put back as the draft has them. Both groups take the
 * draft first and the output second, and the tables compare the whole result, so a stray space or
 * a changed order fails. The suite rows at the end run the same functions on shared cases.
 */
#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include "core/guard/CurrencyTimeRepairs.h"
#include "core/guard/DetailDetectors.h"

namespace scrivlet::OutputGuard {
namespace {

using List = std::vector<std::string>;

// The name only labels a failure; several rows share a draft or differ in one word, so the texts
// alone would not say which rule broke.
struct DetectorCase {
    std::string name, draft, output;
    List found;
};

TEST(Details, AddedFigures) {
    // Figures are matched by value, without currency or unit: "$5" in the draft covers "5 pounds",
    // leaving only "6" as new. Clock times are not converted, so "3pm" does not cover "15:00",
    // whose figure ends at the colon and is reported as "15".
    const std::vector<DetectorCase> cases{
        {"one and ordinals", "send it", "Send the one we discussed, the second option.", {}},
        {"a dollar sign in the draft", "it costs $5", "It costs 5 pounds, about 6 euros.", {"6"}},
        {"quid in the draft", "a few quid", "A few quid, so 5 dollars.", {"5"}},
        {"a clock time as a figure", "3pm", "15:00", {"15"}},
        {"units are not compared", "5km", "5 miles", {}},
    };
    for (const DetectorCase& c : cases) EXPECT_EQ(addedFigures(c.draft, c.output), c.found) << c.name;
}

TEST(Details, LostDetails) {
    // Shared by two rows with opposite results: leaving "thurs" out is a loss, spelling it out as
    // "Thursday" is not.
    const std::string h = "happy to jump on a call thurs if easier";
    // Losses are named in the draft's spelling, "Sat" or "thurs". Figures come before links even
    // where the link stands first, as in the row that expects "12" and then the address.
    const std::vector<DetectorCase> cases{
        {"a dropped abbreviated day", h, "Happy to jump on a call if that's easier.", {"thurs"}},
        {"its expansion keeps it", h, "Happy to jump on a call on Thursday if that's easier.", {}},
        {"a lost Sat", "see you Sat", "See you soon.", {"Sat"}},
        {"a dropped link and figure", "see https://x.io/a for the 12 items", "See the link for the items.",
         {"12", "https://x.io/a"}},
        {"a link given twice is reported twice", "https://x.io/a and https://x.io/a", "the link",
         {"https://x.io/a", "https://x.io/a"}},
        {"tmrw survives as tomorrow", "done tmrw", "Done tomorrow.", {}},
        {"a clock time rewritten", "call at 3pm", "Call at 15:00.", {"3pm"}},
    };
    for (const DetectorCase& c : cases) EXPECT_EQ(lostDetails(c.draft, c.output), c.found) << c.name;
}

TEST(Details, AddedDates) {
    // The two texts are read differently: a lower-case "sat" in the draft is enough to account for
    // "Saturday", while a lower-case "may" in the output is not taken as a month.
    const std::vector<DetectorCase> cases{
        {"a lower-case may is no month", "can we talk", "We may talk.", {}},
        {"relative days are not reported", "can we talk", "Can we talk tomorrow?", {}},
        {"sat in the draft in lower case", "sat works", "Saturday works.", {}},
    };
    for (const DetectorCase& c : cases) EXPECT_EQ(addedDates(c.draft, c.output), c.found) << c.name;
}

TEST(Details, MentionsCurrency) {
    // Symbols count as well as words, and words in either case. They must be whole, which is why
    // "pounded" does not count as "pound".
    EXPECT_TRUE(mentionsCurrency("costs ₹50"));
    EXPECT_TRUE(mentionsCurrency("a few QUID"));
    EXPECT_FALSE(mentionsCurrency("8k pounded"));
    EXPECT_FALSE(mentionsCurrency(""));
}

// The expected field is the full text after the repair; where it repeats the output, the repair
// must leave that text alone.
struct RepairCase {
    std::string name, draft, output, expected;
};

TEST(Details, CurrencyFollowsTheDraft) {
    // An amount is replaced only if it carries a currency mark and the draft has the same value:
    // "£8,000" meets "8k" through 8000 and takes its spelling, "$20" has no partner, and a bare
    // "499" stays bare. Where the draft has the value twice, as "3" and "$3", the marked one is
    // used.
    const std::vector<RepairCase> cases{
        {"and so does a deposit", "the deposit is £500", "The deposit is £500.", "The deposit is £500."},
        {"a changed currency goes back", "the deposit is £500", "The deposit is $500.", "The deposit is £500."},
        {"a word goes back to the symbol", "it was $50", "It was 50 dollars.", "It was $50."},
        {"in capitals too", "it was $50", "It was 50 DOLLARS.", "It was $50."},
        {"the draft's spelling comes with it", "budget is 8k", "The budget is £8,000.", "The budget is 8k."},
        {"an amount the draft does not have", "budget is 8k", "Add $20 for fees.", "Add $20 for fees."},
        {"a bare number never gains one", "the fee is $499", "The fee is 499.", "The fee is 499."},
        {"the marked spelling is preferred", "3 tickets at $3", "Three tickets at £3.", "Three tickets at $3."},
        {"a code kept", "the plan is 98 USD a month", "The plan is 98 USD a month.", "The plan is 98 USD a month."},
        {"a symbol doubled onto a code", "the plan is 98 USD a month", "The plan at $98 USD per month.",
         "The plan at 98 USD per month."},
        // The draft's amount is pasted without the white space before it.
        {"no line break pasted in", "the fee is\n\n499 setup", "Fee: $499 setup.", "Fee: 499 setup."},
        {"no double space pasted in", "fee  499 setup", "The fee is $499.", "The fee is 499."},
    };
    for (const RepairCase& c : cases) {
        // Both repairs have to agree on these rows. A case where they differ does not belong in
        // this table.
        EXPECT_EQ(restoringCurrency(c.draft, c.output), c.expected) << c.name;
        EXPECT_EQ(strippingAddedCurrency(c.draft, c.output), c.expected) << c.name;
    }
}

TEST(Details, TimesFollowTheDraft) {
    // The last dot of "p.m." may also end the sentence. Before "tomorrow" it goes with the old
    // spelling; before a capital, a line break or the end of the text it stays, giving "3pm."
    // there. Times match by hour and minutes, so "3:00 pm" takes the spelling "3pm", but "3 p.m."
    // is no partner for "3:30pm".
    const std::vector<RepairCase> cases{
        {"inside a sentence", "see you at 3pm tomorrow", "See you at 3 p.m. tomorrow", "See you at 3pm tomorrow"},
        {"before a capitalised next sentence", "see you at 3pm tomorrow", "See you at 3 p.m. Tomorrow works.",
         "See you at 3pm. Tomorrow works."},
        {"before a line break", "at 3pm", "At 3 p.m.\nThanks", "At 3pm.\nThanks"},
        {"the first spelling wins", "3pm or 3 p.m.", "At 3 PM, or 3:00 pm.", "At 3pm, or 3pm."},
        {"a time with no counterpart", "see you at 3pm", "See you at 5pm.", "See you at 5pm."},
        {"minutes make another time", "at 3:30pm", "At 3 p.m. or 3:30 p.m.", "At 3 p.m. or 3:30pm."},
        {"not after a colon or a dot", "at 1.30pm", "At 1.30 pm", "At 1.30 pm"},
        {"no times in the draft", "see you", "See you at 3 p.m.", "See you at 3 p.m."},
        {"leading zeros", "at 03:00 PM", "At 3pm", "At 03:00 PM"},
    };
    // Unlike the currency table, this one has a single repair to run.
    for (const RepairCase& c : cases) EXPECT_EQ(restoringTimes(c.draft, c.output), c.expected) << c.name;
}

}  // namespace
}  // namespace scrivlet::OutputGuard

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(Details, TheSuiteRows) {
    // The first three operations give lists and the last three a repaired text, so the outcome
    // helper has to fit the function's return type.
    suite::expectSuiteRows(cases::FidelityOp::addedFigures, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::addedFigures(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::lostDetails, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::lostDetails(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::addedDates, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::addedDates(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::strippingAddedCurrency, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::strippingAddedCurrency(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::restoringCurrency, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::restoringCurrency(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::restoringTimes, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::restoringTimes(r.draft, r.output)); });
}

}  // namespace
}  // namespace scrivlet
