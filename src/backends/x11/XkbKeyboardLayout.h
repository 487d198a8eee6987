#pragma once
// The keyboard layout of the X server's keymap, through xkbcommon.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/KeyboardLayout.h"

struct xkb_keymap;

namespace scrivlet::x11 {

// One group of one keymap, read once: what each key prints at its first level, and whether the
// keyboard is an ISO one. Safe to share between threads.
class XkbKeyboardLayout final : public platform::KeyboardLayout {
public:
    // `model` and `layouts` are the keymap's rules names ("pc105", "de" or "us,fr").
    XkbKeyboardLayout(xkb_keymap* keymap, std::uint32_t group, std::string_view model, std::string_view layouts);

    std::optional<std::string> printedText(std::uint16_t keyCode) const override;
    std::optional<std::string> keysymName(std::uint16_t keyCode) const override;
    bool isISO() const override { return iso_; }

    // X11 does not know the keyboard's shape. Debian's keyboard setup writes pc105 for most
    // keyboards, US ones included, so pc102 and pc105 count as ISO unless the first layout is US.
    static bool isISOModel(std::string_view model, std::string_view layouts);

private:
    std::map<std::uint16_t, std::string> texts_;
    std::map<std::uint16_t, std::string> names_;
    bool iso_ = false;
};

// The layout of the display's keyboard, kept current: the first question reads the server's
// keymap (bounded, on a connection of its own), and from then on a thread follows the server's
// keymap, rules names and locked group, so each answer comes from the layout in use. Without a
// usable display it answers nothing and is not ISO.
class DesktopKeyboardLayout final : public platform::KeyboardLayout {
public:
    DesktopKeyboardLayout();
    ~DesktopKeyboardLayout() override;

    std::optional<std::string> printedText(std::uint16_t keyCode) const override;
    std::optional<std::string> keysymName(std::uint16_t keyCode) const override;
    bool isISO() const override;

    struct Watch;

private:
    std::shared_ptr<const XkbKeyboardLayout> snapshot() const;
    std::shared_ptr<Watch> watch_;
};

}  // namespace scrivlet::x11
