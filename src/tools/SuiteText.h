#pragma once
// Small texts the guard suite's checks put into their details.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::GuardChecks {

// The items between straight double quotes, comma-separated, in brackets.
std::string listText(const std::vector<std::string>& items);
// The items joined with single spaces.
std::string spaced(const std::vector<std::string>& items);
// The text, or `none` when there is none.
std::string orNone(const std::optional<std::string>& text, std::string_view none);
// How often `needle` occurs in `text`, without overlaps.
std::size_t occurrences(std::string_view text, std::string_view needle);

}  // namespace scrivlet::GuardChecks
