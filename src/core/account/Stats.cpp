/*
 * Keeps the usage figures by moving each rewrite along one path: it is appended to a stored queue,
 * goes up in a numbered batch, and passes from the queue into the stored snapshot once the reply
 * counts it. The figures shown are the snapshot, or the older totals while none is held, plus
 * whatever still waits in the queue. The `AccountData` half owns that path and its settings keys;
 * the `Stats` half records rewrites and derives days, averages, shares and sentences from the sum.
 * Where both locks are needed, `statsLock` is taken before `saveLock`, and requests run with
 * neither held.
 */
#include "core/account/Stats.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

#include "core/account/AccountData.h"
#include "core/account/AuthorisedCall.h"
#include "core/foundation/Log.h"
#include "core/foundation/SaveSoon.h"
#include "core/memory/Memory.h"
#include "core/text/Dates.h"
#include "core/text/Unicode.h"
#include "core/text/Uuid.h"
#include "platform/Clock.h"

namespace scrivlet::AccountData {
namespace {

using json = nlohmann::json;

// Guards the queue, the batch marker, the snapshot and `flushing`; never held across a request.
std::recursive_mutex& statsLock() {
    // Recursive because holders call functions that lock again: `acknowledge` runs under it and
    // calls `snapshot` and `storeSnapshot`, and `forgetStats` does the same.
    static std::recursive_mutex m;
    return m;
}
// None until first use; the oldest event is at the front, which batches and trimming both rely on.
std::optional<std::vector<Event>> queueCache;
std::optional<std::optional<Snapshot>> snapshotCache;  // not loaded vs. loaded with none stored
bool flushing = false;

// Serves both the stored snapshot and the import body; the names must match those
// `snapshotFromJson` requires, or a stored snapshot reads back as none.
json toJson(const Snapshot& s) {
    return {{"rewrites", s.rewrites}, {"draftWords", s.draftWords}, {"resultWords", s.resultWords},
            {"days", s.days}, {"apps", s.apps}};
}

// The counts of a JSON object; none when it is no object or one of its values is no integer.
std::optional<std::map<std::string, long long>> countsOf(const json& value) {
    if (!value.is_object()) return std::nullopt;
    std::map<std::string, long long> out;
    for (const auto& [name, count] : value.items()) {
        // One bad value refuses the whole object: {"a": 1, "b": 2.5} gives none, not a map with
        // only "a".
        if (!count.is_number_integer()) return std::nullopt;
        out[name] = count.get<long long>();
    }
    return out;
}

// The counts under a key of an object; none when the key is absent or its value is no counts.
std::optional<std::map<std::string, long long>> countsAt(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? std::nullopt : countsOf(*it);
}

// All or nothing: a stored snapshot lacking any of its five fields is treated as absent, so
// `current` falls back to the older totals instead of showing partial ones.
std::optional<Snapshot> snapshotFromJson(const json& v) {
    if (!v.is_object()) return std::nullopt;
    Snapshot s;
    for (const char* key : {"rewrites", "draftWords", "resultWords"}) {
        if (!v.contains(key) || !v[key].is_number_integer()) return std::nullopt;
    }
    s.rewrites = v["rewrites"];
    s.draftWords = v["draftWords"];
    s.resultWords = v["resultWords"];
    auto days = countsAt(v, "days");
    auto apps = countsAt(v, "apps");
    if (!days || !apps) return std::nullopt;
    s.days = std::move(*days);
    s.apps = std::move(*apps);
    return s;
}

json toJson(const Event& e) { return {{"day", e.day}, {"app", e.app}, {"before", e.before}, {"after", e.after}}; }

// The figures with these rewrites counted in.
void countIn(Snapshot& s, const std::vector<Event>& events) {
    // Used both to show queued events and to settle an acknowledged batch, so moving a batch from
    // queue to snapshot leaves the sum unchanged.
    for (const auto& e : events) {
        s.rewrites += 1;
        s.draftWords += e.before;
        s.resultWords += e.after;
        s.days[e.day] += 1;
        // A rewrite without an app still counts in the totals, so the counts in `apps` can add up
        // to less than `rewrites`.
        if (!e.app.empty()) s.apps[e.app] += 1;
    }
}

// Loads the stored queue on first use and hands out the cache itself, so the caller must hold
// `statsLock` for as long as it uses the reference.
std::vector<Event>& queue() {
    if (!queueCache) {
        // Set before reading, so absent or unusable data leaves an empty queue that is not read
        // again.
        queueCache.emplace();
        if (const auto bytes = defaults().data(kStatsQueueKey)) {
            const auto parsed = platform::parseJson(*bytes);
            if (parsed.is_array()) {
                for (const auto& item : parsed) {
                    if (!item.is_object() || !item.contains("day") || !item["day"].is_string() || !item.contains("app") ||
                        !item["app"].is_string() || !item.contains("before") || !item["before"].is_number_integer() ||
                        !item.contains("after") || !item["after"].is_number_integer()) {
                        // A malformed entry empties the queue instead of being skipped; skipping
                        // it would shift which events the count in a stored marker covers.
                        queueCache->clear();
                        break;
                    }
                    queueCache->push_back({item["day"], item["app"], item["before"], item["after"]});
                }
            }
        }
    }
    return *queueCache;
}

// The queue's saves. A noted rewrite only marks the queue changed and asks for a deferred save
// (`SaveSoon`): the settings file's write (its lock, fsync and rename) stays off the rewrite's
// road, and a run of rewrites costs one write. Saves made under `statsLock` (a batch taken or
// acknowledged, forgetting) write at once; `saveLock` orders every write, and a deferred save
// whose queue is older than the one already written is dropped.
std::mutex& saveLock() {
    static std::mutex m;
    return m;
}
unsigned long long queueVersion = 0;    // under statsLock: bumped by every change of the queue
bool saveWaiting = false;               // under statsLock: a change not yet handed to a write
unsigned long long writtenVersion = 0;  // under saveLock

SaveSoon& saveSoon() {
    // Built on first use and not destroyed at exit, so a late call still finds a live object.
    static auto* later = new SaveSoon(kStatsSaveDelay, [] { saveStats(); });
    return *later;
}

// The queue as stored: none when it is empty (the key is removed).
std::optional<std::string> queueBytes() {
    const auto& events = queue();
    if (events.empty()) return std::nullopt;
    json out = json::array();
    for (const auto& e : events) out.push_back(toJson(e));
    // Invalid UTF-8, in an app name for instance, is replaced; the default handler would throw
    // here.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Example: `saveStats` copies version 7 and lets go of `statsLock`, then `forgetStats` writes
// version 8. When the copy arrives, 7 < 8 drops it, and the forgotten events do not come back.
void writeQueue(unsigned long long version, const std::optional<std::string>& bytes) {
    std::lock_guard lock(saveLock());
    if (version < writtenVersion) return;  // a newer queue is already stored
    writtenVersion = version;
    if (bytes) defaults().setData(kStatsQueueKey, *bytes);
    else defaults().remove(kStatsQueueKey);
}

// Writes the queue now; caller holds statsLock.
void saveQueue() {
    // Cleared so that the deferred save still to come finds nothing to do.
    saveWaiting = false;
    writeQueue(queueVersion, queueBytes());
}

// Call under `statsLock` after changing the queue and before saving it. Without the bump an older
// copy would carry the same version as the new queue, pass the check in `writeQueue` and overwrite
// it.
void queueChanged() { ++queueVersion; }

// The first events of the queue under one id. The stored marker holds only the id and the count,
// as in "<uuid>|200"; the events themselves are read from the queue again.
struct Batch {
    std::string id;
    std::vector<Event> events;
    std::string marker() const { return id + "|" + std::to_string(events.size()); }
};

// Takes up an unacknowledged batch before starting a new one. With the marker "X|3" and five
// events queued it answers id X and the first three; the other two wait for the next batch. Caller
// holds `statsLock`.
Batch takeBatch() {
    const auto& events = queue();
    if (const auto marker = defaults().stringValue(kStatsInflightKey)) {
        const auto bar = marker->find('|');
        if (bar != std::string::npos) {
            const std::string digits = marker->substr(bar + 1);
            // At most nine digits, so `stoul` can neither throw nor overflow even where unsigned
            // long has 32 bits. Anything else becomes 0, which the range check below rejects, and
            // a new batch is made.
            const bool decimal = !digits.empty() && digits.size() < 10 &&
                                 std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            const std::size_t n = decimal ? std::stoul(digits) : 0;
            if (n >= 1 && n <= events.size()) {
                return {marker->substr(0, bar), std::vector<Event>(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(n))};
            }
        }
    }
    // The batch's marker must never be stored ahead of the events it counts.
    if (saveWaiting) saveQueue();
    // 450 queued events go up as 200, 200 and 50. An empty queue gives an empty batch and no
    // marker, which ends the loop in `flushStats`.
    Batch batch{text::newUuid(), std::vector<Event>(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(std::min(events.size(), kStatsBatch)))};
    if (!batch.events.empty()) defaults().setString(kStatsInflightKey, batch.marker());
    return batch;
}

// Settles an answered batch; caller holds `statsLock`. The marker is compared first because the
// lock was free during the request: if `forgetStats` ran meanwhile the marker is gone, and erasing
// from the front would hit events recorded since.
void acknowledge(const Batch& batch, const json& reply) {
    if (defaults().stringValue(kStatsInflightKey) != batch.marker()) return;  // forgotten or replaced meanwhile
    auto& events = queue();
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(std::min(events.size(), batch.events.size())));
    queueChanged();
    saveQueue();
    defaults().remove(kStatsInflightKey);
    const auto counted = reply.find("counted");
    // The batch has left the queue by now; a reply whose count is missing, mistyped or below 1
    // only keeps it from being added to the snapshot.
    if (counted == reply.end() || !counted->is_number_integer() || counted->get<long long>() < 1) return;
    auto held = snapshot();
    // A snapshot made of this batch alone would take the place of the older totals in `current`.
    if (!held) return;
    countIn(*held, batch.events);
    storeSnapshot(held);
}

}  // namespace

void record(const Event& event) {
    std::lock_guard lock(statsLock());
    auto& events = queue();
    events.push_back(event);
    // Drops from the front, so the newest events stay: at 5001 the oldest one goes.
    if (events.size() > kStatsQueueLimit) events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(kStatsQueueLimit));
    queueChanged();
    // Also tells `takeBatch` that the stored queue is behind the one in memory.
    saveWaiting = true;
    saveSoon().ask();
}

