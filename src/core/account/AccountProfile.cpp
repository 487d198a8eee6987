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

// Why the service has not taken this run's sign-out, as last answered; empty before an answer.
struct PendingWhy {
    std::mutex mutex;
    std::string why;
};

PendingWhy& pendingWhy() {
    static PendingWhy p;
    return p;
}

// What a refused or unanswered sign-out came back with, in words for the person: one line of
// printable text, the service's own words where it gave any.
std::string refusalOf(const PostResult& answer) {
    if (const auto m = answer.top.find("message"); m != answer.top.end() && m->is_string() && *m == kUnreachableMessage)
        return "it could not be reached";
    const auto error = answer.top.find("error");
    if (error != answer.top.end() && error->is_object())
        if (const auto m = error->find("message"); m != error->end() && m->is_string()) {
            std::string words;
            for (const char c : m->get<std::string>().substr(0, 300))
                words += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
            return "it answered \u201C" + words + "\u201D";
        }
    return "it did not confirm it";
}

// Tells the service about a sign-out; true when it confirmed it. A refusal's reason is kept for
// the note, and a change of it posted.
bool sendSignOut() {
    const auto answer = post("v1/auth/signout", nlohmann::json::object());
    if (answer.ok) return true;
    const std::string why = refusalOf(answer);
    {
        auto& p = pendingWhy();
        std::lock_guard lock(p.mutex);
        if (p.why == why) return false;
        p.why = why;
    }
    platform::NotificationCenter::standard().post(kSignOutPendingChanged);
    return false;
}

void forgetPendingWhy() {
    {
        auto& p = pendingWhy();
        std::lock_guard lock(p.mutex);
        if (p.why.empty()) return;
        p.why.clear();
    }
    platform::NotificationCenter::standard().post(kSignOutPendingChanged);
}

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

void dropPendingSignOut() {
    pendingStore().remove(kPendingSignOutKey);
    forgetPendingWhy();
}

std::optional<std::string> pendingSignOutNote() {
    if (!signOutPending()) return std::nullopt;
    std::string why;
    {
        auto& p = pendingWhy();
        std::lock_guard lock(p.mutex);
        why = p.why.empty() ? "it has not answered yet" : p.why;
    }
    return "This computer is signed out, but Lumeno\u2019s service has not recorded the sign-out: " + why +
           ". Lumeno keeps telling it until it does.";
}

bool retryPendingSignOut() {
    if (!signOutPending()) return true;
    if (!installToken() || !sendSignOut()) return false;
    dropPendingSignOut();
    return true;
}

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
    // Signed out here all the same; the note says the service has not taken it yet.
    if (signOutPending()) platform::NotificationCenter::standard().post(kSignOutPendingChanged);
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
