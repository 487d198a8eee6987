#pragma once
// Settings a render pins for its own run: laid in the volatile overlay over the standard suite, so
// the user's stored settings are never written, and the overlay put back exactly as it was found
// (cleared when the render laid it) when the scope ends, whatever path the render takes. The login
// item is held in memory for the same scope, so no window a mode shows writes the autostart entry.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/Defaults.h"
#include "platform/VolatileOverlay.h"

namespace scrivlet::modes {

class PinnedSettings {
public:
    PinnedSettings();
    ~PinnedSettings();
    PinnedSettings(const PinnedSettings&) = delete;
    PinnedSettings& operator=(const PinnedSettings&) = delete;

    void pin(const std::string& key, const nlohmann::json& value);

private:
    std::optional<platform::VolatileLayer> saved_;
};

}  // namespace scrivlet::modes
