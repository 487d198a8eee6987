#pragma once
// Client windows' entries read in one round trip: every request of every window goes out before
// the first reply is awaited. Each thread that asks keeps its own XCB connection for its life.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Screens.h"

namespace scrivlet::x11 {

// The entries of `windows`, in their order; none for a window that is gone. `onScreen` counts the
// current desktop, read in the same trip. Empty when the display does not open.
std::vector<std::optional<platform::WindowInfo>> windowFacts(const std::vector<std::uint32_t>& windows);


}  // namespace scrivlet::x11
