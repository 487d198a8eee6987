#include "core/account/Signals.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

#include "core/account/AuthorisedCall.h"
#include "core/foundation/Log.h"
#include "core/foundation/SaveSoon.h"
#include "core/text/Dates.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

namespace scrivlet::Signals {
namespace {

using json = nlohmann::json;

// Guards every read-modify-write of the counters and the queue, and the flush bookkeeping.
std::mutex& lock() {
    static std::mutex m;
    return m;
}
bool flushing = false;
// Bumped whenever the stored signals are dropped wholesale (forget, clearCounts, switching
// detailed events off), so a flush that was in flight then removes nothing from what came after.
unsigned long long generation = 0;

platform::Defaults defaults() { return platform::Defaults::standard(); }

// What notes changed and the settings file has not taken yet: the counters and the queue as they
// are to be stored. A note keeps its change here and asks for a deferred save, so a rewrite costs
// the settings file no write of its own; every other writer of the counters or the queue stores
// what it read (this included) at once, which takes its part of this with it. Under lock().
struct Unsaved {
    std::optional<std::map<std::string, long long>> counts;
    std::optional<std::vector<Event>> queue;
    std::weak_ptr<platform::DefaultsStore> store;  // the settings store they belong to
};
Unsaved unsaved;

SaveSoon& saveSoon() {
    static auto* later = new SaveSoon(kNoteSaveDelay, [] { saveNoted(); });
    return *later;
}

// Under lock(): what is unsaved, forgotten when the settings store it belongs to was replaced.
Unsaved& unsavedNow() {
    const auto store = platform::Defaults::store();
    if (unsaved.store.lock() != store) {
        if (unsaved.counts || unsaved.queue) saveSoon().forget();
        unsaved = Unsaved{.store = store};
    }
    return unsaved;
}

json readData(const char* key) {
    const auto bytes = defaults().data(key);
    if (!bytes) return json();
    auto parsed = platform::parseJson(*bytes);
    return parsed.is_discarded() ? json() : parsed;
}

void writeData(const char* key, const json& value) {
    defaults().setData(key, value.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::map<std::string, long long> readCounts() {
    if (const auto& kept = unsavedNow().counts) return *kept;
    std::map<std::string, long long> out;
    const json stored = readData(kCountsKey);
    if (!stored.is_object()) return out;
    for (const auto& [key, value] : stored.items()) {
        if (value.is_number_integer()) out[key] = value.get<long long>();
    }
    return out;
}

void writeCounts(const std::map<std::string, long long>& counts) {
    unsavedNow().counts.reset();
    if (counts.empty()) {
        defaults().remove(kCountsKey);
        return;
    }
    json out = json::object();
    for (const auto& [key, value] : counts) out[key] = value;
    writeData(kCountsKey, out);
}

std::vector<Event> readQueue() {
    if (const auto& kept = unsavedNow().queue) return *kept;
    std::vector<Event> out;
    const json stored = readData(kQueueKey);
    if (!stored.is_array()) return out;
    for (const auto& item : stored) {
        auto event = eventFromJson(item);
        if (!event) return {};  // an unreadable queue reads as empty
        out.push_back(std::move(*event));
    }
    return out;
}

void writeQueue(const std::vector<Event>& events) {
    unsavedNow().queue.reset();
    json out = json::array();
    for (const auto& event : events) out.push_back(toJson(event));
    writeData(kQueueKey, out);
}

// A note's change: kept unsaved until the deferred save.
void keepCounts(std::map<std::string, long long> counts) {
    unsavedNow().counts = std::move(counts);
    saveSoon().ask();
}
void keepQueue(std::vector<Event> events) {
    unsavedNow().queue = std::move(events);
    saveSoon().ask();
}

bool detailedLocked() { return !isExcluded() && defaults().boolValue(kEnabledKey); }

void countLocked(const std::string& outcome, const std::optional<std::string>& app,
                 const std::optional<std::string>& mode) {
    if (isExcluded()) return;
    auto counts = readCounts();
    counts["outcome:" + outcome] += 1;
    if (app && !app->empty()) counts["app:" + *app] += 1;
    if (mode && !mode->empty()) counts["mode:" + *mode] += 1;
    keepCounts(std::move(counts));
}

void clearLocked(std::size_t sent) {
    auto queue = readQueue();
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(std::min(sent, queue.size())));
    writeQueue(queue);
    defaults().setInteger(kSentKey, defaults().integerValue(kSentKey) + static_cast<long long>(sent));
}

// How many of the sent events still lead the queue: the queue may have lost some of the oldest
// to its limit while the flush was in flight, so the longest tail of `sent` that begins the queue.
std::size_t sentAtFront(const std::vector<Event>& sent, const std::vector<Event>& queue) {
    for (std::size_t skip = 0; skip < sent.size(); ++skip) {
        const std::size_t n = sent.size() - skip;
        if (n <= queue.size() && std::equal(sent.begin() + static_cast<std::ptrdiff_t>(skip), sent.end(), queue.begin())) {
            return n;
        }
    }
    return 0;
}

}  // namespace

json toJson(const Event& e) {
    return {{"at", e.at},
            {"app", e.app},
            {"mode", e.mode},
            {"surface", e.surface},
            {"register", e.registerLevel},
            {"draftWords", e.draftWords},
            {"resultWords", e.resultWords},
            {"outcome", e.outcome},
            {"retried", e.retried},
            {"writeStrategy", e.writeStrategy},
            {"latencyMS", e.latencyMS}};
}

std::optional<Event> eventFromJson(const json& v) {
    if (!v.is_object()) return std::nullopt;
    const auto text = [&](const char* key) { return v.contains(key) && v[key].is_string(); };
    const auto integer = [&](const char* key) { return v.contains(key) && v[key].is_number_integer(); };
    if (!text("at") || !text("app") || !text("mode") || !text("surface") || !integer("register") ||
        !integer("draftWords") || !integer("resultWords") || !text("outcome") || !v.contains("retried") ||
        !v["retried"].is_boolean() || !text("writeStrategy") || !integer("latencyMS")) {
        return std::nullopt;
    }
    Event e;
    e.at = v["at"];
    e.app = v["app"];
    e.mode = v["mode"];
    e.surface = v["surface"];
    e.registerLevel = v["register"];
    e.draftWords = v["draftWords"];
    e.resultWords = v["resultWords"];
    e.outcome = v["outcome"];
    e.retried = v["retried"];
    e.writeStrategy = v["writeStrategy"];
    e.latencyMS = v["latencyMS"];
    return e;
}

bool isExcluded() { return defaults().boolValue(kExcludedKey); }

bool isDetailed() {
    std::lock_guard guard(lock());
    return detailedLocked();
}

void setDetailed(bool on) {
    std::lock_guard guard(lock());
    defaults().setBool(kEnabledKey, on);
    if (!on) {
        unsavedNow().queue.reset();
        defaults().remove(kQueueKey);
        ++generation;
    }
}

void count(const std::string& outcome, const std::optional<std::string>& app, const std::optional<std::string>& mode) {
    std::lock_guard guard(lock());
    countLocked(outcome, app, mode);
}

void note(const Note& run) {
    std::lock_guard guard(lock());
    countLocked(run.outcome, run.app, run.mode);
    if (!detailedLocked()) return;
    Event event;
    event.at = text::formatLocalDateHour(platform::Clock::current().now());
    event.app = run.app.value_or("unknown");
    event.mode = run.mode;
    event.surface = run.surface.value_or("none");
    event.registerLevel = run.registerLevel;
    event.draftWords = run.draftWords;
    event.resultWords = run.resultWords;
    event.outcome = run.outcome;
    event.retried = run.retried;
    event.writeStrategy = run.writeStrategy;
    event.latencyMS = static_cast<long long>(run.latency * 1000);
    auto queue = readQueue();
    queue.push_back(std::move(event));
    if (queue.size() > kQueueLimit) queue.erase(queue.begin(), queue.end() - static_cast<std::ptrdiff_t>(kQueueLimit));
    keepQueue(std::move(queue));
}

void noteKept(bool kept) {
    std::lock_guard guard(lock());
    if (!kept) countLocked("undone", std::nullopt, std::nullopt);
    if (!detailedLocked()) return;
    auto queue = readQueue();
    if (queue.empty()) return;
    if (!kept) queue.back().outcome = "undone";
    keepQueue(std::move(queue));
}

void saveNoted() {
    std::lock_guard guard(lock());
    auto& now = unsavedNow();
    if (auto counts = std::exchange(now.counts, std::nullopt)) writeCounts(*counts);
    if (auto queue = std::exchange(now.queue, std::nullopt)) writeQueue(*queue);
}

std::vector<Event> pending() {
    std::lock_guard guard(lock());
    return readQueue();
}

std::map<std::string, long long> pendingCounts() {
    std::lock_guard guard(lock());
    return readCounts();
}

void clear(std::size_t sent) {
    std::lock_guard guard(lock());
    clearLocked(sent);
}

void clearCounts() {
    std::lock_guard guard(lock());
    unsavedNow().counts.reset();
    defaults().remove(kCountsKey);
    ++generation;
}

long long sentCount() {
    std::lock_guard guard(lock());
    return defaults().integerValue(kSentKey);
}

void forget() {
    std::lock_guard guard(lock());
    unsavedNow() = Unsaved{.store = platform::Defaults::store()};
    defaults().remove(kQueueKey);
    defaults().remove(kCountsKey);
    defaults().remove(kSentKey);
    ++generation;
}


}  // namespace scrivlet::Signals

namespace scrivlet::Account {

bool flushSignals() {
    using namespace Signals;
    std::map<std::string, long long> counts;
    std::vector<Event> events;
    unsigned long long startedIn = 0;
    {
        std::lock_guard guard(lock());
        if (isExcluded() || flushing) return false;
        counts = readCounts();
        if (detailedLocked()) events = readQueue();
        if (events.size() > kBatchLimit) events.resize(kBatchLimit);
        if (counts.empty() && events.empty()) return false;
        flushing = true;
        startedIn = generation;
    }
    nlohmann::json payload = {{"counts", nlohmann::json::object()}, {"events", nlohmann::json::array()}};
    for (const auto& [key, value] : counts) payload["counts"][key] = value;
    for (const auto& event : events) payload["events"].push_back(toJson(event));

    const auto answer = authorisedCall("POST", "v1/signals", 15, payload);
    const bool accepted = answer && answer->status == 200;

    std::lock_guard guard(lock());
    flushing = false;
    if (!accepted) return false;
    long long total = 0;
    for (const auto& [key, value] : counts) total += value;
    if (generation == startedIn) {
        // Take away exactly what went up; counts noted meanwhile stay for the next flush.
        auto now = readCounts();
        for (const auto& [key, value] : counts) {
            auto it = now.find(key);
            if (it == now.end()) continue;
            it->second -= value;
            if (it->second <= 0) now.erase(it);
        }
        writeCounts(now);
        const std::size_t still = sentAtFront(events, readQueue());
        clearLocked(still);
        if (still < events.size()) {
            defaults().setInteger(kSentKey,
                                  defaults().integerValue(kSentKey) + static_cast<long long>(events.size() - still));
        }
    }
    Log::line("signals: sent " + std::to_string(total) + " counted, " + std::to_string(events.size()) + " detailed");
    return true;
}

}  // namespace scrivlet::Account
