#pragma once
// Small string helpers shared by the rich-text conversions of this folder. Not a public API: the
// other libraries use the text kit (core/text) directly.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/Strings.h"
#include "core/text/Unicode.h"

namespace scrivlet::formats::detail {

// How many times one link's address is written, in Markdown or in a delta: once per differently
// marked piece (and line) of its text. An ordinary link needs a few; further pieces of one link
// go out without it, so that a long address around a page of pieces cannot make the output grow
// with their product.
inline constexpr std::size_t kMostPiecesPerLink = 8;

// The text split at every occurrence of the separator, empty pieces kept ("" gives one piece).
std::vector<std::string_view> split(std::string_view s, char separator);

using text::contains;
using text::join;
using text::replaceAll;

// ASCII-only case folding: the names and markers this folder looks for are ASCII, and folding
// only ASCII letters keeps byte offsets valid in the original text.
using text::asciiLower;
std::size_t findIgnoringAsciiCase(std::string_view haystack, std::string_view needle,
                                  std::size_t from = 0);

// Text content for HTML: "&", "<" and ">" as entities, in that order.
std::string escapeHtml(std::string_view s);
// The same written at the end of `out`.
void appendEscapedHtml(std::string& out, std::string_view s);
// An attribute value written between double quotes: escapeHtml plus the double quote.
std::string escapeAttribute(std::string_view s);

using text::debugQuoted;

// Whether s is an emoji shortcode as a whole: ":" + one or more of A-Z a-z 0-9 _ + ' - + ":".
bool isShortcode(std::string_view s);

// The value of an ASCII hexadecimal digit (either letter case), or -1 for any other character.
int hexDigitValue(char c);
inline bool isHexDigit(char c) { return hexDigitValue(c) >= 0; }

// Leading U+0020 spaces of s.
std::size_t leadingSpaces(std::string_view s);

}  // namespace scrivlet::formats::detail
