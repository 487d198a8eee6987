#pragma once
// The volatile overlay over the standard suite (Defaults::layVolatileOverlay) read and put back
// whole: a mode that pins settings for its run leaves the overlay exactly as it found it, entries
// and removals alike, or clears it when it laid it.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace scrivlet::platform {

// The overlay's own entries (a removal is an entry with no value).
struct VolatileLayer {
    std::map<std::string, std::optional<nlohmann::json>> entries;
    bool hidesBase = false;  // the suite was removed in the overlay
    bool operator==(const VolatileLayer&) const = default;
};

// None while no overlay is laid.
std::optional<VolatileLayer> volatileOverlay();
// Puts a layer read by volatileOverlay() in place of the current one; none clears the overlay.
void restoreVolatileOverlay(const std::optional<VolatileLayer>& layer);

}  // namespace scrivlet::platform
