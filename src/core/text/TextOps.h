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
// Calls f with each piece splitAtWhitespace makes, in order, without a list of them: a long
// text's pieces are read once and need not all be held.
template <class F>
void forEachWhitespacePiece(std::string_view s, F&& f);
// Pieces between occurrences of one ASCII character (" " for "at single spaces").
std::vector<std::string_view> splitAt(std::string_view s, char separator);
// Pieces at each line feed, empty pieces kept.
std::vector<std::string_view> lines(std::string_view s);

// Removes, from both ends (or one), every character that is one of the characters listed in
// `set` (each a UTF-8 character).
std::string_view trimCharacters(std::string_view s, std::string_view set);
std::string_view trimCharactersStart(std::string_view s, std::string_view set);
std::string_view trimCharactersEnd(std::string_view s, std::string_view set);

// The White_Space scalars of ASCII are tab, line feed, vertical tab, form feed, carriage return
// and space: they are told apart without a property lookup.
inline bool isAsciiWhiteSpace(unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); }

bool isWhiteSpaceScalar(std::string_view s, std::size_t& i);  // reads one scalar from i

template <class F>
void forEachWhitespacePiece(std::string_view s, F&& f) {
    std::size_t start = 0, i = 0;
    while (i < s.size()) {
        const std::size_t at = i;
        const auto b = static_cast<unsigned char>(s[i]);
        bool separator;
        if (b < 0x80) {
            separator = isAsciiWhiteSpace(b);
            ++i;
        } else {
            separator = isWhiteSpaceScalar(s, i);
        }
        if (separator) {
            if (at > start) f(s.substr(start, at - start));
            start = i;
        }
    }
    if (start < s.size()) f(s.substr(start));
}

}  // namespace scrivlet::textops
