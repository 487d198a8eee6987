/*
 * Polls the service for its current announcement and hands an unseen one to the show callback.
 * start() schedules check() on the main queue; check() fetches on a worker thread and posts the
 * answer back to that queue, where apply() compares its id with the stored one. The in-flight flag
 * and the worker are therefore touched on the main thread only and need no lock. The queued
 * callbacks and the worker hold weak references, so an answer that arrives after destruction is
 * dropped.
 */
#include "desktop/shell/Announcements.h"

#include <optional>

#include "core/account/Account.h"
#include "core/account/AccountCalls.h"
#include "core/account/AuthorisedCall.h"
#include "core/account/Stats.h"
#include "core/foundation/JsonValues.h"
#include "core/foundation/Log.h"
#include "platform/BoundedJson.h"
#include "platform/Defaults.h"
#include "platform/ThreadStarter.h"

namespace scrivlet {
namespace {

constexpr double kTimeoutSeconds = 15;

Announcements::Answer fetch() {
    auto request = Account::endpointRequest("v1/announcement", "GET", kTimeoutSeconds);
    if (!request) return Announcements::Unavailable{};
    auto answer = Http::send(*request, Account::kMaxAnswer);
    if (const auto* response = std::get_if<Http::Response>(&answer))
        return Announcements::answerOf(response->status, response->body);
    return Announcements::Unavailable{};
}

std::optional<std::int64_t> storedSeen(const platform::Defaults& defaults) {
    const auto value = defaults.object(Announcements::kSeenKey);
    return value ? jsonInt64(*value) : std::nullopt;
}

}  // namespace

// The constructor is private, so std::make_shared cannot reach it. A shared owner is required
// because start() and check() use weak_from_this().
std::shared_ptr<Announcements> Announcements::create(Show show) {
    return std::shared_ptr<Announcements>(new Announcements(std::move(show)));
}

Announcements::Announcements(Show show) : show_(std::move(show)) {}

Announcements::~Announcements() {
    if (first_) first_->cancel();
    if (timer_) timer_->cancel();
    // A request still on its way finishes on its own and finds nothing to report to.
    if (worker_.joinable()) worker_.detach();
}

void Announcements::start() {
    auto& queue = platform::MainQueue::current();
    const std::weak_ptr<Announcements> weak = weak_from_this();
    const auto checkIfAlive = [weak] {
        if (auto self = weak.lock()) self->check();
    };
    // A second start() replaces the earlier schedule instead of adding a second one to it.
    if (first_) first_->cancel();
    if (timer_) timer_->cancel();
    first_ = queue.postAfter(platform::Seconds(kFirstCheckSeconds), checkIfAlive);
    timer_ = queue.repeating(platform::Seconds(kIntervalSeconds), checkIfAlive);
}

void Announcements::check() {
    if (inFlight_) return;
    inFlight_ = true;
    if (worker_.joinable()) worker_.join();  // the last check's thread, done but for its return
    worker_ = platform::ThreadStarter::current().start("announcements", [weak = weak_from_this()](std::stop_token) {
        Answer answer = fetch();
        platform::MainQueue::current().post([weak, answer = std::move(answer)] {
            if (auto self = weak.lock()) self->apply(answer);
        });
    });
}

Announcements::Answer Announcements::answerOf(int status, const std::string& body) {
    if (status != 200) return Unavailable{};
    const auto parsed = platform::parseJsonObject(body);
    if (!parsed) return Unavailable{};
    const auto* idMember = jsonMember(*parsed, "id");
    const auto id = idMember ? jsonInt64(*idMember) : std::nullopt;
    // A 200 answer without a usable id counts as Nothing, not Unavailable: apply() may then record
    // that a check was answered.
    if (!id) return Nothing{};
    auto message = Account::stringMember(*parsed, "message");
    if (!message || message->empty()) return Nothing{};
    return Announcement{*id, std::move(*message)};
}

void Announcements::apply(const Answer& answer) {
    inFlight_ = false;
    const auto defaults = platform::Defaults::standard();
    const auto seen = storedSeen(defaults);
    if (std::holds_alternative<Nothing>(answer)) {
        // The stored 0 ends the fresh-install case. If id 7 is published later, `seen` is 0, the
        // branch for fresh installs is passed over and 7 is shown, even with no rewrites yet.
        if (!seen) defaults.setInteger(kSeenKey, 0);
        return;
    }
    const auto* announcement = std::get_if<Announcement>(&answer);
    // Unavailable changes nothing stored, so the next check starts from the same state.
    if (!announcement) return;
    if (!seen && Stats::current().rewrites == 0) {
        // A fresh install: what is announced now predates it.
        defaults.setInteger(kSeenKey, announcement->id);
        return;
    }
    // Ids are compared for equality, not order: a lower id than the stored one still counts as
    // new.
    if (seen && *seen == announcement->id) return;
    if (!show_ || !show_(announcement->message)) return;  // offered again at the next check
    defaults.setInteger(kSeenKey, announcement->id);
    Log::line("announcement " + std::to_string(announcement->id) + " shown");
}

}  // namespace scrivlet
