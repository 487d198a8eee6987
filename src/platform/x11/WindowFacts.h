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

// One window's entry, remembered between asks: its structure and property changes, and the root's
// (a frame moved, the current desktop changed), are selected when it is first asked for, and any
// such event makes the next ask read it again. Reading the queued events makes no round trip.
std::optional<platform::WindowInfo> watchedWindowFacts(std::uint32_t window);

}  // namespace scrivlet::x11
