/*
 * Tells what the desktop's current layout prints on each key. One class turns a keymap into lookup
 * tables once, at construction, and is not changed afterwards. The other keeps such a table
 * current: its first query starts a thread that reads the keymap from the server, publishes a
 * table, then sleeps until an XKB or root property event makes it stale. Queries take the latest
 * table under a mutex, waiting a limited time for the first one, and answer absent or false
 * without one.
 */
#include "backends/x11/XkbKeyboardLayout.h"

#include <poll.h>
#include <xcb/xcb.h>
// The XKB protocol header names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/PlatformLog.h"
#include "backends/x11/KeyNames.h"
#include "backends/x11/WakeFd.h"

namespace scrivlet::x11 {
namespace {

// A dead key prints the accent it puts on the next letter, as its key cap shows it.
std::optional<std::string> deadKeyText(xkb_keysym_t sym) {
    // Dead keysyms have no UTF-8 text of their own in xkbcommon, so the spacing form of each
    // accent is given here.
    switch (sym) {
        case XKB_KEY_dead_grave: return "`";
        case XKB_KEY_dead_acute: return "\xC2\xB4";  // ´
        case XKB_KEY_dead_circumflex: return "^";
        case XKB_KEY_dead_tilde: return "~";
        case XKB_KEY_dead_macron: return "\xC2\xAF";       // ¯
        case XKB_KEY_dead_breve: return "\xCB\x98";        // ˘
        case XKB_KEY_dead_abovedot: return "\xCB\x99";     // ˙
        case XKB_KEY_dead_diaeresis: return "\xC2\xA8";    // ¨
        case XKB_KEY_dead_abovering: return "\xCB\x9A";    // ˚
        case XKB_KEY_dead_doubleacute: return "\xCB\x9D";  // ˝
        case XKB_KEY_dead_caron: return "\xCB\x87";        // ˇ
        case XKB_KEY_dead_cedilla: return "\xC2\xB8";      // ¸
        case XKB_KEY_dead_ogonek: return "\xCB\x9B";       // ˛
        default: return std::nullopt;
    }
}

// "de,us" gives "de"; without a comma find returns npos and the whole string is kept.
std::string_view firstLayout(std::string_view layouts) { return layouts.substr(0, layouts.find(',')); }

}  // namespace

bool XkbKeyboardLayout::isISOModel(std::string_view model, std::string_view layouts) {
    // pc105 with "de,us" is ISO, while pc105 with "us,de" is not, as the first layout decides.
    return (model == "pc102" || model == "pc105") && firstLayout(layouts) != "us";
}

XkbKeyboardLayout::XkbKeyboardLayout(xkb_keymap* keymap, std::uint32_t group, std::string_view model,
                                     std::string_view layouts)
    : iso_(isISOModel(model, layouts)) {
    // Both tables then stay empty and each lookup is absent, though iso_ is already set.
    if (!keymap) return;
    for (std::uint16_t code = 0; code < 128; ++code) {
        auto name = keyNameOfKeyCode(code, iso_);
        if (!name) continue;
        xkb_keycode_t key = xkb_keymap_key_by_name(keymap, std::string(*name).c_str());
        if (key == XKB_KEYCODE_INVALID) continue;
        xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(keymap, key);
        if (groups == 0) continue;
        const xkb_keysym_t* syms = nullptr;
        // A key may have fewer groups than the keymap: with group 1 locked, a key that has one
        // group is read from group 0. Level 0 is the key without Shift.
        if (xkb_keymap_key_get_syms_by_level(keymap, key, group < groups ? group : 0, 0, &syms) < 1) continue;
        char keysym[64];
        if (xkb_keysym_get_name(syms[0], keysym, sizeof keysym) > 0) names_.emplace(code, keysym);
        char text[16];
        // The returned size counts the closing NUL, so "a" gives 2 and a keysym without text gives
        // 0.
        if (xkb_keysym_to_utf8(syms[0], text, sizeof text) > 1)
            texts_.emplace(code, text);
        else if (auto dead = deadKeyText(syms[0]))
            texts_.emplace(code, *dead);
    }
}

std::optional<std::string> XkbKeyboardLayout::printedText(std::uint16_t keyCode) const {
    auto it = texts_.find(keyCode);
    if (it == texts_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> XkbKeyboardLayout::keysymName(std::uint16_t keyCode) const {
    auto it = names_.find(keyCode);
    if (it == names_.end()) return std::nullopt;
    return it->second;
}

// ---------------------------------------------------------------------------------------------

struct DesktopKeyboardLayout::Watch {
    std::once_flag started;
    std::mutex mutex;
    std::condition_variable ready;
    bool read = false;  // the first reading is done (or failed)
    // Null until the first reading, and again whenever the keymap cannot be read.
    std::shared_ptr<const XkbKeyboardLayout> current;
    std::atomic<bool> stop{false};
    WakeFd wake;
    std::thread thread;

    void publish(std::shared_ptr<const XkbKeyboardLayout> layout) {
        std::lock_guard lock(mutex);
        current = std::move(layout);
        // Set for a null layout too, so a failed reading releases the waiting queries at once
        // instead of letting them run into the timeout.
        read = true;
        ready.notify_all();
    }
    void run();
};

namespace {

struct Connection {
    xcb_connection_t* c = nullptr;
    ~Connection() {
        // xcb_connect returns an object even when connecting fails, and that one must be
        // disconnected as well; its error state is checked separately.
        if (c) xcb_disconnect(c);
    }
};

// The server's rules names: model and layouts.
std::pair<std::string, std::string> rulesNames(xcb_connection_t* c, xcb_window_t root, xcb_atom_t names) {
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, root, names, XCB_ATOM_STRING, 0, 1024), nullptr);
    if (!reply) return {};
    std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                      static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    // rules NUL model NUL layouts NUL variants NUL options
    std::string fields[3];
    std::size_t start = 0;
    // "evdev\0pc105\0de,us\0" yields evdev, pc105 and "de,us", of which the last two are returned.
    // A value that ends early leaves the remaining fields empty.
    for (auto& field : fields) {
        if (start > value.size()) break;
        auto end = value.find('\0', start);
        field = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {fields[1], fields[2]};
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    // The 0 has the server create a missing atom, so a rules property set later can still be
    // recognised by it.
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                        nullptr);
    if (!reply) return XCB_ATOM_NONE;
    xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

void DesktopKeyboardLayout::Watch::run() {
    Connection conn;
    const char* display = std::getenv("DISPLAY");
    if (display && *display) conn.c = xcb_connect(display, nullptr);
    std::uint8_t baseEvent = 0;
    if (!conn.c || xcb_connection_has_error(conn.c) ||
        !xkb_x11_setup_xkb_extension(conn.c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &baseEvent, nullptr)) {
        platform::logLine("keyboard layout: the display's keymap cannot be read");
        publish(nullptr);
        return;
    }
    std::int32_t device = xkb_x11_get_core_keyboard_device_id(conn.c);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn.c)).data->root;
    xcb_atom_t namesAtom = internAtom(conn.c, "_XKB_RULES_NAMES");

    // A new keymap, a changed rules name or another locked group each make a new reading.
    const std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                   XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                   XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                   XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // The affect fields choose which bits to change and the detail fields give their values; equal
    // masks switch exactly those on.
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = XCB_XKB_STATE_PART_GROUP_LOCK;
    details.stateDetails = XCB_XKB_STATE_PART_GROUP_LOCK;
    // Selected before the first reading, so a change made during that reading arrives as an event
    // and is not lost.
    xcb_xkb_select_events_aux(conn.c, static_cast<xcb_xkb_device_spec_t>(device),
                              XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                  XCB_XKB_EVENT_TYPE_STATE_NOTIFY,
                              0, 0, mapParts, mapParts, &details);
    const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // This reports changes to any root property, which is why the loop below compares the atom.
    xcb_change_window_attributes(conn.c, root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(conn.c);

    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                      &xkb_context_unref);
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(nullptr, &xkb_keymap_unref);
    std::uint32_t group = 0;
    // Both start stale so that the first pass reads and publishes before any event comes.
    bool keymapStale = true;
    bool layoutStale = true;
    while (!stop) {
        if (keymapStale && context) {
            keymap.reset(xkb_x11_keymap_new_from_device(context.get(), conn.c, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
            if (keymap) {
                if (auto* state = xkb_x11_state_new_from_device(keymap.get(), conn.c, device)) {
                    // State events tell of later changes only, so the group locked at this moment
                    // has to be asked for.
                    group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_LOCKED);
                    xkb_state_unref(state);
                }
            }
            keymapStale = false;
        }
        if (layoutStale) {
            auto [model, layouts] = rulesNames(conn.c, root, namesAtom);
            // A fresh object each time: a query still holding the previous layout goes on reading
            // it undisturbed. A changed group or rules name reuses the keymap already read.
            publish(keymap ? std::make_shared<XkbKeyboardLayout>(keymap.get(), group, model, layouts) : nullptr);
            layoutStale = false;
        }
        // Taking all queued events before reading again lets a burst of map changes cost one new
        // reading.
        while (auto* event = xcb_poll_for_event(conn.c)) {
            // The top bit only marks an event sent by another client.
            std::uint8_t type = event->response_type & 0x7f;
            if (type == baseEvent) {
                // XKB events share one event code and keep xkbType at the same offset, so any of
                // them can be read through this struct to learn its kind.
                auto xkbType = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event)->xkbType;
                if (xkbType == XCB_XKB_STATE_NOTIFY) {
                    auto locked = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event)->lockedGroup;
                    if (locked != group) {
                        group = locked;
                        layoutStale = true;
                    }
                } else if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
                    keymapStale = layoutStale = true;
                }
            } else if (type == XCB_PROPERTY_NOTIFY &&
                       reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == namesAtom) {
                layoutStale = true;
            }
            std::free(event);
        }
        // xcb_poll_for_event also returns null on a broken connection, so the end of the loop
        // above does not tell the two apart.
        if (xcb_connection_has_error(conn.c)) {
            platform::logLine("keyboard layout: the display connection closed; the layout stays as last read");
            return;
        }
        // Reading again makes round trips, which may move events from the socket into xcb's queue,
        // where poll() does not see them. Going round once more empties that queue before the
        // thread sleeps.
        if (keymapStale || layoutStale) continue;
        // Sleeps until the next event, or until the watch stops.
        pollfd fds[2] = {{xcb_get_file_descriptor(conn.c), POLLIN, 0}, {wake.fd(), POLLIN, 0}};
        ::poll(fds, 2, wake.pollTimeoutMs());
        wake.drain();
    }
}

