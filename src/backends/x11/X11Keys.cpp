#include "backends/x11/X11Keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <set>
#include <thread>

#include "platform/KeyboardLayout.h"
#include "platform/PlatformLog.h"
#include "platform/Workspace.h"
#include "backends/x11/AtspiAccessibility.h"
#include "backends/x11/X11Keymap.h"
#include "backends/x11/OwnThread.h"
#include "backends/x11/X11Props.h"
#include "backends/x11/XInputConnections.h"

namespace scrivlet::x11 {

using platform::KeyEvent;
using platform::KeyGrab;
namespace KeyCode = platform::KeyCode;
namespace KeyFlag = platform::KeyFlag;
using Clock = std::chrono::steady_clock;

namespace {

// A posted key that never came back (the source was not running) is forgotten after this long.
constexpr auto kLedgerLife = std::chrono::seconds(2);

bool isoKeyboard() {
    auto layout = platform::KeyboardLayout::current();
    return layout && layout->isISO();
}

Display* openDisplay() {
    ignoreXErrors();
    const char* name = std::getenv("DISPLAY");
    return (name && *name) ? XOpenDisplay(name) : nullptr;
}

using KeyBits = std::bitset<256>;

KeyBits bitsOf(const char keys[32]) {
    KeyBits out;
    for (unsigned kc = 0; kc < 256; ++kc) out[kc] = (keys[kc / 8] >> (kc % 8)) & 1;
    return out;
}

// The keys down as the server reports them for the master keyboard (what applications see).
KeyBits masterKeys(Display* d) {
    char keys[32] = {};
    XQueryKeymap(d, keys);
    return bitsOf(keys);
}

bool isXTestDevice(const char* name) { return std::strstr(name, "XTEST") != nullptr; }

enum class SlaveKind { xtest, user };

// The keys down on the slave keyboards of one kind, each asked through XInput 1's device state
// (XInput 2 has no query of a device's keys).
KeyBits slaveKeys(Display* d, SlaveKind kind) {
    KeyBits out;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(d, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (info[i].use != XISlaveKeyboard || isXTestDevice(info[i].name) != (kind == SlaveKind::xtest)) continue;
        XDevice* device = XOpenDevice(d, XID(info[i].deviceid));
        if (!device) continue;
        if (XDeviceState* state = XQueryDeviceState(d, device)) {
            auto* c = state->data;
            for (int k = 0; k < state->num_classes; ++k) {
                if (c->c_class == KeyClass) out |= bitsOf(reinterpret_cast<XKeyState*>(c)->keys);
                c = reinterpret_cast<XInputClass*>(reinterpret_cast<char*>(c) + c->length);
            }
            XFreeDeviceState(state);
        }
        XCloseDevice(d, device);
    }
    if (info) XIFreeDeviceInfo(info);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The ledger of the program's own keys

struct OwnKeyLedger::Entry {
    unsigned keycode;
    bool down;
    Clock::time_point at;
};

OwnKeyLedger& OwnKeyLedger::shared() {
    static auto* ledger = new OwnKeyLedger;  // used by threads that may outlive static destruction
    return *ledger;
}

void OwnKeyLedger::posted(unsigned keycode, bool down) {
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    std::erase_if(entries_, [&](const Entry& e) { return now - e.at > kLedgerLife; });
    entries_.push_back({keycode, down, now});
}

bool OwnKeyLedger::takeOwn(unsigned keycode, bool down) {
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->keycode != keycode || it->down != down || now - it->at > kLedgerLife) continue;
        entries_.erase(it);
        return true;
    }
    return false;
}

void OwnKeyLedger::pressedForUser(unsigned keycode) {
    std::lock_guard lock(mutex_);
    if (keycode < pressedForUser_.size()) pressedForUser_[keycode] = true;
}

bool OwnKeyLedger::takePressedForUser(unsigned keycode) {
    std::lock_guard lock(mutex_);
    if (keycode >= pressedForUser_.size() || !pressedForUser_[keycode]) return false;
    pressedForUser_[keycode] = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Chords

std::optional<X11Chord> chordFor(std::uint16_t keyCode, std::uint64_t flags, ChordTarget target) {
    X11Chord chord;
    bool ctrl = flags & (KeyFlag::command | KeyFlag::control);
    bool alt = flags & KeyFlag::option;
    bool shift = flags & KeyFlag::shift;
    const bool command = flags & KeyFlag::command;
    switch (keyCode) {
        case KeyCode::deleteKey: chord.keysym = XK_BackSpace; break;
        case KeyCode::returnKey: chord.keysym = XK_Return; break;
        case KeyCode::tab: chord.keysym = XK_Tab; break;
        case KeyCode::escape: chord.keysym = XK_Escape; break;
        case KeyCode::left: chord.keysym = XK_Left; break;
        case KeyCode::right: chord.keysym = XK_Right; break;
        case KeyCode::down: chord.keysym = XK_Down; break;
        case KeyCode::up: chord.keysym = XK_Up; break;
        case KeyCode::a: chord.keysym = XK_a; break;
        case KeyCode::c: chord.keysym = XK_c; break;
        case KeyCode::v: chord.keysym = XK_v; break;
        case KeyCode::z: chord.keysym = XK_z; break;
        case KeyCode::u: chord.keysym = XK_u; break;
        default: chord.position = keyCode; break;
    }
    chord.typesLetter = chord.keysym >= XK_a && chord.keysym <= XK_z;
    if (keyCode == KeyCode::up && command && !alt && !shift) {
        chord.keysym = XK_Home;  // the document's start
    } else if (keyCode == KeyCode::down && command && !alt && !shift) {
        chord.keysym = XK_End;  // the document's end
    } else if ((keyCode == KeyCode::down || keyCode == KeyCode::up) && shift && alt && !ctrl) {
        // To the end (or the start) of the paragraph, extending the selection.
        ctrl = !target.qt;
        alt = false;
    } else if (command && !shift && !alt && (keyCode == KeyCode::c || keyCode == KeyCode::v)) {
        switch (target.clipboard) {
            case platform::ClipboardKeys::standard: break;
            case platform::ClipboardKeys::shiftedControl: shift = true; break;
            case platform::ClipboardKeys::selection:
                if (keyCode == KeyCode::c) return std::nullopt;
                return X11Chord{{XK_Shift_L}, XK_Insert, 0, false};
            case platform::ClipboardKeys::none: return std::nullopt;
        }
    }
    if (ctrl) chord.modifiers.push_back(XK_Control_L);
    if (alt) chord.modifiers.push_back(XK_Alt_L);
    if (shift) chord.modifiers.push_back(XK_Shift_L);
    return chord;
}

// ---------------------------------------------------------------------------------------------
// The poster

struct XTestKeyPoster::State {
    std::mutex mutex;
    bool tried = false;
    Display* d = nullptr;
    int xkbEvent = -1;
    std::unique_ptr<X11Keymap> keymap;

    bool open() {
        if (tried) return d != nullptr;
        tried = true;
        d = openDisplay();
        int event = 0, error = 0, major = 0, minor = 0;
        if (d && !XTestQueryExtension(d, &event, &error, &major, &minor)) {
            platform::logLine("keys: the display has no XTEST; the program's keys are not sent");
            XCloseDisplay(d);
            d = nullptr;
        }
        if (!d) return false;
        int opcode = 0;
        major = XkbMajorVersion;
        minor = XkbMinorVersion;
        if (XkbQueryExtension(d, &opcode, &xkbEvent, &error, &major, &minor))
            XkbSelectEvents(d, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                            XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
        keymap = std::make_unique<X11Keymap>(d);
        return true;
    }

    // A keymap the server changed since is read again before the next key.
    void follow() {
        bool changed = false;
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == xkbEvent) {
                auto* x = reinterpret_cast<XkbAnyEvent*>(&e);
                if (x->xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(reinterpret_cast<XkbMapNotifyEvent*>(&e));
                if (x->xkb_type == XkbMapNotify || x->xkb_type == XkbNewKeyboardNotify) changed = true;
            } else if (e.type == MappingNotify) {
                XRefreshKeyboardMapping(&e.xmapping);
                changed = true;
            }
        }
        if (changed) keymap->reload();
    }

    void send(unsigned keycode, bool down) {
        OwnKeyLedger::shared().posted(keycode, down);
        XTestFakeKeyEvent(d, keycode, down ? True : False, CurrentTime);
    }
};

XTestKeyPoster::XTestKeyPoster() : state_(std::make_unique<State>()) {}

XTestKeyPoster::~XTestKeyPoster() {
    if (state_->d) XCloseDisplay(state_->d);
}

void XTestKeyPoster::press(std::uint16_t keyCode, std::uint64_t flags) {
    // Only copy, paste and the paragraph key depend on the target; the front application is not
    // asked otherwise.
    ChordTarget target;
    const bool copyOrPaste = (flags & KeyFlag::command) && (keyCode == KeyCode::c || keyCode == KeyCode::v);
    const bool paragraph = (keyCode == KeyCode::down || keyCode == KeyCode::up) && (flags & KeyFlag::option);
    std::optional<platform::RunningApp> front;
    if (copyOrPaste || paragraph) {
        if ((front = platform::Workspace::current()->frontmost())) {
            if (copyOrPaste) target.clipboard = front->clipboardKeys;
            auto* atspi = dynamic_cast<AtspiAccessibility*>(platform::Accessibility::current().get());
            if (paragraph && atspi) {
                auto toolkit = atspi->toolkitName(front->pid);
                target.qt = toolkit && (toolkit->starts_with("Qt") || toolkit->starts_with("qt"));
            }
        }
    }
    const auto found = chordFor(keyCode, flags, target);
    if (!found) {
        platform::logLine(std::string("keys: no ") + (keyCode == KeyCode::c ? "copy" : "paste") + " key is known for " +
                          (front && front->name ? *front->name : std::string("the application in front")) +
                          "; nothing sent");
        return;
    }
    const X11Chord& chord = *found;

    auto& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!s.open()) return;
    s.follow();
    std::optional<unsigned> key;
    if (chord.typesLetter) {
        // By the letter, not its position: on a French keyboard Ctrl+A by position would be Ctrl+Q.
        key = s.keymap->keycodeTyping(chord.keysym, s.keymap->currentGroup());
        if (!key) key = s.keymap->keycodeAt(keyCode, isoKeyboard());
    } else if (chord.keysym) {
        if (auto kc = XKeysymToKeycode(s.d, chord.keysym)) key = kc;
    } else {
        key = s.keymap->keycodeAt(chord.position, isoKeyboard());
    }
    if (!key) return;  // no such key on this keyboard: skipped
    std::vector<unsigned> modifiers;
    for (auto sym : chord.modifiers)
        if (auto kc = XKeysymToKeycode(s.d, sym)) modifiers.push_back(kc);

    // A modifier the user holds would combine with the synthetic key (Ctrl held turns Delete into
    // a word deletion): released first, pressed again afterwards if the user still holds it.
    const KeyBits down = masterKeys(s.d);
    std::vector<unsigned> held;
    for (unsigned kc = 8; kc < 256; ++kc)
        if (down[kc] && s.keymap->isChordModifier(kc)) held.push_back(kc);
    for (unsigned kc : held) s.send(kc, false);
    // The XTEST device keeps its own state of each key: one this poster pressed again for a user
    // who has since let go on a keyboard of their own is still down there, though the server
    // reports it up, and a press of it would be dropped as a repeat, leaving the chord without its
    // modifier (Ctrl+A typing "a"). Such a key is released first.
    if (std::any_of(modifiers.begin(), modifiers.end(), [&](unsigned kc) { return !down[kc]; })) {
        const KeyBits xtest = slaveKeys(s.d, SlaveKind::xtest);
        for (unsigned kc : modifiers)
            if (!down[kc] && xtest[kc]) s.send(kc, false);
    }
    for (unsigned kc : modifiers) s.send(kc, true);
    s.send(*key, true);
    s.send(*key, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) s.send(*it, false);
    // Pressed again only what a keyboard of the user's own still holds, as the server reports it
    // now. A hold of another XTEST client is indistinguishable from this poster's own key there,
    // and pressing one again after its release went by would leave the modifier down for good
    // (the trigger's release then never shows, and every later double tap is lost).
    if (!held.empty()) {
        const KeyBits user = slaveKeys(s.d, SlaveKind::user);
        for (unsigned kc : held) {
            if (!user[kc]) continue;
            OwnKeyLedger::shared().pressedForUser(kc);
            s.send(kc, true);
        }
    }
    XSync(s.d, False);
}

// ---------------------------------------------------------------------------------------------
// The source

struct XInputKeySource::Thread {
    Handler handler;
    std::atomic<bool> stop{false};
    std::atomic<bool> enabled{true};
    std::atomic<bool> valid{false};
    int wake = -1;
    std::thread thread;

