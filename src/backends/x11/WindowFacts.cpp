/*
 * Gathers what the X server and the window manager's properties say about client windows into
 * WindowInfo entries, over one XCB connection per thread. The batch reader sends its requests,
 * then collects the replies in the same order as the windows. The watching reader builds on it: it
 * drains the connection's event queue, and reads afresh when something arrived or the window asked
 * for is another one. Both share the thread's connection, so events selected for the watch queue
 * up there until the next watching call.
 */
#include "backends/x11/WindowFacts.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace scrivlet::x11 {
namespace {

// These values index both kNames and Connection::atoms, so a new entry goes at the same position
// in kNames, and nameCount stays last as the size of both.
enum Name : std::size_t {
    pid,
    windowType,
    typeNormal,
    typeDialog,
    frameExtents,
    desktop,
    state,
    stateHidden,
    currentDesktop,
    nameCount
};

constexpr std::array<const char*, nameCount> kNames = {
    "_NET_WM_PID",   "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_FRAME_EXTENTS", "_NET_WM_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_CURRENT_DESKTOP"};

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    std::array<xcb_atom_t, nameCount> atoms{};
    // xcb_connect returns an object even when it fails, and that too must be disconnected; the
    // early returns in threadConnection rely on this.
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
};

// This thread's connection with its atoms, interned together on first use; null when it fails.
Connection* threadConnection() {
    thread_local std::unique_ptr<Connection> connection;
    thread_local bool tried = false;
    // A failure is remembered as well: a thread that found no display keeps getting null, without
    // another attempt.
    if (tried) return connection.get();
    tried = true;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    int screenNumber = 0;
    auto made = std::make_unique<Connection>();
    made->c = xcb_connect(name, &screenNumber);
    if (xcb_connection_has_error(made->c)) return nullptr;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(made->c));
    // The screen number comes from the display name: ":0.1" gives 1, so the iterator steps once,
    // to the second screen's root.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return nullptr;
    made->root = it.data->root;
    std::array<xcb_intern_atom_cookie_t, nameCount> cookies{};
    // All requests go out before the first reply is awaited, so the names cost one round trip
    // together instead of one each.
    for (std::size_t i = 0; i < nameCount; ++i)
        cookies[i] = xcb_intern_atom(made->c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(kNames[i])),
                                     kNames[i]);
    for (std::size_t i = 0; i < nameCount; ++i) {
        auto* reply = xcb_intern_atom_reply(made->c, cookies[i], nullptr);
        made->atoms[i] = reply ? reply->atom : XCB_NONE;
        std::free(reply);
    }
    connection = std::move(made);
    return connection.get();
}

// The 32-bit items of a property reply; none when absent or of another format. Frees the reply.
std::optional<std::vector<std::uint32_t>> items(xcb_get_property_reply_t* reply) {
    std::optional<std::vector<std::uint32_t>> out;
    if (reply && reply->format == 32 && reply->type != XCB_NONE) {
        auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 16 bytes make 4 items. A property that exists but holds nothing
        // gives an empty vector, not none, so callers test for both.
        out = std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return out;
}

struct Cookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t pid, type, extents, desktop, state;
};

}  // namespace

