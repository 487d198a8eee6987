#pragma once
// The writing memory: one cached document (Memory::Store) kept in "memory.json" in
// $XDG_DATA_HOME/Scrivlet, read on first use and written back whole after every change, under one
// recursive lock. It journals the user's rewritten drafts, counts their habits, learns the tone
// picked per app, builds the memory block of every rewrite request, has the service distil a
// profile, hands a copy to the account and takes the account's copy back, and seeds, shows,
// removes and forgets what it learnt.
//
// Every operation may be called from any thread. Changes are posted as "ScrivletMemoryDidChange"
// on the default notification center, on the calling thread, after the lock is released. With
// "learnsFromWriting" off, the recording operations return without touching anything. Log lines
// begin with "memory: ".
//
// The file is never silently lost: only a missing file means an empty memory. A file that cannot
// be read (permission, I/O error) is never saved over in this process; one that does not decode is
// kept aside as "memory.json.unreadable-<UTC time>" before the next save replaces it.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/Enums.h"
#include "core/memory/MemoryStore.h"

namespace scrivlet::Memory {

inline constexpr const char* didChange = "ScrivletMemoryDidChange";
inline constexpr const char* profileUpdated = "ScrivletProfileUpdated";
// The words the user removed from the learnt vocabulary (standard defaults): lower-cased, distinct,
// ascending. They are not learnt again.
inline constexpr const char* kRemovedVocabularyKey = "memory.removedVocabulary";

// --- The store ----------------------------------------------------------------------------------

// The lock every operation takes. Recursive: an operation may call another while holding it.
std::recursive_mutex& lock();

// The file in use: the override when set, else $XDG_DATA_HOME/Scrivlet/memory.json.
std::string fileURL();
std::optional<std::string> fileOverride();
// Points the memory at another file (self-tests and renders), or back at the normal one: drops the
// cached store so the next operation reads the new location. Posts nothing; a journal change still
// waiting for its save goes to the file it belongs to first.
void setFileOverride(std::optional<std::string> path);
// Saves a journal change still waiting for its deferred save (at quit).
void saveWaiting();
// How long a journalled rewrite or a note on it may wait in memory before the file takes it (what
// a crash can lose).
inline constexpr double kJournalSaveDelay = 2.0;

// With lock() held: the cached store, read from the file first when it has not been read.
const Store& loadedStore();
// The same, taking the lock itself: a copy.
Store snapshot();

// --- Journal and hand corrections ---------------------------------------------------------------

// Journals one finished rewrite (saved off the caller's thread within kJournalSaveDelay): counts the draft's habits, keeps the draft (trimmed, at most
// 600 characters; one of 11 characters or fewer is not kept), tallies the change notes (not the
// program's own) and moves the distillation on. Answers the new entry's id for the notes that
// follow, or none when nothing was journalled. Posts whenever learning is on.
std::optional<EntryId> record(std::string_view draft, std::string_view app, std::string_view mode,
                              std::optional<std::string> surface, std::optional<std::string> instruction,
                              int formality, const std::vector<std::string>& added);

// Notes about one journalled rewrite. With an id they go to that entry and do nothing when it is
// gone (pushed out, distilled, forgotten); without one they go to the newest entry, whichever
// rewrite made it.
void noteInstruction(EntryId entry, const std::optional<std::string>& instruction);
void noteInstruction(const std::optional<std::string>& instruction);
void noteUndone(EntryId entry);
void noteUndone();
// `ours` is the text the program wrote into a field, `theirs` what the field holds now.
void noteCorrection(EntryId entry, std::string_view ours, std::string_view theirs);
void noteCorrection(std::string_view ours, std::string_view theirs);

// "cut …; wrote …" for a hand edit of the rewrite, or none when the rewrite was too short to
// judge (under 6 words), the field holds mostly something else, or nothing was cut or added.
std::optional<std::string> correctionSummary(std::string_view ours, std::string_view theirs);

// --- Tone picks per app -------------------------------------------------------------------------

struct LearnedTone {
    std::string app;
    int tone = 0;  // Formality raw value
    bool operator==(const LearnedTone&) const = default;
};
struct PreferredTone {
    std::string app;
    Formality tone = Formality::neutral;
    std::int64_t count = 0;
    bool operator==(const PreferredTone&) const = default;
};

void notePickedTone(int tone, std::string_view app);
// The tone an app's rewrites start at (1, 3 or 5): at least 3 picks, one tone above 0.6 of them.
std::optional<int> pickedTone(std::string_view app);
std::vector<LearnedTone> learnedTones();                // ascending app order
std::vector<PreferredTone> preferredTones(int limit);  // most picked first

// --- The prompt block ---------------------------------------------------------------------------

// "⟦memory-header⟧" and who the model writes as, or none when the memory has nothing to say. The
// caller holds lock(); the learning switch is the caller's business.
std::optional<std::string> renderBlock(std::string_view mode, const std::optional<std::string>& surface);

// --- Distillation -------------------------------------------------------------------------------

// Blocking: call them from a background thread, never the main one.
// Distils when 6 drafts (12 once a profile exists) have been journalled since the last time.
void distilIfDue();
// Sends the newest 24 drafts with the profile and counted habits to "v1/learn" and applies the
// profile that comes back; true when one was applied. The entries sent leave the journal; a reply
// that arrives after the memory was forgotten or changed owner is dropped.
bool distilNow();

// --- Account copy -------------------------------------------------------------------------------

// The local account copy (compact, keys sorted); none when the memory file could not be read or
// decoded in this process and the account's copy has not been taken in since.
std::optional<std::string> cloudDocument();
// How much learning a document holds; 0 for none or one that does not decode.
std::int64_t cloudWeight(const std::optional<std::string>& document);
// Replaces the learnt parts with the account's document. `newOwner`: the document belongs to
// another account than the one the memory last synchronised with; then the journal goes too. A
// document that does not decode (or none) for the same owner is refused and the local memory kept;
// for a new owner it clears the learnt parts. Answers whether the memory took the document.
bool adoptCloud(const std::optional<std::string>& document, bool newOwner);

// --- The learnt profile for display ---------------------------------------------------------------

struct Caption {
    std::string caption;
    std::string trailing;
    bool operator==(const Caption&) const = default;
};
struct Status {
    std::string lede;
    std::string note;
    bool operator==(const Status&) const = default;
};
struct Counted {
    std::string text;  // an app name or a change
    std::int64_t count = 0;
    bool operator==(const Counted&) const = default;
};

Caption progressCaption(std::int64_t gathered, std::int64_t needed, bool first);
Status profileStatus(std::int64_t gathered, std::int64_t needed, bool first);
std::optional<std::vector<std::string>> observedForDisplay();
std::vector<std::string> learnedForDisplay();
std::vector<Counted> appCounts(int limit);
std::vector<Counted> commonChanges(int limit);
std::vector<Counted> commonFixesForDisplay(int limit);
// An observation as a sentence about "you".
std::string aboutYou(std::string_view observation);

// --- Seeding, reveal, removing words, forgetting ---------------------------------------------------

// True exactly once per learnt voice: when the profile has one and has never been revealed.
bool claimFirstReveal();
void markProfileSeen();
void seed(const std::vector<std::string>& preferences, const std::map<std::string, std::string>& perSurface);
void removeWord(std::string_view word);
// Empties the memory and its file. With no override set, also resets the account's statistics,
// signals and copy, and the removed words. Answers false when something of the forgotten memory
// may still be on disk (the file, or a copy kept aside because it could not be read).
bool forget();
void seedForReview(const Profile& profile);

}  // namespace scrivlet::Memory

namespace scrivlet::PrivacyCopy {
extern const std::string_view learnSetting;
extern const std::string_view onboardingLearning;
}  // namespace scrivlet::PrivacyCopy
