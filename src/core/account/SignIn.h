#pragma once
// Browser sign-in: the service starts a sign-in and names the page to open; the person signs in
// in the browser; the program learns of it either from the loopback listener, which catches the
// one-time code and redeems it, or by polling. Then the profile is refreshed.
#include <string>
#include <variant>

namespace scrivlet::Account {

struct BrowserStarted {
    std::string state;
    std::string url;  // https, or http only for a loopback host (a local test service)
};
struct BrowserFailed {
    std::string message;
};
struct BrowserOffline {};
using BrowserStart = std::variant<BrowserStarted, BrowserFailed, BrowserOffline>;

inline constexpr const char* kSignInCouldNotStart = "Signing in could not start. Try again.";

// Starting a sign-in also drops a sign-out still waiting to reach the service.
BrowserStart startBrowserSignIn();
bool redeemBrowserSignIn(const std::string& state, const std::string& code);
// True once the service reports this sign-in done; the profile is refreshed by then. The listener
// takes no further code: it sends a browser still on its way to the confirmation page, then stops
// (a stop of the sign-in does not end it sooner; a new start does).
bool browserSignInDone(const std::string& state);
void stopBrowserSignIn();
bool reachable();

// Whether a page the service names may be opened in the browser.
bool safeToOpen(const std::string& url);

// The port of the current listener, or 0 (tests play the browser with it).
int browserListenerPort();

}  // namespace scrivlet::Account
