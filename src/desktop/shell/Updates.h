#pragma once
// Software updates. On Linux the distribution's package manager is the update channel, so no
// updater runs inside the program: a check is never possible from here, and asking for one only
// says so in the log. The step that records an arriving version (so that the first launch of the
// new version skips onboarding) is kept for an updater that installs in place; nothing on Linux
// calls it.
#include <string>

namespace scrivlet {

class Updates {
public:
    static constexpr const char* kArrivedByUpdateKey = "io.harborkit.scrivlet.arrivedByUpdate";

    // Whether a check can start now; the status menu enables "Check for Updates…" by it.
    bool canCheck() const { return false; }
    // The status menu's "Check for Updates…".
    void checkForUpdates();
    // Called just before an update is installed, with its version: stores it under
    // kArrivedByUpdateKey (replacing an earlier one) and logs it. An empty version writes nothing.
    void willInstallUpdate(const std::string& version);
};

}  // namespace scrivlet
