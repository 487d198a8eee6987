#pragma once
// Small string operations shared by the prompt assembly, the guard, the notes and the memory: plain
// substring replacement, the named word splits ("at non-letters", "at non-alphanumerics",
// "at whitespace", "at single spaces"), trimming by a set of characters, lines. Strings are UTF-8;
// character tests look at a character's (grapheme cluster's) first scalar unless a function says
// it works on scalars. Every split drops empty pieces unless it says otherwise.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/Strings.h"

namespace scrivlet::textops {

// The plain string operations of the text kit, under the names this module has always used.
using text::contains;
using text::endsWith;
using text::join;
using text::replaceAll;
using text::startsWith;

// The first scalar of a character (0 for an empty string).
char32_t firstScalar(std::string_view character);
bool isLetter(std::string_view character);     // first scalar is a letter (L*)
bool isDigit(std::string_view character);      // first scalar is a decimal digit (Nd)
bool isWhiteSpace(std::string_view character); // first scalar has White_Space
bool isUppercase(std::string_view character);  // first scalar has Uppercase
bool isLowercase(std::string_view character);  // first scalar has Lowercase

// Pieces between characters that are neither a letter nor "'" ("at non-letters").
std::vector<std::string_view> splitAtNonLetters(std::string_view s);
// Pieces between scalars outside letters, marks and numbers ("at non-alphanumerics").
std::vector<std::string_view> splitAtNonAlphanumerics(std::string_view s);
// Pieces between White_Space scalars (line breaks included).
std::vector<std::string_view> splitAtWhitespace(std::string_view s);
// Pieces between occurrences of one ASCII character (" " for "at single spaces").
std::vector<std::string_view> splitAt(std::string_view s, char separator);
// Pieces at each line feed, empty pieces kept.
std::vector<std::string_view> lines(std::string_view s);

// Removes, from both ends (or one), every character that is one of the characters listed in
// `set` (each a UTF-8 character).
std::string_view trimCharacters(std::string_view s, std::string_view set);
std::string_view trimCharactersStart(std::string_view s, std::string_view set);
std::string_view trimCharactersEnd(std::string_view s, std::string_view set);

}  // namespace scrivlet::textops
