#pragma once
// The plain geometry and text-range values that cross the platform layer. They live here, below
// the core, so the layer's interfaces and the core's models share one definition; they stay in
// namespace scrivlet because the whole program uses them.
//
// Two coordinate conventions meet at the layer, and each value says which it carries:
// accessibility positions, sizes and range bounds are screen points with the origin at the top
// left of the primary screen; screens, visible frames and the mouse location are points with the
// origin at the bottom left of the primary screen. Callers convert with the primary screen's
// height (y' = height - y - rect height).
#include <algorithm>
#include <cstddef>
#include <optional>

namespace scrivlet {

// A range of text in UTF-16 code units, the unit every range that crosses the accessibility layer
// is counted in.
struct Range16 {
    std::size_t location = 0;
    std::size_t length = 0;

    constexpr std::size_t end() const { return location + length; }
    bool operator==(const Range16&) const = default;
};

// A point on screen, in points.
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

// A size, in points (or pixels where a value says so).
struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

// A rectangle on screen, in points.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect&) const = default;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    // The rectangle grown by dx on the left and right and dy on both other sides.
    Rect grownBy(double dx, double dy) const { return {x - dx, y - dy, width + 2 * dx, height + 2 * dy}; }
    // Whether the point lies inside, the far edges excluded.
    bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
    bool contains(const Rect& r) const { return r.x >= x && r.y >= y && r.maxX() <= maxX() && r.maxY() <= maxY(); }
};

// The common part of two rectangles; none when they do not overlap (touching edges included).
inline std::optional<Rect> intersection(const Rect& a, const Rect& b) {
    const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}
inline bool intersects(const Rect& a, const Rect& b) { return intersection(a, b).has_value(); }
// The smallest rectangle holding both.
inline Rect unionOf(const Rect& a, const Rect& b) {
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

}  // namespace scrivlet
