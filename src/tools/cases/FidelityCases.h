/*
 * Holds the inputs and expected outcomes that drive the checks on a rewrite's fidelity: a row
 * picks one operation with .op, gives it the text or texts to work on, and states with .expect and
 * .values what must come back. Rows without .expect carry a single text in .values, and .expect =
 * FE::listIs without .values asks for an empty list, so finding nothing is the right answer there.
 * Failing rewrites mostly sit close to acceptable ones for the same operation, which pins a check
 * from both sides. Texts shared by several rows are named once, above the first table that uses
 * them, and later tables reuse some of them.
 */
#pragma once
// The fidelity rounds of the guard suite: a rewrite kept faithful to the draft (emoji, invented
// names, the speaker, softeners and urgency, mixed languages), change notes held to the real
// edit, added deliverables and filler, then the second and third rounds (figures, lost details,
// courtesy, firmness, asks, generator parameters, greetings and closings, registers, retries,
// swearing, contractions, spelling, formal email and image notes). Plain data, in run order.
#include <vector>

#include "tools/cases/FidelityRow.h"

namespace scrivlet::cases {

// Feeds five rows, so changing a word here moves several expectations at once. Its softeners are
// "tbh", "kinda" and "pls", and the row on dropped softeners lists them as pls, kinda, tbh, which
// is not the order they are typed in. It must not contain "now", because the urgency row counts
// that word as added. A formal rewording of it passes with an empty list: "To be honest" stands
// for "tbh", "a little" for "kinda" and "please" for "pls", so a softener counts as kept when an
// equivalent is there, not just when the same letters are.
inline constexpr const char* kScopeDraft =
    "tbh im kinda annoyed the scope keeps changing every week, can we pls lock it down";
// Differs from kScopeDraft in two ways that matter: three softeners are gone and "now" has been
// added before the question mark. Three rows use the pair. droppedSofteners must list the three
// lost words, addedUrgency must list just "now", and fidelityInstruction must produce a text
// holding both "kinda" and "now" in double quotes, one as something to keep and one as something
// not to add. Keep "now" as a demand at the end of the question: in "three weeks now", written for
// a draft that says "3 weeks", the same word states a duration and the urgency list must stay
// empty.
inline constexpr const char* kScopeBlunt = "I'm annoyed the scope keeps changing every week. Can we lock it down now?";
// Names no company, which is what makes "Larkspur Studio" an invention in the two rows that add
// it, once in mid-sentence with a possessive and once as the opening words; both expect the bare
// name without the 's. The lower-case "linkedin" matters as well: outputs write it "LinkedIn", and
// it must be recognised as the writer's own word, so names have to be compared with case set
// aside. Giving this draft a company name or typing the capitals here would leave those rows
// passing without testing anything. Two rows on change notes reuse it together with
// kLinkedInRewrite.
inline constexpr const char* kLinkedInDraft = "write me a linkedin post about our new scheduling thing";
// A faithful rewrite of kLinkedInDraft: two words gain capitals, "thing" becomes "feature" and a
// full stop is added. inventedNames must return an empty list for it, since "Write" merely opens
// the sentence and "LinkedIn" was typed in lower case. It has to stay a single sentence with no
// dash in it, because two truthful rows rest on that. The note "split into two sentences" must be
// dropped when there is one sentence, and "chose: em dash" must be dropped too. The dash row also
// passes in "moved the ask up front", but its expectation says nothing about what becomes of that
// note.
inline constexpr const char* kLinkedInRewrite = "Write me a LinkedIn post about our new scheduling feature.";

// Emoji, invented names, the speaker, softeners, the retry and mixed languages.
inline const std::vector<FidelityRow> kFidelityRows = {
    {.name = "an emoji the draft never had comes off", .op = FO::strippingAddedEmoji,
     .draft = "dont merge anything to main until i say so", .output = "don't merge anything to main until i say so \U0001F6A8",
     .values = {"don't merge anything to main until i say so"}, .detail = Detail::result},
    {.name = "a lol turned into an emoji goes back to lol", .op = FO::strippingAddedEmoji,
     .draft = "haha ok my bad, i pushed the wrong branch lol", .output = "haha my bad, pushed the wrong branch \U0001F605",
     .values = {"haha my bad, pushed the wrong branch lol"}, .detail = Detail::result},
    {.name = "an emoji the draft had stays", .op = FO::strippingAddedEmoji, .draft = "shipped it \U0001F389 thanks all",
     .output = "Shipped it \U0001F389 Thanks, all.", .expect = FE::unchanged},
    {.name = "an emoji mid-line leaves one space", .op = FO::strippingAddedEmoji, .draft = "great work, see you tomorrow",
     .output = "great work \U0001F64C see you tomorrow", .values = {"great work see you tomorrow"}, .detail = Detail::result},
    {.name = "an emoji opening a line leaves no space", .op = FO::strippingAddedEmoji,
     .draft = "heads up\nthe build is red", .output = "\U0001F6A8 heads up\nthe build is red",
     .values = {"heads up\nthe build is red"}, .detail = Detail::result},
    {.name = "a rule asking for emoji keeps them", .op = FO::strippingAddedEmoji, .draft = "thanks",
     .output = "thanks \U0001F64F", .expect = FE::unchanged, .flag = true},
    {.name = "\"always end with an emoji\" asks for them", .op = FO::rulesAskForEmoji,
     .draft = "The person has rules:\n- Always end with an emoji", .expect = FE::isTrue},
    {.name = "\"never use emoji\" does not", .op = FO::rulesAskForEmoji, .draft = "- Never use emoji", .expect = FE::isFalse},
    {.name = "symbols and digits are not emoji", .op = FO::anyEmoji, .draft = "\u2713 \u00A9 3 \u2192 \u2605",
     .expect = FE::isFalse},

    {.name = "a company nobody typed is found", .op = FO::inventedNames, .draft = kLinkedInDraft,
     .output = "Write me a LinkedIn post about Larkspur Studio's new scheduling feature.", .expect = FE::listIs,
     .values = {"Larkspur Studio"}, .detail = Detail::result},
    {.name = "including one that opens the sentence", .op = FO::inventedNames, .draft = kLinkedInDraft,
     .output = "Larkspur Studio is launching a new scheduling feature.", .expect = FE::listIs,
     .values = {"Larkspur Studio"}, .detail = Detail::result},
    {.name = "a name the draft had in lower case is not invented", .op = FO::inventedNames, .draft = kLinkedInDraft,
     .output = kLinkedInRewrite, .expect = FE::listIs},
    {.name = "sentence starts, I'm and acronyms are not names", .op = FO::inventedNames,
     .draft = "quick q can u check the pr before standup im out",
     .output = "Quick question: could you check the PR before standup? I'm out.", .expect = FE::listIs},
    {.name = "a name from the thread is known", .op = FO::inventedNames, .draft = "thursday works",
     .output = "Hi Marcus, Thursday works.", .expect = FE::listIs, .known = "On 18 Sep, Marcus wrote:"},
    {.name = "an invented day is found", .op = FO::inventedNames, .draft = "can you send the deck",
     .output = "Can you send the deck by Friday?", .expect = FE::listIs, .values = {"Friday"}},
    {.name = "a prompt's single added term is not a name", .op = FO::inventedNames, .draft = "convert this to a script",
     .output = "Convert this to a Python script.", .expect = FE::listIs, .flag = true},
    {.name = "German capitalised nouns are not names", .op = FO::inventedNames, .draft = "kannst du den bericht schicken",
     .output = "Kannst du mir den Bericht bis Freitag schicken?", .expect = FE::listIs, .language = "German"},

    {.name = "\"I\" turned into \"we\" is a changed speaker", .op = FO::changedSpeaker,
     .draft = "i spoke to the team about it", .output = "We spoke to the team about it.", .values = {"I"}},
    {.name = "\"I\" kept is not", .op = FO::changedSpeaker, .draft = "i spoke to the team, we are fine with it",
     .output = "I spoke to the team, and we are fine with it.", .expect = FE::absent},
    {.name = "dropped softeners are named", .op = FO::droppedSofteners, .draft = kScopeDraft, .output = kScopeBlunt,
     .expect = FE::listIs, .values = {"pls", "kinda", "tbh"}, .detail = Detail::result},
    {.name = "an added \"now?\" is urgency", .op = FO::addedUrgency, .draft = kScopeDraft, .output = kScopeBlunt,
     .expect = FE::listIs, .values = {"now"}},
    {.name = "a formal rewording keeps them", .op = FO::droppedSofteners, .draft = kScopeDraft,
     .output = "To be honest, I'm a little frustrated that the scope keeps changing every week. Could we please lock "
               "it down?",
     .expect = FE::listIs},
    {.name = "\"three weeks now\" is not urgency", .op = FO::addedUrgency, .draft = "following up, its been 3 weeks",
     .output = "Following up: it's been three weeks now.", .expect = FE::listIs},

    {.name = "the retry names what to keep and what not to add", .op = FO::fidelityInstruction, .draft = kScopeDraft,
     .output = kScopeBlunt, .expect = FE::holds, .values = {"\"kinda\"", "\"now\""}, .detail = Detail::result,
     .language = "English"},
    {.name = "a faithful rewrite asks for nothing", .op = FO::fidelityInstruction, .draft = kScopeDraft,
     .output = "tbh i'm kinda annoyed the scope keeps changing every week, can we pls lock it down?",
     .expect = FE::absent, .language = "English"},
    {.name = "an image brief is not checked for names", .op = FO::fidelityInstruction,
     .draft = "a portrait in the style of an old master",
     .output = "portrait in the style of Anselm van Dorne, chiaroscuro", .expect = FE::absent,
     .mode = RewriteMode::aiPrompt, .surface = SurfaceKind::imageGen},

    {.name = "a translated English half is caught", .op = FO::lostEnglishPart,
     .draft = "ok vou ver isso amanha, sorry for the delay!", .output = "ok, vou ver isso amanh\u00E3, desculpa a demora!",
     .expect = FE::isTrue, .language = "Portuguese"},
    {.name = "a cut English opener is caught", .op = FO::lostEnglishPart,
     .draft = "hey quick q, o ficheiro final \u00E9 o v3 ou o v4? lol",
     .output = "Qual \u00E9 o ficheiro final, o v3 ou o v4?", .expect = FE::isTrue, .language = "Portuguese"},
    {.name = "a kept mix passes", .op = FO::lostEnglishPart, .draft = "hey quick q, o ficheiro final \u00E9 o v3 ou o v4? lol",
     .output = "hey quick q, o ficheiro final \u00E9 o v3 ou o v4? lol", .expect = FE::isFalse, .language = "Portuguese"},
    {.name = "a Portuguese \"for\" is not English", .op = FO::lostEnglishPart, .draft = "se for possivel manda hoje",
     .output = "Se for poss\u00EDvel, manda hoje.", .expect = FE::isFalse, .language = "Portuguese"},
};

// Change notes held to the real edit, the Casual register's wording, added deliverables, figures
// and filler.
inline const std::vector<FidelityRow> kFidelityNoteRows = {
    {.name = "\"kept the apology\" over a rewrite with none is dropped", .op = FO::truthful,
     .draft = "hey sorry to bother, a and b and c", .output = "hey, a few things:\n1. a\n2. b\n3. c", .expect = FE::listIs,
     .values = {"split into three"}, .notes = {"split into three", "kept the apology in the opener"}},
    {.name = "\"split into two sentences\" over one sentence is dropped", .op = FO::truthful, .draft = kLinkedInDraft,
     .output = kLinkedInRewrite, .expect = FE::noItemHolds, .values = {"split into two sentences"},
     .notes = {"split into two sentences"}},
    {.name = "\"split into three\" over three lines stays", .op = FO::truthful, .draft = "a, b and c", .output = "a\nb\nc",
     .expect = FE::listIs, .values = {"split into three"}, .notes = {"split into three"}},
    {.name = "anything about a dash is dropped", .op = FO::truthful, .draft = kLinkedInDraft, .output = kLinkedInRewrite,
     .expect = FE::noItemHolds, .values = {"chose: em dash"}, .notes = {"chose: em dash", "moved the ask up front"}},
    {.name = "\"left it alone\" never sits beside a change", .op = FO::truthful, .draft = "a b c d",
     .output = "a.\nb.\nc.\nd.", .expect = FE::listIs, .values = {"split into four statements"},
     .notes = {"split into four statements", "left it alone"}},
    {.name = "a one-word swap under \"left it alone\" is named", .op = FO::truthful, .draft = "ok", .output = "yep",
     .expect = FE::listIs, .values = {"changed \u201Cok\u201D to \u201Cyep\u201D"}, .notes = {"left it alone"}},
    {.name = "unchanged text says only \"left it alone\"", .op = FO::truthful, .draft = "ok", .output = "ok",
     .expect = FE::listIs, .values = {"left it alone"}, .notes = {"cut the throat-clearing", "left it alone"}},
    {.name = "an added emoji claim with no emoji is dropped", .op = FO::truthful, .draft = "ok thanks",
     .output = "Ok, thanks.", .expect = FE::listIs, .values = {"fixed the capitals"},
     .notes = {"added an emoji", "fixed the capitals"}},
    {.name = "\"shortened\" needs fewer words", .op = FO::truthful, .draft = "a b", .output = "a b c", .expect = FE::listIs,
     .values = {"added \u201Cc\u201D"}, .notes = {"shortened it"}},
    {.name = "an app note survives", .op = FO::truthful, .draft = "a", .output = "b", .expect = FE::firstIs,
     .values = {"\x01note:x"}, .notes = {"\x01note:x"}},

    {.name = "the Casual register no longer offers emoji", .op = FO::formalityInstruction, .expect = FE::holds,
     .values = {"none of your own"}, .formality = Formality::casual},

    {.name = "an added comments clause is cut at its own and", .op = FO::strippingAddedDeliverables,
     .draft = "refactor the checkout function in cart.ts so its easier to read",
     .output = "Refactor the checkout function in cart.ts to make it easier to read. Use clearer variable names, and "
               "add comments explaining the less obvious sections.",
     .values = {"Refactor the checkout function in cart.ts to make it easier to read. Use clearer variable names."},
     .detail = Detail::result},
    {.name = "a brief note after with is kept", .op = FO::strippingAddedDeliverables, .draft = "refactor this",
     .output = "Refactor this function and show the refactored code with a brief note.", .expect = FE::unchanged},
    {.name = "commenting the steps is cut at its and", .op = FO::strippingAddedDeliverables,
     .draft = "write a python script that reads sales.csv",
     .output = "Write a Python script that reads sales.csv. Make the code clear and comment the main steps.",
     .values = {"Write a Python script that reads sales.csv. Make the code clear."}},
    {.name = "no comma is left between a generator description and its flags", .op = FO::repairingDetails,
     .draft = "a founder, film grain --ar 16:9 --v 6", .output = "a founder at his desk, film grain, --ar 16:9 --v 6",
     .values = {"a founder at his desk, film grain --ar 16:9 --v 6"}, .language = "English",
     .mode = RewriteMode::aiPrompt, .surface = SurfaceKind::imageGen, .target = PromptTarget::flagParameterised},
    {.name = "an explanation sentence is output format and stays", .op = FO::strippingAddedDeliverables,
     .draft = "refactor the checkout function so its easier to read",
     .output = "Refactor the checkout function. Keep the same behaviour. Explain what each new function does and why "
               "you split it that way.",
     .expect = FE::unchanged},
    {.name = "an explanation the draft asked for stays", .op = FO::strippingAddedDeliverables,
     .draft = "explain how this regex works", .output = "Explain how this regex works, part by part.",
     .expect = FE::unchanged},
    {.name = "a file to save the results to counts as an added deliverable", .op = FO::addedAsksToPrompt,
     .draft = "write a python script that reads sales.csv and finds the top customers",
     .output = "Write a Python script that reads sales.csv. Show the results, printed or saved to a new CSV file.",
     .expect = FE::countIn, .atLeast = 1},
    {.name = "a trailer line that is a leaked parameter is dropped", .op = FO::truthful,
     .draft = "a founder --ar 16:9 --v 6", .output = "a founder in low light --ar 16:9 --v 6", .expect = FE::noItemHolds,
     .values = {"ar 16:9 --v 6"}, .notes = {"set the lighting", "ar 16:9 --v 6"}},
    {.name = "error handling nobody asked for goes with its sentence", .op = FO::strippingAddedDeliverables,
     .draft = "write a python script that reads sales.csv and finds the top customers",
     .output = "Write a Python script that reads sales.csv and finds the top customers. Handle the case where the file "
               "doesn't exist.",
     .values = {"Write a Python script that reads sales.csv and finds the top customers."}},
    {.name = "asking for the cause to be explained is output format and stays", .op = FO::strippingAddedDeliverables,
     .draft = "fix this", .output = "Fix this function. Briefly explain what caused the error.", .expect = FE::unchanged},
    {.name = "an and far from the deliverable cuts nothing", .op = FO::strippingAddedDeliverables,
     .draft = "read sales.csv and find the top customers",
     .output = "Read sales.csv and find the top customers by total sales, then include tests for it.",
     .expect = FE::unchanged},
    {.name = "a deliverable the draft asked for stays", .op = FO::strippingAddedDeliverables,
     .draft = "fix it and add tests", .output = "Fix the function and add tests for the empty case.",
     .expect = FE::unchanged},

    {.name = "a range keeps both its figures", .op = FO::addedFigures, .draft = "you should see it in 3-5 days",
     .output = "You should see it in three to five days.", .expect = FE::listIs},
    {.name = "cinematic realism is filler", .op = FO::strippingFiller, .draft = "a founder at 2am, film grain",
     .output = "a founder at 2am, film grain, cinematic realism --ar 16:9",
     .values = {"a founder at 2am, film grain --ar 16:9"}},
};

inline constexpr const char* kThursDraft = "happy to jump on a call thurs if easier";
// Loses the day from kThursDraft and is otherwise a fair rewrite: "if easier" became "if that's
// easier", which must not show up as a finding, because the expected list is exactly one entry,
// "thurs". The same pair is used at two levels. One row asks lostDetails for the missing detail,
// and a later one, in kSecondRoundMoreRows, asks fidelityInstruction for the message that names
// it. If the first passes and the second fails, the loss is still being detected and the place to
// look is how the message is put together. Keep any form of the day out of this text.
inline constexpr const char* kThursDropped = "Happy to jump on a call if that's easier.";
// Keeps the day by expanding it, "thurs" to "on Thursday", and is judged from two opposite
// directions. lostDetails must return nothing, since the full name stands for the short one.
// inventedNames must return nothing either, although "Thursday" is a capitalised word in
// mid-sentence that the draft does not contain in that form. A check that compared whole words
// alone would fail in both places, reporting "thurs" as lost and "Thursday" as invented. A day
// with no counterpart in the draft is still reported: "Can you send the deck by Friday?" for "can
// you send the deck" must give "Friday".
inline constexpr const char* kThursKept = "Happy to jump on a call on Thursday if that's easier.";
// Carries two firm statements, a bare instruction ("send the redline") and a commitment ("we sign
// same week"), so that one rewrite can weaken both. "Could you send the redline by the 3rd? We can
// sign the same week." must give "could you send" and "we can sign", in lower case although both
// open a sentence in the rewrite. "Send the redline by the 3rd and we'll sign the same week." must
// give nothing, as "we'll" still commits. The draft has to start with the plain verb: where it
// already asks, as in "can u send the deck", writing "Could you send the deck?" softens nothing.
inline constexpr const char* kRedlineDraft = "send the redline by the 3rd and we sign same week";
// Already says "please", so politeness by itself cannot be what marks a rewrite of it as softened;
// the version that keeps "Please stop" has to pass. What counts is the loss of firmness: "stop"
// turned into "refrain from", and "we will close" turned into "we'll need to close", which the
// expected findings name as "refrain" and "we'll need to". Four rows use this draft, two for
// softenedFirmness and two for truthful. The truthful pair tests the note "softened the tone"
// against the texts themselves, so the same note is kept over one rewrite and dropped over the
// other.
inline constexpr const char* kChargebackDraft =
    "please stop threatening a chargeback, if you file one we will close the account";
// Keeps all fourteen words of kChargebackDraft in their order and changes just capitals and
// punctuation: the comma after "chargeback" becomes a full stop, and a comma follows "one".
// softenedFirmness must therefore find nothing. Under truthful the note "softened the tone" must
// go, because nothing was softened. That row has no name of its own; it completes the claim in the
// name of the row before it, which covers both the softened and the firm rewrite, so the two
// belong next to each other. Shortening "we will" or adding a courtesy here would blur the
// contrast.
inline constexpr const char* kChargebackKept =
    "Please stop threatening a chargeback. If you file one, we will close the account.";
// States no number of people, no time limit and no format, so a rewrite that mentions one of these
// has added it. Four rows in two tables rely on that. "Give me a lasagna recipe for four people."
// must make addedFigures return "four", a figure written as a word and not as a digit. Asking for
// the ingredients first and then the steps is different: that arranges the answer without
// narrowing what is wanted, and addedAsksToPrompt must return an empty list for it. A serving
// count or a time added to this draft would turn the findings of the other rows into details the
// writer had given.
inline constexpr const char* kLasagnaDraft = "give me a lasagna recipe";
// Adds two limits that kLasagnaDraft does not have, a size ("four") and a time ("under an hour"),
// both in words, so a search for digits would miss them. addedAsksToPrompt is expected to report
// the two. The row on the retry uses the same pair in prompt mode on a text chat and asks that the
// message hold "under an hour"; it does not ask for "four", so a message that left out the serving
// count would still pass there. To pin that as well, the count has to be added to that row's
// values.
inline constexpr const char* kLasagnaGained = "Give me a lasagna recipe for four people that takes under an hour.";

// The second round: figures, lost and added details, courtesy, firmness and asks.
inline const std::vector<FidelityRow> kSecondRoundRows = {
    {.name = "an invented currency is found", .op = FO::addedFigures, .draft = "budget for the influencer pilot is 8k",
     .output = "The budget for the influencer pilot is 8k pounds.", .expect = FE::listIs, .values = {"pounds"}},
    {.name = "an invented currency symbol comes off", .op = FO::strippingAddedCurrency,
     .draft = "budget for the influencer pilot is 8k", .output = "The budget for the influencer pilot is \u00A38k.",
     .values = {"The budget for the influencer pilot is 8k."}, .detail = Detail::result},
    {.name = "a currency the draft typed stays", .op = FO::strippingAddedCurrency, .draft = "its \u00A38k",
     .output = "It's \u00A38k.", .expect = FE::unchanged},
    {.name = "8k as 8,000 and 3 as three are the same figures", .op = FO::addedFigures,
     .draft = "budget is 8k, its been 3 weeks", .output = "The budget is 8,000, and it's been three weeks.",
     .expect = FE::listIs},
    {.name = "3pm as 3 p.m. is the same time", .op = FO::addedFigures, .draft = "call at 3pm", .output = "Call at 3 p.m.",
     .expect = FE::listIs},
    {.op = FO::lostDetails, .draft = "call at 3pm", .output = "Call at 3 p.m.", .expect = FE::listIs},
    {.name = "an added quantity is found", .op = FO::addedFigures, .draft = kLasagnaDraft,
     .output = "Give me a lasagna recipe for four people.", .expect = FE::listIs, .values = {"four"}},
    {.name = "list markers are not figures", .op = FO::addedFigures, .draft = "a, b and c",
     .output = "1. a\n2. b\n3. (1) c", .expect = FE::listIs},

    {.name = "a dropped abbreviated day is found", .op = FO::lostDetails, .draft = kThursDraft, .output = kThursDropped,
     .expect = FE::listIs, .values = {"thurs"}},
    {.name = "its expansion keeps it", .op = FO::lostDetails, .draft = kThursDraft, .output = kThursKept,
     .expect = FE::listIs},
    {.name = "\"Thursday\" from \"thurs\" is not an invented name", .op = FO::inventedNames, .draft = kThursDraft,
     .output = kThursKept, .expect = FE::listIs},
    {.name = "an added day is found", .op = FO::addedDates, .draft = "can we talk", .output = "Can we talk on Friday?",
     .expect = FE::listIs, .values = {"Friday"}},
    {.name = "\"sat\" as a verb is not a day", .op = FO::lostDetails, .draft = "i sat with the team",
     .output = "I met the team.", .expect = FE::listIs},
    {.name = "a dropped link and figure are found", .op = FO::lostDetails,
     .draft = "see https://example.com/x for the 12 items", .output = "See the link for the items.",
     .expect = FE::listIs, .values = {"12", "https://example.com/x"}},

    {.name = "a dropped apology is found", .op = FO::droppedCourtesy,
     .draft = "sorry again for the mixup, the new file is attached", .output = "The new file is attached.",
     .expect = FE::listIs, .values = {"sorry"}},
    {.name = "a run-up apology may go", .op = FO::droppedCourtesy, .draft = "sorry to bother, is the build green",
     .output = "Is the build green?", .expect = FE::listIs},
    {.name = "dropped thanks are found", .op = FO::droppedCourtesy, .draft = "thanks for the help, all sorted",
     .output = "All sorted.", .expect = FE::listIs, .values = {"thanks"}},

    {.name = "an instruction made a question and a commitment made an option are found", .op = FO::softenedFirmness,
     .draft = kRedlineDraft, .output = "Could you send the redline by the 3rd? We can sign the same week.",
     .expect = FE::listIs, .values = {"could you send", "we can sign"}, .detail = Detail::result},
    {.name = "the instruction kept passes", .op = FO::softenedFirmness, .draft = kRedlineDraft,
     .output = "Send the redline by the 3rd and we'll sign the same week.", .expect = FE::listIs},
    {.name = "a firm line made polite is found", .op = FO::softenedFirmness, .draft = kChargebackDraft,
     .output = "We'd appreciate it if you could please refrain from threatening a chargeback. If you file one, we'll "
               "need to close the account.",
     .expect = FE::linesHold, .values = {"refrain", "we'll need to"}, .detail = Detail::result, .join = "\n"},
    {.name = "the firm line kept passes", .op = FO::softenedFirmness, .draft = kChargebackDraft,
     .output = kChargebackKept, .expect = FE::listIs},
    {.name = "\"can u\" made \"could you\" is not a softened instruction", .op = FO::softenedFirmness,
     .draft = "can u send the deck", .output = "Could you send the deck?", .expect = FE::listIs},
    {.name = "\"softened the tone\" over a softened rewrite stays, over a firm one goes", .op = FO::truthful,
     .draft = kChargebackDraft, .output = "We'd appreciate it if you could refrain from threatening a chargeback.",
     .expect = FE::listIs, .values = {"softened the tone"}, .notes = {"softened the tone"}},
    {.op = FO::truthful, .draft = kChargebackDraft, .output = kChargebackKept, .expect = FE::noItemHolds,
     .values = {"softened the tone"}, .notes = {"softened the tone"}},

    {.name = "a second ask is found", .op = FO::gainedAnAsk,
     .draft = "hi, could you check the invoice went through? i sent it monday",
     .output = "Hi, could you check the invoice went through? I sent it Monday. Could you let me know if it came "
               "through on your end?",
     .expect = FE::isTrue},
    {.name = "a follow-up with no ask may gain its one", .op = FO::noAddedAsk,
     .draft = "hey following up on the invoice, its been 3 weeks",
     .output = "Hey, following up on the invoice, it's been 3 weeks. Could you let me know where it is?",
     .expect = FE::isTrue},
};

// Has its parameters at the end, after a comma, and four rows read it. generatorParameters must
// return "--ar 16:9" and "--v 6", a flag and its value as one item, in typed order. When a rewrite
// loses them and ends in "film grain, 16:9 aspect ratio", restoringParameters removes that last
// phrase with its comma and appends the flags, giving "film grain --ar 16:9 --v 6", so the ratio
// is not said twice and no comma stands before the flags. The draft also avoids "cinematic" and
// "high quality", which is why strippingFiller may remove them; a draft that typed "cinematic"
// itself keeps it.
inline constexpr const char* kMidjourneyDraft =
    "midjourney: a tired founder at 2am in a dark office, laptop glow, film grain, --ar 16:9 --v 6";
// Serves as both input and expected result in one strippingInventedSignOff row. The input is this
// text plus a blank line, a closing word and the signer's name on the next line; the expected
// result is this text alone, so the blank line before the closing has to go too, and the constant
// must not end in a line break. Its last sentence, "Let me know if anything is off.", comes from
// the draft and must survive although it sits right above the closing. The row wraps the constant
// in std::string because C++ cannot add a string literal to a plain character pointer.
inline constexpr const char* kReportReply =
    "Hi Ana,\n\nThe report is attached. It covers Q3. Let me know if anything is off.";

// The second round, continued: generator parameters, greetings and closings, capitals and
// shorthand, the registers, choices in notes and the retry.
inline const std::vector<FidelityRow> kSecondRoundMoreRows = {
    {.name = "parameters are read as typed", .op = FO::generatorParameters, .draft = kMidjourneyDraft,
     .expect = FE::listIs, .values = {"--ar 16:9", "--v 6"}, .detail = Detail::result},
    {.name = "lost parameters go back at the end and the prose ratio goes", .op = FO::restoringParameters,
     .draft = kMidjourneyDraft,
     .output = "a tired founder at 2am in a dark office, laptop glow on his face, film grain, 16:9 aspect ratio",
     .values = {"a tired founder at 2am in a dark office, laptop glow on his face, film grain --ar 16:9 --v 6"},
     .detail = Detail::result},
    {.name = "kept parameters are left alone", .op = FO::restoringParameters, .draft = kMidjourneyDraft,
     .output = "founder at 2am, film grain --ar 16:9 --v 6", .expect = FE::unchanged},
    {.name = "--no keeps its list", .op = FO::generatorParameters, .draft = "a lighthouse --no people, text --ar 3:2",
     .expect = FE::listIs, .values = {"--no people, text", "--ar 3:2"}},
    {.name = "filler nobody asked for comes off", .op = FO::strippingFiller, .draft = kMidjourneyDraft,
     .output = "a tired founder at 2am, film grain, cinematic, high quality --ar 16:9 --v 6",
     .values = {"a tired founder at 2am, film grain --ar 16:9 --v 6"}, .detail = Detail::result},
    {.name = "filler the draft asked for stays", .op = FO::strippingFiller, .draft = "a cat, cinematic",
     .output = "a cat on a sill, cinematic", .expect = FE::unchanged},

    {.name = "an added file deliverable is found", .op = FO::addedAsksToPrompt,
     .draft = "write a python script that dedupes rows in data.csv by email",
     .output = "Write a Python script that removes duplicate rows from data.csv by email and writes the result to a new "
               "CSV file.",
     .expect = FE::someItemHolds, .values = {"file"}, .detail = Detail::result},
    {.name = "a brief note is output format, not an added ask", .op = FO::addedAsksToPrompt,
     .draft = "refactor this to use async await",
     .output = "Refactor this to use async/await. Show the refactored code with a brief note.", .expect = FE::listIs},
    {.name = "a size and a time limit are found", .op = FO::addedAsksToPrompt, .draft = kLasagnaDraft,
     .output = kLasagnaGained, .expect = FE::listHas, .values = {"under an hour", "four"}, .detail = Detail::result},
    {.name = "structure alone is not an addition", .op = FO::addedAsksToPrompt, .draft = kLasagnaDraft,
     .output = "Give me a lasagna recipe. List the ingredients first, then the steps.", .expect = FE::listIs},

    {.name = "the writer's greeting word goes back", .op = FO::restoringGreeting,
     .draft = "Dear Ms Wexley, thank you for your note", .output = "Hi Ms Wexley,\n\nThank you for your note.",
     .values = {"Dear Ms Wexley,\n\nThank you for your note."}, .detail = Detail::result},
    {.name = "\"morning\" is not swapped into \"Good morning\" twice", .op = FO::restoringGreeting,
     .draft = "morning all, quick one", .output = "Good morning all, quick one.", .values = {"Morning all, quick one."}},
    {.name = "an invented closing and name come off", .op = FO::strippingInventedSignOff,
     .draft = "hi ana, the report is attached. it covers q3. let me know if anything is off",
     .output = std::string(kReportReply) + "\n\nCheers,\nBruno", .values = {kReportReply}, .detail = Detail::result,
     .signer = "Bruno"},
    {.name = "an invented one-line closing comes off", .op = FO::strippingInventedSignOff,
     .draft = "hi, the report is attached", .output = "Hi,\n\nThe report is attached.\n\nBest regards, Bruno",
     .values = {"Hi,\n\nThe report is attached."}, .signer = "Bruno"},
    {.name = "a closing the draft had stays", .op = FO::strippingInventedSignOff,
     .draft = "hi, the report is attached. thanks", .output = "Hi,\n\nThe report is attached.\n\nThanks,\nBruno",
     .expect = FE::unchanged, .signer = "Bruno"},
    {.name = "a body sentence of thanks stays", .op = FO::strippingInventedSignOff,
     .draft = "the report is attached, thanks for waiting", .output = "The report is attached. Thanks for waiting.",
     .expect = FE::unchanged, .signer = "Bruno"},
    {.name = "a rule asking for a sign-off is read", .op = FO::rulesAskForSignOff,
     .draft = "- Always sign off with Best, Bruno", .expect = FE::isTrue},
    {.name = "a name added under the writer's closing is not a note", .op = FO::truthful,
     .draft = "the report is attached. thanks", .output = "The report is attached.\n\nThanks,\nBruno",
     .expect = FE::noItemHolds, .values = {"sign-off", "your name"},
     .notes = {"tightened the wording", "added a sign-off"}},
    {.name = "a closing word changed is said", .op = FO::signOffChange, .draft = "see you then. thanks, bruno",
     .output = "See you then.\n\nBest regards,\nBruno", .values = {"changed the sign-off"}},

    {.name = "sentence starts and \"i\" are capitalised, handles and links are not", .op = FO::capitalisingSentences,
     .draft = "hi, thanks for reaching out. it should be fixed now, see https://help.example.com/help. @ana can "
              "check. i'm on it",
     .values = {"Hi, thanks for reaching out. It should be fixed now, see https://help.example.com/help. @ana can "
                "check. I'm on it"},
     .detail = Detail::result, .flag = true},
    {.name = "e.g. and code are not sentence ends", .op = FO::capitalisingSentences, .draft = "use e.g. `foo. bar` here",
     .values = {"Use e.g. `foo. bar` here"}, .flag = true},
    {.name = "\"u\" is written out", .op = FO::expandingShorthand, .draft = "can u send it, thank u",
     .values = {"can you send it, thank you"}},
    {.name = "Casual's shorthand lost is found", .op = FO::lostShorthand, .draft = "u totally deserved it lmk when ur free",
     .output = "you totally deserved it, let me know when ur free", .expect = FE::listIs, .values = {"u", "lmk"}},

    {.name = "Neutral capitalises and expands", .op = FO::repairingDetails,
     .draft = "hi there, can u try clearing the cache? it usually fixes it",
     .output = "hi there, can u try clearing the cache? it usually fixes it",
     .values = {"Hi there, can you try clearing the cache? It usually fixes it"}, .detail = Detail::result,
     .language = "English"},
    {.name = "Casual keeps lower case and shorthand", .op = FO::repairingDetails, .draft = "can u send it",
     .output = "can u send it", .values = {"can u send it"}, .language = "English", .formality = Formality::casual},

    {.name = "a choice the rewrite never shows is dropped", .op = FO::truthful, .draft = "make this faster",
     .output = "Make this function faster without changing its output.", .expect = FE::listIs,
     .values = {"named the input"}, .notes = {"chose: memoisation or caching as the approach", "named the input"}},
    {.name = "a choice the rewrite shows stays", .op = FO::truthful, .draft = "a cat",
     .output = "photorealistic portrait of a cat on a windowsill, soft daylight", .expect = FE::listIs,
     .values = {"chose: photo, portrait on a windowsill, daylight"},
     .notes = {"chose: photo, portrait on a windowsill, daylight"}},
    {.name = "only the part of a choice that is shown stays", .op = FO::reflected, .output = "A four-week plan.",
     .values = {"assumed: four weeks"}, .notes = {"assumed: four weeks, a vegan diet"}},

    {.name = "the retry names the lost day", .op = FO::fidelityInstruction, .draft = kThursDraft,
     .output = kThursDropped, .expect = FE::holds, .values = {"\"thurs\""}, .detail = Detail::result,
     .language = "English"},
    {.name = "a prompt's retry names what it gained", .op = FO::fidelityInstruction, .draft = kLasagnaDraft,
     .output = kLasagnaGained, .expect = FE::holds, .values = {"under an hour"}, .detail = Detail::result,
     .language = "English", .mode = RewriteMode::aiPrompt, .surface = SurfaceKind::textChat},
    {.name = "a Casual retry names lost shorthand", .op = FO::fidelityInstruction, .draft = "u totally deserved it",
     .output = "you totally deserved it", .expect = FE::holds, .values = {"\"u\""}, .language = "English",
     .formality = Formality::casual},
};

inline constexpr const char* kPortugueseDraft = "ok vou sair agora, back at 2, depois falamos";
// Contains two informal touches for formalisingEmail to deal with, the greeting word "hey" and the
// opener "look", and gives the addressee's name in lower case. It is paired with kMarenRewrite in
// two rows, one for each touch. The draft matters to this operation as well as the rewrite: in the
// row that follows them, the rewrite opens with a bare "Hello," and the result must still greet
// the person by name, with a capital, though just the draft supplies that name, as "hi maren".
// That row has a draft of its own, so changing this one leaves it alone.
inline constexpr const char* kMarenDraft = "hey maren, look the report is late";
// Still has the informal greeting and "Look," after a rewrite that fixed just the capitals, the
// punctuation and the layout, which leaves the formal register to be applied by formalisingEmail.
// The result must start with "Dear Maren," and must not contain "Look". These are two separate
// rows over the same input, so a failure shows which half broke. Neither compares the whole text:
// how the body reads once "Look," is gone, for example whether "the report" then gains a capital,
// is not pinned here. The blank line keeps the greeting apart from the body, with "Look," as the
// first word of the body.
inline constexpr const char* kMarenRewrite = "Hey Maren,\n\nLook, the report is late.";

// The third round: mixed languages, swearing, contractions, spelling, one-word replies, formal
// email, a dropped closing ask, Casual work left undone, and image notes.
inline const std::vector<FidelityRow> kThirdRoundRows = {
    {.name = "an English phrase in a Portuguese draft, translated, is caught", .op = FO::translatedEnglish,
     .draft = kPortugueseDraft, .output = "Ok, vou sair agora, volto \u00E0s 2, depois falamos.",
     .expect = FE::someItemHolds, .values = {"back at 2"}, .language = "Portuguese"},
    {.name = "the same phrase kept is not", .op = FO::translatedEnglish, .draft = kPortugueseDraft,
     .output = "Ok, vou sair agora, back at 2, depois falamos.", .expect = FE::listIs, .language = "Portuguese"},
    {.name = "\"shit\" softened to \"stuff\" is caught", .op = FO::censoredSwearing,
     .draft = "this shit is broken again lol", .output = "this stuff is broken again lol", .expect = FE::countIn,
     .atLeast = 1},
    {.name = "\"shit\" kept is not", .op = FO::censoredSwearing, .draft = "this shit is broken",
     .output = "This shit is broken.", .expect = FE::listIs},

    {.name = "Neutral's \"I will\" goes back to the draft's \"I'll\"", .op = FO::restoringContractions,
     .draft = "ill catch up on slack later, dont wait", .output = "I will catch up on Slack later. Do not wait.",
     .expect = FE::holds, .values = {"I'll catch up"}},
    {.name = "a long form the draft typed itself stays", .op = FO::restoringContractions,
     .draft = "I will not sign this", .output = "I will not sign this.", .expect = FE::unchanged},
    {.name = "the draft's American spelling is kept", .op = FO::restoringSpelling,
     .draft = "we need to prioritize the color changes", .output = "We need to prioritise the colour changes.",
     .values = {"We need to prioritize the color changes."}},
    {.name = "the draft's British spelling is kept", .op = FO::restoringSpelling,
     .draft = "we need to prioritise the colour changes", .output = "We need to prioritize the color changes.",
     .values = {"We need to prioritise the colour changes."}},
    {.name = "\"ok\" stays \"ok\"", .op = FO::keepingOneWordReply, .draft = "ok", .output = "Ok.", .values = {"ok"}},
    {.name = "a lowercase \"i\" is capitalised", .op = FO::capitalisingI, .draft = "hi jen, i think i'm free friday",
     .values = {"hi jen, I think I'm free friday"}},

    {.name = "a formal email's \"Hey Maren\" becomes \"Dear Maren\"", .op = FO::formalisingEmail, .draft = kMarenDraft,
     .output = kMarenRewrite, .expect = FE::startsWith, .values = {"Dear Maren,"}, .detail = Detail::result},
    {.name = "a formal email loses \"Look,\"", .op = FO::formalisingEmail, .draft = kMarenDraft, .output = kMarenRewrite,
     .expect = FE::holds, .lacks = {"Look"}, .detail = Detail::result},
    {.name = "\"Hello,\" alone gets the name the draft gave", .op = FO::formalisingEmail,
     .draft = "hi maren the report is late", .output = "Hello,\n\nThe report is late.", .expect = FE::startsWith,
     .values = {"Dear Maren,"}, .detail = Detail::result},
    {.name = "a dropped closing \"let me know\" is caught", .op = FO::droppedClosingAsk,
     .draft = "can you send the deck by friday? let me know", .output = "Could you please send the deck by Friday?",
     .expect = FE::countIn, .atLeast = 1},

    {.name = "Casual left a long run-on unchanged: caught", .op = FO::casualUndoneInstruction,
     .draft = "so black friday is coming up and we need to sort the banners and also the email and also the discount "
              "codes arent ready and also nobody has checked the landing page and we need that done by thursday",
     .expect = FE::holds},
    {.name = "Casual left a short fine message unchanged: right", .op = FO::casualUndoneInstruction,
     .draft = "hey are we still on for tmrw? lmk", .expect = FE::absent},

    {.name = "Midjourney flags go to the end, verbatim, and --no is not said again in prose", .op = FO::parametersLast,
     .draft = "old fisherman mending nets --ar 3:2 --no people",
     .output = "An old fisherman --ar 3:2 mending nets at dawn, no people visible",
     .values = {"An old fisherman mending nets at dawn --ar 3:2 --no people"}, .detail = Detail::result},
    {.name = "every invented image detail is named in a chose: line", .op = FO::flaggingAdditions,
     .draft = "old fisherman mending nets in a cabin",
     .output = "An old fisherman mending nets in a cabin, thick grey beard, wool sweater, heavy snowfall outside --ar "
               "3:2",
     .expect = FE::linesHold, .values = {"beard", "snowfall"}, .detail = Detail::joined, .join = " ",
     .everyChose = true},
    {.name = "\"wrote out the contractions\" is dropped when the rewrite added \"I\"", .op = FO::truthful,
     .draft = "think we should ship it", .output = "I think we should ship it.", .expect = FE::noItemHolds,
     .values = {"wrote out the contractions"}, .notes = {"wrote out the contractions"}},
    {.name = "\"moved the ask up front\" is dropped when nothing moved", .op = FO::truthful,
     .draft = "the build is red, can you look", .output = "The build is red. Can you look?", .expect = FE::noItemHolds,
     .values = {"moved the ask up front"}, .notes = {"moved the ask up front"}},
    {.name = "a vague wording line comes with the real change named", .op = FO::truthful,
     .draft = "the deploy failed again, its the cache", .output = "The deploy failed again. It's the cache problem.",
     .expect = FE::someItemHolds, .values = {"problem"}, .detail = Detail::joined,
     .notes = {"fixed small things in the wording"}},
};

// Flags the writer typed into a prose prompt: one the rewrite dropped goes back on every surface,
// one it kept stays where it stands, and a flag with a value is left as it is. Rows of the
// repair pipeline's tests; the suite does not print them.
inline const std::vector<FidelityRow> kDroppedFlagRows = {
    {.name = "a flag dropped from a prompt to a coding agent goes back", .op = FO::repairingDetails,
     .draft = "run the tests with --coverage", .output = "Run the tests with coverage enabled.",
     .values = {"Run the tests with coverage enabled. --coverage"}, .language = "English",
     .mode = RewriteMode::aiPrompt, .surface = SurfaceKind::codingAgent},
    {.name = "a --no list dropped on a chat surface goes back", .op = FO::repairingDetails,
     .draft = "a red fox in snow --no people", .output = "A red fox in snow.",
     .values = {"A red fox in snow. --no people"}, .language = "English", .mode = RewriteMode::aiPrompt,
     .surface = SurfaceKind::textChat},
    {.name = "a flag the rewrite kept stays where it stands", .op = FO::repairingDetails,
     .draft = "run git push --force on the branch", .output = "Run git push --force on the feature branch.",
     .expect = FE::unchanged, .language = "English", .mode = RewriteMode::aiPrompt,
     .surface = SurfaceKind::codingAgent},
    {.name = "a flag with a value is left as it is", .op = FO::repairingDetails, .draft = "a cat --chaos 20",
     .output = "A cat on a sill.", .expect = FE::unchanged, .language = "English", .mode = RewriteMode::aiPrompt,
     .surface = SurfaceKind::textChat},
};

}  // namespace scrivlet::cases
