/*
 * Pins the instruction that fidelityInstruction() writes for another attempt when a rewrite has
 * drifted from its draft. Each finding adds a paragraph naming what was added, dropped, softened
 * or translated, and with no finding the result is empty. Mode, surface, language and formality
 * decide which checks run. One table fixes the wording paragraph by paragraph, and later tests
 * cover paragraph order, what Formal lets go, mixed languages and the shorter set of checks for
 * prompts. Both helpers call the same function, and the last test runs the suite rows through it.
 */
#include "core/guard/RetryInstruction.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include <optional>
#include <string>

namespace scrivlet {
namespace {

using OptS = std::optional<std::string>;

// Holds three softeners, "tbh", "kinda" and "pls", and no word of urgency, so a "now" in the
// rewrite is a second, separate finding.
const std::string scope = "tbh im kinda annoyed the scope keeps changing every week, can we pls lock it down";
// Has 39 words without a full stop; the expected text names that figure, so adding or removing a
// word here breaks the table row.
const std::string blackFriday =
    "so black friday is coming up and we need to sort the banners and also the email and also the discount codes "
    "arent ready and also nobody has checked the landing page and we need that done by thursday";

// The instruction comes last and rows are filled by position, so a row has to spell out mode,
// surface, language and formality even where they equal the defaults. An empty instruction means
// the rewrite must bring no complaint at all.
struct Case {
    std::string draft, output;
    RewriteMode mode = RewriteMode::chat;
    std::optional<SurfaceKind> surface = std::nullopt;
    OptS language = "English";
    Formality formality = Formality::neutral;
    OptS instruction;
};

OptS instructionFor(const Case& c) {
    return OutputGuard::fidelityInstruction(c.draft, c.output, "", c.mode, c.surface, c.language, c.formality);
}

OptS ask(const std::string& draft, const std::string& output, RewriteMode mode = RewriteMode::chat,
         std::optional<SurfaceKind> surface = std::nullopt, OptS language = "English",
         Formality formality = Formality::neutral) {
    return OutputGuard::fidelityInstruction(draft, output, "", mode, surface, language, formality);
}

// Each paragraph on its own, word for word, so that a changed text shows up as a failing case.
TEST(FidelityInstruction, EachParagraphsWording) {
    // Several inputs appear twice with one setting changed, and that shows when a check runs. An
    // added question is reported in an email and not in a document; "u" written as "you" is
    // reported at Casual and not at Neutral; lost swearing is reported at Neutral and not at
    // Formal; an unchanged draft is reported at Casual and not at Neutral.
    const Case cases[] = {
        {"can you send the deck", "Can you send the deck to Larkspur Studio?", RewriteMode::chat, std::nullopt, "English",
         Formality::neutral,
         "The last attempt added \"Larkspur Studio\", which the draft does not mention. Do not add any name, company, "
         "product, place, number or date the draft does not contain; where the draft says \"our\" or \"the\", keep "
         "saying that."},
        {"happy to jump on a call thurs if easier", "Happy to jump on a call if that's easier.", RewriteMode::chat,
         std::nullopt, "English", Formality::neutral,
         "The last attempt dropped \"thurs\". Keep every day, date, time, number and link the draft gives, in the "
         "draft's words or their plain expansion (\"thurs\" may become \"Thursday\", never disappear)."},
        {"a cat::2 on a mat --ar 3:2", "a cat on a mat --ar 3:2", RewriteMode::aiPrompt, SurfaceKind::imageGen,
         std::nullopt, Formality::neutral, "Keep \"cat::2\" exactly as typed, where the draft put it."},
        {"give me a lasagna recipe", "Give me a lasagna recipe that takes under an hour.", RewriteMode::aiPrompt,
         SurfaceKind::textChat, "English", Formality::neutral,
         "The last attempt added \"under an hour\", which the user did not ask for. Do not add a deliverable, a "
         "quantity, a time limit or a method the draft does not ask for. Where the answer depends on something the "
         "draft leaves open, ask the AI to state the assumption it makes rather than deciding it."},
        {"budget for the influencer pilot is 8k", "The budget for the influencer pilot is 8k pounds.",
         RewriteMode::email, std::nullopt, "English", Formality::neutral,
         "The last attempt added \"pounds\", which the draft does not say. Never add a currency, a unit, a figure or a "
         "date; every number stays exactly as the draft gives it."},
        {"thanks for the help, all sorted", "All sorted.", RewriteMode::chat, std::nullopt, "English",
         Formality::neutral,
         "Keep \"thanks\": the writer apologised or thanked, and the rewrite says so too, reworded for the register if "
         "it must be."},
        {"send the redline by the 3rd and we sign same week",
         "Could you send the redline by the 3rd? We can sign the same week.", RewriteMode::document, std::nullopt,
         "English", Formality::neutral,
         "The last attempt softened the draft (\"could you send\" and \"we can sign\"). Keep its force: a statement "
         "stays a statement, an instruction stays an instruction, a commitment stays a commitment (\"we sign\" and "
         "\"we will\" never become \"we can\" or \"we'll need to\"), and a firm line is not made polite."},
        {"hi, could you check the invoice went through? i sent it monday",
         "Hi, could you check the invoice went through? I sent it Monday. Could you let me know if it came through on "
         "your end?",
         RewriteMode::email, std::nullopt, "English", Formality::neutral,
         "The draft asks once; the last attempt added another question or request. Ask only what the draft asks."},
        {"hi, could you check the invoice went through? i sent it monday",
         "Hi, could you check the invoice went through? I sent it Monday. Could you let me know if it came through on "
         "your end?",
         RewriteMode::document, std::nullopt, "English", Formality::neutral, std::nullopt},
        {"u totally deserved it", "you totally deserved it", RewriteMode::chat, std::nullopt, "English",
         Formality::casual, "Keep the writer's shorthand exactly as typed: \"u\"."},
        {"u totally deserved it", "you totally deserved it", RewriteMode::chat, std::nullopt, "English",
         Formality::neutral, std::nullopt},
        {"i spoke to the team about it", "We spoke to the team about it.", RewriteMode::chat, std::nullopt, "English",
         Formality::neutral,
         "The draft is written as \"I\". Keep \"I\" wherever the draft says it; do not change it to \"we\"."},
        {"we shipped our fix", "I shipped my fix.", RewriteMode::chat, std::nullopt, "English", Formality::neutral,
         "The draft is written as \"we\". Keep \"we\" wherever the draft says it; do not change it to \"I\"."},
        {"this shit is broken again lol", "this stuff is broken again lol", RewriteMode::chat, std::nullopt, "English",
         Formality::neutral,
         "Keep \"shit\" exactly as the writer typed it: do not censor, soften or replace the writer's swearing."},
        {"this shit is broken again lol", "this stuff is broken again lol", RewriteMode::chat, std::nullopt, "English",
         Formality::formal, std::nullopt},
        {"ugh this shit and crap", "ugh this stuff and junk", RewriteMode::chat, std::nullopt, "English",
         Formality::casual,
         "Keep \"shit\" and \"crap\" exactly as the writer typed them: do not censor, soften or replace the writer's "
         "swearing."},
        {"send the deck by friday. let me know", "Send the deck by Friday.", RewriteMode::document, std::nullopt,
         "English", Formality::neutral,
         "The draft ends by asking the reader to \"let me know\"; the last attempt dropped it. Keep that ask, reworded "
         "for the register if it must be."},
        {blackFriday, blackFriday, RewriteMode::chat, std::nullopt, "English", Formality::casual,
         "The last attempt returned the draft unchanged, but it still needs the missing apostrophes in \"arent\" and a "
         "run-on sentence of 39 words that needs breaking into sentences. Keep the writer's casual voice, their "
         "words, lower case and shorthand, and fix those."},
        {blackFriday, blackFriday, RewriteMode::chat, std::nullopt, "English", Formality::neutral, std::nullopt},
        {"send the file", "Send the file ASAP.", RewriteMode::chat, std::nullopt, "English", Formality::neutral,
         "Do not add \"asap\": the draft did not say it, and the rewrite must not sound more urgent than the draft."},
    };
    // The comparison takes in the whole instruction, so a row also fails when a second paragraph
    // joins the expected one. The inputs are kept narrow for this: the lasagna row, for instance,
    // adds "under an hour" and nothing else.
    for (const auto& c : cases) EXPECT_EQ(instructionFor(c), c.instruction) << c.draft << " -> " << c.output;
}

// The quoted words do not follow the draft's order: the draft has "tbh", "kinda", "pls", and the
// instruction lists "pls", "kinda", "tbh". Tests that compare whole texts depend on this listing
// order as well as on the order of paragraphs.
TEST(FidelityInstruction, ParagraphsComeInTheirFixedOrder) {
    // Softeners (step 12) come before urgency (step 17).
    EXPECT_EQ(ask(scope, "I'm annoyed the scope keeps changing every week. Can we lock it down now?"),
              OptS("Keep \"pls\", \"kinda\" and \"tbh\": the writer chose to soften the message, and the rewrite keeps "
                   "that, reworded for the register if it must be. Do not add \"now\": the draft did not say it, and "
                   "the rewrite must not sound more urgent than the draft."));
    // With all three softeners kept and no urgency added, small changes such as "i'm" and the
    // question mark raise nothing.
    EXPECT_EQ(ask(scope, "tbh i'm kinda annoyed the scope keeps changing every week, can we pls lock it down?"),
              std::nullopt);

    // A weakened demand (step 7) and then an invented event (step 8).
    const OptS demand = ask("I want refund now please.",
                            "Could you let me know the next steps for my refund? Otherwise I will lodge a complaint.",
                            RewriteMode::email);
    // Stops the test before *demand is read, since reading an empty optional is undefined.
    ASSERT_TRUE(demand);
    const std::size_t weakened = demand->find(
        "The draft makes a demand and the last attempt weakened it (\"now\" and \"I want\" is gone). Keep it a demand: "
        "the writer's \"I want\" or order stays a statement or an instruction, never a question about next steps; its "
        "deadline (\"now\", \"today\") stays; and a consequence (\"or we cancel\") stays that consequence in plain "
        "words, never a condition such as \"we cannot continue if\".");
    const std::size_t invented = demand->find(
        "The last attempt added \"complaint\" and \"lodge\", which the draft does not say. Do not invent an event, a "
        "step or a threat: no complaint lodged, no notice received, nothing escalated, unless the draft says so.");
    // Both positions are checked against npos because the order check alone is not enough: npos is
    // the largest size_t, so if the second paragraph were missing, the EXPECT_LT below would still
    // pass.
    EXPECT_NE(weakened, std::string::npos) << *demand;
    EXPECT_NE(invented, std::string::npos) << *demand;
    EXPECT_LT(weakened, invented);
}

// Both calls use Formal and a rewrite that is otherwise faithful, so the one word lost decides the
// result: "tbh" may go, "kinda" has to be kept or reworded.
TEST(FidelityInstruction, FormalMayDropCandourButNotOtherSofteners) {
    EXPECT_EQ(ask("tbh the plan works", "The plan works.", RewriteMode::chat, std::nullopt, "English", Formality::formal),
              std::nullopt);
    EXPECT_EQ(ask("the plan kinda works", "The plan works.", RewriteMode::chat, std::nullopt, "English",
                  Formality::formal),
              OptS("Keep \"kinda\": the writer chose to soften the message, and the rewrite keeps that, reworded for "
                   "the register if it must be."));
}

TEST(FidelityInstruction, MixedLanguages) {
    // The Portuguese parts stay almost as typed, while "back at 2" comes out as "volto às 2". The
    // stretch is quoted from the draft, so the next attempt can put it back word for word.
    EXPECT_EQ(ask("ok vou sair agora, back at 2, depois falamos", "Ok, vou sair agora, volto às 2, depois falamos.",
                  RewriteMode::chat, std::nullopt, "Portuguese"),
              OptS("The draft mixes Portuguese with English. Keep every part the writer typed in English in English, "
                   "word for word, where they put it; do not translate it or cut it, at any register. The last attempt "
                   "translated \"back at 2\": put it back exactly as typed."));
    // Most English markers gone and no stretch named: the paragraph without its last sentence.
    const OptS mixed = ask("ok vou ver isso amanha, sorry for the delay!", "ok, vou ver isso amanhã, desculpa a demora!",
                           RewriteMode::chat, std::nullopt, "Portuguese");
    ASSERT_TRUE(mixed);
    EXPECT_NE(mixed->find("The draft mixes Portuguese with English."), std::string::npos) << *mixed;
    // Without a language the English half is not judged at all.
    EXPECT_EQ(ask("hey quick q, o ficheiro final é o v3 ou o v4? lol", "Qual é o ficheiro final, o v3 ou o v4?",
                  RewriteMode::chat, std::nullopt, std::nullopt),
              std::nullopt);
}

TEST(FidelityInstruction, PromptsStopAfterTheirOwnChecks) {
    // A picture prompt is checked for neither names nor added asks.
    EXPECT_EQ(ask("a portrait in the style of an old master", "portrait in the style of Anselm van Dorne, chiaroscuro",
                  RewriteMode::aiPrompt, SurfaceKind::imageGen, std::nullopt),
              std::nullopt);
    // The same draft and rewrite bring a paragraph about "under an hour" on the textChat surface;
    // on imageGen the check for added asks does not run.
    EXPECT_EQ(ask("give me a lasagna recipe", "Give me a lasagna recipe that takes under an hour.", RewriteMode::aiPrompt,
                  SurfaceKind::imageGen),
              std::nullopt);
    // No check after the prompt's own runs: added urgency and dropped softeners are not named.
    EXPECT_EQ(ask("maybe fix the bug", "Fix the bug immediately.", RewriteMode::aiPrompt), std::nullopt);

    const OptS gained = ask("give me a lasagna recipe", "Give me a lasagna recipe for four people that takes under an hour.",
                            RewriteMode::aiPrompt, SurfaceKind::textChat);
    ASSERT_TRUE(gained);
    // The rewrite also adds "for four people"; the test asks for the time limit to be quoted and
    // leaves the rest of the wording open.
    EXPECT_NE(gained->find("\"under an hour\""), std::string::npos) << *gained;
}

TEST(FidelityInstruction, NamesWhatWasLostOrGained) {
    const OptS day = ask("happy to jump on a call thurs if easier", "Happy to jump on a call if that's easier.");
    ASSERT_TRUE(day);
    EXPECT_NE(day->find("\"thurs\""), std::string::npos);
    // "8k" is kept and "3 weeks" is lost; the figure is named by itself, as "3".
    const OptS figure = ask("budget is 8k for 3 weeks", "The budget is 8k.");
    ASSERT_TRUE(figure);
    EXPECT_NE(figure->find("\"3\""), std::string::npos) << *figure;
    // Needs Casual: at Neutral the table above expects nothing for this pair.
    const OptS shorthand =
        ask("u totally deserved it", "you totally deserved it", RewriteMode::chat, std::nullopt, "English", Formality::casual);
    ASSERT_TRUE(shorthand);
    EXPECT_NE(shorthand->find("\"u\""), std::string::npos);
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(RetryInstruction, TheSuiteRows) {
    // Unlike the helpers above, which pass an empty third argument, this takes every input from
    // the row, r.known included.
    suite::expectSuiteRows(cases::FidelityOp::fidelityInstruction, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::fidelityInstruction(r.draft, r.output, r.known, r.mode, r.surface, r.language, r.formality)); });
}

}  // namespace
}  // namespace scrivlet
