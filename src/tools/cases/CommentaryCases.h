#pragma once
// Model answers that talk about the draft or reason aloud instead of rewriting it, composer
// placeholders that are no draft, and what the readable tail of the prompt says about a chat's
// shape. Plain data shared by the guard suite and the guard and prompt tests.
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"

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

}  // namespace scrivlet::cases
