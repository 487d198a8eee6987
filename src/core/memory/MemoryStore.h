#pragma once
// The one document of the writing memory and its records, and their JSON forms. The memory file
// is pretty-printed JSON with sorted keys and ISO 8601 dates (whole seconds, UTC); the account
// copy is the compact form of the learnt parts.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory/Habits.h"

namespace scrivlet::Memory {

using Date = std::chrono::system_clock::time_point;
// Identifies one journal entry for the life of the process; never written to the file. Entries
// read from the file get new ones, so an id never outlives the process that handed it out.
using EntryId = std::uint64_t;

struct Profile {
    std::string voice;  // empty when nothing has been distilled
    std::vector<std::string> observations;
    std::map<std::string, std::string> perSurface;  // surface kind or mode raw value → note
    std::vector<std::string> vocabulary;
    std::vector<std::string> preferences;
    std::optional<Date> updated;
    std::int64_t samplesSeen = 0;

    bool operator==(const Profile&) const = default;
};

// One journal entry: a rewritten draft and what happened to the rewrite afterwards.
struct Signal {
    Date at;
    std::string app;
    std::string mode;                    // RewriteMode raw value
    std::optional<std::string> surface;  // SurfaceKind raw value
    std::string draft;                   // trimmed, at most 600 characters
    std::optional<std::string> instruction;
    std::int64_t formality = 3;  // Formality raw value
    bool kept = true;
    std::optional<std::string> corrected;
    EntryId entry = 0;  // in memory only

    // Compares what the file holds; the in-memory id is not part of an entry's value.
    bool operator==(const Signal& other) const;
};

struct Store {
    Profile profile;
    std::vector<Signal> journal;  // oldest first, at most 60
    Habits habits;
    std::int64_t sinceDistil = 0;
    std::map<std::string, std::map<std::string, std::int64_t>> tones;  // app → tone key → picks
    bool hasRevealed = false;
    bool unseenUpdate = false;
    std::map<std::string, std::int64_t> changeTally;  // lower-cased note → times seen

    bool operator==(const Store&) const = default;
};

// The learnt parts of the memory as kept with the user's account (no journal).
struct Cloud {
    Profile profile;
    Habits habits;
    std::map<std::string, std::map<std::string, std::int64_t>> tones;
    std::map<std::string, std::int64_t> changeTally;
    std::vector<std::string> removedWords;  // distinct, ascending

    bool operator==(const Cloud&) const = default;
};

inline constexpr std::size_t kJournalLimit = 60;
inline constexpr std::size_t kDraftLimit = 600;        // characters
inline constexpr std::size_t kVocabularyLimit = 24;

// The memory file's bytes: pretty-printed, keys sorted, optional members left out when absent.
std::string encodeStore(const Store& store);
// The document, or none when the bytes do not decode: not JSON, a store key missing, null or of
// another type, a bad journal entry, habits without one of their keys, a profile member of the
// wrong type, or a date in another form than whole seconds. Journal entries get no ids here.
std::optional<Store> decodeStore(std::string_view bytes);

// The account copy: compact, keys sorted at every level, so the same content gives the same bytes.
std::string encodeCloud(const Cloud& cloud);
// Each of the five keys may be missing (then empty); one that is present and malformed makes the
// whole document unreadable.
std::optional<Cloud> decodeCloud(std::string_view bytes);

// Drops entries that look like e-mail addresses, links or hashtags (tested after trimming spaces
// and tabs; kept as given) and keeps at most the first 24.
std::vector<std::string> vocabularyWithoutAddresses(const std::vector<std::string>& terms);

// A time as the file keeps it: whole seconds.
Date wholeSeconds(Date t);

}  // namespace scrivlet::Memory
