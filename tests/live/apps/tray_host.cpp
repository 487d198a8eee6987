// The live tests' tray: an X client that owns the system tray selection of screen 0, as a desktop
// panel does, and embeds every icon that asks to dock in a strip at the bottom right of the screen,
// so a test can click it.
//
//   tray_host --log PATH
//
// The log (one line per event, flushed at once; times in microseconds of CLOCK_MONOTONIC, the
// clock every process on the machine shares):
//   ready <time> manager=0x<window>                    the selection is owned, MANAGER was sent
//   dock <time> window=0x<icon> pid=<_NET_WM_PID or 0>  a SYSTEM_TRAY_REQUEST_DOCK arrived
//   embedded <time> window=0x<icon> x=<x> y=<y> size=<n>  reparented, mapped and told; x, y: the
//                                                       icon's centre in root coordinates
//   gone <time> window=0x<icon>                          the icon was destroyed or left the tray
// It runs until SIGTERM or SIGINT; icons still docked then go back to the root window (the save set).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kSlot = 32;      // each icon's square in the strip
constexpr int kIconSize = 24;  // the icon inside it
constexpr int kSlots = 4;      // the strip's width in slots

// The tray's opcodes and the embedding messages it sends.
constexpr long kRequestDock = 0;
constexpr long kEmbeddedNotify = 0;
constexpr long kWindowActivate = 1;
constexpr long kXembedMapped = 1 << 0;

volatile sig_atomic_t stopRequested = 0;
void onStop(int) { stopRequested = 1; }

long long nowMicros() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

struct Host {
    Display* display = nullptr;
    Window root = 0;
    Window strip = 0;
    int stripX = 0;
    int stripY = 0;
    Atom selection = 0, manager = 0, opcode = 0, xembed = 0, xembedInfo = 0, wmPid = 0, orientation = 0;
    std::vector<Window> icons;  // by slot; 0 for a free slot
    FILE* log = nullptr;

    void line(const std::string& text) {
        std::fprintf(log, "%s\n", text.c_str());
        std::fflush(log);
    }

