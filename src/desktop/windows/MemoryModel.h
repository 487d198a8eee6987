#pragma once
// What the learnt-profile pane shows, read from the writing memory and the learning setting: the
// headline, the progress towards the next profile update, the learnt lines, the kept words, the
// fixes, the starting tones and whether there is anything to forget. No widgets: the pane's view
// renders these and the tests read them directly. Main thread only; each reading of the memory
// takes its lock for its own duration.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/memory/Memory.h"

namespace scrivlet::windows::LearntProfile {

// --- Texts of the pane --------------------------------------------------------------------------

inline constexpr const char* kLede =
    "Lumeno writes this by itself, from the drafts you type, and folds it into every rewrite so the results sound "
    "like you.";
inline constexpr const char* kCardTitle = "What it has learned about your writing";
inline constexpr const char* kWordsTitle = "Words it never changes";
inline constexpr const char* kFixesTitle = "What it fixes most often";
inline constexpr const char* kTonesTitle = "Tone it starts at";
inline constexpr const char* kLearnTitle = "Keep learning from what I write";
inline constexpr const char* kForgetTitle = "Forget everything";
inline constexpr const char* kShowAll = "Show all";
inline constexpr const char* kShowFewer = "Show fewer";

inline constexpr const char* kLearningAgain = "Learning again.";
inline constexpr const char* kPausedStatus = "Paused. What it already knows is kept; Forget everything removes it.";
inline constexpr const char* kForgotten = "Forgotten. It starts again from your next rewrite.";
inline constexpr const char* kNotAllForgotten = "Not all of it could be deleted. Try Forget everything again.";

inline constexpr const char* kForgetMessage = "Forget everything Lumeno has learned?";
inline constexpr const char* kForgetInformative =
    "The profile and the drafts it was built from are deleted from this computer. There is no copy anywhere else, so "
    "this cannot be undone.";
inline constexpr const char* kCancel = "Cancel";

inline constexpr std::size_t kFoldedWords = 14;  // kept words shown until "Show all"
inline constexpr int kFixesLimit = 4;
inline constexpr std::size_t kTonesShown = 6;

// --- Reading the memory -------------------------------------------------------------------------

// What one refresh reads.
struct Reading {
    bool learns = true;                   // "learnsFromWriting"
    std::string voice;                    // the profile's; empty before the first profile
    std::vector<std::string> vocabulary;  // in stored order
    std::int64_t gathered = 0;            // drafts since the last profile update
    std::int64_t needed = 6;              // 6 before the first profile, 12 after
    std::int64_t seen = 0;                // the profile's samples plus the journalled drafts
    std::vector<std::string> learned;     // the learnt lines
    std::vector<Memory::Counted> fixes;   // at most four, most frequent first
    std::vector<Memory::LearnedTone> tones;
};
Reading read();

// --- What the pane shows ------------------------------------------------------------------------

enum class BarColor { marigold, ember };

struct Bar {
    bool shown = false;
    std::string caption;
    std::string trailing;
    BarColor color = BarColor::marigold;
    double fraction = 0;  // of the track, 0 to 1
};

struct Fix {
    std::string text;   // first letter upper-cased
    std::string count;  // "12 times"
};

struct Shown {
    std::string headline;
    std::string progressNote;
    std::vector<std::string> learned;
    bool learnedShown = false;              // the card of learnt lines
    std::optional<std::string> editNote;    // none: hidden
    Bar bar;
    std::vector<std::string> words;         // the chips
    bool wordsShown = false;                // the kept-words section
    std::optional<std::string> moreTitle;   // none: no button
    std::vector<Fix> fixes;                 // none: the section is hidden
    std::string tones;                      // empty: the section is hidden
    bool canForget = false;
};
Shown shown(const Reading& reading, bool showAllWords);

std::string headlineText(bool on, std::int64_t seen);
// "Casual" (below 3), "Neutral" (3), "Formal" (above 3).
std::string toneName(int tone);

// --- What the controls do -----------------------------------------------------------------------

// Stores "learnsFromWriting" and answers the status line.
std::string setLearning(bool on);
// Forgets everything the memory learnt and answers the status line: the success line only when
// every copy is gone from the disk, else the line that asks to try again (and a log line).
std::string forget();

}  // namespace scrivlet::windows::LearntProfile
