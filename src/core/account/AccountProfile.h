#pragma once
// Who is signed in on this install, as the service reports it, and signing out.
//
// `profile()` is published in one place: by `refreshAccount()`, by `signOut()` and by the review
// pose. Each publication also tells the sign-in gate the signed-in state and posts
// kAccountChanged on the standard notification center (observers that need the main thread
// observe with Delivery::mainQueue).
//
// A sign-out that did not reach the service is kept pending: it is retried before every refresh,
// and until the service confirms it the install counts as signed out, so an offline sign-out is
// never undone by the next refresh. Starting or completing a new sign-in drops it.
#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace scrivlet::Account {

inline constexpr const char* kAccountChanged = "io.harborkit.scrivlet.accountChanged";
inline constexpr const char* kPendingSignOutKey = "account.signOutPending";

struct Profile {
    bool signedIn = false;
    std::optional<std::string> email;
    std::optional<std::string> name;
    std::optional<std::chrono::system_clock::time_point> accountCreated;

    bool operator==(const Profile&) const = default;
};

// None until the first successful refresh, sign-out or review pose.
std::optional<Profile> profile();

// Reads the account behind the install token and publishes it. None (and nothing published) with
// no token, when the service cannot be read, or while a sign-out is still pending and the service
// still cannot be told.
std::optional<Profile> refreshAccount();
void signOut();

bool signOutPending();
// A new sign-in started or succeeded: the person means to be signed in again.
void dropPendingSignOut();
// While a sign-out is pending: the sentence that says this computer is signed out but the service
// has not taken it, and why (unreachable, or the service's own words when it refused). After a
// sign-out the service answered it kept nothing of: the sentence that says the person is still
// signed in, and why. Posted as kSignOutPendingChanged whenever it comes or goes.
std::optional<std::string> pendingSignOutNote();
inline constexpr const char* kSignOutPendingChanged = "io.harborkit.scrivlet.signOutPendingChanged";
// Tells the service about a pending sign-out again; true when none is pending any more.
bool retryPendingSignOut();

// The profile in an account answer: "signedIn" when Boolean, else whether "email" is present.
Profile readProfile(const nlohmann::json& top);

// For off-screen renders: a signed-in profile with no request, notification or gate record.
void poseForReview(const std::string& name, const std::string& email);

namespace testing {
void resetProfile();  // back to "none loaded"
}

}  // namespace scrivlet::Account
