/*
 * Tells watchers about left and right button presses that land outside this process's windows. A
 * thread with its own X connection selects raw XInput 2 presses on the root window, asks the
 * server where the pointer is and drops presses over our own windows. The rest are posted to the
 * main queue, where the handlers run. The monitor owns the handler registry; the thread, the
 * posted work and the cancel handles hold it weakly, so work that arrives late finds nothing and
 * stops.
 */
#include "platform/x11/X11Pointer.h"

#include <X11/Xlib.h>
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
#include "platform/x11/OwnThread.h"
#include "platform/x11/X11Props.h"

namespace scrivlet::x11 {

struct XInputPointerMonitor::Watchers {
    std::mutex mutex;
    std::map<std::uint64_t, Handler> handlers;
    std::uint64_t next = 1;

    // On the main thread: every watcher still watching gets the press.
    void deliver(Point bottomLeft) {
        // The handlers are copied under the lock and called after it is released: a handler may
        // cancel its watch or add another, and both take this mutex, which is not recursive.
        std::vector<Handler> now;
        {
            std::lock_guard lock(mutex);
            for (const auto& [id, h] : handlers) now.push_back(h);
        }
        for (const auto& h : now) h(bottomLeft);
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
    // Called with depth 2, this looks at the window, its children and their children, and stops at
    // the first match.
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
        const char* name = std::getenv("DISPLAY");
        d = (name && *name) ? XOpenDisplay(name) : nullptr;
        int event = 0, error = 0, major = 2, minor = 0;
        if (!d || !XQueryExtension(d, "XInputExtension", &xiOpcode, &event, &error) ||
            XIQueryVersion(d, &major, &minor) != Success) {
            platform::logLine("pointer: the display has no XInput 2; clicks elsewhere are not seen");
            if (d) XCloseDisplay(d);
            d = nullptr;
            return false;
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        // Raw events go to root windows whichever client has the press. Master devices alone are
        // selected, so a press is not reported again for the physical mouse behind the pointer.
        XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
        XFlush(d);
        return true;
    }

    void run() {
        if (!open()) return;
        pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake, POLLIN, 0}};
        while (!stop) {
            // Xlib may already hold events it read along with a reply, for which the socket stays
            // silent, so its queue is emptied before poll() waits without a time limit.
            while (!stop && XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != GenericEvent || e.xcookie.extension != xiOpcode || !XGetEventData(d, &e.xcookie)) continue;
                if (e.xcookie.evtype == XI_RawButtonPress) press(*static_cast<XIRawEvent*>(e.xcookie.data));
                XFreeEventData(d, &e.xcookie);
            }
            if (stop) break;
            fds[0].revents = fds[1].revents = 0;
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        }
        XCloseDisplay(d);
        d = nullptr;
    }

    void press(const XIRawEvent& r) {
        if (r.detail != 1 && r.detail != 3) return;  // left and right; not the middle button or the wheel
        Window root = None, child = None;
        double rx = 0, ry = 0, wx = 0, wy = 0;
        XIButtonState buttons{};
        XIModifierState mods{};
        XIGroupState group{};
        if (!XIQueryPointer(d, r.deviceid, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &buttons, &mods,
                            &group))
            return;
        if (buttons.mask) XFree(buttons.mask);
        if (ownWindow(d, child, 2)) return;
        platform::MainQueue::current().post([weak = watchers, rx, ry] {
            auto w = weak.lock();
            if (!w) return;
            auto primary = platform::Screens::current()->primary();
            const double height = primary ? primary->frame.height : 0;
            // X counts y from the top and handlers expect it from the bottom of the primary
            // screen: with a height of 1080, a press at y 200 arrives as 880.
            w->deliver(Point{rx, height - ry});
        });
    }
};

XInputPointerMonitor::XInputPointerMonitor() : watchers_(std::make_shared<Watchers>()) {}

XInputPointerMonitor::~XInputPointerMonitor() { stop(); }

platform::CancelHandle XInputPointerMonitor::watch(Handler handler) {
    struct Watch final : platform::Cancellable {
        std::weak_ptr<Watchers> watchers;
        std::uint64_t id = 0;
        void cancel() override {
            if (auto w = watchers.lock()) {
                std::lock_guard lock(w->mutex);
                w->handlers.erase(id);
            }
        }
    };
    auto watch = std::make_shared<Watch>();
    watch->watchers = watchers_;
    {
        // The handler is registered before the thread starts, so the first press already finds it.
        // Ids are never reused, so a late or repeated cancel cannot remove another watch.
        std::lock_guard lock(watchers_->mutex);
        watch->id = watchers_->next++;
        watchers_->handlers.emplace(watch->id, std::move(handler));
    }
    std::lock_guard lock(mutex_);
    if (!thread_) {
        auto t = std::make_shared<Thread>();
        t->watchers = watchers_;
        t->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // The thread borrows a bare pointer, so the Thread object must stay alive until run() has
        // returned.
        t->thread = std::thread([t = t.get()] { t->run(); });
        thread_ = std::move(t);
    }
    return watch;
}

void XInputPointerMonitor::stop() { stopOwnThread(mutex_, thread_); }

}  // namespace scrivlet::x11
