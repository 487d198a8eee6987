#pragma once
// Small texts the guard suite's checks put into their details.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/language/NoteText.h"
#include "platform/Geometry.h"

namespace scrivlet::GuardChecks {

// The items between straight double quotes, comma-separated, in brackets.
std::string listText(const std::vector<std::string>& items);
// The items joined with single spaces.
std::string spaced(const std::vector<std::string>& items);
// The text, or `none` when there is none.
std::string orNone(const std::optional<std::string>& text, std::string_view none);
// A rectangle as "(x, y, width, height)" in points, fractions shown as they are.
std::string rectText(const Rect& r);
// How often a needle occurs in a text, without overlaps.
using notetext::occurrences;

}  // namespace scrivlet::GuardChecks
