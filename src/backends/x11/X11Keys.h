#pragma once
// The session's keys on an X11 desktop: the key source (XInput2 raw events, and passive grabs for
// the keys the handler may swallow) and the key poster (XTest). XTest events carry no marker, and
// XInput2 reports the program's own keys from the same XTEST device as any other XTest client's,
// so the poster notes each key it posts in a short ledger and the source marks the matching XTEST
// events as the program's own.
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Keys.h"
#include "platform/Workspace.h"

namespace scrivlet::x11 {

// The keys the program posted and has not yet seen come back, shared by the poster and the source.
class OwnKeyLedger {
public:
    static OwnKeyLedger& shared();
    // Before posting: an X key code going down or up.
    void posted(unsigned keycode, bool down);
    // For an event from the XTEST device: whether it is one the program posted (it is then taken
    // off the ledger).
    bool takeOwn(unsigned keycode, bool down);
    // A modifier the poster pressed again on the XTEST device for a user holding it on a keyboard
    // of their own. XTEST keeps it down after the user lets go there; the source lets go of it on
    // XTEST too, so no XTEST client's next press of it is dropped as a repeat.
    void pressedForUser(unsigned keycode);
    bool takePressedForUser(unsigned keycode);
    struct Entry;

private:
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::bitset<256> pressedForUser_;
};

// An X11 key chord: modifier keysyms, then the key, by keysym or (keysym 0) by the program's key
// code at its position.
struct X11Chord {
    std::vector<unsigned long> modifiers;
    unsigned long keysym = 0;
    std::uint16_t position = 0;
    bool typesLetter = false;  // a letter: posted as the key that types it in the current layout

    bool operator==(const X11Chord&) const = default;
};

// What the chord depends on in the frontmost application.
struct ChordTarget {
    platform::ClipboardKeys clipboard = platform::ClipboardKeys::standard;  // its copy and paste keys
    bool qt = false;  // a Qt application
};

// What a program key press becomes for the frontmost application, or none when no key is known to
// do it there. Command and Control both become Ctrl, Option Alt. Copy and paste take the
// application's own keys: Ctrl+Shift+C and V in most terminals (Ctrl+C would interrupt the
// terminal's program); in the xterm family no copy key (selecting copies) and Shift+Insert to
// paste; in a terminal whose keys are unknown, nothing. Command-Up (the document's start) is
// Ctrl+Home; Shift-Option-Down (to the paragraph's end, extending the selection) is GTK's
// Ctrl+Shift+Down, while Qt has no paragraph key on X11 and extends by a line with Shift+Down, a
// paragraph unless it wraps (the path that uses it verifies the selection by copying it before it
// replaces anything).
std::optional<X11Chord> chordFor(std::uint16_t keyCode, std::uint64_t flags, ChordTarget target);

class XTestKeyPoster final : public platform::KeyPoster {
public:
    XTestKeyPoster();
    ~XTestKeyPoster() override;
    // Releases the chord modifiers the user holds, posts the chord, then presses again those a
    // keyboard of the user's own still holds; every event noted as the program's own. Callable
    // from any thread.
    void press(std::uint16_t keyCode, std::uint64_t flags) override;

    struct State;

private:
    std::unique_ptr<State> state_;
};

class XInputKeySource final : public platform::KeySource {
public:
    XInputKeySource();
    ~XInputKeySource() override;
    bool start(Handler handler) override;
    void stop() override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    bool isValid() const override;
    void setSwallowable(std::vector<platform::KeyGrab> keys) override;
    void holdKeyboard(std::optional<std::uint64_t> window) override;

    struct Thread;

private:
    // Hands the keys to withhold and the window to hold the keyboard on to the source's thread,
    // and waits (briefly) until the server holds them; lets go of `lock` (on mutex_) first.
    void handOver(std::unique_lock<std::mutex>& lock, const std::function<void(Thread&)>& set);

    std::shared_ptr<Thread> thread_;
    std::vector<platform::KeyGrab> swallowable_;
    std::optional<std::uint64_t> heldOn_;
    bool enabled_ = true;
    mutable std::mutex mutex_;
};

}  // namespace scrivlet::x11
