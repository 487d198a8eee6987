#pragma once
// Key labels as printed on the user's own keyboard, from the current keyboard layout.
#include <cstdint>
#include <optional>
#include <string>

namespace scrivlet::kit::KeyboardLabels {

// Virtual key codes of the two keys that can sit above Tab.
inline constexpr std::uint16_t kISOSectionKey = 10;
inline constexpr std::uint16_t kGraveKey = 50;

// The upper-cased character the key prints in the current layout without modifiers, trimmed of
// white space and line ends; none when no layout is known or the key prints nothing visible.
std::optional<std::string> character(std::uint16_t keyCode);

// The label of the key above Tab (left of the 1 key); never empty.
std::string aboveTab();

}  // namespace scrivlet::kit::KeyboardLabels
