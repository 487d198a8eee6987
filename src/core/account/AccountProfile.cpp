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
    // The service said it kept nothing of the sign-out (its store could not be written), so it still
    // holds the sign-in and this computer stays signed in: the reason, empty otherwise.
    std::string kept;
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

// The service answered that it could not save the change, so nothing of it was kept.
bool nothingKept(const PostResult& answer) {
    const auto error = answer.top.find("error");
    if (error == answer.top.end() || !error->is_object()) return false;
    const auto type = error->find("type");
    return type != error->end() && type->is_string() && *type == "storage_error";
}

// Tells the service about a sign-out; true when it confirmed it. A refusal's reason is kept for
// the note, and a change of it posted.
bool sendSignOut(bool* stillSignedIn = nullptr) {
    const auto answer = post("v1/auth/signout", nlohmann::json::object());
    if (answer.ok) return true;
    const std::string why = refusalOf(answer);
    if (stillSignedIn && nothingKept(answer)) {
        *stillSignedIn = true;
        {
            auto& p = pendingWhy();
            std::lock_guard lock(p.mutex);
            p.kept = why;
        }
        platform::NotificationCenter::standard().post(kSignOutPendingChanged);
        return false;
    }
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
        if (p.why.empty() && p.kept.empty()) return;
        p.why.clear();
        p.kept.clear();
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
    std::string why;
    std::string kept;
    {
        auto& p = pendingWhy();
        std::lock_guard lock(p.mutex);
        why = p.why.empty() ? "it has not answered yet" : p.why;
        kept = p.kept;
    }
    if (!kept.empty() && !signOutPending())
        return "You are still signed in: Lumeno’s service could not record the sign-out, " + kept +
               ". Try Log out again later.";
    if (!signOutPending()) return std::nullopt;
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
    forgetPendingWhy();
    pendingStore().setBool(kPendingSignOutKey, true);
    bool stillSignedIn = false;
    const bool confirmed = sendSignOut(&stillSignedIn);
    if (stillSignedIn) {
        // Going to the sign-in here while the service keeps the sign-in would tell the person they
        // are out when they are not; they stay in, and the note says why.
        pendingStore().remove(kPendingSignOutKey);
        platform::NotificationCenter::standard().post(kSignOutPendingChanged);
        return;
    }
    if (confirmed) dropPendingSignOut();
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
