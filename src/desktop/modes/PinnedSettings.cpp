/*
 * Lays a volatile settings overlay for one object's lifetime and puts the earlier overlay back at
 * the end, with the login item held in memory meanwhile.
 */
#include "desktop/modes/PinnedSettings.h"

#include "desktop/shell/Install.h"

namespace scrivlet::modes {

// The initializer list runs before the body, so saved_ holds the overlay from before the new one
// is laid.
PinnedSettings::PinnedSettings() : saved_(platform::volatileOverlay()) {
    platform::Defaults::layVolatileOverlay();
    Install::holdLoginItemInMemory(true);
}

PinnedSettings::~PinnedSettings() {
    Install::holdLoginItemInMemory(false);
    platform::restoreVolatileOverlay(saved_);
}

void PinnedSettings::pin(const std::string& key, const nlohmann::json& value) {
    platform::Defaults::standard().set(key, value);
}

}  // namespace scrivlet::modes
