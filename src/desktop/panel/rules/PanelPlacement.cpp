#include "desktop/panel/rules/PanelPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desktop/panel/rules/PanelText.h"
#include "core/text/Strings.h"

namespace scrivlet::panel {
namespace {


const platform::ScreenInfo* firstIntersecting(const Screens& screens, const Rect& r) {
    for (const auto& s : screens)
        if (intersects(s.frame, r)) return &s;
    return nullptr;
}

// The usable area for a rectangle: its screen's, else the main screen's, else the rectangle grown
// far enough that no clamp bites.
Rect usableAreaFor(const Rect& r, const Screens& screens) {
    if (auto* s = firstIntersecting(screens, r)) return s->visibleFrame;
    if (!screens.empty()) return screens.front().visibleFrame;
    return r.grownBy(2000, 2000);
}

}  // namespace

Rect bodyOf(const Rect& w) { return {w.x + kMargin, w.y + kMargin, w.width - 2 * kMargin, w.height - 2 * kMargin}; }
Rect windowOf(const Rect& b) { return b.grownBy(kMargin, kMargin); }

Point ruleChipOrigin(const Rect& body, Size chip, const Screens& screens) {
    const Rect area = usableAreaFor(body, screens);
    const double x = body.x - kChipMargin;
    const double below = body.y - chip.height - 6 + kChipMargin;
    if (below + kChipMargin < area.y + 4) return {x, body.maxY() + 6 - kChipMargin};
    return {x, below};
}

std::optional<Nudge> keepOnScreen(const Rect& window, const Screens& screens) {
    const Rect body = bodyOf(window);
    if (screens.empty()) return std::nullopt;
    const auto* s = firstIntersecting(screens, body);
    const Rect vf = (s ? *s : screens.front()).visibleFrame;
    double dy = 0, dx = 0;
    if (body.y < vf.y + 8) dy = vf.y + 8 - body.y;
    else if (body.maxY() > vf.maxY() - 8) dy = vf.maxY() - 8 - body.maxY();
    if (body.x < vf.x + 8) dx = vf.x + 8 - body.x;
    else if (body.maxX() > vf.maxX() - 8) dx = vf.maxX() - 8 - body.maxX();
    Nudge n{{window.x + dx, window.y + dy}, std::nullopt};
    if (dx != 0 || dy != 0) n.log = text::format("  popover: moved %.0f,%.0f to stay on screen", dx, dy);
    return n;
}

Placed position(const PanelAnchor& given, const Rect& window, PanelLayout layout, const Screens& screens,
                std::optional<Point> mouse) {
    // A caret the field has scrolled out of sight (the end of a long line scrolled sideways, a
    // selection reaching past the field's edge) counts as standing at the field's edge nearest it:
    // the panel keeps by the part of the field that shows, not by text the field hides.
    PanelAnchor anchor = given;
    if (anchor.caret && anchor.field && anchor.field->width > 0) {
        const double mid = std::clamp(anchor.caret->midX(), anchor.field->x, anchor.field->maxX());
        anchor.caret->x = mid - anchor.caret->width / 2;
    }
    Placed placed;
    const double w = window.width - 2 * kMargin, h = window.height - 2 * kMargin;
    const std::optional<Rect> target = anchor.field ? anchor.field : anchor.caret;

    const platform::ScreenInfo* screen = target ? firstIntersecting(screens, *target) : nullptr;
    if (!screen && mouse)
        for (const auto& s : screens)
            if (s.frame.contains(*mouse)) {
                screen = &s;
                break;
            }
    if (!screen && !screens.empty()) screen = &screens.front();

    double left = window.x;  // the window's left edge once placed
    if (!screen) {
        placed.log.push_back("  \u2717 popover: no screen at all \u2014 not positioning, panel would land stale");
    } else if (!target) {
        const Rect vf = screen->visibleFrame;
        Rect moved{vf.midX() - w / 2 - kMargin, vf.y + 28 - kMargin, window.width, window.height};
        if (auto nudge = keepOnScreen(moved, screens)) {
            moved.x = nudge->origin.x, moved.y = nudge->origin.y;
            if (nudge->log) placed.log.push_back(*nudge->log);
        }
        placed.origin = Point{moved.x, moved.y};
        left = moved.x;
        placed.log.push_back(text::format("  popover [register] NO ANCHOR \u2014 screen bottom at (%.0f,%.0f)", moved.x, moved.y));
    } else {
        const Rect vf = screen->visibleFrame;
        const Rect reference = anchor.caret ? *anchor.caret : *target;
        double x = reference.midX() - w / 2, y = 0;
        const char* spot = nullptr;
        if (const double above = target->maxY() + 8; h + above + 46 <= vf.maxY() - 4) {
            y = above, spot = "above field";
        } else if (const double below = target->y - 8 - h; below >= vf.y + 4) {
            y = below, spot = "below field";
        } else if (h + above <= vf.maxY() - 4) {
            y = above, spot = "above field, tight";
        } else if (reference.midY() >= target->midY()) {
            y = vf.y + 4, spot = "over the foot of the field";
        } else {
            y = vf.maxY() - h - 4, spot = "over the top of the field";
        }
        x = std::min(std::max(x, vf.x + 8), vf.maxX() - w - 8);
        y = std::min(std::max(y, vf.y + 4), vf.maxY() - h - 4);
        placed.origin = Point{x - kMargin, y - kMargin};
        left = x - kMargin;
        const Rect frame{x - kMargin, y - kMargin, window.width, window.height};
        placed.log.push_back(text::format("  popover %s %s at (%.0f,%.0f %.0fx%.0f) field=(%.0f,%.0f %.0fx%.0f) overlap=%s",
                                    layout == PanelLayout::prompt ? "[prompt]" : "[register]", spot, frame.x, frame.y,
                                    frame.width, frame.height, target->x, target->y, target->width, target->height,
                                    intersects(frame, *target) ? "YES \u26a0\ufe0f" : "no \u2705"));
    }

    if (anchor.caret) placed.growthAnchorX = anchor.caret->midX() - left - kMargin;
    else if (anchor.field) placed.growthAnchorX = anchor.field->x - left - kMargin;
    else placed.growthAnchorX = w / 2;
    return placed;
}

Placed placeAtHome(const Rect& home, const Rect& window, const Screens& screens, const std::vector<Rect>& labels) {
    const double w = window.width - 2 * kMargin, h = window.height - 2 * kMargin;
    const Rect vf = usableAreaFor(home, screens);
    double y = home.y;
    if (y + h > vf.maxY() - 4) y = home.maxY() - h;
    y = std::max(y, vf.y + 4);
    const auto inside = [&](double x) { return std::min(std::max(x, vf.x + 4), vf.maxX() - w - 4); };
    const auto covers = [&](double x) {
        return std::any_of(labels.begin(), labels.end(), [&](const Rect& label) { return intersects(Rect{x, y, w, h}, label); });
    };
    double x = inside(home.maxX() - w);
    if (covers(x) && !covers(inside(home.x))) x = inside(home.x);
    Placed placed;
    placed.origin = Point{x - kMargin, y - kMargin};
    placed.growthAnchorX = home.midX() - x;
    return placed;
}

std::optional<Point> moveClear(const Rect& r, Size body, const Screens& screens, const std::optional<Rect>& caret,
                               const std::vector<Rect>& keepClear) {
    const Rect vf = usableAreaFor(r, screens);
    double x = r.x - 6;
    if (caret && caret->maxX() + 6 > x + body.width) x = caret->maxX() + 6 - body.width;
    x = std::max(x, vf.x + 4);
    x = std::min(x, vf.maxX() - body.width - 4);
    const auto fits = [&](double y) {
        if (y + body.height > vf.maxY() - 4 || y < vf.y + 4) return false;
        const Rect at{x, y, body.width, body.height};
        return std::none_of(keepClear.begin(), keepClear.end(), [&](const Rect& k) { return intersects(at, k); });
    };
    for (const double y : {r.maxY() + 8, r.y - 8 - body.height})
        if (fits(y)) return Point{x - kMargin, y - kMargin};
    return std::nullopt;
}

bool movedEnough(const Rect& a, const Rect& b) {
    return std::abs(a.y - b.y) > 3 || std::abs(a.maxY() - b.maxY()) > 3 || std::abs(a.x - b.x) > 3;
}

LerpFrame lerpFrame(const SizeLerp& lerp, double elapsed) {
    const double p = std::clamp(elapsed / SizeLerp::kDuration, 0.0, 1.0);
    const double e = 1 - std::pow(1 - p, 3);
    LerpFrame f;
    f.body = {std::round(lerp.from.width + e * (lerp.to.width - lerp.from.width)),
              std::round(lerp.from.height + e * (lerp.to.height - lerp.from.height))};
    if (lerp.move) {
        const auto& [from, to] = *lerp.move;
        f.origin = Point{std::round(from.x + e * (to.x - from.x)), std::round(from.y + e * (to.y - from.y))};
    }
    f.finished = p >= 1;
    return f;
}

namespace PanelClearance {
std::optional<Rect> trustedCaret(const std::optional<Rect>& caret, const std::optional<Rect>& field, double scale) {
    if (!caret) return std::nullopt;
    if (!field || field->width <= 0 || field->height <= 0) return caret;
    const double m = 4 * scale;
    const Rect& c = *caret;
    const Rect& f = *field;
    if (c.maxY() >= f.y - m && c.y <= f.maxY() + m && c.maxX() >= f.x - m && c.x <= f.maxX() + m) return caret;
    return std::nullopt;
}

namespace {
bool hasArea(const std::optional<Rect>& r) { return r && r->width > 0 && r->height > 0; }
double overlapArea(const Rect& a, const Rect& b) {
    const auto common = intersection(a, b);
    return common ? common->width * common->height : 0;
}
}  // namespace

std::optional<Rect> clearRect(const std::optional<Rect>& pill, const std::optional<Rect>& caret,
                              const std::optional<Rect>& box, double scale) {
    if (hasArea(pill) && !caret) return pill;
    const auto trusted = trustedCaret(caret, box, scale);
    if (!hasArea(box)) return trusted;
    if (box->height <= kTallestClearBox) return box;
    if (trusted) return Rect{box->x, trusted->y, box->width, trusted->height};
    return std::nullopt;
}

Rect frame(Size size, Point preferred, const std::optional<Rect>& clearOf, const Rect& a) {
    const double w = size.width, h = size.height;
    // Clamped to the low bounds first, so in a work area too small the right and bottom win.
    const double x0 = std::min(std::max(preferred.x, a.x + kSideMargin), a.maxX() - w - kSideMargin);
    const double y0 = std::min(std::max(preferred.y, a.y), a.maxY() - h);
    auto at = [&](double x, double y) { return Rect{x, y, w, h}; };
    if (!hasArea(clearOf) || overlapArea(at(x0, y0), *clearOf) == 0) return at(x0, y0);
    const Rect& c = *clearOf;
    if (const double y = c.y - kClearGap - h; y >= a.y) return at(x0, y);
    const double yc = std::clamp(c.y, a.y, std::max(a.y, a.maxY() - h));
    if (c.maxX() + kClearGap + w <= a.maxX() - kSideMargin) return at(c.maxX() + kClearGap, yc);
    if (a.x + kSideMargin <= c.x - kClearGap - w) return at(c.x - kClearGap - w, yc);
    if (const double y = c.maxY() + kClearGap; y + h <= a.maxY()) return at(x0, y);
    const double bottom = a.maxY() - h;
    const double candidate = overlapArea(at(x0, bottom), c) < overlapArea(at(x0, a.y), c) ? bottom : a.y;
    return overlapArea(at(x0, y0), c) < overlapArea(at(x0, candidate), c) ? at(x0, y0) : at(x0, candidate);
}
}  // namespace PanelClearance

}  // namespace scrivlet::panel
