#pragma once
// Where the caret panel stands: pure geometry over the screens, the mouse, the window frame and
// the anchor, all in points with the origin at the bottom left of the primary screen. The window
// is the body grown by kMargin on every side; every rule here answers window origins.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/Models.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"

namespace scrivlet::panel {

using Screens = std::vector<platform::ScreenInfo>;  // the main (primary) screen first

// The body's screen rectangle of a window frame, and back.
Rect bodyOf(const Rect& window);
Rect windowOf(const Rect& body);

struct Placed {
    std::optional<Point> origin;  // none: no screen, the window stays where it is
    double growthAnchorX = 0;
    std::vector<std::string> log;
};

// Against a caret and field (either may be missing); the window's size is kept.
Placed position(const PanelAnchor& anchor, const Rect& window, PanelLayout layout, const Screens& screens,
                std::optional<Point> mouse);
// Beside the typing pill's body: its right edge on the pill's, growing up from the pill's bottom;
// its left edge on the pill's instead when that keeps it off the labels (a page's own texts around
// the pill's field, bottom-left based) that the first would cover.
Placed placeAtHome(const Rect& home, const Rect& window, const Screens& screens, const std::vector<Rect>& labels = {});

struct Nudge {
    Point origin;  // the window origin after the move
    std::optional<std::string> log;  // none: nothing moved
};
// Back inside the usable area of the body's screen with 8 points to spare; none without a screen.
std::optional<Nudge> keepOnScreen(const Rect& window, const Screens& screens);

// The window origin that takes a body of `body` size off the written text: above it, else below;
// none when neither fits. A place where the body would cover one of `keepClear` (the labels
// beside the program's own practice field) does not fit. The body starts under the text's start,
// unless that leaves the caret past its far end (a line wider than the body, or scrolled sideways
// so that the visible text starts at the field's edge): then it ends at the caret.
std::optional<Point> moveClear(const Rect& written, Size body, const Screens& screens,
                               const std::optional<Rect>& caret = std::nullopt, const std::vector<Rect>& keepClear = {});
inline constexpr const char* kNoRoomLine = "  no room above or below the rewrite \u2014 panel stays";

// Caret following: whether the field (or caret) moved enough to place the panel again. Its right
// edge alone never counts, and changes of 3 points or less are ignored.
bool movedEnough(const Rect& placedAgainst, const Rect& now);
inline constexpr double kFollowInterval = 0.25;

// The size animation: 0.32 s of ease-out from one body size to another, with an optional window
// move riding along.
struct SizeLerp {
    static constexpr double kDuration = 0.32;
    Size from;
    Size to;
    std::optional<std::pair<Point, Point>> move;
};
struct LerpFrame {
    Size body;                    // whole points
    std::optional<Point> origin;  // with a move: whole points; else the origin stays
    bool finished = false;
};
LerpFrame lerpFrame(const SizeLerp& lerp, double elapsed);

// The rule chip's window origin for a chip window of `chip` size (its visible body inset by
// kChipMargin): the body's left edge flush with the panel body's, 6 points under it, or 6 points
// above it when its bottom would come within 4 points of the usable area's bottom.
inline constexpr double kChipMargin = 8;
Point ruleChipOrigin(const Rect& panelBody, Size chip, const Screens& screens);

namespace PanelClearance {
// The caret rectangle when it overlaps or touches the field grown by 4 × scale points; the caret
// whatever it is without a field of some area; none without a caret.
std::optional<Rect> trustedCaret(const std::optional<Rect>& caret, const std::optional<Rect>& field, double scale);

// The two rules below work in a space of their own: the origin at the top left of the work area,
// y growing downward.

// A box taller than this is a document page, not a composer: only the caret's line across it is
// kept clear.
inline constexpr double kTallestClearBox = 516;
inline constexpr double kClearGap = 6;   // between the panel and what it keeps clear
inline constexpr double kSideMargin = 8;  // from the work area's left and right edges

// What a panel must keep clear: the typing pill's record of the field, the composer box the
// application reports, or the trusted caret's line; none when nothing is known. A pill record
// wins only without a caret: a caret given beside it is fresher than the pill's record.
std::optional<Rect> clearRect(const std::optional<Rect>& pill, const std::optional<Rect>& caret,
                              const std::optional<Rect>& box, double scale);

// The frame of a panel of `size` in `workArea`: the preferred origin clamped into the area, and
// when that covers `clearOf`, above it, else right of it, left of it, below it, else where it
// overlaps least.
Rect frame(Size size, Point preferred, const std::optional<Rect>& clearOf, const Rect& workArea);
}  // namespace PanelClearance

}  // namespace scrivlet::panel
