#include "backends/x11/KeyNames.h"

#include <X11/X.h>

#include <array>
#include <utility>

#include "platform/Keys.h"

namespace scrivlet::x11 {
namespace {

struct Entry {
    std::string_view name;
    std::uint16_t code;
};

// Every position but the one that depends on the keyboard's shape (TLDE, LSGT: see below).
constexpr std::array kKeys = std::to_array<Entry>({
    // Letters, by the US position.
    {"AC01", 0}, {"AC02", 1}, {"AC03", 2}, {"AC04", 3}, {"AC06", 4}, {"AC05", 5}, {"AB01", 6}, {"AB02", 7},
    {"AB03", 8}, {"AB04", 9}, {"AB05", 11}, {"AD01", 12}, {"AD02", 13}, {"AD03", 14}, {"AD04", 15},
    {"AD06", 16}, {"AD05", 17}, {"AD09", 31}, {"AD07", 32}, {"AD08", 34}, {"AD10", 35}, {"AC09", 37},
    {"AC07", 38}, {"AC08", 40}, {"AB06", 45}, {"AB07", 46},
    // The digit row.
    {"AE01", 18}, {"AE02", 19}, {"AE03", 20}, {"AE04", 21}, {"AE06", 22}, {"AE05", 23}, {"AE12", 24},
    {"AE09", 25}, {"AE07", 26}, {"AE11", 27}, {"AE08", 28}, {"AE10", 29},
    // Punctuation; BKSL is also the ISO key left of Return (its alias AC12).
    {"AD12", 30}, {"AD11", 33}, {"AC11", 39}, {"AC10", 41}, {"BKSL", 42}, {"AB08", 43}, {"AB10", 44},
    {"AB09", 47},
    // Editing and navigation.
    {"RTRN", 36}, {"TAB", 48}, {"SPCE", 49}, {"BKSP", 51}, {"ESC", 53}, {"INS", 114}, {"HOME", 115},
    {"PGUP", 116}, {"DELE", 117}, {"END", 119}, {"PGDN", 121}, {"LEFT", 123}, {"RGHT", 124},
    {"DOWN", 125}, {"UP", 126},
    // Modifiers: Control is the program's Command, Alt its Option, Super its Control.
    {"RCTL", 54}, {"LCTL", 55}, {"LFSH", 56}, {"CAPS", 57}, {"LALT", 58}, {"LWIN", 59}, {"RTSR", 60},
    {"RALT", 61}, {"RWIN", 62},
    // Function keys.
    {"FK01", 122}, {"FK02", 120}, {"FK03", 99}, {"FK04", 118}, {"FK05", 96}, {"FK06", 97}, {"FK07", 98},
    {"FK08", 100}, {"FK09", 101}, {"FK10", 109}, {"FK11", 103}, {"FK12", 111}, {"FK13", 105},
    {"FK14", 107}, {"FK15", 113}, {"FK16", 106}, {"FK17", 64}, {"FK18", 79}, {"FK19", 80}, {"FK20", 90},
    // The keypad.
    {"KPDL", 65}, {"KPMU", 67}, {"KPAD", 69}, {"NMLK", 71}, {"KPDV", 75}, {"KPEN", 76}, {"KPSU", 78},
    {"KPEQ", 81}, {"KP0", 82}, {"KP1", 83}, {"KP2", 84}, {"KP3", 85}, {"KP4", 86}, {"KP5", 87},
    {"KP6", 88}, {"KP7", 89}, {"KP8", 91}, {"KP9", 92},
    // Volume.
    {"VOL+", 72}, {"VOL-", 73}, {"MUTE", 74},
});

constexpr std::uint16_t kSection = 10;  // above Tab on an ISO keyboard
constexpr std::uint16_t kGrave = 50;    // above Tab elsewhere; beside the left Shift on ISO

}  // namespace

std::optional<std::uint16_t> keyCodeOfKeyName(std::string_view name, bool iso) {
    if (name == "TLDE") return iso ? kSection : kGrave;
    if (name == "LSGT") return iso ? std::optional<std::uint16_t>(kGrave) : std::nullopt;
    for (const auto& e : kKeys)
        if (e.name == name) return e.code;
    return std::nullopt;
}

std::optional<std::string_view> keyNameOfKeyCode(std::uint16_t keyCode, bool iso) {
    if (keyCode == kSection) return iso ? std::optional<std::string_view>("TLDE") : std::nullopt;
    if (keyCode == kGrave) return iso ? "LSGT" : "TLDE";
    for (const auto& e : kKeys)
        if (e.code == keyCode) return e.name;
    return std::nullopt;
}

std::uint64_t keyFlagsOfModifierState(unsigned state) {
    std::uint64_t flags = 0;
    if (state & ShiftMask) flags |= platform::KeyFlag::shift;
    if (state & ControlMask) flags |= platform::KeyFlag::command;
    if (state & Mod1Mask) flags |= platform::KeyFlag::option;
    if (state & Mod4Mask) flags |= platform::KeyFlag::control;
    return flags;
}

}  // namespace scrivlet::x11
