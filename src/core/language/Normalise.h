#pragma once
// The one form of line ends the prompt and the guard read a text in, with the change-notes marker
// removed. Pure; callable from any thread.
#include <string>
#include <string_view>

namespace scrivlet::Prompts {

// Removes "<<<ADDED>>>"; U+FFFC and U+2028 become "\n", U+2029 "\n\n", "\r\n" and "\r" "\n".
std::string normalise(std::string_view text);

}  // namespace scrivlet::Prompts
