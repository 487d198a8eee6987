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
#include <cstddef>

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
};

}  // namespace scrivlet
