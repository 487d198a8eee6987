#include "desktop/panel/rules/PanelMotion.h"

#include <algorithm>

#include "desktop/panel/rules/PanelPlacement.h"

namespace scrivlet::panel {

BodyTransform BodyTransform::scaledAbout(double d, double scale) {
    // Moved by −d, scaled, moved back by d.
    return {scale, scale, d - scale * d, 0};
}

BodyTransform BodyTransform::towards(const BodyTransform& to, double p) const {
    auto mix = [p](double a, double b) { return a + (b - a) * p; };
    return {mix(sx, to.sx), mix(sy, to.sy), mix(tx, to.tx), mix(ty, to.ty)};
}

Point BodyTransform::apply(Point p, Size bounds, Point anchor) const {
    const double ax = bounds.width * anchor.x, ay = bounds.height * anchor.y;
    return {ax + sx * (p.x - ax) + tx, ay + sy * (p.y - ay) + ty};
}

double growthShift(double growthAnchorX, double boundsWidth) {
    const double half = boundsWidth / 2;
    return std::clamp(growthAnchorX - half, -half, half);
}

BodyTransform transformToLookLike(const Rect& rect, const Rect& window, Size bounds, Point anchor) {
    const Rect body = bodyOf(window);
    const double w = std::max(bounds.width, 1.0), h = std::max(bounds.height, 1.0);
    const double sx = rect.width / w, sy = rect.height / h;
    const double dx = rect.x - body.x;
    // The desktop counts up from the bottom; the body is drawn from its top down.
    const double dy = h - ((rect.y - body.y) + rect.height);
    return {sx, sy, sx * w * anchor.x + dx - w * anchor.x, sy * h * anchor.y + dy - h * anchor.y};
}

Rect shrinkTarget(const Rect& home) {
    return {home.midX() - 0.3 * home.width, home.midY() - 0.3 * home.height, 0.6 * home.width, 0.6 * home.height};
}

}  // namespace scrivlet::panel
