#pragma once
// Key events in the program's own terms. Keys are named by the program's virtual key codes and
// modifier flags (below), whatever the desktop calls them; a backend translates its own keys.
//
// KeyPoster sends synthetic key presses to the frontmost application. KeySource hands every key
// the user types (and every modifier change) to one handler, which may swallow it. Every event
// the program posts carries kEventMarker, and the key source reports such events with `isOwn`
// set, so the program never takes its own keys for the user's.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::platform {

// The virtual key codes the program presses or listens for.
namespace KeyCode {
inline constexpr std::uint16_t a = 0;
inline constexpr std::uint16_t z = 6;
inline constexpr std::uint16_t c = 8;
inline constexpr std::uint16_t v = 9;
inline constexpr std::uint16_t u = 32;
inline constexpr std::uint16_t returnKey = 36;
inline constexpr std::uint16_t tab = 48;
inline constexpr std::uint16_t deleteKey = 51;  // backspace
inline constexpr std::uint16_t escape = 53;
inline constexpr std::uint16_t left = 123;
inline constexpr std::uint16_t right = 124;
inline constexpr std::uint16_t down = 125;
inline constexpr std::uint16_t up = 126;
}  // namespace KeyCode

// Modifier flags, combined by OR.
namespace KeyFlag {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t modifiers = shift | control | option | command;
}  // namespace KeyFlag

// Carried by every key event the program posts. One constant for every poster and the source.
inline constexpr std::uint32_t kEventMarker = 0x4C554D4E;

class KeyPoster {
public:
    virtual ~KeyPoster() = default;
    // Posts one key press (key down, then key up, no pause) to the frontmost application, both
    // events marked with kEventMarker. Never reports a failure: an event that cannot be made is
    // skipped.
    virtual void press(std::uint16_t keyCode, std::uint64_t flags) = 0;

    static std::shared_ptr<KeyPoster> current();
    static void install(std::shared_ptr<KeyPoster> poster);  // nullptr: none (nothing is sent)
};

struct KeyEvent {
    enum class Kind { keyDown, flagsChanged };
    Kind kind = Kind::keyDown;
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;  // KeyFlag bits held
    // The text the key types (UTF-8, at most 8 UTF-16 units); empty for modifiers and keys that
    // type nothing.
    std::string text;
    bool isRepeat = false;  // held down and repeating
    bool isOwn = false;     // posted by this program (it carried kEventMarker)
    // When the desktop saw the key, in milliseconds on its own clock (wrapping); none where it
    // does not say. A key source's thread may hand a key over late on a busy machine, and later
    // for one key than for the next: the time between two keys is read from these.
    std::optional<std::uint32_t> stampMs;
};

// A key the handler may swallow: the key code with exactly these modifiers held. A grab with a
// letter is the key that types that letter (lower case) in the layout in use, wherever it sits: on
// a French keyboard the letter z is not at the position of the key code for Z, which types w
// there. The key code then stands for a key whose text is not known.
struct KeyGrab {
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    std::string letter;

    bool operator==(const KeyGrab&) const = default;
    bool matches(const KeyEvent& e) const {
        if (e.kind != KeyEvent::Kind::keyDown || (e.flags & KeyFlag::modifiers) != flags) return false;
        if (letter.empty() || e.text.empty()) return e.keyCode == keyCode;
        return e.text.size() == letter.size() &&
               std::equal(e.text.begin(), e.text.end(), letter.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
               });
    }
};

class KeySource {
public:
    // Answers true to swallow the key (it then does not reach the application). Called on the key
    // source's own thread for every key-down and modifier change; it must answer at once and
    // never wait for the main thread.
    using Handler = std::function<bool(const KeyEvent&)>;

    // Posted on NotificationCenter::standard() when the desktop switched the source off (it then
    // hands over nothing until setEnabled(true)).
    static constexpr std::string_view kSwitchedOff = "platform.keySource.switchedOff";

    virtual ~KeySource() = default;
    // Starts handing keys to the handler; false when the desktop refuses (no permission).
    virtual bool start(Handler handler) = 0;
    virtual void stop() = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    // Whether the source still works at all (a stopped or broken source is not valid).
    virtual bool isValid() const = 0;
    // The keys the handler may swallow. A desktop can withhold only keys it claimed beforehand, so
    // every other key is still handed over but goes on to the application whatever the handler
    // answers. Replaces the previous set; off the source's own thread it returns once the desktop
    // withholds the new set, or after a short bound.
    virtual void setSwallowable(std::vector<KeyGrab> keys) = 0;
    // While a window is named, the whole keyboard is the handler's through that window, which the
    // desktop tells that it holds the keyboard (a screen reader follows it there): every key-down
    // is handed over and none reaches an application. None gives the keyboard back, and so does
    // the window leaving the screen. Off the source's own thread it returns once the desktop holds
    // the keyboard so, or after a short bound. A desktop that cannot does nothing.
    virtual void holdKeyboard(std::optional<std::uint64_t> window) { (void)window; }

    static std::shared_ptr<KeySource> current();
    static void install(std::shared_ptr<KeySource> source);  // nullptr: none
};

}  // namespace scrivlet::platform
