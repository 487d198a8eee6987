#pragma once
// The server's keymap as the key source and the key poster read it, through Xlib's XKB on the
// caller's own connection: which program key code each X key code is (by its XKB name), which
// key types a letter in a layout group, and which keys are modifiers.
#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace scrivlet::x11 {

class X11Keymap {
public:
    // Reads the keymap of the connection's core keyboard.
    explicit X11Keymap(Display* d);
    ~X11Keymap();
    X11Keymap(const X11Keymap&) = delete;
    X11Keymap& operator=(const X11Keymap&) = delete;

    // Reads it again (after the server's keymap changed).
    void reload();

    std::optional<std::uint16_t> programCode(unsigned keycode, bool iso) const;
    std::optional<unsigned> keycodeAt(std::uint16_t programCode, bool iso) const;
    // The key that types `sym` at its first level in `group`, else in another group.
    std::optional<unsigned> keycodeTyping(unsigned long sym, int group) const;
    // The program's modifier flags a held key adds (none for a key that is no modifier).
    std::uint64_t flagsOfKey(unsigned keycode) const { return keycode < 256 ? modifierFlags_[keycode] : 0; }
    // The keys that, held, change what a synthetic key means: Shift, Control, Alt, Super and the
    // third level (not Caps Lock or Num Lock).
    bool isChordModifier(unsigned keycode) const { return keycode < 256 && chordModifier_[keycode]; }
    // The text a key types with the given XKB modifier state and group.
    std::string text(unsigned keycode, unsigned mods, int group) const;
    // The locked layout group the server reports now (one round trip).
    int currentGroup() const;

private:
    Display* d_;
    void* desc_ = nullptr;  // XkbDescPtr
    std::array<std::string, 256> names_{};
    std::array<std::uint64_t, 256> modifierFlags_{};
    std::array<bool, 256> chordModifier_{};
};

}  // namespace scrivlet::x11
