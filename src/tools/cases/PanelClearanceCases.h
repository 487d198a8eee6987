#pragma once
// Where a floating panel goes so that it does not cover what the user is writing: a 520 × 64 pt
// panel in a 1920 × 1032 pt work area, rectangles in the work area's top-left space. Plain data
// of the guard suite's panel placement checks.
#include "platform/Geometry.h"

namespace scrivlet::cases {

inline constexpr Rect kWorkArea{0, 0, 1920, 1032};
inline constexpr Size kPanelSize{520, 64};
// Centred, its bottom edge 24 points above the work area's bottom edge.
inline constexpr Point kPreferredOrigin{(1920 - 520) / 2.0, 1032 - 64 - 24.0};
inline constexpr Rect kComposerBox{380, 940, 1500, 76};
inline constexpr Rect kCaretOutsideBox{8, 30, 2, 18};
inline constexpr Rect kCaretInsideBox{600, 960, 2, 18};
inline constexpr Rect kDocumentPage{200, 100, 1200, 900};
inline constexpr Rect kCaretInDocument{600, 560, 2, 18};
inline constexpr Rect kCaretLineInDocument{200, 560, 1200, 18};
inline constexpr Rect kPillRecord{700, 960, 200, 20};
inline constexpr Rect kBoxWithNoRoomAboveOrBelow{100, 0, 900, 1032};
inline constexpr Rect kFullWidthBoxAtTop{0, 0, 1920, 120};
inline constexpr Point kOriginNearTop{700, 20};

}  // namespace scrivlet::cases