    std::mutex mutex;
    std::condition_variable readyChanged;
    std::optional<bool> started;
    std::vector<KeyGrab> wanted;
    std::optional<std::uint64_t> wantedHold;  // the window to hold the whole keyboard on
    bool grabsStale = true;
    std::uint64_t wantedGeneration = 0;   // counts the sets handed in
    std::uint64_t appliedGeneration = 0;  // the last of them the server holds
    bool inHandler = false;               // the thread is inside the handler

    // -- The thread's own
    Display* d = nullptr;
    int xiOpcode = -1;
    int xkbEvent = -1;
    int masterKeyboard = 3;
    std::set<int> xtestDevices;
    std::unique_ptr<X11Keymap> keymap;
    bool iso = false;
    unsigned xkbMods = 0;
    int xkbGroup = 0;
    std::set<unsigned> held;
    std::set<std::pair<unsigned, unsigned>> grabbed;  // X key code, modifiers, as the server holds them
    int grabbedOn = -1;                                 // the master keyboard they are held on
    std::vector<KeyGrab> grabs;
    std::optional<std::uint64_t> hold;    // as handed in
    std::optional<std::uint64_t> heldOn;  // the window the server holds the keyboard on for us
    std::optional<unsigned> handBack;     // a key of the held keyboard the handler left, until it is let go of
    struct Press {
        Time time;
        unsigned keycode;
        bool own;
        bool handed;  // already handed over from the raw event
    };
    std::deque<Press> recent;
    // Set once a grabbed key froze the keyboard: the keys let go of while it was frozen come back
    // from the server without their raw releases, so what is held is checked against the server.
    bool heldUnsure = false;

