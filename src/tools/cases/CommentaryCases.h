#pragma once
// The model's own reasoning written instead of an answer, and what the readable tail of the
// prompt says about a chat's shape. Plain data shared by the guard suite and the guard and
// prompt tests.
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

}  // namespace scrivlet::cases
