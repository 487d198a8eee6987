#include "modes/PinnedSettings.h"

#include "desktop/shell/Install.h"

namespace scrivlet::modes {
namespace {

// Pins open now, one inside another (a sample posed inside a render): only the outermost holds
// the login item and lets it go, so an inner one ending leaves the outer's hold in place.
int& openPins() {
    static int open = 0;
    return open;
}

}  // namespace

PinnedSettings::PinnedSettings() : saved_(platform::volatileOverlay()) {
    platform::Defaults::layVolatileOverlay();
    if (openPins()++ == 0) Install::holdLoginItemInMemory(true);
}

PinnedSettings::~PinnedSettings() {
    if (--openPins() == 0) Install::holdLoginItemInMemory(false);
    platform::restoreVolatileOverlay(saved_);
}

void PinnedSettings::pin(const std::string& key, const nlohmann::json& value) {
    platform::Defaults::standard().set(key, value);
}

}  // namespace scrivlet::modes
