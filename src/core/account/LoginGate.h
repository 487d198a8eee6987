#pragma once
// The sign-in gate: what this install knows about signing in, and the decisions made from it
// (the install's era, whether the sign-in window opens at launch, where a fresh sign-in leads, and
// whether somebody is signed in right now, even before the service answers and while offline).
//
// Everything is kept in the user defaults (the standard suite, or the override a self-test sets),
// so the gate itself holds no state.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Defaults.h"

namespace scrivlet::LoginGate {

enum class Era { newInstall, existing };
std::string_view rawValue(Era era);  // "new", "existing"
std::optional<Era> eraFromRaw(std::string_view raw);

enum class Ask { show, wait, skip };
enum class AfterSignIn { onboarding, permissions, welcomeBack };

inline constexpr const char* kEraKey = "loginGate.era";
inline constexpr const char* kFirstVersionKey = "loginGate.firstVersion";
inline constexpr const char* kSignedInKey = "loginGate.signedIn";
inline constexpr const char* kNewAccountOnboardedKey = "loginGate.newAccountOnboarded";
inline constexpr std::string_view kDetail =
    "Free account. It keeps your stats, rules and streak with you on every device.";

// Where the gate's keys live instead of the standard defaults (the gate's self-checks use a suite
// of their own); none: the standard defaults.
void setDefaultsOverride(std::optional<platform::Defaults> defaults);
std::optional<platform::Defaults> defaultsOverride();

std::optional<Era> era();
void record(Era era);
// Records the era once per install: existing when an install token is stored or onboarding was
// ever completed, new otherwise. A recorded era is never revisited.
void decide(bool onboardingDone);
void remember(bool signedIn);
// The loaded profile's state when there is one, else the remembered state (false when never).
bool isSignedIn();
bool hasRecord();
Ask ask(bool known);
AfterSignIn nextForSignedIn(bool onboarded, bool permissionsOK);
std::string welcomeBackTitle(const std::optional<std::string>& name, const std::optional<std::string>& email);

// Whether a rewrite is refused for want of a sign-in: an era is recorded, nobody is signed in and
// the frontmost application is not this program (its onboarding's practice field is never gated).
bool refusesRewrite(bool frontmostIsSelf);

std::string runningVersion();

// The rules themselves, on their inputs. The operations above gather the inputs (the store, the
// keychain, the loaded profile, the clock) and answer by these, so a self-check can put any case
// to a rule without touching stored state.

// New when nothing from an earlier launch is found; existing when an install token is stored or
// onboarding was completed before (the keychain may have been reset since).
Era eraFor(bool tokenStored, bool onboardingDone);

struct LaunchFacts {
    std::optional<Era> era;
    bool signedIn = false;     // as `isSignedIn()` answers
    bool remembered = false;   // a signed-in state was ever remembered (`hasRecord()`)
    bool tokenStored = false;  // a non-empty install token is stored
    bool known = false;        // the service has answered
};
// No window without an era or while signed in. Before the service answers, an install that never
// remembered a state but has a token waits for the answer; everything else gets the window at once.
Ask askFor(const LaunchFacts& facts);

bool refusesRewriteFor(std::optional<Era> era, bool signedIn, bool frontmostIsSelf);

// An account is new when its creation time is known and lies less than an hour before `now`.
bool isNewAccount(std::optional<std::chrono::system_clock::time_point> created,
                  std::chrono::system_clock::time_point now);
// A new account goes through onboarding once per install: unless its address is the one already
// sent through it here (an account without an address is always sent).
bool sendsNewAccountToOnboarding(bool newAccount, const std::optional<std::string>& email,
                                 const std::optional<std::string>& alreadySent);
// A new account still to be onboarded, or an install never onboarded: onboarding; onboarded
// without the Accessibility permission: the permission page; else the welcome back.
AfterSignIn afterSignIn(bool onboarded, bool permissionsOK, bool newAccountToOnboard);

}  // namespace scrivlet::LoginGate
