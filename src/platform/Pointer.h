#pragma once
// Presses of the pointer's buttons anywhere on the desktop: how a floating panel learns that the
// user clicked somewhere else. A monitor sees only presses in other applications' windows (and on
// the desktop itself), never those in this program's own windows, and hands each to its watchers
// on the main queue with where the pointer was, in points with the origin at the bottom left of
// the primary screen. The X11 backend reads the server's raw button presses; tests install the
// fixture's, which they press by hand.
//
// The same monitor reports gestures: left-button presses and releases and key presses, from which
// a watcher learns where a selection made with the mouse ended and when typing moved on.
#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/MainQueue.h"

namespace scrivlet::platform {

// One step of a gesture elsewhere on the desktop.
struct PointerGesture {
    // otherPress: a press of another button, the wheel's turns among them (which scroll what is
    // under the pointer), carrying no place and no count.
    enum class Kind { leftDown, leftUp, keyDown, otherPress };
    Kind kind = Kind::leftDown;
    Point bottomLeft;  // where the pointer was when it arrived
    // A press: 1, 2 for the second press of a double click, 3 for a triple one. A release carries
    // the count of the press it ends. A key: 0.
    int clickCount = 0;

    bool operator==(const PointerGesture&) const = default;
};

// Counts presses into multiple clicks, as the desktop's double-click interval and distance say:
// a press that follows the previous one within the interval and within the distance on both axes
// counts one more, any other press starts again at 1.
class ClickCounter {
public:
    ClickCounter(Seconds interval, double distance) : interval_(interval), distance_(distance) {}
    int press(Point p, Seconds at);

private:
    Seconds interval_;
    double distance_;
    int count_ = 0;
    Point last_;
    Seconds lastAt_{0};
};

class PointerMonitor {
public:
    // Called on the main thread for each left or right press elsewhere.
    using Handler = std::function<void(Point bottomLeft)>;
    // Called on the main thread for each left press and release elsewhere, for each key press that
    // is not a modifier (Shift, Ctrl, Alt, Super and their like never arrive), and for presses of
    // the other buttons (a wheel's run of turns at most ten times a second).
    using GestureHandler = std::function<void(const PointerGesture&)>;

    virtual ~PointerMonitor() = default;
    // Hands every press to the handler until the handle is cancelled. Main thread only.
    virtual CancelHandle watch(Handler handler) = 0;
    // Hands every gesture to the handler until the handle is cancelled. Main thread only.
    virtual CancelHandle watchGestures(GestureHandler handler) = 0;
    // Whether the left button is held down now (wherever the pointer is).
    virtual bool isLeftButtonDown() = 0;

    static std::shared_ptr<PointerMonitor> current();
    static void install(std::shared_ptr<PointerMonitor> monitor);  // nullptr: none (nothing is seen)
};

}  // namespace scrivlet::platform
