#pragma once
// The fixed texts of signing in: the sign-in window's steps bar, its one button and its offline
// line, and the sign-in card the caret panel shows when a rewrite is refused for want of a
// sign-in. The windows and the self-checks read this one copy.
#include <array>
#include <string_view>

#include "core/account/LoginGate.h"

namespace scrivlet::SignInTexts {

// The steps of getting started, in order; the sign-in window marks the first.
inline constexpr std::array<std::string_view, 4> kSteps = {"Sign in", "The basics", "Permission", "Try it"};

// The window's one button, which opens the sign-in in the browser (two spaces before the arrow).
inline constexpr std::string_view kBrowserButton = "Sign in with your browser  \u2197";
// The button as a screen reader says it: the arrow only shows that a browser opens.
inline constexpr std::string_view kBrowserButtonName = "Sign in with your browser";

// Shown under the button when the service cannot be reached.
inline constexpr std::string_view kOfflineLine = "Can\u2019t reach Lumeno. Check your connection.";

// Where the desktop has no keyring to keep the sign-in in: the sign-in window's line, and the tray
// menu's status line under the account item.
inline constexpr std::string_view kForgottenAtExit =
    "This computer has no keyring to keep your sign-in safe, so Lumeno forgets it when it quits and "
    "asks you to sign in again at the next start.";
inline constexpr std::string_view kForgottenAtExitMenu = "No keyring: Lumeno forgets your sign-in when it quits";

struct Card {
    std::string_view headline;
    std::string_view detail;
    std::string_view button;
    std::string_view caption;
    std::string_view hint;  // under the button: what it does
    std::string_view busy;  // the button's title while the sign-in window opens
};

inline constexpr Card kCard = {
    .headline = "Log in to start using Lumeno",
    .detail = LoginGate::kDetail,
    .button = "Log in",
    .caption = "No password needed.",
    .hint = "Opens the login window.",
    .busy = "Opening\u2026",
};

// The caret panel's own headline while it holds the card: the card's, so the two never disagree.
inline constexpr std::string_view kPanelHeadline = kCard.headline;

}  // namespace scrivlet::SignInTexts