    ~Thread() {
        if (wake >= 0) ::close(wake);
    }

    void announce(bool ok) {
        {
            std::lock_guard lock(mutex);
            started = ok;
        }
        readyChanged.notify_all();
    }

    void run() {
        int event = 0, error = 0;
        int major = 2, minor = 2;
        {
            std::lock_guard first(xinputConnections());
            d = openDisplay();
            if (!d || !XQueryExtension(d, "XInputExtension", &xiOpcode, &event, &error) ||
                XIQueryVersion(d, &major, &minor) != Success) {
                platform::logLine("keys: the display has no XInput 2; the session's keys are not watched");
                if (d) XCloseDisplay(d);
                d = nullptr;
            }
        }
        if (!d) return announce(false);
        int xkbOpcode = 0;
        major = XkbMajorVersion;
        minor = XkbMinorVersion;
        if (XkbQueryExtension(d, &xkbOpcode, &xkbEvent, &error, &major, &minor)) {
            XkbSelectEvents(d, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                            XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
            XkbSelectEventDetails(d, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask,
                                  XkbModifierStateMask | XkbGroupStateMask);
            XkbStateRec state{};
            if (XkbGetState(d, XkbUseCoreKbd, &state) == Success) {
                xkbMods = state.mods;
                xkbGroup = state.group;
            }
        }
        keymap = std::make_unique<X11Keymap>(d);
        iso = isoKeyboard();
        select();
        findDevices();
        XSync(d, False);
        valid = true;
        announce(true);
        while (!stop) {
            takeNewGrabs();
            while (!stop && XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                handle(e);
                takeNewGrabs();  // a handler may have asked for them: before the next key is read
            }
            // Sleeps until the next event, or until stop() or new grabs wake it.
            pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake, POLLIN, 0}};
            ::poll(fds, 2, wake >= 0 ? -1 : 200);
            std::uint64_t n = 0;
            (void)!::read(wake, &n, sizeof n);
        }
        grabs.clear();
        applyGrabs();
        hold.reset();
        applyHold();
        readyChanged.notify_all();  // a caller still waiting for grabs waits no longer
        {
            std::lock_guard closing(xinputConnections());
            XCloseDisplay(d);
        }
        d = nullptr;
        valid = false;
    }