    static std::string hex(Window w) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "0x%lx", w);
        return buffer;
    }

    long cardinal(Window w, Atom property, int index) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long value = -1;
        if (XGetWindowProperty(display, w, property, 0, 8, False, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32 && count > static_cast<unsigned long>(index))
            value = reinterpret_cast<long*>(data)[index];
        if (data) XFree(data);
        return value;
    }

    void sendXembed(Window icon, long message, long detail, long data1, long data2) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = icon;
        e.xclient.message_type = xembed;
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = message;
        e.xclient.data.l[2] = detail;
        e.xclient.data.l[3] = data1;
        e.xclient.data.l[4] = data2;
        XSendEvent(display, icon, False, NoEventMask, &e);
    }

    // A server timestamp: the time of a property change of our own.
    Time serverTime() {
        XChangeProperty(display, strip, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent e;
        XWindowEvent(display, strip, PropertyChangeMask, &e);
        return e.xproperty.time;
    }

    bool start() {
        display = XOpenDisplay(nullptr);
        if (!display) return false;
        const int screen = DefaultScreen(display);
        root = RootWindow(display, screen);
        selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
        manager = XInternAtom(display, "MANAGER", False);
        opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
        xembed = XInternAtom(display, "_XEMBED", False);
        xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
        wmPid = XInternAtom(display, "_NET_WM_PID", False);
        orientation = XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False);
        icons.assign(kSlots, 0);

        const int width = kSlot * kSlots;
        stripX = DisplayWidth(display, screen) - width;
        stripY = DisplayHeight(display, screen) - kSlot;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(display, screen);
        // Kept out of the window manager's hands, so it stays where it is put, undecorated.
        attributes.override_redirect = True;
        attributes.event_mask = PropertyChangeMask | SubstructureNotifyMask;
        strip = XCreateWindow(display, root, stripX, stripY, width, kSlot, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
        long horizontal = 0;
        XChangeProperty(display, strip, orientation, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&horizontal), 1);
        XMapRaised(display, strip);

        const Time time = serverTime();
        XSetSelectionOwner(display, selection, strip, time);
        if (XGetSelectionOwner(display, selection) != strip) return false;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = root;
        e.xclient.message_type = manager;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(time);
        e.xclient.data.l[1] = static_cast<long>(selection);
        e.xclient.data.l[2] = static_cast<long>(strip);
        XSendEvent(display, root, False, StructureNotifyMask, &e);
        XFlush(display);
        line("ready " + std::to_string(nowMicros()) + " manager=" + hex(strip));
        return true;
    }

    void dock(Window icon) {
        const long pid = cardinal(icon, wmPid, 0);
        line("dock " + std::to_string(nowMicros()) + " window=" + hex(icon) + " pid=" + std::to_string(pid < 0 ? 0 : pid));
        for (Window w : icons)
            if (w == icon) return;
        int slot = -1;
        for (int i = 0; i < kSlots && slot < 0; ++i)
            if (!icons[i]) slot = i;
        if (slot < 0) return;
        icons[slot] = icon;
        XSelectInput(display, icon, StructureNotifyMask | PropertyChangeMask);
        XAddToSaveSet(display, icon);
        const int inset = (kSlot - kIconSize) / 2;
        XReparentWindow(display, icon, strip, slot * kSlot + inset, inset);
        XResizeWindow(display, icon, kIconSize, kIconSize);
        // A tray icon without _XEMBED_INFO is mapped all the same, as trays do.
        const long flags = cardinal(icon, xembedInfo, 1);
        if (flags < 0 || (flags & kXembedMapped)) XMapRaised(display, icon);
        sendXembed(icon, kEmbeddedNotify, 0, static_cast<long>(strip), 0);
        sendXembed(icon, kWindowActivate, 0, 0, 0);
        XRaiseWindow(display, strip);
        XFlush(display);
        line("embedded " + std::to_string(nowMicros()) + " window=" + hex(icon) +
             " x=" + std::to_string(stripX + slot * kSlot + kSlot / 2) + " y=" + std::to_string(stripY + kSlot / 2) +
             " size=" + std::to_string(kIconSize));
    }

    void forget(Window icon) {
        for (Window& w : icons) {
            if (w != icon) continue;
            w = 0;
            line("gone " + std::to_string(nowMicros()) + " window=" + hex(icon));
        }
    }

    void handle(XEvent& e) {
        switch (e.type) {
            case ClientMessage:
                if (e.xclient.message_type == opcode && e.xclient.data.l[1] == kRequestDock)
                    dock(static_cast<Window>(e.xclient.data.l[2]));
                break;
            case DestroyNotify: forget(e.xdestroywindow.window); break;
            case ReparentNotify:
                if (e.xreparent.parent != strip) forget(e.xreparent.window);
                break;
            case PropertyNotify:
                // An icon that clears its mapped flag asks to be hidden; setting it shows it again.
                if (e.xproperty.atom == xembedInfo) {
                    for (Window w : icons) {
                        if (w != e.xproperty.window) continue;
                        const long flags = cardinal(w, xembedInfo, 1);
                        if (flags >= 0 && !(flags & kXembedMapped)) XUnmapWindow(display, w);
                        else XMapRaised(display, w);
                    }
                }
                break;
            case SelectionClear:
                // Another tray took over: this one stops.
                stopRequested = 1;
                break;
            default: break;
        }
    }

    void run() {
        const int fd = ConnectionNumber(display);
        while (!stopRequested) {
            while (XPending(display)) {
                XEvent e;
                XNextEvent(display, &e);
                handle(e);
            }
            // Other windows mapped since stay below the strip, so its icons can always be clicked.
            XRaiseWindow(display, strip);
            XFlush(display);
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 500);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const char* logPath = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--log") == 0) logPath = argv[i + 1];
    if (!logPath) {
        std::fprintf(stderr, "usage: tray_host --log PATH\n");
        return 2;
    }
    Host host;
    host.log = std::fopen(logPath, "a");
    if (!host.log) {
        std::perror(logPath);
        return 1;
    }
    struct sigaction action{};
    action.sa_handler = onStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    if (!host.start()) {
        std::fprintf(stderr, "tray_host: could not own the tray selection\n");
        return 1;
    }
    host.run();
    XCloseDisplay(host.display);
    std::fclose(host.log);
    return 0;
}
