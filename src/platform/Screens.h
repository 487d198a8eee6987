#pragma once
// Screens and on-screen windows. Screen frames, visible frames and the mouse location are points
// with the origin at the bottom left of the primary screen; window bounds are points with the
// origin at the top left (as accessibility positions are).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Graphics.h"

namespace scrivlet::platform {

struct ScreenInfo {
    Rect frame;
    Rect visibleFrame;  // without panels and docks

    bool operator==(const ScreenInfo&) const = default;
};

// One entry of the window list. What a backend cannot learn of a window (a window that names no
// process, a window gone while it was listed) stays absent, and callers skip such entries.
struct WindowInfo {
    std::optional<std::uint32_t> number;
    std::optional<std::int32_t> ownerPid;
    std::optional<int> layer;  // 0: ordinary windows
    std::optional<Rect> bounds;  // top-left origin
    double alpha = 1;
    bool onScreen = true;

    bool operator==(const WindowInfo&) const = default;
};

class Screens {
public:
    virtual ~Screens() = default;
    // Every screen; the primary one (origin 0,0) first.
    virtual std::vector<ScreenInfo> screens() = 0;
    virtual std::optional<ScreenInfo> primary() = 0;
    virtual std::optional<Point> mouseLocation() = 0;
    // The windows on screen, front to back.
    virtual std::vector<WindowInfo> windows() = 0;
    // One window's entry, without listing the others: onScreen is false while it is minimised or
    // on another desktop; none once it is gone. The plain form looks it up in windows(), where a
    // window off screen is missing altogether.
    virtual std::optional<WindowInfo> window(std::uint32_t number);
    // A picture of one window; a null image when it cannot be captured.
    virtual Image windowImage(std::uint32_t number) = 0;
    // Whether capturing other windows is allowed. Never asks the user.
    virtual bool capturePreflight() = 0;
    // Asks for the permission (the desktop may prompt); answers the preflight afterwards.
    virtual bool requestCapture() = 0;
    // Whether a compositing manager runs, so windows may be translucent and cast soft shadows.
    // Without one a translucent pixel shows black, and a panel draws an opaque equivalent.
    virtual bool hasCompositor() { return false; }
    // Whether the program's windows reach a display at all: not on a Qt platform that draws into
    // memory alone (the "offscreen" one), where a shown window is on no screen the person has.
    virtual bool showsWindows() { return true; }

    static std::shared_ptr<Screens> current();
    static void install(std::shared_ptr<Screens> screens);  // nullptr: none
};

}  // namespace scrivlet::platform
