#pragma once
// The crop of a window capture around the composer: a 1440 × 900 pt window at (0, 25) captured
// at 2880 × 1800 px, with a 720 × 44 pt composer near its bottom. Plain data shared by the guard
// suite and the capture tests.
#include <algorithm>

#include "platform/Geometry.h"

namespace scrivlet::cases {

inline constexpr Size kCaptureImage{2880, 1800};
inline constexpr Rect kCaptureWindow{0, 25, 1440, 900};
inline constexpr Rect kCaptureComposer{360, 805, 720, 44};
// The composer in the capture's pixels.
inline constexpr Rect kCaptureComposerPixels{720, 1560, 1440, 88};
// The pixel row 220 points above the composer's top, and 1008 points in pixels.
inline constexpr double kCaptureHighestTop = 1120;
inline constexpr double kCaptureWidestCrop = 2016;
// A composer outside the window: no crop, the capture falls back to the window's bottom band.
inline constexpr Rect kCaptureComposerOutside{3000, 200, 720, 44};
// A 60 pt thumbnail (120 px in the capture) once the crop is scaled to at most 1024 px, against the
// 32 px it was in a whole-window capture; it must come out at least 64 px.
inline constexpr double kThumbnailBefore = 32;
inline constexpr double kThumbnailAtLeast = 64;
inline double thumbnailPixels(const Rect& crop) { return 120 * std::min(1.0, 1024 / std::max(crop.width, crop.height)); }

}  // namespace scrivlet::cases
