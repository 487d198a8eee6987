#pragma once
// Key labels as printed on the user's own keyboard, from the current keyboard layout.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::kit::KeyboardLabels {

// Virtual key codes of the two keys that can sit above Tab.
inline constexpr std::uint16_t kISOSectionKey = 10;
inline constexpr std::uint16_t kGraveKey = 50;

// The upper-cased character the key prints in the current layout without modifiers, trimmed of
// white space and line ends; none when no layout is known or the key prints nothing visible.
std::optional<std::string> character(std::uint16_t keyCode);

// The label of the key above Tab (left of the 1 key); never empty.
std::string aboveTab();

// What a PC key cap prints for the key's level-1 keysym in the current layout: "Ctrl" for
// Control_L/R, "Alt" for Alt_L/R, "AltGr" for ISO_Level3_Shift, "Super" for Super_L/R, the keysym
// name otherwise; none when no layout is known or it has nothing there.
std::optional<std::string> keyLabel(std::uint16_t keyCode);
// The same for a keysym name.
std::string keyLabelOfKeysym(std::string_view keysymName);

}  // namespace scrivlet::kit::KeyboardLabels
