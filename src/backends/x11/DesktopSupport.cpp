#include "backends/x11/DesktopSupport.h"

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace scrivlet::x11 {
namespace {

std::atomic<bool> gNoSessionBus{false};

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

bool isSocket(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

std::optional<std::string> desktopSupport(bool openDisplay) {
    const char* wayland = env("WAYLAND_DISPLAY");
    const char* session = env("XDG_SESSION_TYPE");
    if (wayland || (session && std::string_view(session) == "wayland"))
        return std::string("a Wayland session: Lumeno needs an X11 session (it could read native applications "
                           "but neither see nor type their keys)");
    const char* display = env("DISPLAY");
    if (!display) return std::string("no DISPLAY: Lumeno needs an X11 session");
    if (!openDisplay) return std::nullopt;
    Display* d = XOpenDisplay(display);
    if (!d) return "the display " + std::string(display) + " does not open: Lumeno needs an X11 session";
    XCloseDisplay(d);
    return std::nullopt;
}

void guardSessionBus() {
    if (env("DBUS_SESSION_BUS_ADDRESS")) return;
    const char* runtime = env("XDG_RUNTIME_DIR");
    if (runtime && isSocket(std::string(runtime) + "/bus")) {
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + std::string(runtime) + "/bus").c_str(), 1);
        return;
    }
    // A path that cannot exist: every D-Bus library then fails fast instead of launching a bus.
    std::string base = runtime ? runtime : "/nonexistent";
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + base + "/lumeno-no-session-bus/none").c_str(), 1);
    gNoSessionBus = true;
}

std::optional<std::string> sessionBusAddress() {
    if (gNoSessionBus) return std::nullopt;
    if (const char* a = env("DBUS_SESSION_BUS_ADDRESS")) return std::string(a);
    const char* runtime = env("XDG_RUNTIME_DIR");
    if (runtime && isSocket(std::string(runtime) + "/bus")) return "unix:path=" + std::string(runtime) + "/bus";
    return std::nullopt;
}

}  // namespace scrivlet::x11
