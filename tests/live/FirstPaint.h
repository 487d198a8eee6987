#pragma once
// The program's new main window on the X server, watched without a process per look: created
// (a top-level at least 600 wide whose _NET_WM_PID is the program's), mapped, and first drawn into
// (the first damage the program's own drawing reports; the window is made without a background
// the server would paint). Shared by the live tests and the live benches.
//
// Include it after every other header: Xlib's macros would rename words of the headers after it.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace scrivlet::live {

class FirstPaint {
public:
    explicit FirstPaint(pid_t pid) : pid_(pid), d_(XOpenDisplay(nullptr)) {
        if (!d_) return;
        int error = 0;
        if (!XDamageQueryExtension(d_, &damageEvent_, &error)) return;
        XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
        XSync(d_, False);
        ready_ = true;
    }
    ~FirstPaint() {
        if (!d_) return;
        for (const auto& c : candidates_) XDamageDestroy(d_, c.damage);
        XCloseDisplay(d_);
    }
    FirstPaint(const FirstPaint&) = delete;
    FirstPaint& operator=(const FirstPaint&) = delete;
    bool ready() const { return ready_; }

    // Waits for the window's map and first paint; the times are milliseconds after `t0`. The
    // window's number goes to `atFirstPaint` the moment its first drawing is reported, before
    // anything else is drawn into it (a picture taken then is the window's first frame). Every
    // wide top-level the program makes is followed, and the first of them to map is the one: the
    // program may make another (one it draws off screen) just before.
    struct Times {
        double mapped = -1;
        double painted = -1;
    };
    Times wait(std::chrono::steady_clock::time_point t0, double seconds,
               const std::function<void(unsigned long window)>& atFirstPaint = {}) {
        Times out;
        const auto deadline = t0 + std::chrono::duration<double>(seconds);
        const auto since = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(); };
        while (ready_ && out.painted < 0 && std::chrono::steady_clock::now() < deadline) {
            while (XPending(d_)) {
                XEvent e;
                XNextEvent(d_, &e);
                if (e.type == CreateNotify && !window_ && e.xcreatewindow.width >= 600 && !e.xcreatewindow.override_redirect) {
                    // Followed before its maker is known, so that a map that comes while its
                    // _NET_WM_PID is read is not missed; and mapped already if it was before.
                    const Window w = e.xcreatewindow.window;
                    XSelectInput(d_, w, StructureNotifyMask);
                    const Damage damage = XDamageCreate(d_, w, XDamageReportNonEmpty);
                    if (pidOf(w) != pid_) {
                        XDamageDestroy(d_, damage);
                        continue;
                    }
                    candidates_.push_back({w, damage});
                    seen_ += "made " + std::to_string(w) + " " + std::to_string(e.xcreatewindow.width) + "x" +
                             std::to_string(e.xcreatewindow.height) + " at " + std::to_string(int(since())) + " ms; ";
                    XWindowAttributes attributes{};
                    if (XGetWindowAttributes(d_, w, &attributes) && attributes.map_state != IsUnmapped) {
                        window_ = w;
                        out.mapped = since();
                        seen_ += "mapped already at " + std::to_string(int(out.mapped)) + " ms; ";
                    }
                } else if (e.type == MapNotify && !window_ && isCandidate(e.xmap.window)) {
                    window_ = e.xmap.window;
                    out.mapped = since();
                    seen_ += "mapped " + std::to_string(window_) + " at " + std::to_string(int(out.mapped)) + " ms; ";
                } else if (e.type == damageEvent_ + XDamageNotify) {
                    const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&e);
                    if (window_ && damage->drawable == window_ && out.painted < 0) {
                        out.painted = since();
                        if (atFirstPaint) atFirstPaint(window_);
                    }
                    XDamageSubtract(d_, damage->damage, None, None);
                }
            }
            if (out.painted < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return out;
    }
    // What the watch saw, for a failure's message.
    const std::string& seen() const { return seen_; }

private:
    // The window's _NET_WM_PID, which its maker sets just after creating it: asked again for up
    // to a quarter of a second, as a busy machine may run the maker late (the events meanwhile
    // wait their turn; a window nobody names, a frame of the window manager's, costs that wait).
    pid_t pidOf(Window w) {
        const Atom atom = XInternAtom(d_, "_NET_WM_PID", False);
        for (int attempt = 0; attempt < 250; ++attempt) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            long pid = -1;
            if (XGetWindowProperty(d_, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
                data && count == 1 && format == 32)
                pid = *reinterpret_cast<long*>(data);
            if (data) XFree(data);
            if (pid >= 0) return pid_t(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }

    pid_t pid_;
    Display* d_;
    int damageEvent_ = 0;
    bool ready_ = false;
    struct Candidate {
        Window window;
        Damage damage;
    };
    bool isCandidate(Window w) const {
        for (const auto& c : candidates_)
            if (c.window == w) return true;
        return false;
    }
    std::vector<Candidate> candidates_;
    Window window_ = 0;
    std::string seen_;
};

}  // namespace scrivlet::live
