#pragma once
// The clean-up every whole answer of the service passes before the output guard sees it: no
// control character or escape sequence in it (text::withoutControls), no white space around it,
// no code fence around it, no straight quotes around it, and the dashes models like settled the
// way the program writes them.
#include <string>
#include <string_view>

namespace scrivlet::Sanitizer {

std::string clean(std::string_view text);

// Dashes between two figures and dashes that open a line follow the guard's dash rule ("9 – 5"
// → "9-5", "— item" → "- item"). Every other spaced em or en dash becomes a comma: " — " and
// "— " give ", ", " —" gives ","; then doubled commas, a space before a comma, and a comma
// before a full stop or a colon are tidied. A dash with no space on either side is left alone.
std::string replacePunctuationDashes(std::string_view text);

}  // namespace scrivlet::Sanitizer