DesktopKeyboardLayout::DesktopKeyboardLayout() : watch_(std::make_shared<Watch>()) {}

DesktopKeyboardLayout::~DesktopKeyboardLayout() {
    // Set before the wake, so that the woken thread finds it when it tests the loop condition.
    watch_->stop = true;
    watch_->wake.wake();
    // The thread uses the Watch through a raw pointer, so it must end before watch_ is released.
    // It is not joinable if nothing was ever queried.
    if (watch_->thread.joinable()) watch_->thread.join();
}

std::shared_ptr<const XkbKeyboardLayout> DesktopKeyboardLayout::snapshot() const {
    auto* w = watch_.get();
    // Concurrent first queries start a single thread; the others wait here until it is launched.
    std::call_once(w->started, [w] { w->thread = std::thread([w] { w->run(); }); });
    std::unique_lock lock(w->mutex);
    // The first reading is a few round trips; a server that does not answer leaves no layout.
    w->ready.wait_for(lock, std::chrono::seconds(2), [w] { return w->read; });
    // After a timeout this is null, but the thread keeps reading and a later query can still get
    // the layout. Once the first reading is done the wait returns immediately.
    return w->current;
}

std::optional<std::string> DesktopKeyboardLayout::printedText(std::uint16_t keyCode) const {
    auto layout = snapshot();
    return layout ? layout->printedText(keyCode) : std::nullopt;
}

std::optional<std::string> DesktopKeyboardLayout::keysymName(std::uint16_t keyCode) const {
    auto layout = snapshot();
    return layout ? layout->keysymName(keyCode) : std::nullopt;
}

bool DesktopKeyboardLayout::isISO() const {
    auto layout = snapshot();
    // False also stands for no layout being known.
    return layout && layout->isISO();
}

}  // namespace scrivlet::x11
