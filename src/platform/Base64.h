#pragma once
// Standard Base64 (RFC 4648 alphabet, with padding, no line breaks): binary values in the settings
// files and the window captures sent with a prompt.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::platform {

std::string base64Encode(std::span<const std::uint8_t> bytes);
// Strict: none for a length that is not a multiple of four, a character outside the alphabet or
// misplaced padding.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace scrivlet::platform