// Copies the queue and its version together under `statsLock`, then writes with that lock
// released, so `record` need not wait for the settings file. The version tells `writeQueue` which
// queue the bytes belong to.
void saveStats() {
    unsigned long long version = 0;
    std::optional<std::string> bytes;
    {
        std::lock_guard lock(statsLock());
        if (!saveWaiting) return;
        saveWaiting = false;
        version = queueVersion;
        bytes = queueBytes();
    }
    writeQueue(version, bytes);
}

void forgetStats() {
    std::lock_guard lock(statsLock());
    queue().clear();
    queueChanged();
    saveQueue();
    // Makes `acknowledge` ignore the reply to a batch still on its way.
    defaults().remove(kStatsInflightKey);
    // A held snapshot becomes zeros instead of none, because with none `current` would go back to
    // the older totals.
    if (snapshot()) storeSnapshot(Snapshot{});
    // Stored, so the request to delete the service's copy outlives a restart and a failed call.
    defaults().setBool(kForgetStatsKey, true);
}

std::optional<Snapshot> snapshot() {
    std::lock_guard lock(statsLock());
    if (!snapshotCache) {
        std::optional<Snapshot> stored;
        if (const auto bytes = defaults().data(kSnapshotKey)) {
            const auto parsed = platform::parseJson(*bytes);
            if (!parsed.is_discarded()) stored = snapshotFromJson(parsed);
        }
        // A missing or unreadable snapshot is cached as none too, so the settings are read just
        // once.
        snapshotCache = stored;
    }
    return *snapshotCache;
}

