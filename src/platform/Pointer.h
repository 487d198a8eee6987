#pragma once
// Presses of the pointer's buttons anywhere on the desktop: how a floating panel learns that the
// user clicked somewhere else. A monitor sees only presses in other applications' windows (and on
// the desktop itself), never those in this program's own windows, and hands each to its watchers
// on the main queue with where the pointer was, in points with the origin at the bottom left of
// the primary screen. The X11 backend reads the server's raw button presses; tests install the
// fixture's, which they press by hand.
#include <functional>
#include <memory>

#include "platform/Geometry.h"
#include "platform/MainQueue.h"

namespace scrivlet::platform {

class PointerMonitor {
public:
    // Called on the main thread for each left or right press elsewhere.
    using Handler = std::function<void(Point bottomLeft)>;

    virtual ~PointerMonitor() = default;
    // Hands every press to the handler until the handle is cancelled. Main thread only.
    virtual CancelHandle watch(Handler handler) = 0;

    static std::shared_ptr<PointerMonitor> current();
    static void install(std::shared_ptr<PointerMonitor> monitor);  // nullptr: none (nothing is seen)
};

}  // namespace scrivlet::platform
