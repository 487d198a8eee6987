#include "core/account/AccountData.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/account/Account.h"
#include "core/account/AccountProfile.h"
#include "core/account/AuthorisedCall.h"
#include "core/account/ServiceAnswers.h"
#include "core/account/Stats.h"
#include "core/account/Team.h"
#include "core/foundation/Log.h"
#include "core/memory/AccountSeam.h"
#include "core/memory/Memory.h"
#include "core/text/OutsideText.h"
#include "core/text/Unicode.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Notifications.h"

namespace scrivlet::AccountData {
namespace {

using json = nlohmann::json;

struct State {
    std::mutex mutex;
    std::condition_variable loopEnded;
    std::map<Job, unsigned long long> generations;
    std::map<Job, platform::MonoTime> due;  // of the request still waiting, per job
    std::map<Job, platform::MonoTime> firstWaiting;  // when the oldest request still waiting came
    bool running = false;
    bool again = false;
    unsigned long long loopsEnded = 0;
    bool started = false;
    std::optional<std::optional<std::string>> lastEmail;  // never seen vs. seen signed out
    platform::Observer accountObserver;
    platform::Observer memoryObserver;
    std::function<void(std::function<void()>)> runner;
};

State& state() {
    static State s;
    return s;
}

std::vector<Rule> rulesFrom(const json& list) {
    std::vector<Rule> out;
    for (const auto& item : list) {
        if (auto rule = Account::ruleFromJson(item)) out.push_back(std::move(*rule));
    }
    return out;
}

// Same app and same text, both compared lower-cased.
bool sameRule(const Rule& a, const Rule& b) {
    return text::lower(a.app) == text::lower(b.app) && text::lower(a.text) == text::lower(b.text);
}

void writeIfDifferent(const std::vector<Rule>& rules) {
    if (rules == PersonalRules::stored()) return;
    PersonalRules::write(rules);
    announce();
}

void refreshOnce() {
    if (!Account::installToken()) return;
    forgetServiceStatsIfAsked();
    forgetProfileIfAsked();
    if (!importIfNeeded()) return;
    flushStats();
    const auto stats = Account::jsonCall("GET", "v1/stats");
    const auto reported = stats.ok ? Account::stringMember(stats.top, "owner") : std::nullopt;
    if (!reported) return;
    const std::string newOwner = *reported;
    const auto stored = owner();
    Mode mode = !stored ? Mode::first : *stored == newOwner ? Mode::same : Mode::switched;
    // A service that lost its state file knows nobody from before: the owner it answers for now is
    // new to it, not another person. What this computer kept is the user's, and goes to it as at a
    // first sync, merged, rather than being replaced by the fresh service's nothing.
    if (mode == Mode::switched && Account::serviceStartedAfresh()) {
        mode = Mode::first;
        Log::line("account data: the service started afresh; this computer's rules and profile go to it");
    }
    if (mode == Mode::switched) {
        defaults().remove(kRulesDirtyKey);
        defaults().remove(kProfileServerUpdatedKey);
        Log::line("account data: another owner; showing theirs");
    }
    const auto before = snapshot();
    const Snapshot fresh = snapshotOf(stats.top);
    defaults().setString(kOwnerKey, newOwner);
    storeSnapshot(fresh);
    if (!(before && *before == fresh && mode != Mode::switched)) announce();
    syncRules(mode);
    syncProfile(mode);
}

void runPass() {
    const auto runner = [] {
        std::lock_guard lock(state().mutex);
        return state().runner;
    }();
    if (runner) runner([] { refresh(); });
    else std::thread([] { refresh(); }).detach();
}

}  // namespace

std::optional<std::string> owner() { return defaults().stringValue(kOwnerKey); }

void announce() {
    platform::MainQueue::current().post([] { platform::NotificationCenter::standard().post(kChanged); });
}

namespace {
// The monotonic time `seconds` from now.
platform::MonoTime fromNow(double seconds) {
    return platform::Clock::current().monotonic() +
           std::chrono::duration_cast<platform::MonoTime::duration>(platform::Seconds(seconds));
}
}  // namespace

void schedule(Job job, double after) {
    unsigned long long generation = 0;
    {
        std::lock_guard lock(state().mutex);
        generation = ++state().generations[job];
        state().due[job] = fromNow(after);
    }
    platform::MainQueue::current().postAfter(platform::Seconds(after), [job, generation] {
        {
            std::lock_guard lock(state().mutex);
            if (state().generations[job] != generation) return;  // a newer request replaced this one
            state().due.erase(job);
            state().firstWaiting.erase(job);
        }
        runPass();
    });
}

void scheduleSettled(Job job, double after, double atMost) {
    double delay = after;
    {
        std::lock_guard lock(state().mutex);
        const auto now = platform::Clock::current().monotonic();
        if (!state().due.count(job)) state().firstWaiting[job] = now;
        const auto it = state().firstWaiting.find(job);
        if (it != state().firstWaiting.end()) {
            const double left = std::chrono::duration<double>(it->second - now).count() + atMost;
            delay = std::clamp(left, 0.0, after);
        }
    }
    schedule(job, delay);
}

void scheduleRefresh(double after) { schedule(Job::refresh, after); }

void refresh() {
    auto& s = state();
    std::unique_lock lock(s.mutex);
    if (s.running) {
        s.again = true;
        const auto seen = s.loopsEnded;
        s.loopEnded.wait(lock, [&] { return s.loopsEnded != seen; });
        return;
    }
    s.running = true;
    s.again = false;
    for (;;) {
        lock.unlock();
        refreshOnce();
        lock.lock();
        if (!s.again) break;
        s.again = false;
    }
    s.running = false;
    ++s.loopsEnded;
    s.loopEnded.notify_all();
}

namespace {

std::mutex gTroubleMutex;
std::optional<std::string> gRulesTrouble;

void setRulesTrouble(std::optional<std::string> line) {
    std::lock_guard lock(gTroubleMutex);
    gRulesTrouble = std::move(line);
}

// The error's text member `name`, or empty.
std::string errorMember(const json& top, const char* name) {
    const auto error = top.find("error");
    if (error == top.end() || !error->is_object()) return {};
    const auto member = error->find(name);
    return member != error->end() && member->is_string() ? member->get<std::string>() : std::string();
}

bool isDamagedAnswer(int status, const json& top) {
    return status == Account::kDamagedRecordStatus && errorMember(top, "type") == Account::kDamagedRecordError;
}

}  // namespace

std::optional<std::string> rulesTrouble() {
    std::lock_guard lock(gTroubleMutex);
    return gRulesTrouble;
}

bool putRules(const std::vector<Rule>& rules) {
    json list = json::array();
    for (const auto& rule : rules) list.push_back(Account::ruleToJson(rule));
    return Account::jsonCall("PUT", "v1/rules/personal", json{{"rules", list}}).ok;
}

void syncRules(Mode mode) {
    const auto d = defaults();
    if (mode == Mode::same && d.boolValue(kRulesDirtyKey)) {
        d.remove(kRulesDirtyKey);
        if (!putRules(PersonalRules::stored())) d.setBool(kRulesDirtyKey, true);
        return;
    }
    int status = 0;
    const auto answer = Account::jsonCall("GET", "v1/rules/personal", std::nullopt, status);
    const auto list = answer.top.find("rules");
    // A record the service cannot read, or an answer without a list, is no empty list: the rules
    // here stay, are told about, and (the service having kept its unreadable copy aside) take the
    // record's place.
    if (isDamagedAnswer(status, answer.top) ||
        (answer.ok && (list == answer.top.end() || !list->is_array()))) {
        Log::line("data: the service's rules could not be read (" + text::oneLine(errorMember(answer.top, "message")) +
                  ") — the rules on this computer are kept");
        setRulesTrouble(Account::kRulesDamaged);
        if (isDamagedAnswer(status, answer.top) && !putRules(PersonalRules::stored())) d.setBool(kRulesDirtyKey, true);
        announce();
        return;
    }
    if (!answer.ok) return;
    if (Account::stringMember(answer.top, "owner") != owner()) return;  // the reply belongs to another owner than this pass's
    setRulesTrouble(std::nullopt);
    const std::vector<Rule> theirs = rulesFrom(*list);

    if (mode != Mode::first) {
        if (d.boolValue(kRulesDirtyKey)) return;  // an edit came in during the pass
        writeIfDifferent(theirs);
        return;
    }
    const auto holds = [](const std::vector<Rule>& list, const Rule& rule) {
        return std::any_of(list.begin(), list.end(), [&](const Rule& r) { return sameRule(r, rule); });
    };
    const std::vector<Rule> before = PersonalRules::stored();
    std::vector<Rule> merged = theirs;
    bool appended = false;
    for (const auto& mine : before) {
        if (holds(merged, mine)) continue;
        merged.push_back(mine);
        appended = true;
    }
    if (appended && !putRules(merged)) return;
    d.remove(kRulesDirtyKey);
    // The upload took a while: an edit made meanwhile is kept (a rule added stays, one removed stays
    // away) and marked for the next pass, rather than written over by the merged list.
    bool editedMeanwhile = false;
    const bool saved = PersonalRules::update([&](std::vector<Rule> now) -> std::optional<std::vector<Rule>> {
        editedMeanwhile = false;
        std::vector<Rule> result;
        for (const auto& rule : merged) {
            if (holds(before, rule) && !holds(now, rule)) editedMeanwhile = true;
            else result.push_back(rule);
        }
        for (const auto& rule : now) {
            if (holds(before, rule) || holds(result, rule)) continue;
            result.push_back(rule);
            editedMeanwhile = true;
        }
        if (result == now) return std::nullopt;
        return result;
    });
    if (editedMeanwhile) d.setBool(kRulesDirtyKey, true);
    if (saved) announce();
}

void start() {
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.started) return;
        s.started = true;
        s.accountObserver = platform::NotificationCenter::standard().observe(
            Account::kAccountChanged, platform::Delivery::postingThread, [](const platform::Notification&) {
                const auto shown = Account::profile();
                const std::optional<std::string> email = shown && shown->signedIn ? shown->email : std::nullopt;
                bool changed = false;
                {
                    std::lock_guard lock(state().mutex);
                    changed = !state().lastEmail || *state().lastEmail != email;
                    state().lastEmail = email;
                }
                if (changed) scheduleRefresh(0.2);
            });
        // Taking the account's copy changes the memory too; that must not push it straight back.
        s.memoryObserver = platform::NotificationCenter::standard().observe(
            Memory::didChange, platform::Delivery::postingThread, [](const platform::Notification&) {
                if (!isAdopting()) scheduleProfilePush();
            });
    }
    scheduleRefresh(0);
}

void installHooks() {
    setRulesSyncScheduler([] { scheduleRefresh(1); });
    Memory::AccountSeam::setScheduleRefresh([](double after) { scheduleRefresh(after); });
    Memory::AccountSeam::setMarkProfileForDeletion([] { defaults().setBool(kForgetProfileKey, true); });
}

namespace testing {
void setPassRunner(std::function<void(std::function<void()>)> runner) {
    std::lock_guard lock(state().mutex);
    state().runner = std::move(runner);
}

void reset() {
    platform::Observer observer;
    platform::Observer memoryObserver;
    {
        std::lock_guard lock(state().mutex);
        state().generations.clear();
        state().due.clear();
        state().firstWaiting.clear();
        state().started = false;
        state().lastEmail.reset();
        observer = std::move(state().accountObserver);
        memoryObserver = std::move(state().memoryObserver);
    }
    setRulesTrouble(std::nullopt);
}
}  // namespace testing

}  // namespace scrivlet::AccountData
