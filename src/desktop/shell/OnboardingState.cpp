#include "desktop/shell/OnboardingState.h"

#include <chrono>

#include "core/foundation/Log.h"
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
    return defaults.stringValue(kSeenVersionKey) == version;
}

bool everCompleted() {
    const auto defaults = platform::Defaults::standard();
    if (defaults.has(kSeenVersionKey)) return true;
    if (defaults.has(kSeenKey)) return defaults.boolValue(kSeenKey);
    return defaults.boolValue(kLegacySeenKey);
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
