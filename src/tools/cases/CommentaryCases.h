#pragma once
// Model answers that talk about the draft or reason aloud instead of rewriting it, streams the
// watch stops or lets on, composer placeholders that are no draft, and what the readable tail of
// the prompt says about a chat's shape. Plain data shared by the guard suite and the guard and
// prompt tests.
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"
#include "tools/cases/CaseText.h"
#include "tools/cases/ContextCases.h"

namespace scrivlet::cases {

// Reasoning that quotes the program's own prompt (270 characters).
inline constexpr std::string_view kQuotedReasoning =
    "I need to apply the restraint test here. The draft is thin, but let me check whether there are specific "
    "ambiguities worth naming. These are all real unknowns. This is a thin generative brief, so expansion is "
    "warranted. Let me expand this while matching the user's voice.";
inline constexpr std::string_view kWorkoutDraft = "build me a workout app";
inline constexpr std::string_view kTalkAboutADraft =
    "Send me the draft before Friday and I will review the rewrite over the weekend.";
inline constexpr std::string_view kWorkoutExpansion =
    "Build a workout app with exercise logging, a plan generator and progress charts. Target iOS and Android. "
    "Deliver working code I can run locally.";

// The readable tail of a chat or generic prompt, asked for with the engineered style, no target,
// surface, screenshot or language.
struct TailRow {
    std::string_view name;
    RewriteMode mode;
    std::string_view phrase;
    bool holds;
};

inline const std::vector<TailRow> kChatShapeTailRows = {
    {"chat keeps blank lines the draft already has", RewriteMode::chat, "Blank lines the draft already has are kept",
     true},
    {"chat no longer bans paragraph breaks outright", RewriteMode::chat, "No paragraph breaks.", false},
    {"chat still refuses to invent paragraph breaks", RewriteMode::chat,
     "Do not add paragraph breaks the draft does not have", true},
    {"generic keeps the shape the draft came in", RewriteMode::generic, "Keep the shape the draft came in", true},
    {"chat mode protects the politeness word on the ask", RewriteMode::chat, "is not throat-clearing", true},
};


struct JudgedText {
    std::string_view name;
    std::string_view text;
    bool is;
};

// Judged on their own by the commentary detector.
inline const std::vector<JudgedText> kCommentaryAlone = {
    {"commentary is caught",
     "The draft is literally just \"Type / for commands\" \u2014 which appears to be placeholder text or a UI prompt, not "
     "an actual message. The instruction says \"Under about six words there is usually nothing to work with.\" The "
     "correct response here is to return the draft unchanged.",
     true},
    {"a real rewrite is not flagged", "Could we push Thursday? I can't make it, and I'd rather not rush the review.",
     false},
    {"a draft mentioning users is not flagged",
     "Add a settings page so the user can change the shortcut without reinstalling.", false},
    {"a draft containing \"I cannot\" is not flagged", "I cannot make the Thursday session, sorry.", false},
};

// Whether a field's text is only the composer's placeholder.
inline const std::vector<JudgedText> kPlaceholders = {
    {"placeholder is refused", "Type / for commands", true},
    {"placeholder match ignores case and padding", "  Type / To Use Commands  ", true},
    {"empty draft counts as placeholder", "", true},
    {"a real draft is not a placeholder", "type a message to the team about thursday", false},
};

// Short narrations, real rewrites of short drafts, advice in place of a rewrite, and answers
// judged on their length alone.
inline const std::string kSectionsD3 = "section one\n\n\n\nsection two\n\n\n\nsection three";
inline const std::string kFixThis = "fix this";
inline const std::string kFixItAgain = repeated("fix the thing and fix it again ", 9);
inline const std::vector<CommentaryCase> kNarrationRows = {
    {"a short answer that narrates is caught", "Left it alone.", kSectionsD3, std::nullopt, true},
    {"and caught whatever its casing and punctuation", "left it alone", kSectionsD3, std::nullopt, true},
    {"the real rewrite of the same draft is not caught", "section one\n\nsection two\n\nsection three", kSectionsD3,
     std::nullopt, false},
    {"a one-word draft expanded is not caught", "Thanks.", "thx", std::nullopt, false},
    {"an initialism expanded is not caught", "Looks good to me.", "lgtm", std::nullopt, false},
    {"an ordinary compression is not caught", "Confirm the budget before we lock the date.",
     "can you confirm the marketing budget before we lock in the launch date please", std::nullopt, false},
};
// Judged after the prompt's sentence about unchanged drafts.
inline const std::vector<CommentaryCase> kAdviceAndLengthRows = {
    {"advice written instead of a rewrite is caught",
     "The message you're responding to contains technical specifications about box animations, cover behavior, "
     "button tap animations, and a calendar app build. \"Fix this\" is too vague for Rafael to act on. I'd recommend "
     "naming what specifically needs fixing. However, since I can only rewrite the draft as given: fix the following "
     "issues with the build",
     kFixThis, RewriteMode::chat, true},
    {"and caught on length alone, with no narration phrases in it", kFixItAgain, kFixThis, RewriteMode::chat, true},
    {"an aiPrompt expanding a short draft is not commentary", kFixItAgain, kFixThis, RewriteMode::aiPrompt, false},
    {"an email growing into a real note is not commentary",
     repeated("following up on our conversation about the conversation ", 9), "following up on our conversation",
     RewriteMode::email, false},
    {"a chat reply of ordinary length is not commentary", "Fix this, please.", kFixThis, RewriteMode::chat, false},
    {"a long draft answered at length is not commentary", repeated("something the user actually typed here ", 9),
     repeated("something the user actually typed ", 4), RewriteMode::chat, false},
};

// The prompt's blocks that say what returning a draft unchanged means, and the sentence they hold.
inline constexpr std::string_view kUnchangedBlocks =
    "\u27E6invariants\u27E7\n\n\u27E6standards\u27E7\n\n\u27E6examples\u27E7";
inline constexpr std::string_view kUnchangedMeaning = "It never means saying that you left it alone";

// A partial answer to the draft "fix this", streamed into the watch.
struct StreamStopRow {
    std::string_view name;
    std::string partial;
    RewriteMode mode;
    bool stops;
};
inline const std::vector<StreamStopRow> kStreamStopRows = {
    {"an over-long stream is stopped before it finishes", kFixItAgain, RewriteMode::chat, true},
    {"a narration phrase still trips the stream immediately", "I can only rewrite what you gave me", RewriteMode::chat,
     true},
    {"an ordinary partial rewrite streams on", "Fix this, ple", RewriteMode::chat, false},
    {"a prompt expanding as it streams is left alone", kFixItAgain, RewriteMode::aiPrompt, false},
};

}  // namespace scrivlet::cases
