#pragma once
// Where the caret (or the selection) of a text element in another application is on screen,
// measured through accessibility alone. Native text views answer a bounds query for a text range,
// web content answers through text markers, and some fields expose neither and are measured
// through their static-text children or estimated from their font size. Each way is tried in a
// fixed order and a result is believed only when it lies near the field.
//
// Rectangles are screen points with the origin at the top left of the primary screen, except what
// `cocoa` returns. Callable from any thread (the caret panel measures on the main thread, the
// typing pill on its own queue).
#include <optional>
#include <string>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"

namespace scrivlet::CaretBounds {

struct Caret {
    Rect rect;        // 1 pt wide, a line high
    std::string via;  // "range", "field marker", "text run", "marker", "estimated" or "empty field"

    bool operator==(const Caret&) const = default;
};

// The caret of a text element; none when no way measures it.
std::optional<Caret> caret(const platform::AXElement& element);
// The top edge (smallest y) of the element's selection.
std::optional<double> selectionTop(const platform::AXElement& element);
// The text field that owns the selection of a web area.
std::optional<platform::AXElement> fieldHoldingSelection(const platform::AXElement& near);
// The rectangle in the window system's screen coordinates (bottom-left origin), flipped with the
// primary screen's height.
Rect cocoa(Rect rect);

// The primary screen's frame: the screen at the origin, else the first; none without screens.
std::optional<Rect> primaryScreenFrame();

}  // namespace scrivlet::CaretBounds
