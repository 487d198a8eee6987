#include "DrawnPart.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstdlib>

#include "backends/x11/X11Props.h"

namespace scrivlet::live {
namespace {

// A connection of its own for one question; a window gone meanwhile answers an error, not an exit.
struct OwnDisplay {
    OwnDisplay() : d(XOpenDisplay(nullptr)) { x11::ignoreXErrors(); }
    ~OwnDisplay() {
        if (d) XCloseDisplay(d);
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    Display* d;
};

}  // namespace

std::optional<WindowBox> drawnPart(const WindowBox& window) {
    OwnDisplay own;
    if (!own.d) return std::nullopt;
    const Window id = std::strtoul(window.id.c_str(), nullptr, 10);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(own.d, id, &attributes)) return std::nullopt;
    Bool bounding = False, clip = False;
    int bx = 0, by = 0, cx = 0, cy = 0;
    unsigned bw = 0, bh = 0, cw = 0, ch = 0;
    if (!XShapeQueryExtents(own.d, id, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch)) return std::nullopt;
    if (!bounding) return window;
    return WindowBox{window.id, window.x + bx, window.y + by, int(bw), int(bh)};
}

std::optional<WindowBox> screenBox() {
    OwnDisplay own;
    if (!own.d) return std::nullopt;
    const int s = DefaultScreen(own.d);
    return WindowBox{{}, 0, 0, DisplayWidth(own.d, s), DisplayHeight(own.d, s)};
}

}  // namespace scrivlet::live
