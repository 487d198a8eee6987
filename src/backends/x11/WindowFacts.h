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

// One window's entry, as windowFacts reads it, kept for as long as nothing about the window
// changes. Asking for a window selects its structure and property changes, and the root's
// property changes (the current desktop), on this thread's connection, then reads its entry;
// later asks for the same window read the entry again only once such a change has arrived, so a
// watch that asks ten times a second costs a look at the connection's queue while the window
// holds still. Asking for another window stops watching the last one.
std::optional<platform::WindowInfo> watchedWindowFacts(std::uint32_t window);


}  // namespace scrivlet::x11
