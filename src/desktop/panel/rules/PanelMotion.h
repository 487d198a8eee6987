#pragma once
// The caret panel's entrance and exit geometry: the transforms the glass body is drawn through
// while it springs up, grows out of the typing pill or shrinks back into it. Pure functions of the
// body's frame, a screen rectangle and the body's anchor point, so tests take them alone.
//
// A transform scales the body about its anchor point and then moves it, in the body's own points
// with y growing downward, as the body is drawn.
#include "platform/Geometry.h"

namespace scrivlet::panel {

struct BodyTransform {
    double sx = 1, sy = 1;
    double tx = 0, ty = 0;

    bool operator==(const BodyTransform&) const = default;
    bool isIdentity() const { return *this == BodyTransform{}; }

    // Scaled by `scale` about a point `d` right of the anchor point (the spot the panel grows
    // from stays where it is).
    static BodyTransform scaledAbout(double d, double scale);
    // Part of the way from this transform to another, each value on a straight line.
    BodyTransform towards(const BodyTransform& to, double progress) const;
    // Where a point of the body (its own coordinates) is drawn, for a body of `bounds` whose
    // anchor point is `anchor` (fractions of the bounds).
    Point apply(Point p, Size bounds, Point anchor) const;
};

inline constexpr Point kCentreAnchor{0.5, 0.5};

// How far right of the body's centre it grows from: the growth anchor (in the body's points from
// its left edge) less the centre, held within half the body's width either way.
double growthShift(double growthAnchorX, double boundsWidth);

// The transform that makes the body cover `rect`: `window` is the panel's window frame, `rect` a
// screen rectangle, both in the desktop's bottom-left points; the body is the window inset by the
// panel's margin and is `bounds` big.
BodyTransform transformToLookLike(const Rect& rect, const Rect& window, Size bounds, Point anchor = kCentreAnchor);

// What the body shrinks into on its way home: 60 % of the home rectangle, about its centre.
Rect shrinkTarget(const Rect& home);

}  // namespace scrivlet::panel