    // Sets the grabs handed in since the last, when there are new ones, and tells who waits.
    void takeNewGrabs() {
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex);
            if (!grabsStale) return;
            grabsStale = false;
            grabs = wanted;
            hold = wantedHold;
            generation = wantedGeneration;
        }
        applyGrabs();
        applyHold();
        {
            std::lock_guard lock(mutex);
            appliedGeneration = std::max(appliedGeneration, generation);
        }
        readyChanged.notify_all();
    }

    void select() {
        Window root = DefaultRootWindow(d);
        unsigned char rawBits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(rawBits, XI_RawKeyPress);
        XISetMask(rawBits, XI_RawKeyRelease);
        unsigned char hierarchyBits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(hierarchyBits, XI_HierarchyChanged);
        XIEventMask masks[2] = {{XIAllMasterDevices, sizeof rawBits, rawBits},
                                {XIAllDevices, sizeof hierarchyBits, hierarchyBits}};
        XISelectEvents(d, root, masks, 2);
    }

    // The master keyboard the grabs go on, and the XTEST devices the program's keys come from.
    void findDevices() {
        xtestDevices.clear();
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(d, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            if (info[i].use == XIMasterKeyboard) masterKeyboard = info[i].deviceid;
            if (info[i].use == XISlaveKeyboard && isXTestDevice(info[i].name)) xtestDevices.insert(info[i].deviceid);
        }
        if (info) XIFreeDeviceInfo(info);
    }

    static unsigned maskOf(std::uint64_t flags) {
        unsigned mask = 0;
        if (flags & KeyFlag::shift) mask |= ShiftMask;
        if (flags & KeyFlag::command) mask |= ControlMask;
        if (flags & KeyFlag::option) mask |= Mod1Mask;
        if (flags & KeyFlag::control) mask |= Mod4Mask;
        return mask;
    }

    // Takes exactly the wanted keys, each with every combination of Caps Lock and Num Lock. A key
    // held already stays held: the server tells of a new keyboard each time the keys come from
    // another device (the user's after the program's own, and back), and a grab let go of and
    // taken again there would leave a moment in which that key reaches the application unseen
    // while its raw event is set aside for the grab.
    void applyGrabs() {
        Window root = DefaultRootWindow(d);
        std::set<std::pair<unsigned, unsigned>> wanted;
        for (const auto& g : grabs) {
            // A letter is grabbed where it sits in the layout group in use.
            std::optional<unsigned> kc;
            if (g.letter.size() == 1) kc = keymap->keycodeTyping(static_cast<unsigned char>(g.letter[0]), xkbGroup);
            if (!kc) kc = keymap->keycodeAt(g.keyCode, iso);
            if (kc) wanted.emplace(*kc, maskOf(g.flags));
        }
        // Grabs on a master keyboard that went away go with it; all are taken again on the new one.
        const bool moved = grabbedOn != masterKeyboard;
        const unsigned locks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
        const auto modifiers = [&](unsigned mods) {
            std::array<XIGrabModifiers, 4> m{};
            for (int i = 0; i < 4; ++i) m[i] = {int(mods | locks[i]), 0};
            return m;
        };
        for (const auto& [kc, mods] : grabbed) {
            if (!moved && wanted.count({kc, mods})) continue;
            auto m = modifiers(mods);
            XIUngrabKeycode(d, grabbedOn, int(kc), root, 4, m.data());
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_KeyPress);
        XISetMask(bits, XI_KeyRelease);
        XIEventMask mask{masterKeyboard, sizeof bits, bits};
        for (const auto& [kc, mods] : wanted) {
            if (!moved && grabbed.count({kc, mods})) continue;
            auto m = modifiers(mods);
            XIGrabKeycode(d, masterKeyboard, int(kc), root, XIGrabModeSync, XIGrabModeAsync, False, &mask, 4, m.data());
        }
        grabbed = std::move(wanted);
        grabbedOn = masterKeyboard;
        XSync(d, False);
    }

    // Holds the whole keyboard on the window handed in, or gives it back. An active grab on that
    // window: the server tells the window that had the focus that it lost it to the grab and the
    // grab's window that it has it, so the application and a screen reader both follow; the keys
    // come to this connection alone, each as a key event of the grab. The server ends the grab
    // itself when the window leaves the screen.
    void applyHold() {
        if (hold == heldOn) return;
        handBack.reset();
        if (heldOn) {
            XIUngrabDevice(d, masterKeyboard, CurrentTime);
            heldOn.reset();
        }
        if (hold) {
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(bits, XI_KeyPress);
            XISetMask(bits, XI_KeyRelease);
            XIEventMask mask{masterKeyboard, sizeof bits, bits};
            const Status status = XIGrabDevice(d, masterKeyboard, Window(*hold), CurrentTime, 0L, XIGrabModeAsync,
                                               XIGrabModeAsync, False, &mask);
            if (status == GrabSuccess)
                heldOn = hold;
            else
                platform::logLine("keys: the keyboard could not be held on the panel's window (grab status " +
                                  std::to_string(status) + ")");
        }
        XSync(d, False);
    }

    void letGoFor(unsigned kc) {
        {
            std::lock_guard lock(mutex);
            wantedHold.reset();
        }
        hold.reset();
        applyHold();
        XTestFakeKeyEvent(d, kc, True, CurrentTime);
        XTestFakeKeyEvent(d, kc, False, CurrentTime);
        XFlush(d);
    }

    // Drops from what is held every key the server no longer holds down (but the one at hand,
    // which the server may have let go of since): a Ctrl of Ctrl+Z the program took would count
    // as held for good, and every later tap of the trigger as a chord. Once all it holds is held,
    // nothing went missing.
    void forgetLetGo(unsigned current) {
        const KeyBits down = masterKeys(d);
        heldUnsure = std::erase_if(held, [&](unsigned kc) { return kc != current && !(kc < 256 && down[kc]); }) > 0;
    }

    std::uint64_t heldFlags() const {
        std::uint64_t flags = 0;
        for (unsigned kc : held) flags |= keymap->flagsOfKey(kc);
        return flags;
    }

    KeyEvent eventFor(unsigned kc, bool own, bool repeat, Time time) {
        KeyEvent e;
        e.stampMs = std::uint32_t(time);
        e.keyCode = keymap->programCode(kc, iso).value_or(0xFFFF);  // a key the program has no code for
        e.flags = heldFlags();
        e.isOwn = own;
        e.isRepeat = repeat;
        return e;
    }

    bool deliver(const KeyEvent& e) {
        if (!enabled || !handler) return false;
        // A caller waiting for new grabs stops waiting while the handler runs: the handler may
        // be waiting for that caller.
        {
            std::lock_guard lock(mutex);
            inHandler = true;
        }
        readyChanged.notify_all();
        const bool swallowed = handler(e);
        std::lock_guard lock(mutex);
        inHandler = false;
        return swallowed;
    }

    bool grabbedKey(const KeyEvent& e) const {
        return std::any_of(grabs.begin(), grabs.end(), [&](const KeyGrab& g) { return g.matches(e); });
    }

    void handle(XEvent& e) {
        if (e.type == xkbEvent) {
            auto* x = reinterpret_cast<XkbAnyEvent*>(&e);
            if (x->xkb_type == XkbStateNotify) {
                auto* s = reinterpret_cast<XkbStateNotifyEvent*>(&e);
                xkbMods = unsigned(s->mods);
                const bool groupChanged = xkbGroup != s->group;
                xkbGroup = s->group;
                // Another layout group in use puts the grabbed letters on other keys.
                if (groupChanged && std::any_of(grabs.begin(), grabs.end(), [](const KeyGrab& g) { return !g.letter.empty(); }))
                    applyGrabs();
            } else if (x->xkb_type == XkbMapNotify || x->xkb_type == XkbNewKeyboardNotify) {
                if (x->xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(reinterpret_cast<XkbMapNotifyEvent*>(&e));
                keymap->reload();
                iso = isoKeyboard();
                applyGrabs();  // the keys may sit at other key codes now
            }
            return;
        }
        if (e.type != GenericEvent || e.xcookie.extension != xiOpcode) return;
        if (!XGetEventData(d, &e.xcookie)) return;
        switch (e.xcookie.evtype) {
            case XI_RawKeyPress:
            case XI_RawKeyRelease: raw(*static_cast<XIRawEvent*>(e.xcookie.data), e.xcookie.evtype == XI_RawKeyPress); break;
            case XI_KeyPress: grabbedPress(*static_cast<XIDeviceEvent*>(e.xcookie.data)); break;
            case XI_KeyRelease:
                if (handBack && *handBack == unsigned(static_cast<XIDeviceEvent*>(e.xcookie.data)->detail)) letGoFor(*handBack);
                break;
            case XI_HierarchyChanged:
                // A keyboard came or went: the devices and grabs are set again.
                findDevices();
                applyGrabs();
                break;
            default: break;
        }
        XFreeEventData(d, &e.xcookie);
    }

    void raw(const XIRawEvent& r, bool down) {
        unsigned kc = unsigned(r.detail);
        bool own = xtestDevices.count(r.sourceid) && OwnKeyLedger::shared().takeOwn(kc, down);
        // Every key down, the program's own included: the poster lets go of a modifier the user
        // holds and presses it again, and the flags follow what the server holds.
        if (down)
            held.insert(kc);
        else
            held.erase(kc);
        if (heldUnsure && (keymap->flagsOfKey(kc) || keymap->isChordModifier(kc))) forgetLetGo(kc);
        if (!down && !xtestDevices.count(r.sourceid) && OwnKeyLedger::shared().takePressedForUser(kc)) {
            OwnKeyLedger::shared().posted(kc, false);
            XTestFakeKeyEvent(d, kc, False, CurrentTime);
            XFlush(d);
        }
        bool repeat = r.flags & XIKeyRepeat;
        if (keymap->flagsOfKey(kc) || keymap->isChordModifier(kc)) {
            if (repeat) return;
            KeyEvent e = eventFor(kc, own, false, r.time);
            e.kind = KeyEvent::Kind::flagsChanged;
            deliver(e);  // modifier changes are never swallowed
            return;
        }
        if (!down) return;
        KeyEvent e = eventFor(kc, own, repeat, r.time);
        e.text = keymap->text(kc, xkbMods, xkbGroup);
        // A grabbed key reaches the handler through its grab, once; so does every key while the
        // keyboard is held.
        bool viaGrab = heldOn || grabbedKey(e);
        recent.push_back({r.time, kc, own, !viaGrab});
        while (recent.size() > 32) recent.pop_front();
        if (!viaGrab) deliver(e);
    }

    void grabbedPress(const XIDeviceEvent& k) {
        unsigned kc = unsigned(k.detail);
        auto it = std::find_if(recent.rbegin(), recent.rend(),
                               [&](const Press& p) { return p.time == k.time && p.keycode == kc; });
        bool swallow = false;
        if (it == recent.rend() || !it->handed) {
            bool own = it != recent.rend() && it->own;
            if (it != recent.rend()) it->handed = true;
            KeyEvent e = eventFor(kc, own, k.flags & XIKeyRepeat, k.time);
            e.text = keymap->text(kc, xkbMods, xkbGroup);
            swallow = deliver(e);
        }
        // The keyboard is frozen until it is let go here: keys typed meanwhile wait in the server.
        // Grabs the handler asked for (Tab opening the follow-up field takes the letters) are set
        // first, so those keys meet them rather than reaching the application.
        const bool held = heldOn.has_value();
        takeNewGrabs();
        if (held) {
            // A key of the held keyboard froze nothing. One the handler leaves (Tab on from the
            // field, a chord) is the application's: once it is let go of, the keyboard is given
            // back and the key typed again where the focus is, as the user's. (Typed while it is
            // still down, on a device it may share with the user's, it would be taken for a
            // repeat, or dropped.)
            if (!swallow && heldOn) handBack = kc;
            return;
        }
        XIAllowEvents(d, k.deviceid, swallow ? XIAsyncDevice : XIReplayDevice, k.time);
        XFlush(d);
        heldUnsure = true;
    }
};

