/*
 * Works in whole-string passes, each on the result of the one before.
 */
#include "core/language/Normalise.h"

#include "core/text/TextOps.h"

namespace scrivlet::Prompts {

std::string normalise(std::string_view input) {
    std::string s = textops::replaceAll(input, "<<<ADDED>>>", "");
    s = textops::replaceAll(s, "\xEF\xBF\xBC", "\n");    // U+FFFC
    s = textops::replaceAll(s, "\xE2\x80\xA8", "\n");    // U+2028
    s = textops::replaceAll(s, "\xE2\x80\xA9", "\n\n");  // U+2029
    // Must run before the lone "\r" pass, or "\r\n" would become two line breaks.
    s = textops::replaceAll(s, "\r\n", "\n");
    s = textops::replaceAll(s, "\r", "\n");
    return s;
}

}  // namespace scrivlet::Prompts
