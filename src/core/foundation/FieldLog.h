#pragma once
// Per-app counts of triggers that found a text field and triggers that found nothing, with what
// the focused element looked like at the latest failure. Kept in the standard settings under
// "fieldLog.apps" as one JSON object (bytes); never holds draft text, rewrite text or window titles.
//
// Entries are decoded one by one: an entry that does not decode is kept as it was stored and
// written back unchanged, so one damaged entry never costs the other apps their counts. A stored
// value that is not a JSON object at all is copied aside under "fieldLog.apps.unreadable-<UTC
// time>" before the next note replaces it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/Clock.h"

namespace scrivlet::FieldLog {

inline constexpr const char* kKey = "fieldLog.apps";
// Seconds from a run's first note to its save; a crash loses at most the notes of that span.
inline constexpr double kSaveDelay = 2.0;

struct Entry {
    std::string name;
    std::int64_t worked = 0;
    std::int64_t failed = 0;
    std::string lastRole;
    std::string lastHint;
    std::optional<platform::WallTime> lastFailure;
    bool operator==(const Entry&) const = default;
};

struct Coverage {
    int apps = 0;
    int working = 0;
    double percent = 0;
    bool operator==(const Coverage&) const = default;
};

// Notes are stored in the background, together and in the order they were made, kSaveDelay after
// the first of a run; every read below sees the notes made before it.
void noteSuccess(const std::string& app, const std::optional<std::string>& bundleID);
void noteFailure(const std::string& app, const std::optional<std::string>& bundleID, const std::string& role,
                 const std::string& hint);
// Stores every note made so far (the program does at quit).
void flush();
// The readable entries by key (bundle identifier, or app name when there was none).
std::map<std::string, Entry> entries();
bool hasFailures();
void reset();
Coverage coverage();
std::string report();
// The "--coverage" command-line report: what it prints to standard output.
std::string coverageText();

}  // namespace scrivlet::FieldLog
