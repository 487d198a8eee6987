#pragma once
// Usage signals: how rewrites end, counted per outcome, app and mode for every install that is not
// excluded, and, only when the person switched them on, one detailed event per rewrite. Neither
// holds any text of a draft, a rewrite or a window. Both are kept in the standard defaults until
// `Account::flushSignals()` has uploaded them.
//
// Noting and flushing are serialised: one lock covers every read-modify-write of the counters and
// the queue, at most one flush is in flight, and a flush removes exactly what it sent (counts are
// subtracted, sent events taken off the front), so whatever is noted meanwhile waits for the next.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace scrivlet::Signals {

inline constexpr const char* kExcludedKey = "analyticsExcluded";
inline constexpr const char* kEnabledKey = "signals.enabled";
inline constexpr const char* kCountsKey = "signals.counts";
inline constexpr const char* kQueueKey = "signals.queue";
inline constexpr const char* kSentKey = "signals.sent";
inline constexpr std::size_t kQueueLimit = 500;
inline constexpr std::size_t kBatchLimit = 200;
// How long a note's change may wait in memory before it is saved (what a crash can lose).
inline constexpr double kNoteSaveDelay = 2.0;

struct Event {
    std::string at;  // local hour, "yyyy-MM-dd'T'HH"
    std::string app;
    std::string mode;
    std::string surface;
    int registerLevel = 3;  // "register": 1 casual, 3 neutral, 5 formal
    int draftWords = 0;
    int resultWords = 0;
    std::string outcome;
    bool retried = false;
    std::string writeStrategy;
    long long latencyMS = 0;

    bool operator==(const Event&) const = default;
};
nlohmann::json toJson(const Event& event);
// None unless every one of the eleven fields is present with its type.
std::optional<Event> eventFromJson(const nlohmann::json& value);

struct Note {
    std::optional<std::string> app;
    std::string mode;
    std::optional<std::string> surface;
    int registerLevel = 3;
    int draftWords = 0;
    int resultWords = 0;
    std::string outcome;
    bool retried = false;
    std::string writeStrategy = "none";
    double latency = 0;  // seconds
};

bool isExcluded();
bool isDetailed();
void setDetailed(bool on);  // switching off drops the queue at once

// Noting counts at once (every reader sees it); the settings file takes it off the caller's thread
// within kNoteSaveDelay.
void note(const Note& run);
void noteKept(bool kept);
// Saves what notes changed and is still waiting for its deferred save (at quit).
void saveNoted();
void count(const std::string& outcome, const std::optional<std::string>& app, const std::optional<std::string>& mode);

std::vector<Event> pending();
std::map<std::string, long long> pendingCounts();
void clear(std::size_t sent);
void clearCounts();
long long sentCount();
void forget();

}  // namespace scrivlet::Signals

namespace scrivlet::Account {
// Uploads the counters and up to 200 of the oldest events to "v1/signals"; true only when the
// service accepted them (status 200). Never registers the install. A flush that finds another in
// flight answers false at once.
bool flushSignals();
}  // namespace scrivlet::Account
