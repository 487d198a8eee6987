#pragma once
// What onboarding remembers between launches, and the rules of the onboarding window that draw
// nothing: whether this version's onboarding was seen, whether it was ever seen, the note the
// permission page leaves before it relaunches the program, and whether a double tap of the
// trigger belongs to the open window. All of it lives in the standard settings suite.
#include <string>
#include <string_view>

namespace scrivlet {

namespace OnboardingState {

inline constexpr const char* kSeenKey = "io.harborkit.scrivlet.welcomeSeen";
inline constexpr const char* kSeenVersionKey = "io.harborkit.scrivlet.welcomeSeenVersion";
inline constexpr const char* kResumeKey = "io.harborkit.scrivlet.resumePermissionPage";
// What builds before the version was recorded wrote when onboarding finished.
inline constexpr const char* kLegacySeenKey = "hasSeenWelcome";
// A resume note is honoured only while it is younger than this.
inline constexpr double kResumeWindow = 300;

// The version whose onboarding the seen flags name: the build number when there is one, else the
// version, else "dev".
std::string installedVersion();
std::string installedVersion(std::string_view buildNumber, std::string_view version);

// Whether this version's onboarding counts as seen. A version that arrived by an in-place update
// counts as seen: its marker is removed and the seen flags are written for it.
bool hasBeenSeen();
// Whether onboarding was ever seen here, by this version or an earlier one.
bool everCompleted();
// What every close of the onboarding window writes: seen, and for which version.
void recordSeen();

// The permission page's note, written just before it relaunches the program.
void writeResumeNote();
// Reads and removes the note; true when it was written less than 300 s ago.
bool consumeResumeNote();

// Forgets that onboarding was seen (the accessibility switch is left as it is).
void resetForTesting();

// The facts the trigger decision reads, all about the moment of the double tap.
struct TriggerFacts {
    bool windowExists = false;
    bool windowVisible = false;
    bool windowKey = false;         // the onboarding window has the keyboard focus
    bool applicationActive = false;
    bool onPracticePage = false;    // the current page is the practice page
};
// True when the double tap belongs to onboarding and starts no rewrite: the window is open, shown
// and focused in the active application, on any page but the practice page.
bool consumeTrigger(const TriggerFacts& facts);

}  // namespace OnboardingState

}  // namespace scrivlet
