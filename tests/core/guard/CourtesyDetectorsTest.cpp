/*
 * Checks the detectors that compare a rewritten output with its draft and name what changed in
 * tone or meaning: thanks dropped, a plain statement turned into a request, a demand gone, an
 * event the draft does not tell of. Small tables pin the edge cases by comparing whole lists, so
 * the order and spelling of the findings count as much as their presence. The last two tests feed
 * the shared suite rows to the same functions, first through the suite's own judging, then with
 * full results for chosen rows. No test changes shared state, so they can run in any order.
 */
#include "core/guard/CourtesyDetectors.h"

#include <gtest/gtest.h>

#include "core/language/GuardText.h"
#include "support/SuiteRows.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {
namespace {

using Strings = std::vector<std::string>;

// An empty expected list means the detector must stay silent, so such a row guards against a false
// report rather than a missed one.
struct Pair {
    std::string draft, output;
    Strings expected;
};

const std::string refund = "I want refund now please.";

TEST(DroppedCourtesy, Table) {
    // Courtesy is compared by kind, not by word: "apologise" answered by "Sorry" loses nothing,
    // and "ty" is kept by "Appreciated". With "All good." neither kind is left, so both words are
    // reported.
    const Pair cases[] = {
        {"my apologies, and thanks a lot", "All good.", {"apologies", "thanks"}},
        {"i apologise for the delay", "Sorry for the delay.", {}},
        {"ty for the fix", "Appreciated, the fix works.", {}},  // any thanks word keeps the thanks
        {"the file is attached", "The file is attached.", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::droppedCourtesy(c.draft, c.output), c.expected) << c.draft;
}

TEST(SoftenedFirmness, Table) {
    // A finding is the modal phrase up to its verb, in lower case whatever the output's case: "(WE
    // MIGHT SHIP it)" gives "we might ship". The accented rows make sure that a letter outside
    // ASCII, before or after the phrase, does not hide it in either text.
    const Pair cases[] = {
        {"pls send it", "Kindly send it.", {}},                  // "kindly" for the writer's please
        {"send it", "Kindly send it.", {"kindly"}},
        {"we will ship it friday", "We might ship it on Friday.", {"we might ship"}},
        {"we might ship it friday", "We might ship it on Friday.", {}},  // the writer's own modal
        {"just do it", "Could you do it?", {}},  // a verb under three letters is not judged
        {"we will ship it friday", "(WE MIGHT SHIP it) on Friday.", {"we might ship"}},
        {"we will ship it friday", "2we might ship it on Friday.", {"we might ship"}},  // a digit is no letter
        {"we will ship it friday", "Qwe might ship it on Friday.", {}},  // inside a word
        {"Send the caf\u00E9 menu.", "Caf\u00E9: could you send the menu?", {"could you send"}},
        {"Send the caf\u00E9 menu.", "Could you send the caf\u00E9 menu?", {"could you send"}},
        {"could you send it", "Could you send it?", {}},  // the writer asked too
        {"caf\u00E9: could you send it", "Could you send it?", {}},
    };
    // The output labels a failure here because several rows share the draft "we will ship it
    // friday" and would look alike.
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::softenedFirmness(c.draft, c.output), c.expected) << c.output;
}

// The lead words kept beside each pattern: wherever the quick test says no word begins with one,
// the pattern finds nothing, and where the pattern matches, the quick test never says so.
TEST(SoftenedFirmness, LeadWordsAnswerForTheirPatterns) {
    const std::string texts[] = {
        "could you send it", "COULD YOU SEND IT", "Can u check", "\"will you\" they asked", "we might go",
        "I may go", "They should go", "qcould you send it", "qwe might go", "go2 can you", "x_can you",
        "\xFF" "can you", "\xF0\x9F\x98\x80" "can you", "caf\u00E9 can you", "\u017Fcan you", "nothing here",
        "", "we", "i\tcould\nbe able to go",
    };
    // The two asking patterns share one list of lead words. A modal added to either pattern
    // therefore has to be in askingModals too, or the quick test would rule out texts that the
    // pattern matches.
    const std::pair<const OutputGuard::FixedPattern*, std::span<const std::string_view>> patterns[] = {
        {&OutputGuard::askedYou, OutputGuard::askingModals},
        {&OutputGuard::askedInDraft, OutputGuard::askingModals},
        {&OutputGuard::modalPronoun, OutputGuard::modalPronouns},
    };
    for (const auto& [pattern, leads] : patterns) {
        // compiled() gives a pointer, and the assertion ends the test before a null one is used by
        // search() below.
        const text::Regex* re = OutputGuard::compiled(*pattern);
        ASSERT_TRUE(re) << pattern->name;
        for (const std::string& t : texts) {
            // Only one direction is checked. A true answer promises that the pattern finds
            // nothing; a false answer promises nothing, since it may just mean that the quick test
            // cannot tell.
            if (guardtext::certainlyNoWordStarting(leads, t)) {
                EXPECT_FALSE(re->search(t)) << pattern->name << ": " << t;
            }
        }
    }
    // The loop above would also pass if the quick test answered false to everything, so these two
    // lines require a true answer: once for a lead word buried in "qcould", once for a text with
    // an emoji in it.
    EXPECT_TRUE(guardtext::certainlyNoWordStarting(OutputGuard::askingModals, "qcould you send it"));
    EXPECT_TRUE(guardtext::certainlyNoWordStarting(OutputGuard::modalPronouns, "\xF0\x9F\x98\x80 ok, go"));
    // Broken UTF-8 or a letter outside ASCII takes the certainty away, and the answer has to be
    // false so that the pattern itself decides.
    EXPECT_FALSE(guardtext::certainlyNoWordStarting(OutputGuard::askingModals, "\xFF" "can you"));
    EXPECT_FALSE(guardtext::certainlyNoWordStarting(OutputGuard::modalPronouns, "caf\u00E9 go"));  // a letter outside ASCII
}

TEST(AskCount, CountsSentencesThatAsk) {
    // The count goes by sentence, not by asking word: the first row has "Please", "pls" and "let
    // me know" and still gives 1.
    struct Case {
        std::string text;
        int asks;
    } cases[] = {
        {"Please, pls, let me know.", 1},  // one sentence counts once
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::askCount(c.text), c.asks) << c.text;
}

TEST(LostShorthand, Table) {
    // Unlike a dropped courtesy, shorthand has to survive as written: "before" does not stand in
    // for "b4", which is reported.
    const Pair cases[] = {
        {"btw gonna be late", "btw, gonna be late", {}},
        {"see you b4 lunch", "See you before lunch.", {"b4"}},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::lostShorthand(c.draft, c.output), c.expected) << c.draft;
}

TEST(SoftenedDemand, Table) {
    const Pair cases[] = {
        {"fix it asap or i\u2019ll sue", "Could you fix it soon?", {"asap", "or i'll sue"}},
        {"we need it by friday", "Could we have it by Friday?", {"we need"}},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::softenedDemand(c.draft, c.output), c.expected) << c.output;
}

TEST(AddedEvents, Table) {
    // Different wording for the same event is no addition: "got" in the draft accounts for
    // "received" in the output.
    const Pair cases[] = {
        {"we got a letter", "We have received a letter.", {}},  // the draft said it came
        {"the courtyard is closed", "The courtyard is closed.", {}},  // "court" only as a whole word
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::addedEvents(c.draft, c.output), c.expected) << c.output;
}

TEST(ChangedMeaningNotes, DemandAndEventNotesButNoneForPrompts) {
    // The output both drops the demand and brings in a complaint, so one call has to give two
    // notes, the demand note first.
    const Strings both = OutputGuard::changedMeaningNotes(
        refund, "Could you let me know the next steps for my refund? Otherwise I will lodge a complaint.",
        RewriteMode::chat);
    EXPECT_EQ(both, (Strings{"this softens your demand: \"now\" and \"I want\" is not in it any more. Check it before "
                             "you send this.",
                             "this says \"complaint\" and \"lodge\", which your draft does not. Check it before you "
                             "send this."}));
    // A demand alone, and that a prompt gets none, are the suite's rows.
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(CourtesyDetectors, TheSuiteRows) {
    // Each call pairs an operation with a lambda that turns one row into an outcome. The operation
    // and the function in the lambda must stay matched, since nothing in the types ties them
    // together.
    suite::expectSuiteRows(cases::FidelityOp::droppedCourtesy, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::droppedCourtesy(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::softenedFirmness, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::softenedFirmness(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::lostShorthand, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::lostShorthand(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::softenedDemand, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::softenedDemand(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::addedEvents, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::addedEvents(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::changedMeaningNotes, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::changedMeaningNotes(r.draft, r.output, r.mode)); });
    // This outcome is worked out here from two counts. A draft that already asks is required: 1
    // ask growing to 2 is a gain, 0 growing to 1 is not.
    suite::expectSuiteRows(cases::FidelityOp::gainedAnAsk, [](const cases::FidelityRow& r) { const int before = OutputGuard::askCount(r.draft); return cases::truthOutcome(before >= 1 && OutputGuard::askCount(r.output) > before); });
    // The exact opposite of the condition above, so the two have to change together: 0 to 1 and 2
    // to 2 hold, 1 to 2 does not.
    suite::expectSuiteRows(cases::FidelityOp::noAddedAsk, [](const cases::FidelityRow& r) { const int before = OutputGuard::askCount(r.draft); return cases::truthOutcome(before == 0 || OutputGuard::askCount(r.output) <= before); });
}

// The whole list, note or count of the suite's rows that ask for part of it.
TEST(CourtesyDetectors, TheSuiteRowsInFull) {
    using cases::FidelityOp;
    // Rows are looked up by operation and name, so the names below must match the suite's text
    // exactly. The written return type hands back a reference; without it the lambda would return
    // a copy.
    const auto row = [](FidelityOp op, std::string_view name) -> const cases::FidelityRow& { return suite::suiteRow(op, name); };
    const auto& polite = row(FidelityOp::softenedFirmness, "a firm line made polite is found");
    EXPECT_EQ(OutputGuard::softenedFirmness(polite.draft, polite.output),
              (Strings{"appreciate it if", "we'd appreciate", "if you could", "refrain", "we'll need to"}));

    // Gives the complete lists for these rows, so an extra finding fails as well as a missing one.
    const struct {
        FidelityOp op;
        std::string_view name;
        Strings found;
    } lists[] = {
        {FidelityOp::softenedDemand, "\"I want refund now\" made a question about next steps is caught", {"now", "I want"}},
        {FidelityOp::softenedDemand, "\"or we cancel\" turned into a condition is caught", {"or we cancel"}},
        {FidelityOp::addedEvents, "an invented complaint is caught", {"complaint", "lodge"}},
        {FidelityOp::addedEvents, "an invented notice received is caught", {"notice", "i have now received"}},
    };
    for (const auto& l : lists) {
        const auto& r = row(l.op, l.name);
        // Any operation other than softenedDemand falls to addedEvents, so a row for a third
        // operation needs its own branch here.
        const Strings got = l.op == FidelityOp::softenedDemand ? OutputGuard::softenedDemand(r.draft, r.output)
                                                                : OutputGuard::addedEvents(r.draft, r.output);
        EXPECT_EQ(got, l.found) << l.name;
    }

    const auto& demand = row(FidelityOp::changedMeaningNotes, "a softened demand that survives the retry is said in a note");
    EXPECT_EQ(OutputGuard::changedMeaningNotes(demand.draft, demand.output, demand.mode),
              (Strings{"this softens your demand: \"or we cancel\" is not in it any more. Check it before you send this."}));

    // The asks each side of the two ask rows.
    const auto& gained = row(FidelityOp::gainedAnAsk, "a second ask is found");
    // Pins the counts behind the two ask outcomes, 1 to 2 and 0 to 1, which a true or false alone
    // would not show.
    EXPECT_EQ(OutputGuard::askCount(gained.draft), 1);
    EXPECT_EQ(OutputGuard::askCount(gained.output), 2);
    const auto& first = row(FidelityOp::noAddedAsk, "a follow-up with no ask may gain its one");
    EXPECT_EQ(OutputGuard::askCount(first.draft), 0);
    EXPECT_EQ(OutputGuard::askCount(first.output), 1);
}

}  // namespace
}  // namespace scrivlet
