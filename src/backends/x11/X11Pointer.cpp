#include "backends/x11/X11Pointer.h"

// Qt before the X11 headers, whose macros (Bool, Status) break Qt's.
#include <QGuiApplication>
#include <QStyleHints>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/PlatformLog.h"
#include "platform/Screens.h"
#include "platform/WatchTable.h"
#include "backends/x11/OwnThread.h"
#include "backends/x11/X11Props.h"
#include "backends/x11/XInputConnections.h"

namespace scrivlet::x11 {

struct XInputPointerMonitor::Watchers {
    std::mutex mutex;
    std::map<std::uint64_t, Handler> handlers;
    std::map<std::uint64_t, GestureHandler> gestures;
    std::uint64_t next = 1;
    // The desktop's double-click interval and distance (Qt's defaults until a gesture watch reads them).
    platform::ClickCounter clicks{platform::Seconds(0.4), 5};
    int pressClicks = 1;  // the last left press's count, which its release carries

    // On the main thread: every watcher still watching gets the press.
    void deliver(Point bottomLeft) {
        std::vector<Handler> now;
        {
            std::lock_guard lock(mutex);
            for (const auto& [id, h] : handlers) now.push_back(h);
        }
        for (const auto& h : now) h(bottomLeft);
    }
    void deliver(const platform::PointerGesture& g) {
        std::vector<GestureHandler> now;
        {
            std::lock_guard lock(mutex);
            for (const auto& [id, h] : gestures) now.push_back(h);
        }
        for (const auto& h : now) h(g);
    }
};

namespace {

// Whether the window, or a window inside it a level or two down (a window manager's frame holds
// the client), belongs to this process.
bool ownWindow(Display* d, Window w, int depth) {
    if (w == None) return false;
    if (auto pid = windowPid(d, w); pid && *pid == ::getpid()) return true;
    if (depth == 0) return false;
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return false;
    bool own = false;
    for (unsigned i = 0; i < count && !own; ++i) own = ownWindow(d, children[i], depth - 1);
    if (children) XFree(children);
    return own;
}

}  // namespace

struct XInputPointerMonitor::Thread {
    std::weak_ptr<Watchers> watchers;
    std::atomic<bool> stop{false};
    int wake = -1;
    std::thread thread;
    Display* d = nullptr;
    int xiOpcode = -1;

    ~Thread() {
        if (wake >= 0) ::close(wake);
    }