std::vector<std::optional<platform::WindowInfo>> windowFacts(const std::vector<std::uint32_t>& windows) {
    Connection* k = threadConnection();
    if (!k) return {};
    xcb_connection_t* c = k->c;
    // The length counts 32-bit units, so 1 << 10 reads up to 1024 atoms. Any type is accepted
    // here; items() turns away replies that are not 32-bit.
    auto property = [&](xcb_window_t w, Name name, std::uint32_t length) {
        return xcb_get_property(c, 0, w, k->atoms[name], XCB_GET_PROPERTY_TYPE_ANY, 0, length);
    };
    auto current = property(k->root, currentDesktop, 1);
    std::vector<Cookies> cookies;
    cookies.reserve(windows.size());
    for (std::uint32_t w : windows)
        cookies.push_back({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                           xcb_translate_coordinates(c, w, k->root, 0, 0), property(w, pid, 1),
                           property(w, windowType, 1 << 10), property(w, frameExtents, 4), property(w, desktop, 1),
                           property(w, state, 1 << 10)});
    auto desk = items(xcb_get_property_reply(c, current, nullptr));
    const bool knowCurrent = desk && !desk->empty();
    // From here on this name is the desktop's number and hides the enum value used for the request
    // above.
    const std::uint32_t currentDesktop = knowCurrent ? desk->front() : 0;

    std::vector<std::optional<platform::WindowInfo>> out;
    out.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Cookies& q = cookies[i];
        // Every reply is taken (or its error dropped) so that none is left behind.
        auto* attrs = xcb_get_window_attributes_reply(c, q.attributes, nullptr);
        auto* geometry = xcb_get_geometry_reply(c, q.geometry, nullptr);
        auto* origin = xcb_translate_coordinates_reply(c, q.origin, nullptr);
        auto pidItems = items(xcb_get_property_reply(c, q.pid, nullptr));
        auto types = items(xcb_get_property_reply(c, q.type, nullptr));
        auto ext = items(xcb_get_property_reply(c, q.extents, nullptr));
        auto onDesk = items(xcb_get_property_reply(c, q.desktop, nullptr));
        auto states = items(xcb_get_property_reply(c, q.state, nullptr));
        // Attributes and geometry are the two replies an entry can't do without. The empty entry
        // keeps the output aligned with `windows`, index for index.
        if (!attrs || !geometry) {
            std::free(attrs);
            std::free(geometry);
            std::free(origin);
            out.emplace_back();
            continue;
        }
        platform::WindowInfo info;
        info.number = windows[i];
        if (pidItems && !pidItems->empty() && pidItems->front() != 0)
            info.ownerPid = static_cast<std::int32_t>(pidItems->front());  // a window naming no process has none
        // A window without a type counts as normal. Just the first type listed decides, so a list
        // that starts with another type gets layer 1 even if the normal type follows.
        const bool normal = !types || types->empty() || types->front() == k->atoms[typeNormal] ||
                            types->front() == k->atoms[typeDialog];
        info.layer = normal ? 0 : 1;
        // The window's own corner translated to root coordinates; the geometry reply's x and y are
        // relative to the parent, which may be a window manager's frame.
        double x = origin ? origin->dst_x : 0, y = origin ? origin->dst_y : 0;
        double left = 0, right = 0, top = 0, bottom = 0;
        if (ext && ext->size() == 4) left = (*ext)[0], right = (*ext)[1], top = (*ext)[2], bottom = (*ext)[3];
        // Grows the client area by its frame: origin (100, 130), size 800 x 600 and extents left
        // 1, right 1, top 30, bottom 1 give (99, 100) and 802 x 631.
        info.bounds = Rect{x - left, y - top, geometry->width + left + right, geometry->height + top + bottom};
        const bool hidden = states && std::find(states->begin(), states->end(), k->atoms[stateHidden]) != states->end();
        const std::optional<std::uint32_t> desktopValue =
            onDesk && !onDesk->empty() ? std::optional(onDesk->front()) : std::nullopt;
        // What is not known does not hide a window: without a current desktop or a desktop of its
        // own it counts as on this one. 0xFFFFFFFF is the window manager convention for a window
        // on all desktops.
        const bool onDesktop =
            !knowCurrent || !desktopValue || *desktopValue == 0xFFFFFFFFu || *desktopValue == currentDesktop;
        // Viewable means that the window and all its ancestors are mapped; it says nothing of
        // being covered by other windows.
        info.onScreen = attrs->map_state == XCB_MAP_STATE_VIEWABLE && !hidden && onDesktop;
        std::free(attrs);
        std::free(geometry);
        std::free(origin);
        out.push_back(info);
    }
    return out;
}

std::optional<platform::WindowInfo> watchedWindowFacts(std::uint32_t window) {
    Connection* k = threadConnection();
    if (!k) return std::nullopt;
    struct Watch {
        std::uint32_t window = 0;
        std::optional<platform::WindowInfo> entry;
    };
    // One watch per thread, like the connection its events arrive on; window 0 stands for nothing
    // watched yet.
    thread_local Watch watch;
    // Only what was selected below arrives here (and the errors of those selections): any of it
    // may have changed the entry.
    bool changed = false;
    // Takes everything queued without blocking, so a burst of ten events leads to one new read,
    // not ten.
    while (xcb_generic_event_t* event = xcb_poll_for_event(k->c)) {
        changed = true;
        std::free(event);
    }
    // A broken connection delivers no more events, so the kept entry could no longer be trusted to
    // be current.
    if (xcb_connection_has_error(k->c)) return std::nullopt;
    if (watch.window == window && !changed) return watch.entry;
    if (watch.window != window) {
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        // Without this the last window's events would keep arriving and force needless reads. If
        // that window is gone, the error comes back through the event queue and costs one extra
        // read.
        if (watch.window) xcb_change_window_attributes(k->c, watch.window, XCB_CW_EVENT_MASK, &none);
        const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(k->c, k->root, XCB_CW_EVENT_MASK, &rootMask);
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(k->c, window, XCB_CW_EVENT_MASK, &mask);
        watch.window = window;
    }
    // Selected before it is read: a change from here on arrives as an event.
    auto facts = windowFacts({window});
    // An entry of none, for a window that is gone, is kept like any other until an event or
    // another window leads to a new read.
    watch.entry = facts.empty() ? std::nullopt : facts.front();
    return watch.entry;
}

}  // namespace scrivlet::x11
