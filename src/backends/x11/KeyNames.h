#pragma once
// The one table between the keyboard's positions as XKB names them ("AC01" for the key right of
// Caps Lock, "RCTL" for the right Control key) and the program's virtual key codes, which name
// keys by position too. The key source, the key poster and the keyboard layout all go through it,
// so a key reported, a key posted and a key labelled are the same key.
#include <cstdint>
#include <optional>
#include <string_view>

namespace scrivlet::x11 {

// The key code at an XKB key name (canonical name, without angle brackets), or none for a key
// the program has no code for. On an ISO keyboard the key above Tab ("TLDE") is 10 and the extra
// key beside the left Shift ("LSGT") is 50; on any other keyboard "TLDE" is 50.
std::optional<std::uint16_t> keyCodeOfKeyName(std::string_view name, bool iso);

// The XKB key name of a key code, the reverse of keyCodeOfKeyName.
std::optional<std::string_view> keyNameOfKeyCode(std::uint16_t keyCode, bool iso);

// The program's modifier flags (platform::KeyFlag) for an X11 modifier state: Control is the
// program's Command, Alt (Mod1) its Option, Super (Mod4) its Control, Shift its Shift. Lock and
// the other modifier bits have no flag.
std::uint64_t keyFlagsOfModifierState(unsigned state);

}  // namespace scrivlet::x11
