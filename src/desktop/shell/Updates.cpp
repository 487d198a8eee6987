/*
 * Answers a check request with a log line alone, and stores an arriving version in the settings.
 */
#include "desktop/shell/Updates.h"

#include "core/foundation/Log.h"
#include "platform/Defaults.h"

namespace scrivlet {

void Updates::checkForUpdates() {
    Log::line("updates come from the package manager on Linux \u2014 nothing to check here");
}

void Updates::willInstallUpdate(const std::string& version) {
    if (version.empty()) return;
    // OnboardingState::hasBeenSeen() compares this text for equality with installedVersion(),
    // which is the build number when there is one.
    platform::Defaults::standard().setString(kArrivedByUpdateKey, version);
    Log::line("update to " + version + " installing \u2014 onboarding will be skipped on next launch");
}

}  // namespace scrivlet
