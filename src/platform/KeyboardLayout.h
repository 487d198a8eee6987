#pragma once
// The current keyboard layout, asked which character a physical key prints, so that hints can name
// keys as they are engraved on the user's own keyboard. Keys are named by the program's virtual
// key codes (the codes key events carry into the core). The X11 backend installs a layout read
// from the desktop's keymap; tests install the fixture's.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace scrivlet::platform {

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The text (UTF-8) the key types with no modifier held, exactly as the layout gives it
    // (possibly white space, or a dead key's own character); none when it types nothing.
    virtual std::optional<std::string> printedText(std::uint16_t keyCode) const = 0;
    // The name of the keysym the key gives at its first level ("Control_R", "ISO_Level3_Shift",
    // "space", "a"); none when the layout has nothing there.
    virtual std::optional<std::string> keysymName(std::uint16_t keyCode) const = 0;
    // Whether the keyboard is an ISO one (it has the section key above Tab).
    virtual bool isISO() const = 0;

    // The installed layout, or nullptr when none is known.
    static std::shared_ptr<const KeyboardLayout> current();
    static void install(std::shared_ptr<const KeyboardLayout> layout);  // nullptr: none
};

}  // namespace scrivlet::platform
