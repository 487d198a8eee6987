#include "desktop/modes/PinnedSettings.h"

namespace scrivlet::modes {

PinnedSettings::PinnedSettings() : saved_(platform::volatileOverlay()) {
    platform::Defaults::layVolatileOverlay();
}

PinnedSettings::~PinnedSettings() { platform::restoreVolatileOverlay(saved_); }

void PinnedSettings::pin(const std::string& key, const nlohmann::json& value) {
    platform::Defaults::standard().set(key, value);
}

}  // namespace scrivlet::modes