void storeSnapshot(const std::optional<Snapshot>& value) {
    std::lock_guard lock(statsLock());
    snapshotCache = value;
    if (value) defaults().setData(kSnapshotKey, toJson(*value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    else defaults().remove(kSnapshotKey);
}

// Lenient where `snapshotFromJson` is strict: {"rewrites": 12} gives 12 rewrites and zero or empty
// for the rest. A map with one mistyped count comes out empty as a whole.
Snapshot snapshotOf(const nlohmann::json& top) {
    Snapshot out;
    const auto integer = [&](const char* key) {
        return top.contains(key) && top[key].is_number_integer() ? top[key].get<long long>() : 0;
    };
    out.rewrites = integer("rewrites");
    out.draftWords = integer("draftWords");
    out.resultWords = integer("resultWords");
    out.days = countsAt(top, "days").value_or(std::map<std::string, long long>());
    out.apps = countsAt(top, "apps").value_or(std::map<std::string, long long>());
    return out;
}

// With two separate holds, `acknowledge` could run in between, and its batch would be missing from
// both the old snapshot and the shortened queue.
std::pair<std::optional<Snapshot>, std::vector<Event>> snapshotAndQueue() {
    std::lock_guard lock(statsLock());
    return {snapshot(), queue()};
}

bool importIfNeeded() {
    const auto d = defaults();
    if (d.boolValue(kStatsImportedKey)) return true;
    // Must come before `legacy`, which reads the app counts this step may add to.
    Stats::seedAppsFromJournalIfNeeded();
    const Snapshot old = Stats::legacy();
    // With no history there is nothing to send, so the import counts as done without a request.
    if (old.rewrites == 0 && old.days.empty() && old.apps.empty()) {
        d.setBool(kStatsImportedKey, true);
        return true;
    }
    int status = 0;
    const auto answer = Account::jsonCall("POST", "v1/stats/import", toJson(old), status);
    if (answer.ok) {
        d.setBool(kStatsImportedKey, true);
        const auto imported = answer.top.find("imported");
        const bool sent = imported != answer.top.end() && imported->is_boolean() && imported->get<bool>();
        Log::line(std::string("account data: history from before ") + (sent ? "sent" : "already there"));
        return true;
    }
    // A refusal that will not change by asking again must not hold up every later upload.
    if (Account::isDefiniteRefusal(status)) {
        d.setBool(kStatsImportedKey, true);
        d.setInteger("data.stats.importRefused", status);
        Log::line("account data: history from before refused (" + std::to_string(status) + "); going on without it");
        return true;
    }
    // The flag stays unset, so the next call tries again.
    return false;
}

void flushStats() {
    {
        std::lock_guard lock(statsLock());
        // The lock is released during each request, so this flag is what keeps two uploads from
        // running at once; a second caller returns immediately.
        if (flushing) return;
        flushing = true;
    }
    // 25 batches of 200 make 5000, the queue's limit, so one call can empty a full queue.
    for (int sent = 0; sent < 25; ++sent) {
        Batch batch;
        {
            std::lock_guard lock(statsLock());
            batch = takeBatch();
        }
        if (batch.events.empty()) break;
        json events = json::array();
        for (const auto& e : batch.events) events.push_back(toJson(e));
        const auto answer = Account::jsonCall("POST", "v1/stats", json{{"batch", batch.id}, {"events", events}});
        // The marker stays stored, so the next flush resends under the same id.
        if (!answer.ok) break;
        std::lock_guard lock(statsLock());
        acknowledge(batch, answer.top);
    }
    std::lock_guard lock(statsLock());
    flushing = false;
}

void forgetServiceStatsIfAsked() {
    if (!defaults().boolValue(kForgetStatsKey)) return;
    // The request stays noted until a deletion succeeds.
    if (Account::jsonCall("DELETE", "v1/stats").ok) defaults().remove(kForgetStatsKey);
}

namespace testing {
// Both versions return to 0 together: had `writtenVersion` stayed at 9, saves of versions 1 to 8
// would be dropped as old.
void resetStats() {
    std::lock_guard lock(statsLock());
    std::lock_guard saving(saveLock());
    queueCache.reset();
    snapshotCache.reset();
    flushing = false;
    queueVersion = 0;
    saveWaiting = false;
    saveSoon().forget();
    writtenVersion = 0;
}
}  // namespace testing

}  // namespace scrivlet::AccountData

namespace scrivlet::Stats {
namespace {

// Guards `previewFigures` alone; `current` releases it before taking `statsLock`.
std::mutex previewMutex;
std::optional<Snapshot> previewFigures;

std::map<std::string, long long> integerMap(const std::optional<nlohmann::json>& value) {
    const auto counts = value ? AccountData::countsOf(*value) : std::nullopt;
    return counts.value_or(std::map<std::string, long long>());
}

}  // namespace

// Reads the totals kept under the older settings keys; absent or malformed maps come back empty.
Snapshot legacy() {
    const auto d = AccountData::defaults();
    Snapshot s;
    s.rewrites = d.integerValue("stats.rewrites");
    s.draftWords = d.integerValue("stats.draftWords");
    s.resultWords = d.integerValue("stats.resultWords");
    s.days = integerMap(d.object("stats.daily"));
    s.apps = integerMap(d.object("stats.apps"));
    return s;
}

Snapshot current() {
    {
        std::lock_guard lock(previewMutex);
        if (previewFigures) return *previewFigures;
    }
    auto [held, queued] = AccountData::snapshotAndQueue();
    // A snapshot replaces the older totals entirely, the two are not added. With 40 rewrites held
    // and 3 queued the answer is 43.
    Snapshot s = held ? *held : legacy();
    AccountData::countIn(s, queued);
    return s;
}

// Counts the steps from white space into anything else, so runs of spaces add nothing and a lone
// dash is a word: "a - b" gives 3.
long long wordCount(const std::string& textValue) {
    long long words = 0;
    bool inWord = false;
    for (char32_t c : text::scalars(textValue)) {
        const bool space = text::isWhiteSpace(c);
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

// The day key, in local time. Recording and lookup both go through here, so a change of format
// would leave the days already stored unfound.
std::string key(std::chrono::system_clock::time_point date) {
    // The C library re-reads the time zone on every local-time call under a lock of its own that
    // the race detector cannot see; rewrites are noted from more than one thread, so one lock here
    // keeps its reports about this code.
    static std::mutex zoneLock;
    std::lock_guard lock(zoneLock);
    return text::formatLocalDate(date);
}

// Records before announcing, so figures read in answer to the announcement include this rewrite.
void note(const std::string& draft, const std::string& result, const std::optional<std::string>& app) {
    AccountData::record({key(platform::Clock::current().now()), app.value_or(""), wordCount(draft), wordCount(result)});
    AccountData::announce();
    AccountData::scheduleSettled(AccountData::Job::refresh, 2, AccountData::kStatsPassCeiling);
}

void reset() {
    const auto d = AccountData::defaults();
    // Removed as well because `current` falls back to them when no snapshot is held.
    // "stats.apps.seeded" is not in the list: without it, a later seeding could fill the app
    // counts from the journal again.
    for (const char* k : {"stats.rewrites", "stats.draftWords", "stats.resultWords", "stats.daily", "stats.apps"}) d.remove(k);
    AccountData::forgetStats();
    AccountData::announce();
    AccountData::scheduleRefresh(0.5);
}

// Oldest first, today last; n = 3 walks the offsets -2, -1 and 0, and n below 1 gives an empty
// list. Stepping from noon matters after a 23-hour day: 24 hours before midnight would be 23:00
// two days back, while 24 hours before noon is still 11:00 on the right day.
std::vector<Day> recentDays(int n) {
    const Snapshot figures = current();
    const auto today = text::startOfLocalDay(platform::Clock::current().now());
    std::vector<Day> out;
    for (int offset = -(n - 1); offset <= 0 && n > 0; ++offset) {
        // Noon of the day, then its start: safe across daylight-saving changes.
        const auto date = text::startOfLocalDay(today + std::chrono::hours(12) + std::chrono::hours(24) * offset);
        const auto it = figures.days.find(key(date));
        // Days without an entry are listed with 0, so the list has no gaps.
        out.push_back({date, it == figures.days.end() ? 0 : it->second});
    }
    return out;
}

std::optional<int> todayCount() {
    const Snapshot figures = current();
    const auto it = figures.days.find(key(platform::Clock::current().now()));
    if (it == figures.days.end()) return std::nullopt;
    return static_cast<int>(it->second);
}

// Negative when rewrites come out shorter. Halves round away from zero: 5 words fewer over 2
// rewrites is -2.5 and answers -3.
std::optional<long long> averageAdded() {
    const Snapshot figures = current();
    if (figures.rewrites < 1) return std::nullopt;
    return std::llround(static_cast<double>(figures.resultWords - figures.draftWords) / static_cast<double>(figures.rewrites));
}

// Each share is taken of the sum of all counts, not just of the rows returned: {A: 6, B: 3, C: 1}
// with limit 2 gives 0.6 and 0.3. Equal counts are ordered by name, and a sum below 1 returns
// nothing, which also avoids dividing by zero.
std::vector<Share> shares(const std::map<std::string, long long>& counts, std::size_t limit) {
    long long sum = 0;
    for (const auto& [app, count] : counts) sum += count;
    if (sum < 1) return {};
    std::vector<std::pair<std::string, long long>> rows(counts.begin(), counts.end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<Share> out;
    for (std::size_t i = 0; i < rows.size() && i < limit; ++i) {
        out.push_back({rows[i].first, rows[i].second, static_cast<double>(rows[i].second) / static_cast<double>(sum)});
    }
    return out;
}

// Three rewrites from 100 to 130 words read "Rewrites came out 30 words longer in all, about 10
// each, over 3 rewrites." The sign only picks "shorter" or "longer"; the numbers passed to
// `grouped` for words are absolute.
std::string shapeSummary(const std::function<std::string(long long)>& grouped) {
    const Snapshot figures = current();
    const long long difference = figures.resultWords - figures.draftWords;
    const long long each = std::llabs(averageAdded().value_or(0));
    const std::string noun = figures.rewrites == 1 ? "rewrite" : "rewrites";
    if (difference != 0) {
        const long long total = std::llabs(difference);
        const std::string change = grouped(total) + (total == 1 ? " word " : " words ") + (difference < 0 ? "shorter" : "longer");
        // One rewrite has no average apart from its total, and an average that rounds to nothing
        // is said as less than a word rather than "about 0".
        if (figures.rewrites == 1) return "Your rewrite came out " + change + ".";
        // Two words over five rewrites is 0.4, which rounds to 0 and takes the "less than a word"
        // wording.
        const std::string average = figures.rewrites < 1 ? ""
                                    : each == 0          ? " less than a word each,"
                                                         : " about " + grouped(each) + " each,";
        return "Rewrites came out " + change + " in all," + average + " over " + grouped(figures.rewrites) + " " + noun + ".";
    }
    return "About the same length in all, over " + grouped(figures.rewrites) + " " + noun + ".";
}

// A site without an app gives none. The site is left out when it only repeats the app, ignoring
// case, or is the literal "this app", so such rewrites share one key with the plain app name.
std::optional<std::string> place(const std::optional<std::string>& app, const std::optional<std::string>& site) {
    if (!app || app->empty()) return std::nullopt;
    if (!site || site->empty()) return app;
    if (text::equalsIgnoringCase(*site, *app) || *site == "this app") return app;
    return *app + std::string(siteMarker) + *site;
}

void seedAppsFromJournalIfNeeded() {
    const auto d = AccountData::defaults();
    if (d.boolValue("stats.apps.seeded") || d.boolValue(AccountData::kStatsImportedKey)) return;
    // Set before the counts are read: the journal's counts are added to the stored ones, so a
    // second run would count them twice.
    d.setBool("stats.apps.seeded", true);
    auto apps = integerMap(d.object("stats.apps"));
    std::vector<Memory::Counted> counts;
    {
        // Held for the journal read alone, not for the settings write below.
        std::lock_guard memory(Memory::lock());
        counts = Memory::appCounts(40);
    }
    for (const auto& c : counts) {
        if (!c.text.empty()) apps[c.text] += c.count;
    }
    if (!apps.empty()) d.set("stats.apps", nlohmann::json(apps));
}

// Passing none brings the real figures back.
void setPreview(std::optional<Snapshot> preview) {
    std::lock_guard lock(previewMutex);
    previewFigures = std::move(preview);
}

}  // namespace scrivlet::Stats
