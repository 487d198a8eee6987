/*
 * Each row of the table names one operation in op, gives it a draft and mostly also a rewrite or
 * notes, and states through expect, values, lacks and the count limits what must come back. The
 * rows are data only, so nothing here runs a check. Many topics pair a row where the operation has
 * to act with one where it has to leave the text alone, and loosening a rule to satisfy the first
 * kind tends to break the second. The string constants come before the table because its
 * initialisers refer to them, and several are shared, so editing one changes the meaning of each
 * row that uses it.
 */
#pragma once
// The fourth round of the guard suite, in its order: handles put back, currency marking,
// softened demands and invented events, abbreviated days, the note filter, capitals and
// emphasis, diff descriptions, choices added to AI prompts, times and cc, shape, and figures and
// flags. Plain data.
#include <vector>

#include "tools/cases/FidelityRow.h"

namespace scrivlet::cases {

// The two amounts are marked differently on purpose of the rows: 499 is bare and 98 carries the
// code USD. Three currency rows read this draft, and each needs both facts. If 499 gained a
// marking here, the rows that expect "$499" or "499 USD" to be stripped back to "499" would
// contradict their own draft.
inline constexpr const char* kWaiveDraft =
    "hi, can we waive the 499 setup fee? the plan itself is 98 USD a month which is fine";
// Carries two currency changes at once, "$499" for a bare 499 and "$98" for "98 USD", and one row
// checks each. The first row looks for " 499 setup fee" with its leading space, because "$499
// setup fee" already contains "499 setup fee" and would match without any repair. Both rows look
// for fragments only, so the greeting and the rest of the wording are left open.
inline constexpr const char* kWaiveFormal =
    "Hello,\n\nCould we waive the $499 setup fee? The plan itself, at $98 per month, is fine.";
inline constexpr const char* kRefundDraft = "I want refund now please.";
// A demand with a deadline and a consequence. "or we will cancel the retainer" must pass as the
// same consequence, although "will" was added, while "We cannot continue the retainer if this
// persists" must give exactly one note, as atLeast and atMost are both 1. The row on "or we
// cancel" turned into a condition does not use this constant: it spells out a longer draft ending
// in the same words, so a change here has to be made there too.
inline constexpr const char* kRetainerDraft = "fix it today or we cancel the retainer";
// Holds a short day name, "wed", beside a full one in lower case, "friday", and asks for the rates
// in so many words. The last point serves the truthful row: its note "chose: asked for the rates
// by Friday" describes something already in this draft, so no item of the result may mention the
// rates.
inline constexpr const char* kWedDraft = "can we move the call to wed? and i need the rates before friday";
// The faithful rewrite of the draft above. "Wednesday" is spelled nowhere in that draft, so a
// plain word-by-word comparison would report it as an invented name; the row expects an empty list
// because "wed" stands for it. Keep the rewrite free of other new names, or that row fails for an
// unrelated reason.
inline constexpr const char* kWedRewrite = "Could we move the call to Wednesday? I also need the rates before Friday.";
// One word in capitals among lower-case words, which is what makes it emphasis. Compare the row
// whose whole draft is "PLEASE FIX THIS NOW": there capitals single out no word, and the
// lower-case rewrite has to stay as it is.
inline constexpr const char* kAgainDraft = "this broke AGAIN, can someone look before the demo";
// Differs from the draft in the case of "again", and two rows use that difference. The repair must
// bring back "AGAIN", and the description of the repaired text must then have no item starting
// with "lower-cased", since the change no longer stands. The pair only works while this string
// keeps the word in lower case.
inline constexpr const char* kAgainRewrite = "This broke again. Can someone look before the demo?";
// The trailing flags "--ar 16:9 --v 6" are repeated unchanged in the rewrite, so the only
// differences left to flag are in the words before them.
inline constexpr const char* kCabinDraft = "a cabin in the woods at dusk, smoke from the chimney --ar 16:9 --v 6";
// Adds detail in several positions, each tested by a row of its own. "nestled" sits inside the
// draft's phrase "a cabin in the woods", so comparing only whole comma-separated parts could not
// single it out. "golden" is joined to window light, which a note already admits, and "strong
// contrast" opens a part that is wholly new. Rewording any of the three means changing the needle
// in its row.
inline constexpr const char* kCabinRewrite =
    "A cabin nestled in the woods at dusk with smoke rising from the chimney, warm golden light from the windows, "
    "strong contrast between light and shadow, photorealistic --ar 16:9 --v 6";
// Notes as a model would supply them, one ordinary change line and one starting with "chose:". The
// second names window light but not its golden colour, and tree shadows but not strong contrast,
// which is why those additions still have to be flagged. The rows pick the entries by index, [0]
// and [1], so a third entry would reach no row until it is listed there, and removing one would
// read past the end of the array.
inline constexpr const char* kCabinNotes[] = {"added framing for the aspect ratio",
                                              "chose: photorealistic medium, window light and tree shadows"};
// Two shorthand forms the writer chose, "3pm" and "cc legal", which have to survive even though
// the rows ask for a formal e-mail.
inline constexpr const char* kMeetDraft = "lets meet at 3pm tomorrow, cc legal on the invite";
// Expands both shorthand forms, and two rows check them apart so that a failure shows which one
// was lost. Here "3 p.m." stands in mid-sentence, so going back to "3pm tomorrow" must drop both
// dots. At the end of a sentence the last dot is also the full stop: a later row turns "See you at
// 3 p.m." into "See you at 3pm.", keeping one.
inline constexpr const char* kMeetFormal = "Let us meet at 3 p.m. tomorrow. Please copy legal on the invite.";

// Designated initialisers must follow the order in which FidelityRow declares its members, so a
// new member has to be placed accordingly in a row, and members left out take their defaults. Rows
// without expect write out the whole resulting text in values, while FE::holds rows give
// fragments. FE::listIs without values stands for an empty list, meaning nothing reported. Equal
// atLeast and atMost ask for an exact count, as in the refund row with 2 and 2. The string
// constants are constexpr, so they are ready before this vector is built at run time.
inline const std::vector<FidelityRow> kFourthRoundRows = {
    {.name = "\"@tamsin\" turned into \"Tamsin\" goes back as typed", .op = FO::restoringDroppedMentions,
     .draft = "@tamsin said she'd take it", .output = "Tamsin said she would take it.",
     .values = {"@tamsin said she would take it."}, .detail = Detail::result,
     .listed = std::vector<std::string>{"@tamsin"}},
    {.name = "the note names the handle put back", .op = FO::mentionNote, .expect = FE::holdsOneOf,
     .values = {"\u201C@tamsin\u201D", "\"@tamsin\""}, .detail = Detail::result, .notes = {"@tamsin"}},
    {.name = "every handle goes back, wherever the rewrite moved it", .op = FO::restoringDroppedMentions,
     .draft = "@tamsin said she'd take it, can you confirm with her and ping @lorcan too",
     .output = "Can you confirm with Tamsin that she's taking it, and ping Lorcan too?",
     .values = {"Can you confirm with @tamsin that she's taking it, and ping @lorcan too?"}, .detail = Detail::result},
    {.name = "a handle kept is left alone, with no note", .op = FO::restoringDroppedMentions,
     .draft = "@kasia can you check", .output = "@kasia, can you check?", .expect = FE::listIs},
    {.name = "a name inside another word is not a handle's", .op = FO::restoringDroppedMentions,
     .draft = "@al can you check", .output = "Can you check all of it?", .expect = FE::listIs},

    {.name = "\"499\" does not become \"$499\" because the draft said USD elsewhere", .op = FO::repairingDetails,
     .draft = kWaiveDraft, .output = kWaiveFormal, .expect = FE::holds, .values = {" 499 setup fee"},
     .lacks = {"$499"}, .detail = Detail::result, .language = "English", .mode = RewriteMode::email,
     .formality = Formality::formal},
    {.name = "\"98 USD\" is never converted to \"$98\"", .op = FO::repairingDetails, .draft = kWaiveDraft,
     .output = kWaiveFormal, .expect = FE::holds, .values = {"98 USD"}, .lacks = {"$98"}, .detail = Detail::result,
     .language = "English", .mode = RewriteMode::email, .formality = Formality::formal},
    {.name = "a code added to a bare figure comes off, and a symbol doubled onto a code", .op = FO::repairingDetails,
     .draft = kWaiveDraft, .output = "Could we waive the 499 USD setup fee? The plan at $98 USD per month is fine.",
     .expect = FE::holds, .values = {"the 499 setup fee", "at 98 USD per month"}, .detail = Detail::result,
     .language = "English", .mode = RewriteMode::email, .formality = Formality::formal},
    {.name = "a figure the draft marked keeps its marking", .op = FO::repairingDetails,
     .draft = "the deposit is \u00A3500", .output = "The deposit is \u00A3500.", .values = {"The deposit is \u00A3500."},
     .language = "English", .mode = RewriteMode::email},
    {.name = "the second round still holds: \"8k\" does not gain a \"\u00A3\"", .op = FO::restoringCurrency,
     .draft = "budget is 8k", .output = "The budget is \u00A38k.", .values = {"The budget is 8k."}},

    {.name = "\"I want refund now\" made a question about next steps is caught", .op = FO::softenedDemand,
     .draft = kRefundDraft, .output = "Could you let me know the next steps for my refund?", .expect = FE::countIn,
     .atLeast = 2, .atMost = 2},
    {.name = "\"I want a refund now, please.\" is the demand kept", .op = FO::softenedDemand, .draft = kRefundDraft,
     .output = "I want a refund now, please.", .expect = FE::listIs},
    {.name = "\"or we cancel\" turned into a condition is caught", .op = FO::softenedDemand,
     .draft = "the report had errors again. fix it today or we cancel the retainer",
     .output = "The report contained errors again. We cannot continue the retainer if these errors persist.",
     .expect = FE::someItemHolds, .values = {"cancel"}, .detail = Detail::result},
    {.name = "\"or we will cancel\" is the consequence kept", .op = FO::softenedDemand, .draft = kRetainerDraft,
     .output = "Please fix it today, or we will cancel the retainer.", .expect = FE::listIs},
    {.name = "\"we're now live\" is not a deadline", .op = FO::softenedDemand, .draft = "we're now live on the new server",
     .output = "We are live on the new server.", .expect = FE::listIs},

    {.name = "an invented complaint is caught", .op = FO::addedEvents, .draft = kRefundDraft,
     .output = "I want a refund now, or I will lodge a complaint.", .expect = FE::listHas, .values = {"complaint"},
     .detail = Detail::result},
    {.name = "an invented notice received is caught", .op = FO::addedEvents, .draft = "the report had errors again",
     .output = "I have now received a notice about the errors.", .expect = FE::countIn, .atLeast = 1},
    {.name = "a complaint the draft made is not invented", .op = FO::addedEvents, .draft = "i want to make a complaint",
     .output = "I would like to make a complaint.", .expect = FE::listIs},

    {.name = "the retry names the weakened demand and the invented event", .op = FO::fidelityInstruction,
     .draft = kRefundDraft,
     .output = "Could you let me know the next steps for my refund? Otherwise I will lodge a complaint.",
     .expect = FE::holds, .values = {"demand", "complaint"}, .detail = Detail::result, .language = "English",
     .mode = RewriteMode::email},
    {.name = "a softened demand that survives the retry is said in a note", .op = FO::changedMeaningNotes,
     .draft = kRetainerDraft, .output = "Please fix it today. We cannot continue the retainer if this persists.",
     .expect = FE::countIn, .detail = Detail::result, .mode = RewriteMode::email, .atLeast = 1, .atMost = 1},
    {.name = "a prompt gets no demand notes", .op = FO::changedMeaningNotes, .draft = "fix it now", .output = "Fix it.",
     .expect = FE::listIs, .mode = RewriteMode::aiPrompt},

    {.name = "\"wed\" makes \"Wednesday\" the writer's own word", .op = FO::inventedNames, .draft = kWedDraft,
     .output = kWedRewrite, .expect = FE::listIs},
    {.name = "\"mon\" and \"tues\" likewise, and a month", .op = FO::inventedNames,
     .draft = "they want it by mon, or tues, and the invoice is from sept",
     .output = "They want it by Monday, or Tuesday, and the invoice is from September.", .expect = FE::listIs},
    {.name = "\"Wednesday\" for \"wed\" is not an added date", .op = FO::addedDates, .draft = "move it to wed",
     .output = "Move it to Wednesday.", .expect = FE::listIs},

    {.name = "a choice the draft already made is not flagged", .op = FO::truthful, .draft = kWedDraft,
     .output = kWedRewrite, .expect = FE::noItemHolds, .values = {"rates"},
     .notes = {"chose: asked for the rates by Friday"}},
    {.name = "a real choice still is", .op = FO::reflected, .draft = "a cat", .output = "a photo of a cat in window light",
     .values = {"chose: photo, window light"}, .notes = {"chose: photo, window light"}},

    {.name = "\"AGAIN\" stays in capitals", .op = FO::repairingDetails, .draft = kAgainDraft, .output = kAgainRewrite,
     .expect = FE::holds, .values = {"AGAIN"}, .detail = Detail::result, .language = "English"},
    {.name = "so no note says it was lower-cased", .op = FO::describeRepaired, .draft = kAgainDraft,
     .output = kAgainRewrite, .expect = FE::noItemStarts, .values = {"lower-cased"}, .language = "English"},
    {.name = "\"IT\" and \"US\" are not forced on \"it\" and \"us\"", .op = FO::repairingDetails,
     .draft = "the IT team said it works", .output = "The IT team said it works.",
     .values = {"The IT team said it works."}, .language = "English"},
    {.name = "a draft in caps lock is not emphasis", .op = FO::keepingEmphasis, .draft = "PLEASE FIX THIS NOW",
     .output = "Please fix this now.", .values = {"Please fix this now."}},
    {.name = "the notes say \"capitalised\", the house spelling", .op = FO::truthful,
     .draft = "update: deploy went out at 2, the cache bug is fixed",
     .output = "Update: Deploy went out at 2. The cache bug is fixed.", .expect = FE::someItemHolds,
     .values = {"capitalised"}, .lacks = {"capitaliz"}, .detail = Detail::joined,
     .notes = {"capitalized sentences", "normalized the spacing"}},
    {.name = "a cut fragment is quoted without half a bracket", .op = FO::describe,
     .draft = "the total was 1,200 (incl. 200 USD) and they want it by mon",
     .output = "The total was 1,200 (incl. 200) and they want it by Monday.", .expect = FE::someItemHolds,
     .values = {"\u201CUSD\u201D"}, .lacks = {"USD)"}, .detail = Detail::joined},

    {.name = "an addition in the middle of a phrase is flagged (\"nestled\")", .op = FO::flaggingAdditions,
     .draft = kCabinDraft, .output = kCabinRewrite, .expect = FE::linesHold, .values = {"nestled"},
     .detail = Detail::joined, .notes = {kCabinNotes[0], kCabinNotes[1]}, .lines = Lines::chose, .join = " ",
     .detailJoin = " "},
    {.name = "\"golden\" is flagged though a model line named the window light", .op = FO::flaggingAdditions,
     .draft = kCabinDraft, .output = kCabinRewrite, .expect = FE::linesHold, .values = {"golden"},
     .detail = Detail::joined, .notes = {kCabinNotes[0], kCabinNotes[1]}, .lines = Lines::chose, .join = " ",
     .detailJoin = " "},
    {.name = "\"strong contrast\" is flagged", .op = FO::flaggingAdditions, .draft = kCabinDraft,
     .output = kCabinRewrite, .expect = FE::linesHold, .values = {"strong contrast"}, .detail = Detail::joined,
     .notes = {kCabinNotes[0], kCabinNotes[1]}, .lines = Lines::chose, .join = " ", .detailJoin = " "},
    {.name = "no flagged line is longer than two panel lines", .op = FO::flaggingAdditions, .draft = kCabinDraft,
     .output = kCabinRewrite, .expect = FE::shorterThan, .detail = Detail::joined,
     .notes = {kCabinNotes[0], kCabinNotes[1]}, .atMost = 111},
    {.name = "an AI prompt's added spec is flagged as chose:", .op = FO::flaggingAdditions,
     .draft = "make me a logo for my coffee shop called bean there",
     .output = "Design a logo for Bean There, my coffee shop. Keep it legible at 16px, with one accent colour.",
     .expect = FE::linesHold, .values = {"legible at 16px", "one accent colour"}, .detail = Detail::joined,
     .join = " ", .detailJoin = " ", .everyChose = true},
    {.name = "a flagged phrase keeps its last word", .op = FO::flaggingAdditions,
     .draft = "old fisherman mending nets --ar 3:2", .output = "old fisherman mending nets, intimate close framing --ar 3:2",
     .expect = FE::linesHold, .values = {"intimate close framing"}, .detail = Detail::joined, .join = "",
     .detailJoin = ""},
    {.name = "a verb the job needs is not a choice", .op = FO::flaggingAdditions, .draft = "make me a logo",
     .output = "Design a logo.", .expect = FE::listIs},

    {.name = "\"3pm\" stays \"3pm\"", .op = FO::repairingDetails, .draft = kMeetDraft, .output = kMeetFormal,
     .expect = FE::holds, .values = {"3pm tomorrow"}, .lacks = {"p.m."}, .detail = Detail::result,
     .language = "English", .mode = RewriteMode::email, .formality = Formality::formal},
    {.name = "\"cc legal\" stays \"cc legal\"", .op = FO::repairingDetails, .draft = kMeetDraft, .output = kMeetFormal,
     .expect = FE::holds, .values = {"cc legal"}, .detail = Detail::result, .language = "English",
     .mode = RewriteMode::email, .formality = Formality::formal},
    {.name = "a time ending a sentence keeps its full stop", .op = FO::restoringTimes, .draft = "see you at 3pm",
     .output = "See you at 3 p.m.", .values = {"See you at 3pm."}},
    {.name = "\"include legal\" also goes back to \"cc\"", .op = FO::restoringCc, .draft = "cc legal pls",
     .output = "Please include legal.", .values = {"Please cc legal."}},
    {.name = "\"p.m.\" is not the end of a sentence", .op = FO::capitalisingSentences, .draft = "see you at 3 p.m. tomorrow",
     .values = {"See you at 3 p.m. tomorrow"}, .flag = true},

    {.name = "a short Slack update is not numbered", .op = FO::repairingDetails,
     .draft = "update: deploy went out at 2, the cache bug is fixed, marketing has the new copy, and qa signs off "
              "tomorrow",
     .output = "Update:\n1. Deploy went out at 2.\n2. The cache bug is fixed.\n3. Marketing has the new copy.\n4. QA "
               "signs off tomorrow.",
     .values = {"Update: Deploy went out at 2. The cache bug is fixed. Marketing has the new copy. QA signs off "
                "tomorrow."},
     .detail = Detail::result, .language = "English"},
    {.name = "a draft that was a list stays one", .op = FO::repairingDetails, .draft = "todo:\n- deploy\n- tell qa",
     .output = "To do:\n- Deploy\n- Tell QA", .expect = FE::holds, .values = {"\n- Deploy"}, .language = "English"},

    {.name = "figures kept: a lost figure is still named in the retry", .op = FO::fidelityInstruction,
     .draft = "budget is 8k for 3 weeks", .output = "The budget is 8k.", .expect = FE::holds, .values = {"\"3\""},
     .language = "English"},
    {.name = "Midjourney flags still last and verbatim beside the new repairs", .op = FO::repairingDetails,
     .draft = "a RED car --ar 3:2", .output = "A red car on a wet street --ar 3:2",
     .values = {"A RED car on a wet street --ar 3:2"}, .language = "English", .mode = RewriteMode::aiPrompt,
     .surface = SurfaceKind::imageGen, .target = PromptTarget::flagParameterised},
};

}  // namespace scrivlet::cases
