#pragma once
// What the X server draws of a window, beside where the window stands: a shaped window (a panel
// without a compositor) shows only its shape.
#include <optional>

#include "LiveApps.h"

namespace scrivlet::live {

// The part of a window the X server draws, in root pixels: its bounding shape's extents, the whole
// window when it has no shape; absent once the window is gone.
std::optional<WindowBox> drawnPart(const WindowBox& window);
// The screen's size in pixels (x and y stay 0).
std::optional<WindowBox> screenBox();

}  // namespace scrivlet::live
