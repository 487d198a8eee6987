/*
 * Pairs a draft and an answer with the text, list or count that one guard operation must produce,
 * so that behaviour is pinned by example. A run reads the table from top to bottom: a row picks
 * its operation, supplies the arguments that differ from the defaults of FidelityRow, and states
 * how the result is judged. Many rows come in opposing pairs, one where the repair must act and
 * one where the same repair must hold back, so loosening a repair to satisfy one tends to fail its
 * partner. The strings named ahead of the table are inputs that several rows share, and order
 * matters because an unnamed row leans on the row before it.
 */
#pragma once
// The fifth round of the guard suite, in its order: requests keep their person, a dropped
// "again", impersonal salutations and closings, standing and team rules steering the repairs,
// figures, style words, chat questions and AI prompts, meaning notes, and the "chose:" lines of
// AI prompts. Plain data.
#include <vector>

#include "tools/cases/FidelityRow.h"

namespace scrivlet::cases {

// Shared by two rows that pull in opposite directions. Under restoringClosingWord an answer ending
// "Kind regards," must get this draft's "Thanks," back, while its "Dear Kasia," stays although the
// draft says "Hi". Under repairingDetails, with a personal rule asking for "Best,", the answer's
// "Best," must survive even though the draft closes with "Thanks,". The closing therefore has to
// differ from both "Kind regards," and "Best,", or one of the rows stops proving anything. The
// first row spells out its whole expected text, so a change to the body, closing or name here has
// to be made there as well.
inline constexpr const char* kKasiaDraft = "Hi Kasia,\n\nTwo questions.\n\nThanks,\nBryn";
// Starts in lower case on purpose, since two repairingDetails rows use it to see whether a
// personal rule governs capitals. With "Lowercase is fine" the result must start with "hey"; with
// "Never use emoji", which has nothing to do with case, it must start with "Hey". The rows leave
// formality unset, so both run at the default Formality::neutral, and they share mode, language
// and signer. The rule text is then the one argument that can account for the different first
// letter.
inline constexpr const char* kAroundDraft = "hey are you around later";
// Adds a question mark to the draft and nothing else, which keeps the first letter in lower case.
// That matters in both rows that use it: a result starting with "Hey" can then come from the
// repair alone, not from an answer that was capitalised already. Were this text to begin with
// "Hey", the unrelated-rule row would pass with no repair at all, and the lowercase row would ask
// for a capital to be undone instead of left out.
inline constexpr const char* kAroundRewrite = "hey are you around later?";
// Three flaggingAdditions rows set this against the draft "make me a logo": one bounds the number
// of "chose:" lines to one to three, one wants six details named, and one wants a grouped label,
// "size (" or "limits (". The six words, favicon, gradients, transparent, wordmark, geometric and
// black, all occur here and none of them in the draft, so rewording the prompt can break the
// second row. The pieces are adjacent literals joined with nothing between them, so the space that
// ends a piece is what keeps two words apart, as in "The logo " before "must work".
inline constexpr const char* kLogoPrompt =
    "Design a logo for my business. Commit to one style, for example minimalist geometric or typographic. The logo "
    "must work in full colour and in solid black, and stay legible from favicon size up to large signage. Avoid "
    "gradients, drop shadows and photographic elements. Deliver it as a scalable vector on a transparent background, "
    "with a wordmark variant.";
// Handed over as the single entry of notes, standing for what the model said about its own
// choices. It mentions "geometric" but not favicon, gradients, transparent, wordmark or black, so
// those five have to be found by comparing the prompt with the draft. Adding them to this note
// would let the naming row pass without that comparison. The "chose:" prefix counts too, because
// the rows look at Lines::chose.
inline constexpr const char* kLogoNote = "chose: geometric or icon-based style, scalability as the constraint";
// Used by two rows that need each other. The first allows at most three "chose:" lines but leaves
// atLeast at 0, so an empty list would satisfy it; the second then demands that nestled, golden,
// chimney, snow, photorealistic and peaceful all be named. Together they require many details
// packed into few lines. The draft, "a cozy cabin in the woods at night", holds none of the six,
// while words it does hold, such as "cozy" and "night", are not asked for.
inline constexpr const char* kCozyCabinPrompt =
    "Cozy cabin nestled in a forest clearing at night, warm golden light glowing from the windows, smoke curling from "
    "the chimney, surrounded by tall dark trees silhouetted against a starlit sky, snow on the ground and roof, "
    "isolated and peaceful, photorealistic";
// Covers part of the prompt, so the result has to join the model's list with what the comparison
// finds. Of the six words the second row looks for, "snow" stands here; nestled, golden, chimney,
// photorealistic and peaceful do not. The light is described as "warm interior light" where the
// prompt says "warm golden light", so "golden" still has to be named although the note already
// speaks of the light.
inline constexpr const char* kCozyCabinNote = "chose: forest clearing setting, starlit sky, warm interior light, snow";

inline const std::vector<FidelityRow> kFifthRoundRows = {
    {.name = "\"can we\" asked as \"could you\" goes back to \"can we\"", .op = FO::repairingDetails,
     .draft = "can we push the review to thursday? the deck isnt ready",
     .output = "Could you push the review to Thursday? The deck isn't ready.", .expect = FE::startsWith,
     .values = {"Can we push the review"}, .detail = Detail::result, .language = "English"},
    {.name = "\"could you send me\" is not made \"can we send me\"", .op = FO::keepingWeAsk,
     .draft = "can we get the numbers", .output = "Could you send me the numbers?", .expect = FE::unchanged},
    {.name = "a draft that asked \"you\" keeps \"you\"", .op = FO::keepingWeAsk, .draft = "can you push it",
     .output = "Could you push it?", .expect = FE::unchanged},

    {.name = "a dropped \"again\" goes back after the word it followed", .op = FO::repairingDetails,
     .draft = "the build is broken again, can you look", .output = "The build is broken. Can you look?",
     .values = {"The build is broken again. Can you look?"}, .detail = Detail::result, .language = "English"},
    {.name = "\"again\" said another way is left alone", .op = FO::restoringAgain, .draft = "send it again",
     .output = "Please resend it.", .expect = FE::unchanged},
    {.name = "\"again\" kept is not doubled", .op = FO::restoringAgain, .draft = "send it again",
     .output = "Send it again, please.", .expect = FE::unchanged},

    {.name = "\"Dear Sir or Madam\" on an email with no greeting becomes \"Hello,\"", .op = FO::repairingDetails,
     .draft = "i am writing about the refund for order 4471",
     .output = "Dear Sir or Madam,\n\nI am writing about the refund for order 4471.",
     .values = {"Hello,\n\nI am writing about the refund for order 4471."}, .detail = Detail::result,
     .language = "English", .mode = RewriteMode::email, .formality = Formality::formal},
    {.name = "a draft that opened \"Dear Sir or Madam\" keeps it", .op = FO::strippingImpersonalSalutation,
     .draft = "dear sir or madam, the refund", .output = "Dear Sir or Madam,\n\nThe refund.", .expect = FE::unchanged},
    {.name = "\"To whom it may concern\" on the same line comes off too", .op = FO::strippingImpersonalSalutation,
     .draft = "the refund is late", .output = "To whom it may concern, the refund is late.",
     .values = {"The refund is late."}},
    {.name = "the writer's closing word comes back at Formal", .op = FO::restoringClosingWord, .draft = kKasiaDraft,
     .output = "Dear Kasia,\n\nTwo questions.\n\nKind regards,\nBryn",
     .values = {"Dear Kasia,\n\nTwo questions.\n\nThanks,\nBryn"}},

    {.name = "a British-spelling rule keeps the rewrite's \"finalise\"", .op = FO::repairingDetails,
     .draft = "we need to finalize the color palette", .output = "We need to finalise the colour palette.",
     .expect = FE::holds, .values = {"finalise"}, .detail = Detail::result, .language = "English", .signer = "Bryn",
     .rules = {"Use British spelling"}},
    {.name = "a lowercase rule is not re-capitalised at Neutral", .op = FO::repairingDetails, .draft = kAroundDraft,
     .output = kAroundRewrite, .expect = FE::startsWith, .values = {"hey"}, .detail = Detail::result,
     .language = "English", .signer = "Bryn", .rules = {"Lowercase is fine"}},
    {.name = "a sign-off rule's \"Best,\" is not swapped back to the draft's closing", .op = FO::repairingDetails,
     .draft = kKasiaDraft, .output = "Hi Kasia,\n\nTwo questions.\n\nBest,\nBryn", .expect = FE::holds,
     .values = {"Best,"}, .detail = Detail::result, .language = "English", .mode = RewriteMode::email,
     .signer = "Bryn", .rules = {"Sign off with \u201CBest,\u201D and my first name"}},
    {.name = "an unrelated rule still lets Neutral capitalise", .op = FO::repairingDetails, .draft = kAroundDraft,
     .output = kAroundRewrite, .expect = FE::startsWith, .values = {"Hey"}, .detail = Detail::result,
     .language = "English", .signer = "Bryn", .rules = {"Never use emoji"}},

    {.name = "a team's \"No exclamation marks\" beats the person's \"Use exclamation marks\"",
     .op = FO::repairingDetails, .draft = "great news the client signed, drinks on me friday",
     .output = "Great news, the client signed. Drinks on me Friday!", .expect = FE::holds, .lacks = {"!"},
     .detail = Detail::result, .language = "English", .signer = "Bryn", .rules = {"Use exclamation marks"},
     .teamRule = "No exclamation marks"},
    {.name = "a team's \"Dear\" replaces the person's \"Hi\"", .op = FO::repairingDetails,
     .draft = "noemi, the samples shipped today", .output = "Hi Noemi,\n\nThe samples shipped today.\n\nBest,\nBryn",
     .expect = FE::startsWith, .values = {"Dear Noemi,"}, .detail = Detail::result, .language = "English",
     .mode = RewriteMode::email, .signer = "Bryn", .rules = {"Open with Hi"}, .teamRule = "Open emails with 'Dear'"},

    {.name = "\"50\" written \"fifty\" goes back to digits", .op = FO::repairingDetails,
     .draft = "enquiring about licence terms for over 50 seats",
     .output = "I am enquiring about licence terms for over fifty seats.", .expect = FE::holds, .values = {"50 seats"},
     .detail = Detail::result, .language = "English", .mode = RewriteMode::email, .formality = Formality::formal},
    {.name = "a no-style rule takes out \"photorealistic\" and \"cinematic\"", .op = FO::strippingStyleWords,
     .draft = "a red fox in snow",
     .output = "a red fox sitting in snow, close-up, soft light, photorealistic, cinematic --ar 3:2",
     .expect = FE::endsWith, .values = {"--ar 3:2"}, .lacks = {"photorealistic", "cinematic"},
     .detail = Detail::result},
    {.name = "\"Dear recipient,\" becomes \"Hello,\"", .op = FO::repairingDetails, .draft = "send me the logs",
     .output = "Dear recipient,\n\nPlease send me the logs.", .expect = FE::startsWith, .values = {"Hello,"},
     .detail = Detail::result, .language = "English", .mode = RewriteMode::email, .formality = Formality::formal},

    {.name = "two folded questions are put back as two", .op = FO::splittingMergedQuestions,
     .draft = "are we still on for saturday? what time and should i bring anything",
     .output = "are we still on for saturday? what time should i bring?",
     .values = {"are we still on for saturday? what time? should i bring anything?"}, .detail = Detail::result},
    {.name = "a generator prompt loses its line to the person", .op = FO::strippingAskBack,
     .draft = "make a video of our sneaker spinning",
     .output = "A sneaker spinning, one continuous shot. State what you assume about the shoe's material, and let me "
               "know if any of those should change.",
     .values = {"A sneaker spinning, one continuous shot."}, .detail = Detail::result},
    {.name = "a name rule adds no name the draft did not have", .op = FO::strippingRuleName,
     .draft = "our new scheduling feature is live, would love your feedback on it",
     .output = "Hi,\n\nOur new scheduling feature at Acme Labs is live.",
     .values = {"Hi,\n\nOur new scheduling feature is live."}, .detail = Detail::result,
     .rules = {"always write our company name as acme labs"}},
    {.name = "a short-prompt rule holds the length", .op = FO::shorteningToRule,
     .draft = "explain how vaccines train the immune system",
     .output = "Explain how vaccines train the immune system to recognise pathogens. Cover antibodies and memory "
               "cells. Keep it clear for someone with no biology background, and say why boosters are needed.",
     .values = {"Explain how vaccines train the immune system to recognise pathogens. Cover antibodies and memory "
                "cells."},
     .detail = Detail::result},
    {.name = "a picture prompt loses the face and pose it added", .op = FO::strippingAddedContent,
     .draft = "portrait of an old fisherman",
     .output = "portrait of an old fisherman, weathered face and hands, warm golden light from one side, "
               "contemplative expression, seated pose, muted earth tones --ar 2:3",
     .values = {"portrait of an old fisherman, warm golden light from one side, muted earth tones --ar 2:3"},
     .detail = Detail::result},

    {.name = "an added closing is left alone", .op = FO::restoringClosingWord, .draft = "two questions",
     .output = "Hi,\n\nTwo questions.\n\nBest,\nBryn", .expect = FE::unchanged},
    {.name = "a bracketed placeholder greeting becomes \"Hello,\" in an email", .op = FO::strippingImpersonalSalutation,
     .draft = "we make a mac app", .output = "Dear [Recipient],\n\nWe make a Mac app.",
     .values = {"Hello,\n\nWe make a Mac app."}, .replacement = "Hello,"},

    {.name = "\"I\" made \"You\" is named as a change of who does it", .op = FO::meaningNotes,
     .draft = "i can send the deck tomorrow", .output = "You can send the deck tomorrow.", .expect = FE::someItemHolds,
     .values = {"changes who does it", "\u201Ci\u201D"}, .detail = Detail::joined, .notes = {"capitalised the start"}},
    {.name = "a cut \"really\" is named", .op = FO::meaningNotes, .draft = "I really need you to look at this",
     .output = "I need you to look at this.", .expect = FE::someItemHolds,
     .values = {"\u201Creally\u201D", "less strongly"}, .detail = Detail::joined, .notes = {"added a full stop"}},
    {.name = "and the comparison's own \"cut \u201Creally\u201D\" is not said again beside it", .op = FO::truthful,
     .draft = "I really need you to look at this", .output = "I need you to look at this.", .expect = FE::noItemHolds,
     .values = {"really"}, .detail = Detail::joined, .notes = {"added a full stop"}, .flag = true,
     .lines = Lines::model, .detailAll = true},
    {.name = "a cut \"still\" is named as part of what was said", .op = FO::meaningNotes,
     .draft = "the build is still broken", .output = "The build is broken.", .expect = FE::someItemHolds,
     .values = {"\u201Cstill\u201D"}, .detail = Detail::joined},
    {.name = "\"still\" made \"yet\" is not a cut", .op = FO::meaningNotes, .draft = "I still haven't received it",
     .output = "I have not yet received it.", .expect = FE::listIs, .notes = {"wrote out the contraction"}},
    {.name = "a greeting the draft did not have is named", .op = FO::meaningNotes, .draft = "can you confirm the time",
     .output = "Hello,\n\nCould you confirm the time?", .expect = FE::someItemHolds, .values = {"\u201CHello\u201D"},
     .detail = Detail::joined},
    {.name = "\"will\" made \"can\" is named as less firm", .op = FO::meaningNotes, .draft = "we will ship the fix friday",
     .output = "We can ship the fix on Friday.", .expect = FE::someItemHolds, .values = {"\u201Cwill\u201D", "less firm"},
     .detail = Detail::joined, .notes = {"named the day"}},
    {.name = "\"can you\" made \"could you\" is a politer request, not a note", .op = FO::meaningNotes,
     .draft = "can you review my PR", .output = "Could you review my PR?", .expect = FE::listIs,
     .notes = {"capitalised PR"}},
    {.name = "\"can we look\" made \"could we look\" is not a note either", .op = FO::meaningNotes,
     .draft = "can we look at it again", .output = "Could we look at it again?", .expect = FE::listIs},
    {.name = "but \"we can ship\" made \"we could ship\" is", .op = FO::meaningNotes, .draft = "we can ship it friday",
     .output = "We could ship it on Friday.", .expect = FE::countIn, .atLeast = 1},
    {.name = "punctuation, capitals and a contraction written out are not notes", .op = FO::meaningNotes,
     .draft = "its done, thanks", .output = "It's done. Thanks.", .expect = FE::listIs,
     .notes = {"fixed the apostrophe"}},
    {.op = FO::meaningNotes, .draft = "I'm on it", .output = "I am on it.", .expect = FE::listIs,
     .notes = {"wrote out the contraction"}},
    {.name = "no notes without `meaning` (a follow-up, or a prompt to an AI)", .op = FO::truthful,
     .draft = "I really need it", .output = "I need it.", .expect = FE::noItemStarts, .values = {"\x01note:"}},
    {.name = "at most two notes, however much changed", .op = FO::meaningNotes, .draft = "i will really send it again",
     .output = "Hello, you could send it.", .expect = FE::countIn, .atMost = 2},

    {.name = "\"make me a logo\" gives at most three chose: lines", .op = FO::flaggingAdditions,
     .draft = "make me a logo", .output = kLogoPrompt, .expect = FE::countIn, .detail = Detail::joined,
     .notes = {kLogoNote}, .lines = Lines::chose, .atLeast = 1, .atMost = 3},
    {.name = "every invented detail is still named", .op = FO::flaggingAdditions, .draft = "make me a logo",
     .output = kLogoPrompt, .expect = FE::linesHold,
     .values = {"favicon", "gradients", "transparent", "wordmark", "geometric", "black"}, .detail = Detail::joined,
     .notes = {kLogoNote}, .lines = Lines::chose, .join = " ", .detailJoin = " "},
    {.name = "grouped under the kind of decision", .op = FO::flaggingAdditions, .draft = "make me a logo",
     .output = kLogoPrompt, .expect = FE::linesHoldOneOf, .values = {"size (", "limits ("}, .detail = Detail::joined,
     .notes = {kLogoNote}, .lines = Lines::chose, .join = " ", .detailJoin = " "},
    {.name = "an image prompt's choices fit in three lines", .op = FO::flaggingAdditions,
     .draft = "a cozy cabin in the woods at night", .output = kCozyCabinPrompt, .expect = FE::countIn,
     .detail = Detail::joined, .notes = {kCozyCabinNote}, .lines = Lines::chose, .atMost = 3},
    {.name = "and still name each one", .op = FO::flaggingAdditions, .draft = "a cozy cabin in the woods at night",
     .output = kCozyCabinPrompt, .expect = FE::linesHold,
     .values = {"nestled", "golden", "chimney", "snow", "photorealistic", "peaceful"}, .detail = Detail::joined,
     .notes = {kCozyCabinNote}, .lines = Lines::chose, .join = " "},
    {.name = "a long engineered prompt's choices fit in three lines", .op = FO::flaggingAdditions,
     .draft = "explain how kubernetes works",
     .output = "Explain how Kubernetes works, covering: (1) what problem it solves and its core purpose; (2) the main "
               "components (control plane, nodes, pods) and what each does; (3) how it schedules and runs "
               "containers; (4) how it handles updates and keeps applications running; (5) the key concepts a "
               "beginner needs to know (deployments, services, namespaces). Structure it so someone with no "
               "container experience can follow it.",
     .expect = FE::countIn, .detail = Detail::joined, .notes = {"chose: beginner level, five-part structure"},
     .lines = Lines::chose, .detailAll = true, .atMost = 3},
    {.name = "a labelled brief keeps the model's choices and drops its headings and word swaps",
     .op = FO::flaggingAdditions, .draft = "give me a workout plan",
     .output = "Goal:\nCreate a workout plan I can follow.\n\nContext:\nState what you assume about my level.\n\n"
               "Requirements:\n- Exercises, sets and reps.\n- How to progress.\n\nOutput format:\nAssumptions first, "
               "then the plan.",
     .expect = FE::listIs, .values = {"chose: weekly structure, progression rules", "assumed: gym access"},
     .detail = Detail::joined,
     .notes = {"chose: weekly structure, progression rules", "assumed: gym access",
               "changed \u201Cgive me\u201D to \u201CGoal: Create\u201D"}},
    {.name = "the model's own choice is not listed twice", .op = FO::flaggingAdditions,
     .draft = "old fisherman mending nets --ar 3:2",
     .output = "old fisherman mending nets in a cabin, weathered hands working rope by lamplight, eye-level shot, "
               "warm golden light against dark wood interior, photorealistic --ar 3:2",
     .expect = FE::occursOnce, .values = {"lamplight", "photorealistic"}, .detail = Detail::joined,
     .notes = {"chose: cabin setting, lamplight, eye-level framing, photorealistic style"}, .join = ""},
    {.name = "a short list stays a plain list", .op = FO::groupedChoices, .expect = FE::listIs,
     .values = {"chose: legible at 16px, one accent colour"}, .notes = {"legible at 16px", "one accent colour"}},
};

}  // namespace scrivlet::cases
