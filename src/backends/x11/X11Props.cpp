/*
 * Asks the X server about windows through Xlib and turns a failed or empty answer into an absent
 * value. The list, process and active-window lookups rest on one reader of 32-bit properties; text
 * and class names are read separately. When the root names no active window, the answer comes from
 * walking up from the input focus. Each lookup works on the connection it is given, normally the
 * calling thread's own.
 */
#include "backends/x11/X11Props.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <mutex>

namespace scrivlet::x11 {
namespace {

struct ThreadConnection {
    Display* display = nullptr;
    // Remembers a failed open too, so a thread without a display does not try to connect again at
    // each call.
    bool tried = false;
    // Runs when the owning thread ends, because the object is thread_local.
    ~ThreadConnection() {
        if (display) XCloseDisplay(display);
    }
};

// Xlib's default handler ends the process; returning from this one lets the failed request report
// through its own result.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

Display* threadDisplay() {
    thread_local ThreadConnection connection;
    if (!connection.tried) {
        connection.tried = true;
        ignoreXErrors();
        const char* name = std::getenv("DISPLAY");
        if (name && *name) connection.display = XOpenDisplay(name);
    }
    return connection.display;
}

void ignoreXErrors() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(&ignoreErrors); });
}

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// A property the window lacks gives Success with null data, hence absent; one that exists with no
// items gives an empty vector.
std::optional<std::vector<unsigned long>> longs(Display* d, Window w, const char* property, long limit) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atom(d, property), 0, limit, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success ||
        !data) {
        return std::nullopt;
    }
    std::optional<std::vector<unsigned long>> out;
    if (format == 32) {
        auto* items = reinterpret_cast<unsigned long*>(data);  // Xlib hands 32-bit items as longs
        // The count is of items, not bytes: where long is 8 bytes, 3 items fill 24 bytes.
        out = std::vector<unsigned long>(items, items + count);
    }
    XFree(data);
    return out;
}

std::optional<unsigned long> firstLong(Display* d, Window w, const char* property) {
    auto v = longs(d, w, property, 1);
    if (!v || v->empty()) return std::nullopt;
    return v->front();
}

std::optional<std::string> textProperty(Display* d, Window w, const char* property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so 1 << 16 reads at most 262144 bytes.
    if (XGetWindowProperty(d, w, atom(d, property), 0, 1 << 16, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success ||
        !data) {
        return std::nullopt;
    }
    std::optional<std::string> out;
    if (format == 8) out = std::string(reinterpret_cast<char*>(data), count);
    XFree(data);
    return out;
}

std::optional<std::pair<std::string, std::string>> wmClass(Display* d, Window w) {
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint)) return std::nullopt;
    std::pair<std::string, std::string> out{hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return out;
}

std::vector<Window> clientsFrontToBack(Display* d) {
    auto list = longs(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING");
    if (!list) list = longs(d, DefaultRootWindow(d), "_NET_CLIENT_LIST");
    std::vector<Window> out;
    if (!list) return out;
    // The fallback list is in mapping order, so reversing it puts the newest window first.
    for (auto it = list->rbegin(); it != list->rend(); ++it) out.push_back(static_cast<Window>(*it));  // bottom to top
    return out;
}

std::optional<Window> activeWindow(Display* d) {
    if (auto w = firstLong(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW"); w && *w != 0) return static_cast<Window>(*w);
    const auto chain = focusChain(d);
    if (chain.empty()) return std::nullopt;
    return chain.back();
}

std::vector<Window> focusChain(Display* d) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // PointerRoot is a constant, not a window, and cannot be queried.
    if (focus == None || focus == PointerRoot) return {};
    std::vector<Window> chain{focus};
    Window root = None, parent = None, *kids = nullptr;
    unsigned int n = 0;
    // Every step is a round trip, and the bound keeps a deep tree from costing more than 16. With
    // focus on A, inside B that names a process, the chain is {A, B} and activeWindow answers B.
    for (int depth = 0; depth < 16; ++depth) {
        if (!XQueryTree(d, focus, &root, &parent, &kids, &n)) break;
        if (kids) XFree(kids);
        if (parent == root || parent == None) break;
        if (windowPid(d, focus)) break;
        focus = parent;
        chain.push_back(focus);
    }
    return chain;
}

std::optional<std::int32_t> windowPid(Display* d, Window w) {
    auto pid = firstLong(d, w, "_NET_WM_PID");
    if (!pid || *pid == 0) return std::nullopt;
    return static_cast<std::int32_t>(*pid);
}

}  // namespace scrivlet::x11
