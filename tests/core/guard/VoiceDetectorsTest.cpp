/*
 * Exercises the detectors that compare a draft with its rewrite to see whether the voice changed:
 * a switched speaker, softeners that went missing, urgency that was not there before. Phrase
 * matching and pronoun counting are tested on their own first. An empty optional or an empty list
 * means the detector found nothing. The inline tables pin the edge cases, and the last test sends
 * the shared suite rows through the same three detectors.
 */
#include "core/guard/VoiceDetectors.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include <optional>
#include <string>
#include <vector>

namespace scrivlet {
namespace {

using Strings = std::vector<std::string>;

// The draft whose softeners and urgency the detectors watch.
const std::string scope = "tbh im kinda annoyed the scope keeps changing every week, can we pls lock it down";

TEST(ContainsPhrase, OnlyLettersBoundAPhrase) {
    struct Case {
        std::string phrase, text;
        bool found;
    } cases[] = {
        {"urgent", "this is URGENT!", true},
        {"urgent", "reply urgently", false},       // inside a longer word
        {"now", "i know nowhere", false},
        {"now", "now2", true},                     // a digit does not bound it
        {"now", "(now)", true},
        {"i'd say", "I\u2019d say it works", true},  // a curly apostrophe reads as straight
        {"kind of", "kind  of", false},            // one space matches exactly one space
        {"a.m", "at 3 a.m sharp", true},           // metacharacters are literal
        {"a.m", "at 3 aXm sharp", false},
        {"plz", "", false},
        // Among characters outside ASCII, letters or not, in any case.
        {"urgent", "\u2014 Urgent \U0001F525", true},
        {"urgent", "caf\u00E9 URGENT", true},
        {"urgent", "caf\u00E9 urgnt \u2014", false},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::containsPhrase(c.phrase, c.text), c.found) << c.phrase << " in " << c.text;
}

TEST(Pronouns, CountsWordsOfLettersAndApostrophes) {
    EXPECT_EQ(OutputGuard::pronouns("I\u2019m sure my team and I agree", OutputGuard::firstSingular()), 3);
    EXPECT_EQ(OutputGuard::pronouns("We're in; our plan, US-style", OutputGuard::firstPlural()), 3);
    EXPECT_EQ(OutputGuard::pronouns("mine2me", OutputGuard::firstSingular()), 2);  // digits separate words
    EXPECT_EQ(OutputGuard::pronouns("", OutputGuard::firstPlural()), 0);
}

// The result names the person the draft spoke as, not the one the output switched to: "we" turned
// into "I" gives "we". A switch needs a first person on both sides, so adding one or dropping one
// gives no result.
TEST(ChangedSpeaker, Table) {
    struct Case {
        std::string draft, output;
        std::optional<std::string> person;
    } cases[] = {
        {"we shipped our fix", "I shipped my fix.", "we"},
        {"the fix shipped", "I shipped my fix.", std::nullopt},       // no first person in the draft
        {"i think it works", "It works.", std::nullopt},              // dropping the person is no switch
        {"I\u2019d rather wait", "We'd rather wait.", "I"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::changedSpeaker(c.draft, c.output), c.person) << c.draft;
}

// What comes back is the draft's own phrase for each group that has no phrase left in the output.
// The order is that of the groups: the draft runs tbh, kinda, pls, but the list reads pls, kinda,
// tbh. In the second row "To be honest", "a little" and "please" keep all three groups, so nothing
// is reported. A curly apostrophe in the draft is reported as a straight one.
TEST(DroppedSofteners, GroupOrderAndAnyPhraseOfTheGroupKeepsIt) {
    struct Case {
        std::string draft, output;
        Strings dropped;
    } cases[] = {
        {scope, "I'm annoyed the scope keeps changing every week. Can we lock it down now?", {"pls", "kinda", "tbh"}},
        {scope,
         "To be honest, I'm a little frustrated that the scope keeps changing every week. Could we please lock it down?",
         {}},
        {"I\u2019d say ship it", "Ship it.", {"i'd say"}},
        {"maybe friday, no rush", "Perhaps Friday, whenever suits.", {}},
        {"no softeners here", "None here either.", {}},
    };
    // The output is printed because two rows share the same draft and could not be told apart by
    // it.
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::droppedSofteners(c.draft, c.output), c.dropped) << c.output;
}

// Each phrase is judged by itself. "right now" also reports the "now" inside it, and "urgent" in
// the draft does not excuse "urgently". The draft must hold the phrase as a whole word to excuse
// it: "know nowhere" does not cover "now", while "ok now" does.
TEST(AddedUrgency, Table) {
    struct Case {
        std::string draft, output;
        Strings added;
    } cases[] = {
        {scope, "I'm annoyed the scope keeps changing every week. Can we lock it down now?", {"now"}},
        {"this is urgent", "This is urgently needed.", {"urgently"}},
        {"send the file", "Send the file right now!", {"right now", "now"}},
        {"i know nowhere good", "Can you send it now?", {"now"}},
        {"ok now, send it", "Can you send it now?", {}},
        {"send it", "Send it ASAP, immediately.", {"asap", "immediately"}},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::addedUrgency(c.draft, c.output), c.added) << c.output;
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(VoiceDetectors, TheSuiteRows) {
    // The operation selects the rows and the lambda names the detector run on them, so the two
    // must change together. This detector returns an optional string and goes through textOutcome,
    // while the two below return lists and need listOutcome.
    suite::expectSuiteRows(cases::FidelityOp::changedSpeaker, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::changedSpeaker(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::droppedSofteners, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::droppedSofteners(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::addedUrgency, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::addedUrgency(r.draft, r.output)); });
}

}  // namespace
}  // namespace scrivlet
