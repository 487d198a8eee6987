#include "core/account/AccountProfile.h"

#include <mutex>

#include "core/account/AccountCalls.h"
#include "core/account/AuthorisedCall.h"
#include "core/account/LoginGate.h"
#include "core/account/Team.h"
#include "core/text/Dates.h"
#include "platform/Defaults.h"
#include "platform/Notifications.h"

namespace scrivlet::Account {
namespace {

struct ProfileSlot {
    std::mutex mutex;
    std::optional<Profile> profile;
};

ProfileSlot& slot() {
    static ProfileSlot s;
    return s;
}

// The profile, the gate's record and the notification change together and in this order, so an
// observer always finds the new profile in place.
void publish(const Profile& value) {
    {
        auto& s = slot();
        std::lock_guard lock(s.mutex);
        s.profile = value;
    }
    teamAccountChanged(value.signedIn ? value.email : std::nullopt);
    LoginGate::remember(value.signedIn);
    platform::NotificationCenter::standard().post(kAccountChanged);
}

platform::Defaults pendingStore() { return platform::Defaults::standard(); }

// Tells the service about a sign-out; true when it confirmed it.
bool sendSignOut() { return post("v1/auth/signout", nlohmann::json::object()).ok; }

}  // namespace

std::optional<Profile> profile() {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    return s.profile;
}

Profile readProfile(const nlohmann::json& top) {
    Profile out;
    if (!top.is_object()) return out;
    const auto signedIn = top.find("signedIn");
    if (signedIn != top.end() && signedIn->is_boolean()) out.signedIn = signedIn->get<bool>();
    else out.signedIn = top.contains("email");
    if (const auto it = top.find("email"); it != top.end() && it->is_string()) out.email = it->get<std::string>();
    if (const auto it = top.find("name"); it != top.end() && it->is_string()) out.name = it->get<std::string>();
    if (const auto it = top.find("accountCreated"); it != top.end() && it->is_string()) {
        out.accountCreated = text::parseIso8601(it->get<std::string>());
    }
    return out;
}

bool signOutPending() { return pendingStore().boolValue(kPendingSignOutKey); }

void dropPendingSignOut() { pendingStore().remove(kPendingSignOutKey); }

std::optional<Profile> refreshAccount() {
    if (!installToken()) return std::nullopt;
    if (signOutPending()) {
        // The service may still hold the sign-in this install gave up; reading the account now
        // would sign the person in again.
        if (!sendSignOut()) return std::nullopt;
        dropPendingSignOut();
    }
    const auto top = objectOn200(authorisedCall("GET", "v1/account", 10));
    if (!top) return std::nullopt;
    const Profile fresh = readProfile(*top);
    noteSeats(*top);
    publish(fresh);
    return fresh;
}

void signOut() {
    pendingStore().setBool(kPendingSignOutKey, true);
    if (sendSignOut()) dropPendingSignOut();
    if (!signOutPending()) {
        const auto fresh = refreshAccount();
        if (fresh && !fresh->signedIn) return;  // already published
    }
    publish(Profile{});
}

void poseForReview(const std::string& name, const std::string& email) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    s.profile = Profile{true, email, name, std::nullopt};
}

namespace testing {
void resetProfile() {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    s.profile.reset();
}
}  // namespace testing

}  // namespace scrivlet::Account
