// The live desktop's settings program, found on its PATH under the names of the desktops' own
// (gnome-control-center, systemsettings, ...): one plain window titled "Settings" whose class is
// the name it was started by, which takes the focus as it maps, as the real ones do, whatever the
// window manager thinks of focus stealing, and records the time of each click in it as toolkits
// do. It runs until it is stopped.
//
// Each start appends "started <pid> <name> <arguments…>" to settings-program.log in
// $XDG_RUNTIME_DIR. $SCRIVLET_LIVE_SETTINGS_DELAY (seconds) holds the window back after the start,
// as a settings program that takes a while to load does.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

void note(int argc, char** argv, const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return;
    std::ofstream out(std::string(runtime) + "/settings-program.log", std::ios::app);
    out << "started " << getpid() << ' ' << name;
    for (int i = 1; i < argc; ++i) out << ' ' << argv[i];
    out << '\n';
}

// What a pager sends: window managers give the window the focus without weighing its timestamp.
void takeFocus(Display* d, Window w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = argv[0];
    if (const auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    note(argc, argv, name);
    if (const char* delay = std::getenv("SCRIVLET_LIVE_SETTINGS_DELAY"); delay && *delay)
        std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(delay)));

    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const int screen = DefaultScreen(d);
    const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 40, 40, 640, 480, 0, BlackPixel(d, screen),
                                         WhitePixel(d, screen));
    XStoreName(d, w, "Settings");
    XClassHint hint{};
    std::string className = name;
    if (!className.empty()) className[0] = char(std::toupper(static_cast<unsigned char>(className[0])));
    hint.res_name = name.data();
    hint.res_class = className.data();
    XSetClassHint(d, w, &hint);
    const long pid = getpid();
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom close = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &close, 1);
    XSelectInput(d, w, StructureNotifyMask | ButtonPressMask);
    const Atom userTime = XInternAtom(d, "_NET_WM_USER_TIME", False);
    XMapWindow(d, w);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify) takeFocus(d, w);
        // The time of the user's last action in it, as toolkits keep it for the window manager,
        // which weighs it against later requests for the focus.
        if (e.type == ButtonPress) {
            const long time = static_cast<long>(e.xbutton.time);
            XChangeProperty(d, w, userTime, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&time), 1);
            XFlush(d);
        }
        if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == close) break;
    }
    XCloseDisplay(d);
    return 0;
}
