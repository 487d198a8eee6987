/*
 * Pins the detectors that compare a draft with its rewrite and name what was lost: English
 * stretches in a mixed-language draft, swearing, a closing ask, and casual mistakes left standing.
 * Three of them return the draft's own words as a list, while lostEnglishPart() gives a yes or no.
 * casualUndoneInstruction() turns the list of casualLeftUndone() into an instruction for another
 * attempt. Each table sets drafts beside outputs with the expected finding, and the last test runs
 * the shared suite rows through five of the detectors.
 */
#include "core/guard/RegisterDetectors.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include <optional>
#include <string>
#include <vector>

namespace scrivlet {
namespace {

using Strings = std::vector<std::string>;
using OptS = std::optional<std::string>;

// Has 39 words with no full stop among them, so it reads as one sentence; the figure is spelled
// out in the expected texts below, and adding or removing a word changes it.
const std::string blackFriday =
    "so black friday is coming up and we need to sort the banners and also the email and also the discount codes "
    "arent ready and also nobody has checked the landing page and we need that done by thursday";

TEST(WordList, LettersNumbersAndApostrophes) {
    // The curly apostrophe becomes a straight one and case is folded, which lets one word list
    // match either way of typing; the dashes yield no word.
    EXPECT_EQ(OutputGuard::wordList("It\u2019s v2 -- DON'T, ok?"), (Strings{"it's", "v2", "don't", "ok"}));
    EXPECT_EQ(OutputGuard::englishCount("Thank you, it\u2019s the deck"), 4);  // thank, you, it's, the
}

TEST(LostEnglishPart, Table) {
    const OptS pt = "Portuguese";
    struct Case {
        std::string draft, output;
        // Without a language, or with English in any letter case, there is no other language to
        // judge against, so the answer is false even though the English is gone.
        OptS language;
        bool lost;
    } cases[] = {
        {"sorry for the delay", "desculpa a demora", std::nullopt, false},
        {"sorry for the delay", "desculpa a demora", "ENGLISH", false},
        // Only the exact name English is skipped; a longer name is tested like any other language.
        {"sorry for the delay", "desculpa a demora", "English (US)", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputGuard::lostEnglishPart(c.draft, c.output, c.language), c.lost) << c.draft << " / " << c.output;
}

// The answer quotes the draft, not the rewrite: "volto às 2" is reported as "back at 2". With no
// language nothing is reported, and "english (uk)" counts as English here, although
// lostEnglishPart() skips the bare name alone.
TEST(TranslatedEnglish, Table) {
    const std::string draft = "ok vou sair agora, back at 2, depois falamos";
    const OptS pt = "Portuguese";
    struct Case {
        std::string draft, output;
        OptS language;
        Strings translated;
    } cases[] = {
        {draft, "Ok, vou sair agora, volto às 2, depois falamos.", pt, {"back at 2"}},
        {draft, "Ok, vou sair agora, back at 2, depois falamos.", pt, {}},
        {draft, "vou sair agora, volto às 2, depois falamos.", pt, {"back at 2"}},  // a lost "ok" is too short
        {draft, "Ok, vou sair agora, volto às 2, depois falamos.", std::nullopt, {}},
        {draft, "Ok, vou sair agora, volto às 2, depois falamos.", "english (uk)", {}},
        {"preciso do deck, please check the deadline hoje", "preciso do deck, verifica o prazo hoje", pt,
         {"please check the deadline"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputGuard::translatedEnglish(c.draft, c.output, c.language), c.translated) << c.output;
}

TEST(CensoredSwearing, OnlyEntriesWithKnownEndingsAreSwearing) {
    for (const char* word : {"fuckin", "shits", "damned", "shit", "fucking", "asses", "bitchy", "scheiße"})
        EXPECT_TRUE(OutputGuard::isSwearing(word)) << word;
    // An entry and a listed ending must make up the whole word. "asses" passes while "assess" does
    // not, and "shell" or "classic" are not caught for the letters inside them.
    for (const char* word : {"hello", "assist", "assume", "assign", "assess", "shitting", "classic", "hellish", "shell"})
        EXPECT_FALSE(OutputGuard::isSwearing(word)) << word;

    struct Case {
        std::string draft, output;
        Strings lost;
    } cases[] = {
        {"this shit is broken again lol", "this stuff is broken again lol", {"shit"}},
        {"this shit is shit", "This s*** is s***.", {"shit"}},  // censored with asterisks, named once
        {"hello, can you assist? i assume so", "Hi, can you help? I think so.", {}},
        {"fuckin hell, the build damned us", "The build failed us.", {"fuckin", "hell", "damned"}},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::censoredSwearing(c.draft, c.output), c.lost) << c.draft;
}

// Another wording can satisfy the ask: "Please advise." answers for "let me know", while "Any
// views?" replaces neither "lmk" nor "thoughts?", so both are named.
TEST(DroppedClosingAsk, Table) {
    struct Case {
        std::string draft, output;
        Strings dropped;
    } cases[] = {
        {"can you send the deck by friday? let me know", "Could you please send the deck by Friday?", {"let me know"}},
        {"can you send the deck by friday? let me know", "Could you send it by Friday? Let me know.", {}},
        {"lmk, thoughts?", "Any views?", {"lmk", "thoughts?"}},
        {"let me know", "Please advise.", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::droppedClosingAsk(c.draft, c.output), c.dropped) << c.output;
}

TEST(CasualLeftUndone, JudgesOnlyAnUnchangedOrEmptyRewriteOfALongDraft) {
    EXPECT_EQ(OutputGuard::casualLeftUndone(blackFriday, ""),
              (Strings{"the missing apostrophes in \"arent\"",
                       "a run-on sentence of 39 words that needs breaking into sentences"}));
    // White space around the output is ignored, so this still counts as unchanged.
    EXPECT_EQ(OutputGuard::casualLeftUndone(blackFriday, "  " + blackFriday + "\n"), OutputGuard::casualLeftUndone(blackFriday, ""));
    // The output differs from the draft, so nothing is judged, though it adds no apostrophe and
    // just cuts the text short.
    EXPECT_TRUE(OutputGuard::casualLeftUndone(blackFriday, "so black friday is coming up").empty());
    EXPECT_TRUE(OutputGuard::casualLeftUndone("hey are we still on for tmrw? lmk", "").empty());
    // "ill", "id" and "lets" are ordinary words too; the others are listed once, sorted.
    const std::string apostrophes =
        "ill be late and id say lets wait but dont worry, im sure its fine and thats that, the team wont mind if "
        "we dont start";
    // "dont" occurs twice but is named once, "its" is left out as well, and these 26 words without
    // a full stop bring no run-on item.
    EXPECT_EQ(OutputGuard::casualLeftUndone(apostrophes, ""),
              (Strings{"the missing apostrophes in \"dont\", \"im\", \"thats\" and \"wont\""}));
}

// The items of casualLeftUndone() are joined into the sentence; with no items there is no
// instruction, not an empty one.
TEST(CasualUndoneInstruction, Wording) {
    EXPECT_EQ(OutputGuard::casualUndoneInstruction(blackFriday, ""),
              OptS("The last attempt returned the draft unchanged, but it still needs the missing apostrophes in "
                   "\"arent\" and a run-on sentence of 39 words that needs breaking into sentences. Keep the writer's "
                   "casual voice, their words, lower case and shorthand, and fix those."));
    EXPECT_EQ(OutputGuard::casualUndoneInstruction("hey are we still on for tmrw? lmk", ""), std::nullopt);
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(RegisterDetectors, TheSuiteRows) {
    // Each operation is wrapped in the outcome that fits its result: a list, an optional text or a
    // truth value.
    suite::expectSuiteRows(cases::FidelityOp::translatedEnglish, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::translatedEnglish(r.draft, r.output, r.language)); });
    suite::expectSuiteRows(cases::FidelityOp::censoredSwearing, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::censoredSwearing(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::droppedClosingAsk, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::droppedClosingAsk(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::casualUndoneInstruction, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::casualUndoneInstruction(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::lostEnglishPart, [](const cases::FidelityRow& r) { return cases::truthOutcome(OutputGuard::lostEnglishPart(r.draft, r.output, r.language)); });
}

}  // namespace
}  // namespace scrivlet