    bool open() {
        ignoreXErrors();
        std::lock_guard first(xinputConnections());
        const char* name = std::getenv("DISPLAY");
        d = (name && *name) ? XOpenDisplay(name) : nullptr;
        // 2.1 or later: raw events arrive while another client grabs the pointer, as a window
        // manager does for the click that raises a window.
        int event = 0, error = 0, major = 2, minor = 2;
        if (!d || !XQueryExtension(d, "XInputExtension", &xiOpcode, &event, &error) ||
            XIQueryVersion(d, &major, &minor) != Success) {
            platform::logLine("pointer: the display has no XInput 2; clicks elsewhere are not seen");
            if (d) XCloseDisplay(d);
            d = nullptr;
            return false;
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XISetMask(bits, XI_RawKeyPress);
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
        XFlush(d);
        return true;
    }

    void run() {
        if (!open()) return;
        pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake, POLLIN, 0}};
        while (!stop) {
            while (!stop && XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != GenericEvent || e.xcookie.extension != xiOpcode || !XGetEventData(d, &e.xcookie)) continue;
                const auto& raw = *static_cast<XIRawEvent*>(e.xcookie.data);
                if (e.xcookie.evtype == XI_RawButtonPress) press(raw);
                else if (e.xcookie.evtype == XI_RawButtonRelease) release(raw);
                else if (e.xcookie.evtype == XI_RawKeyPress) key(raw);
                XFreeEventData(d, &e.xcookie);
            }
            if (stop) break;
            fds[0].revents = fds[1].revents = 0;
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        }
        std::lock_guard closing(xinputConnections());
        XCloseDisplay(d);
        d = nullptr;
    }

    // Where the pointer is, bottom-left based, unless it is over one of this program's windows.
    std::optional<Point> pointerElsewhere(int device) {
        Window root = None, child = None;
        double rx = 0, ry = 0, wx = 0, wy = 0;
        XIButtonState buttons{};
        XIModifierState mods{};
        XIGroupState group{};
        if (!XIQueryPointer(d, device, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &buttons, &mods,
                            &group))
            return std::nullopt;
        if (buttons.mask) XFree(buttons.mask);
        if (ownWindow(d, child, 2)) return std::nullopt;
        return Point{rx, ry};  // top-left based until the main thread knows the primary screen
    }

    static Point bottomLeft(Point topLeft) {
        auto primary = platform::Screens::current()->primary();
        const double height = primary ? primary->frame.height : 0;
        return Point{topLeft.x, height - topLeft.y};
    }

    // The other buttons only stir the gesture watchers: no place, so no query of the pointer, and a
    // wheel's turns, which come by the dozen, at most once per kOtherPressGap.
    static constexpr Time kOtherPressGap = 100;  // ms
    Time lastOtherPress = 0;
    bool anyOtherPress = false;
    void otherPress(const XIRawEvent& r) {
        if (anyOtherPress && r.time - lastOtherPress < kOtherPressGap) return;
        anyOtherPress = true;
        lastOtherPress = r.time;
        platform::MainQueue::current().post([weak = watchers] {
            if (auto w = weak.lock()) w->deliver(platform::PointerGesture{platform::PointerGesture::Kind::otherPress, {}, 0});
        });
    }

    void press(const XIRawEvent& r) {
        if (r.detail != 1) otherPress(r);
        if (r.detail != 1 && r.detail != 3) return;  // left and right; not the middle button or the wheel
        auto at = pointerElsewhere(r.deviceid);
        if (!at) return;
        int count = 0;
        if (r.detail == 1)
            if (auto w = watchers.lock()) {
                std::lock_guard lock(w->mutex);
                count = w->pressClicks = w->clicks.press(*at, platform::Seconds(double(r.time) / 1000.0));
            }
        platform::MainQueue::current().post([weak = watchers, p = *at, left = r.detail == 1, count] {
            auto w = weak.lock();
            if (!w) return;
            w->deliver(bottomLeft(p));
            if (left) w->deliver(platform::PointerGesture{platform::PointerGesture::Kind::leftDown, bottomLeft(p), count});
        });
    }

    void release(const XIRawEvent& r) {
        if (r.detail != 1) return;
        auto at = pointerElsewhere(r.deviceid);
        if (!at) return;
        int count = 1;
        if (auto w = watchers.lock()) {
            std::lock_guard lock(w->mutex);
            count = w->pressClicks;
        }
        platform::MainQueue::current().post([weak = watchers, p = *at, count] {
            if (auto w = weak.lock())
                w->deliver(platform::PointerGesture{platform::PointerGesture::Kind::leftUp, bottomLeft(p), count});
        });
    }

    // Key presses carry no place of their own; modifiers (the trigger's taps among them) are not
    // reported, as typing is what moves on from a selection.
    void key(const XIRawEvent& r) {
        const KeySym sym = XkbKeycodeToKeysym(d, static_cast<KeyCode>(r.detail), 0, 0);
        if (sym == NoSymbol || IsModifierKey(sym)) return;
        platform::MainQueue::current().post([weak = watchers] {
            if (auto w = weak.lock()) {
                const auto p = platform::Screens::current()->mouseLocation().value_or(Point{});
                w->deliver(platform::PointerGesture{platform::PointerGesture::Kind::keyDown, p, 0});
            }
        });
    }
};

XInputPointerMonitor::XInputPointerMonitor() : watchers_(std::make_shared<Watchers>()) {}

XInputPointerMonitor::~XInputPointerMonitor() { stop(); }

platform::CancelHandle XInputPointerMonitor::watch(Handler handler) {
    auto watch = platform::addWatch(watchers_, watchers_->mutex, watchers_->handlers, watchers_->next, std::move(handler));
    startThread();
    return watch;
}

platform::CancelHandle XInputPointerMonitor::watchGestures(GestureHandler handler) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const auto* hints = QGuiApplication::styleHints();
        std::lock_guard lock(watchers_->mutex);
        watchers_->clicks = platform::ClickCounter(platform::Seconds(hints->mouseDoubleClickInterval() / 1000.0),
                                                   hints->mouseDoubleClickDistance());
    }
    auto watch = platform::addWatch(watchers_, watchers_->mutex, watchers_->gestures, watchers_->next, std::move(handler));
    startThread();
    return watch;
}

bool XInputPointerMonitor::isLeftButtonDown() {
    Display* d = threadDisplay();
    if (!d) return false;
    Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    return (mask & Button1Mask) != 0;
}

void XInputPointerMonitor::startThread() {
    std::lock_guard lock(mutex_);
    if (!thread_) {
        auto t = std::make_shared<Thread>();
        t->watchers = watchers_;
        t->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        t->thread = std::thread([t = t.get()] { t->run(); });
        thread_ = std::move(t);
    }
}

void XInputPointerMonitor::stop() { stopOwnThread(mutex_, thread_); }

}  // namespace scrivlet::x11
