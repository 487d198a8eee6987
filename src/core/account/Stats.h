#pragma once
// Usage statistics: the figures now (the account's snapshot, or the totals earlier builds kept,
// plus the rewrites still waiting to go up), recording a finished rewrite, forgetting, and the
// derived figures the windows show. The upload queue, its batches and the snapshot live with the
// account-data synchronisation (AccountData::…Stats below).
#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::AccountData {

struct Snapshot {
    long long rewrites = 0;
    long long draftWords = 0;
    long long resultWords = 0;
    std::map<std::string, long long> days;
    std::map<std::string, long long> apps;
    bool operator==(const Snapshot&) const = default;
};

struct Event {
    std::string day;
    std::string app;
    long long before = 0;
    long long after = 0;
    bool operator==(const Event&) const = default;
};

inline constexpr const char* kStatsQueueKey = "data.stats.queue";
inline constexpr const char* kStatsInflightKey = "data.stats.inflight";
inline constexpr const char* kStatsImportedKey = "data.stats.imported";
inline constexpr const char* kForgetStatsKey = "data.forget.stats";
inline constexpr std::size_t kStatsQueueLimit = 5000;
inline constexpr std::size_t kStatsBatch = 200;
// How long a noted rewrite may wait in memory before the queue is saved (what a crash can lose).
inline constexpr double kStatsSaveDelay = 2.0;
// The longest a run of rewrites may put off the upload pass (each rewrite puts it 2 s later).
inline constexpr double kStatsPassCeiling = 30.0;

// Counts the rewrite in at once; the queue is saved off the caller's thread within kStatsSaveDelay.
void record(const Event& event);
// Saves a queue change still waiting for its deferred save (at quit).
void saveStats();
void forgetStats();
std::optional<Snapshot> snapshot();
void storeSnapshot(const std::optional<Snapshot>& value);
// The totals of a statistics answer: missing or mistyped figures read as 0 or empty.
Snapshot snapshotOf(const nlohmann::json& answer);
// The snapshot and the queue read under one hold of the lock.
std::pair<std::optional<Snapshot>, std::vector<Event>> snapshotAndQueue();
// False when the totals of earlier builds could not be handed over yet (the pass then ends).
bool importIfNeeded();
void flushStats();
// Deletes the service's statistics when asked to; step of a pass.
void forgetServiceStatsIfAsked();

namespace testing {
void resetStats();  // drops the in-memory queue and snapshot, so they are read again
}

}  // namespace scrivlet::AccountData

namespace scrivlet::Stats {

using AccountData::Snapshot;

Snapshot current();
Snapshot legacy();
void note(const std::string& draft, const std::string& result, const std::optional<std::string>& app);
void reset();
std::string key(std::chrono::system_clock::time_point date);
struct Day {
    std::chrono::system_clock::time_point date;
    long long count = 0;
};
std::vector<Day> recentDays(int n);
// Today's count for the sidebar card; none when the figures have no entry for today.
std::optional<int> todayCount();
std::optional<long long> averageAdded();
struct Share {
    std::string app;
    long long count = 0;
    double share = 0;
};
std::vector<Share> shares(const std::map<std::string, long long>& counts, std::size_t limit);
std::string shapeSummary(const std::function<std::string(long long)>& grouped);
// What joins an app and a site in a place label (the keys of `apps`): "Firefox › chatgpt.com".
// Views that show a place split the label on it.
inline constexpr std::string_view siteMarker = " › ";
std::optional<std::string> place(const std::optional<std::string>& app, const std::optional<std::string>& site);
void seedAppsFromJournalIfNeeded();
long long wordCount(const std::string& text);

// Sample figures for renders: when set, `current` answers them.
void setPreview(std::optional<Snapshot> preview);

}  // namespace scrivlet::Stats
