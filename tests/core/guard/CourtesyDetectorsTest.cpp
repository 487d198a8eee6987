#include "core/guard/CourtesyDetectors.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include <string>
#include <vector>

namespace scrivlet {
namespace {

using Strings = std::vector<std::string>;

struct Pair {
    std::string draft, output;
    Strings expected;
};

const std::string redline = "send the redline by the 3rd and we sign same week";
const std::string chargeback = "please stop threatening a chargeback, if you file one we will close the account";
const std::string refund = "I want refund now please.";

TEST(DroppedCourtesy, Table) {
    const Pair cases[] = {
          // a run-up apology may go
        {"my apologies, and thanks a lot", "All good.", {"apologies", "thanks"}},
        {"i apologise for the delay", "Sorry for the delay.", {}},
        {"ty for the fix", "Appreciated, the fix works.", {}},  // any thanks word keeps the thanks
        {"the file is attached", "The file is attached.", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::droppedCourtesy(c.draft, c.output), c.expected) << c.draft;
}

TEST(SoftenedFirmness, Table) {
    const Pair cases[] = {
        {redline, "Could you send the redline by the 3rd? We can sign the same week.", {"could you send", "we can sign"}},
        {redline, "Send the redline by the 3rd and we'll sign the same week.", {}},
        {chargeback,
         "We'd appreciate it if you could please refrain from threatening a chargeback. If you file one, we'll need to "
         "close the account.",
         {"appreciate it if", "we'd appreciate", "if you could", "refrain", "we'll need to"}},
        {chargeback, "Please stop threatening a chargeback. If you file one, we will close the account.", {}},
          // the writer already asked
        {"pls send it", "Kindly send it.", {}},                  // "kindly" for the writer's please
        {"send it", "Kindly send it.", {"kindly"}},
        {"we will ship it friday", "We might ship it on Friday.", {"we might ship"}},
        {"we might ship it friday", "We might ship it on Friday.", {}},  // the writer's own modal
        {"just do it", "Could you do it?", {}},  // a verb under three letters is not judged
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::softenedFirmness(c.draft, c.output), c.expected) << c.output;
}

TEST(AskCount, CountsSentencesThatAsk) {
    struct Case {
        std::string text;
        int asks;
    } cases[] = {
        {"hi, could you check the invoice went through? i sent it monday", 1},
        {"Hi, could you check the invoice went through? I sent it Monday. Could you let me know if it came through on "
         "your end?",
         2},
        {"hey following up on the invoice, its been 3 weeks", 0},
        {"Hey, following up on the invoice, it's been 3 weeks. Could you let me know where it is?", 1},
        {"Please, pls, let me know.", 1},  // one sentence counts once
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::askCount(c.text), c.asks) << c.text;
}

TEST(LostShorthand, Table) {
    const Pair cases[] = {
        {"btw gonna be late", "btw, gonna be late", {}},
        {"see you b4 lunch", "See you before lunch.", {"b4"}},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::lostShorthand(c.draft, c.output), c.expected) << c.draft;
}

TEST(SoftenedDemand, Table) {
    const Pair cases[] = {
        {refund, "Could you let me know the next steps for my refund?", {"now", "I want"}},
        {refund, "I want a refund now, please.", {}},
        {"the report had errors again. fix it today or we cancel the retainer",
         "The report contained errors again. We cannot continue the retainer if these errors persist.",
         {"or we cancel"}},
        {"fix it asap or i\u2019ll sue", "Could you fix it soon?", {"asap", "or i'll sue"}},
        {"we need it by friday", "Could we have it by Friday?", {"we need"}},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::softenedDemand(c.draft, c.output), c.expected) << c.output;
}

TEST(AddedEvents, Table) {
    const Pair cases[] = {
        {refund, "I want a refund now, or I will lodge a complaint.", {"complaint", "lodge"}},
        {"the report had errors again", "I have now received a notice about the errors.",
         {"notice", "i have now received"}},
        {"we got a letter", "We have received a letter.", {}},  // the draft said it came
        {"the courtyard is closed", "The courtyard is closed.", {}},  // "court" only as a whole word
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::addedEvents(c.draft, c.output), c.expected) << c.output;
}

TEST(ChangedMeaningNotes, DemandAndEventNotesButNoneForPrompts) {
    const Strings demand = OutputGuard::changedMeaningNotes(
        "fix it today or we cancel the retainer", "Please fix it today. We cannot continue the retainer if this persists.",
        RewriteMode::email);
    ASSERT_EQ(demand, (Strings{"this softens your demand: \"or we cancel\" is not in it any more. Check it before you "
                               "send this."}));
    const Strings both = OutputGuard::changedMeaningNotes(
        refund, "Could you let me know the next steps for my refund? Otherwise I will lodge a complaint.",
        RewriteMode::chat);
    EXPECT_EQ(both, (Strings{"this softens your demand: \"now\" and \"I want\" is not in it any more. Check it before "
                             "you send this.",
                             "this says \"complaint\" and \"lodge\", which your draft does not. Check it before you "
                             "send this."}));
    EXPECT_TRUE(OutputGuard::changedMeaningNotes("fix it now", "Fix it.", RewriteMode::aiPrompt).empty());
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(CourtesyDetectors, TheSuiteRows) {
    suite::expectSuiteRows(cases::FidelityOp::droppedCourtesy, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::droppedCourtesy(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::softenedFirmness, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::softenedFirmness(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::lostShorthand, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::lostShorthand(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::softenedDemand, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::softenedDemand(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::addedEvents, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::addedEvents(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::changedMeaningNotes, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::changedMeaningNotes(r.draft, r.output, r.mode)); });
    suite::expectSuiteRows(cases::FidelityOp::gainedAnAsk, [](const cases::FidelityRow& r) { const int before = OutputGuard::askCount(r.draft); return cases::truthOutcome(before >= 1 && OutputGuard::askCount(r.output) > before); });
    suite::expectSuiteRows(cases::FidelityOp::noAddedAsk, [](const cases::FidelityRow& r) { const int before = OutputGuard::askCount(r.draft); return cases::truthOutcome(before == 0 || OutputGuard::askCount(r.output) <= before); });
}

}  // namespace
}  // namespace scrivlet
