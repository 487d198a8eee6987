#pragma once
// Replies and selections: whether a live selection is still the draft, whether a reply's draft
// above its quoted thread was replaced, where a reply splits, who is being answered, and the
// answers that only say nothing changed. Plain data shared by the guard suite and the tests of
// the write paths, the quoted-reply reader and the guard.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cases/CaseText.h"

namespace scrivlet::cases {

// A reply's draft, its quoted thread, and two rewrites: one that keeps the draft's sentence and
// one that shares none with it.
inline const std::string kReplyDraft = "thanks, that works for us";
inline const std::string kReplyThread =
    "On 22 Sep 2026, at 10:14, Vicente Duarte <vicente@example.com> wrote:\nHi Bruno, we can offer a 70/30 split and a "
    "start in October. Does that work for your side? Let me know and I will send the paperwork over.\nVicente";
inline const std::string kKeptRewrite = "Hi Vicente,\n\nThanks, that works for us.\n\nBest,\nBruno";
inline const std::string kFreshRewrite = "Hi Vicente,\n\nThat arrangement suits us well.\n\nBest,\nBruno";

struct SelectionRow {
    std::string_view name;
    std::string selected, draft;
    bool matches;
};

// A live selection, then the selections of a reply.
inline const std::vector<SelectionRow> kLiveSelectionRows = {
    {"a live selection is recognised as still held", "only on mobile", "only on mobile", true},
    {"whitespace and smart quotes do not break the comparison", "  only on \u2019mobile\u2019  ", "only on 'mobile'",
     true},
    {"the whole field is not mistaken for the selection", "only on mobile", "the fix works but only on mobile, not web",
     false},
    {"an empty selection is never a match", "", "only on mobile", false},
};
inline const std::vector<SelectionRow> kReplySelectionRows = {
    {"a selection that ran into the attribution line is not the draft",
     "thanks, that works for us\nOn 22 Sep 2026, at 10:14, Vicente Duarte wrote:", kReplyDraft, false},
    {"a copy that carries a trailing paragraph break still is", kReplyDraft + "\n", kReplyDraft, true},
    {"a selection short of the draft is not it either", "thanks, that works", kReplyDraft, false},
};

// The field after a reply-top write, with kReplyDraft as the draft.
struct ReplyTopRow {
    std::string_view name;
    std::string now, rewrite;
    bool replaced;
};

inline const std::vector<ReplyTopRow> kReplyTopRows = {
    {"a rewrite that keeps the draft's sentence still counts as replacing it", kKeptRewrite + "\n" + kReplyThread,
     kKeptRewrite, true},
    {"the draft left above its own rewrite does not", kReplyDraft + "\n" + kKeptRewrite + "\n" + kReplyThread,
     kKeptRewrite, false},
    {"a rewrite that shares no sentence with the draft: replaced", kFreshRewrite + "\n" + kReplyThread, kFreshRewrite,
     true},
    {"and not replaced when the draft is still there", kReplyDraft + "\n" + kFreshRewrite + "\n" + kReplyThread,
     kFreshRewrite, false},
    {"the thread's size does not decide it",
     kReplyDraft + "\n" + kFreshRewrite + "\n" + kReplyThread + repeated(" x", 3000), kFreshRewrite, false},
};

// Answers that may only say the draft needed no change.
struct NoChangeRow {
    std::string_view name;
    std::vector<std::string_view> answers;  // each later answer is judged only while the earlier ones held
    std::string_view draft;
    bool noChange;
};

inline constexpr std::string_view kSectionsDraft = "section one\n\nsection two\n\nsection three";
inline const std::vector<NoChangeRow> kNoChangeRows = {
    {"a body that says it changed nothing is read as no change", {"Left it alone."}, kSectionsDraft, true},
    {"whatever its casing and punctuation", {"left it alone"}, kSectionsDraft, true},
    {"and the other ways of saying it", {"No changes needed", "Unchanged."}, kSectionsDraft, true},
    {"a draft that is itself the phrase is still rewritten", {"No changes needed."}, "no changes needed", false},
    {"a real rewrite is not mistaken for it", {"Section one.\n\nSection two."}, kSectionsDraft, false},
    {"the phrase inside a longer rewrite is not the signal", {"I left it alone because the draft was already clear."},
     kSectionsDraft, false},
};

// The correspondent's first name, from an attribution line or from the quoted signature.
struct NameRow {
    std::string_view name;
    std::string_view text;
    std::optional<std::string> found;
};

inline const std::vector<NameRow> kAttributionNameRows = {
    {"a name is read from an Apple Mail attribution", "On 18 Sep 2026, at 12:03, Marcus wrote:", "Marcus"},
    {"an address in angle brackets is dropped", "On 17 Sep 2026, at 11:57, Farida <farida@example.com> wrote:",
     "Farida"},
    {"only the first name is used", "On 1 Jan 2026, Marcus Hale wrote:", "Marcus"},
    {"a bare address is not a name", "On 1 Jan 2026, no-reply@example.com wrote:", std::nullopt},
    {"a company is not greeted by its legal name", "On 1 Jan 2026, Hollow Pine Digital Ltd. wrote:", std::nullopt},
    {"no attribution means no name", "Hope you are well", std::nullopt},
};

inline const std::vector<NameRow> kSignatureNameRows = {
    {"a name is read from the signature when the attribution has none",
     "On 18 Sep 2026, at 12:03, marcus@example.com wrote:\n\nThanks for the update.\n\nI have open slots on Monday "
     "afternoon or Tuesday morning my time.\n\nMarcus",
     "Marcus"},
    {"only the message being answered is read, not the older one under it",
     "On 18 Sep 2026, at 12:03, marcus@example.com wrote:\n\nLet me know what you think.\n\nOn 17 Sep 2026, at 09:00, "
     "bruno@example.com wrote:\n\nBruno",
     std::nullopt},
    {"a closing is not a name", "On 1 Jan 2026, ana@example.com wrote:\n\nSee attached.\n\nThanks", std::nullopt},
    {"but the name under a closing is", "On 1 Jan 2026, ana@example.com wrote:\n\nSee attached.\n\nBest,\nAna", "Ana"},
    {"a sentence is not a signature", "On 1 Jan 2026, ana@example.com wrote:\n\nDoes Tuesday suit you", std::nullopt},
    {"a signature is read through the brackets of a plain-text quote",
     "> On 1 Jan 2026, ana@example.com wrote:\n> Are we on?\n>\n> Ana", "Ana"},
};

// Whole replies split at their quoted thread: the correspondent of the split.
inline const std::vector<NameRow> kSplitCorrespondentRows = {
    {"the attribution line wins when it does have a name",
     "Yes.\n\nOn 1 Jan 2026, at 10:00, Marcus Hale <marcus@example.com> wrote:\n\nDoes that work?\n\nFarida", "Marcus"},
    {"and the signature is what is left when it does not",
     "Yes.\n\nOn 1 Jan 2026, at 10:00, marcus@example.com wrote:\n\nDoes that work?\n\nMarcus", "Marcus"},
};

// Whole replies split at their quoted thread: the user's own part, trimmed, or a text the quoted
// part holds; no split when the row names neither.
struct SplitMineRow {
    std::string_view name;
    std::string text;
    std::optional<std::string_view> mine;
    std::string_view quotedHolds = {};
};

inline const std::string kAnaReply =
    "Sounds good, Tuesday works for me.\n\nOn 16 Sep 2026, at 09:14, Ana Mendes <ana@example.com> wrote:\nCan we move "
    "the review to Tuesday?";
inline constexpr std::string_view kAnaQuestion = "Can we move the review to Tuesday?";

inline const std::vector<SplitMineRow> kSplitMineRows = {
    {"a reply is split at the attribution line", kAnaReply, "Sounds good, Tuesday works for me."},
    {"and the thread below it is kept whole", kAnaReply, std::nullopt, kAnaQuestion},
    {"a plain-text quote splits on the angle bracket", "yes, do that.\n\n> what about the invoice?", "yes, do that."},
    {"Outlook's banner is a boundary too", "Approved.\n\n-----Original Message-----\nFrom: Ana", "Approved."},
    {"a Portuguese attribution is a boundary", "Combinado.\n\nEm 16/09/2026, Ana Mendes escreveu:\nPodemos?",
     "Combinado."},
    {"an ordinary email is not split", "Morning Ana, the quote is attached. Thanks, Bruno", std::nullopt},
    {"a sentence about a date is not an attribution line", "On Tuesday I will send the invoice over.", std::nullopt},
    {"a reply with nothing written yet has no draft to rewrite", "\n\nOn 16 Sep 2026, Ana wrote:\nAre we still on?",
     std::nullopt},
    {"a From: line with nothing above it is not a draft either", "From: ana@example.com\nSubject: hello",
     std::nullopt},
};

// A greeting the model addressed to the signer.
struct SelfGreetingRow {
    std::string_view name;
    std::string_view rewrite;
    std::optional<std::string> signer;
    std::string_view draft;
    std::string_view expected;
};

inline const std::vector<SelfGreetingRow> kSelfGreetingRows = {
    {"a greeting addressed to the signer is removed", "hi bruno,\n\ntuesday works.", "Bruno", "let's do tuesday",
     "tuesday works."},
    {"a greeting to anybody else is left alone", "Hi Marcus,\n\nTuesday works.", "Bruno", "let's do tuesday",
     "Hi Marcus,\n\nTuesday works."},
    {"the user's own opening line survives, whoever it names", "Hi Bruno,\n\nTuesday works.", "Bruno",
     "hi bruno, tuesday?", "Hi Bruno,\n\nTuesday works."},
    {"a sentence that begins with the name is not a greeting line", "Hi Bruno, can you confirm the budget?", "Bruno",
     "confirm budget", "Hi Bruno, can you confirm the budget?"},
    {"with no signer there is nothing to match against", "hi bruno,\n\nok.", std::nullopt, "ok", "hi bruno,\n\nok."},
};

}  // namespace scrivlet::cases