XInputKeySource::XInputKeySource() = default;

XInputKeySource::~XInputKeySource() { stop(); }

bool XInputKeySource::start(Handler handler) {
    stop();
    auto t = std::make_shared<Thread>();
    t->handler = std::move(handler);
    t->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    {
        std::lock_guard lock(mutex_);
        t->enabled = enabled_;
        t->wanted = swallowable_;
        t->wantedHold = heldOn_;
    }
    t->thread = std::thread([t = t.get()] { t->run(); });
    bool ok = false;
    {
        std::unique_lock lock(t->mutex);
        t->readyChanged.wait_for(lock, std::chrono::seconds(5), [&] { return t->started.has_value(); });
        ok = t->started.value_or(false);
    }
    if (!ok) {
        t->stop = true;
        t->thread.join();
        return false;
    }
    std::lock_guard lock(mutex_);
    thread_ = std::move(t);
    return true;
}

void XInputKeySource::stop() { stopOwnThread(mutex_, thread_); }

bool XInputKeySource::isEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void XInputKeySource::setEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
    if (thread_) thread_->enabled = enabled;
}

bool XInputKeySource::isValid() const {
    std::lock_guard lock(mutex_);
    return thread_ && thread_->valid;
}

void XInputKeySource::setSwallowable(std::vector<platform::KeyGrab> keys) {
    std::unique_lock lock(mutex_);
    swallowable_ = std::move(keys);
    handOver(lock, [this](Thread& t) { t.wanted = swallowable_; });
}

void XInputKeySource::holdKeyboard(std::optional<std::uint64_t> window) {
    std::unique_lock lock(mutex_);
    heldOn_ = window;
    handOver(lock, [this](Thread& t) { t.wantedHold = heldOn_; });
}

void XInputKeySource::handOver(std::unique_lock<std::mutex>& lock, const std::function<void(Thread&)>& set) {
    std::shared_ptr<Thread> t = thread_;
    if (!t) return;
    // Handed over in the order they were set; the wait below is outside the source's own lock.
    std::unique_lock threadLock(t->mutex);
    set(*t);
    lock.unlock();
    t->grabsStale = true;
    const std::uint64_t generation = ++t->wantedGeneration;
    std::uint64_t one = 1;
    (void)!::write(t->wake, &one, sizeof one);
    // A key pressed right after this returns (the panel just came up) is held back: wait, briefly,
    // until the server holds the new grabs. The source's own thread applies them after its event.
    if (std::this_thread::get_id() == t->thread.get_id()) return;
    t->readyChanged.wait_for(threadLock, std::chrono::milliseconds(500),
                             [&] { return t->appliedGeneration >= generation || t->inHandler || t->stop; });
}

}  // namespace scrivlet::x11
