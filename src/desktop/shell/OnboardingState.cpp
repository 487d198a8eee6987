#include "desktop/shell/OnboardingState.h"

#include <chrono>

#include "core/foundation/Log.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryStore.h"
#include "desktop/shell/Updates.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "scrivlet/Version.h"

namespace scrivlet::OnboardingState {

namespace {

double secondsSince1970() {
    using namespace std::chrono;
    return duration<double>(platform::Clock::current().now().time_since_epoch()).count();
}

// Settings that are back to their defaults because their file could not be read say nothing of
// onboarding; the writing memory, kept in another folder, does: it holds rewrites only once the
// person has used the program.
bool damagedAfterUse() {
    if (!platform::unreadableSettingsKeptAs()) return false;
    const Memory::Store store = Memory::snapshot();
    return !store.journal.empty() || store.sinceDistil > 0 || store.profile.samplesSeen > 0;
}

}  // namespace

std::string installedVersion(std::string_view buildNumber, std::string_view version) {
    if (!buildNumber.empty()) return std::string(buildNumber);
    if (!version.empty()) return std::string(version);
    return "dev";
}

std::string installedVersion() { return installedVersion(kBuildNumber, kVersion); }

void recordSeen() {
    const auto defaults = platform::Defaults::standard();
    defaults.setString(kSeenVersionKey, installedVersion());
    defaults.setBool(kSeenKey, true);
}

bool hasBeenSeen() {
    const auto defaults = platform::Defaults::standard();
    const std::string version = installedVersion();
    if (defaults.stringValue(Updates::kArrivedByUpdateKey) == version) {
        defaults.remove(Updates::kArrivedByUpdateKey);
        recordSeen();
        Log::line("arrived by update \u2014 not showing onboarding");
        return true;
    }
    if (defaults.stringValue(kSeenVersionKey) == version) return true;
    if (!defaults.has(kSeenVersionKey) && !defaults.has(kSeenKey) && damagedAfterUse()) {
        recordSeen();
        Log::line("the settings could not be read, but this computer's writing memory holds rewrites — not showing "
                  "onboarding again");
        return true;
    }
    return false;
}

bool everCompleted() {
    const auto defaults = platform::Defaults::standard();
    if (defaults.has(kSeenVersionKey)) return true;
    if (defaults.has(kSeenKey)) return defaults.boolValue(kSeenKey);
    if (defaults.boolValue(kLegacySeenKey)) return true;
    return damagedAfterUse();
}

void writeResumeNote() { platform::Defaults::standard().setDouble(kResumeKey, secondsSince1970()); }

bool consumeResumeNote() {
    const auto defaults = platform::Defaults::standard();
    const double note = defaults.doubleValue(kResumeKey);
    if (!(note > 0)) return false;
    defaults.remove(kResumeKey);
    return secondsSince1970() - note < kResumeWindow;
}

void resetForTesting() {
    // On Linux the standard suite is the one named after the program, so there is no other
    // domain to fall back on.
    const auto defaults = platform::Defaults::standard();
    for (const char* key : {kSeenKey, kSeenVersionKey, Updates::kArrivedByUpdateKey, kLegacySeenKey}) defaults.remove(key);
}

bool consumeTrigger(const TriggerFacts& f) {
    return f.windowExists && f.windowVisible && f.windowKey && f.applicationActive && !f.onPracticePage;
}

}  // namespace OnboardingState
