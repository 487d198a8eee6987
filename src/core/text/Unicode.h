#pragma once
// The text kit: every Unicode question the rest of the program asks goes through here, and only
// this folder talks to ICU. Strings are UTF-8; "characters" are extended grapheme clusters unless
// a function says it counts UTF-16 code units or Unicode scalars. Invalid UTF-8 is read as
// U+FFFD per maximal bad sequence and never read past the end of the buffer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::text {

// --- Counting and slicing -------------------------------------------------------------------

std::size_t graphemeCount(std::string_view s);
// The first n grapheme clusters of s (all of s when it has fewer).
std::string_view graphemePrefix(std::string_view s, std::size_t n);
// The last n grapheme clusters of s.
std::string_view graphemeSuffix(std::string_view s, std::size_t n);
// Byte offsets of every grapheme boundary, starting with 0 and ending with s.size().
std::vector<std::size_t> graphemeBoundaries(std::string_view s);
std::vector<std::string_view> graphemes(std::string_view s);
// Calls f with each grapheme cluster of s in order until f answers false, keeping none.
void forEachGrapheme(std::string_view s, const std::function<bool(std::string_view)>& f);

std::size_t utf16Length(std::string_view s);
// UTF-16 offset of a UTF-8 byte offset (an offset inside a sequence counts as its start;
// past the end clamps to the length).
std::size_t utf16Offset(std::string_view s, std::size_t byteOffset);
// UTF-8 byte offset of a UTF-16 offset (an offset inside a surrogate pair rounds down to the
// pair's start; past the end clamps to s.size()).
std::size_t byteOffsetOfUtf16(std::string_view s, std::size_t utf16Offset);
std::u16string toUtf16(std::string_view s);
std::string fromUtf16(std::u16string_view s);  // unpaired surrogates become U+FFFD

std::size_t scalarCount(std::string_view s);
std::vector<char32_t> scalars(std::string_view s);
std::string fromScalar(char32_t c);
// Decodes the scalar at byte offset i and advances i past it; U+FFFD for a bad sequence.
// At or past the end it returns 0 and sets i to s.size().
char32_t nextScalar(std::string_view s, std::size_t& i);
// Decodes the scalar that ends at byte offset i and moves i back to its start (an i past the
// end counts as s.size()). At 0 it returns 0.
char32_t previousScalar(std::string_view s, std::size_t& i);

bool isValidUtf8(std::string_view s);
std::string sanitizeUtf8(std::string_view s);  // bad sequences become U+FFFD

// --- Trimming -------------------------------------------------------------------------------

enum class TrimSet {
    whitespaceAndNewlines,   // every White_Space character, line breaks included
    whitespace,              // White_Space without the line and paragraph breaks
    spacesAndTabs,           // " " and "\t" only
    spacesTabsAndLineBreaks  // " ", "\t", "\n" and "\r" only
};
std::string_view trim(std::string_view s, TrimSet set = TrimSet::whitespaceAndNewlines);
std::string_view trimStart(std::string_view s, TrimSet set = TrimSet::whitespaceAndNewlines);
std::string_view trimEnd(std::string_view s, TrimSet set = TrimSet::whitespaceAndNewlines);
inline std::string trimmed(std::string_view s, TrimSet set = TrimSet::whitespaceAndNewlines) {
    return std::string(trim(s, set));
}
bool isBlank(std::string_view s);  // empty after trimming white space and newlines

// --- Case -----------------------------------------------------------------------------------

// Full case mapping with the root locale (no Turkish dotless i, "ß" upper-cases to "SS").
std::string lower(std::string_view s);
std::string upper(std::string_view s);
// Upper-cases the first grapheme and leaves the rest as it is.
std::string capitalizedFirst(std::string_view s);
// Title case the way a platform's "capitalized" does it: the first letter of every word upper,
// the rest lower.
std::string capitalizedWords(std::string_view s);
bool equalsIgnoringCase(std::string_view a, std::string_view b);  // by full case folding
// Full case folding, as case-insensitive matching compares text.
std::string caseFolded(std::string_view s);

// --- Character classes (on one scalar) ------------------------------------------------------

bool isLetter(char32_t c);        // general category L*
bool isMark(char32_t c);          // M*
bool isDigit(char32_t c);         // Nd
bool isNumber(char32_t c);        // N*
bool isAlphanumeric(char32_t c);  // letters, marks and numbers
bool isWhiteSpace(char32_t c);    // the White_Space property
bool isNewline(char32_t c);       // U+000A–U+000D, U+0085, U+2028, U+2029
bool isPunctuation(char32_t c);   // P*
bool isSymbol(char32_t c);        // S*
bool isControl(char32_t c);       // Cc
bool isFormat(char32_t c);        // Cf
bool isOtherSymbol(char32_t c);   // So (emoji among them)
bool isPrivateUse(char32_t c);    // Co
bool isUppercase(char32_t c);     // Uppercase property
bool isLowercase(char32_t c);     // Lowercase property
bool isEmoji(char32_t c);                 // Emoji property (note: digits, '#' and '*' have it)
bool isEmojiPresentation(char32_t c);     // Emoji_Presentation property
bool isExtendedPictographic(char32_t c);  // Extended_Pictographic property
// A grapheme cluster that displays as an emoji: it holds a scalar with Emoji_Presentation, or
// an Emoji scalar followed by U+FE0F, or a keycap sequence, or a regional-indicator pair.
bool isEmojiGrapheme(std::string_view grapheme);

// --- Normalisation --------------------------------------------------------------------------

std::string nfc(std::string_view s);
std::string nfd(std::string_view s);
// True when the two strings are canonically equivalent (equal after NFC).
bool canonicallyEqual(std::string_view a, std::string_view b);

// --- Log forms ----------------------------------------------------------------------------

// The one form in which a log line quotes a text: between double quotes, with double quotes,
// backslashes, tabs, line feeds and carriage returns escaped, and every other control character
// (C0, DEL, C1) and every direction override or isolate (U+202A to U+202E, U+2066 to U+2069)
// written as "\u{…}" in hexadecimal, so that a text read from another application never reaches a
// log or a terminal raw or reordered.
std::string debugQuoted(std::string_view s);
// A text shown on a terminal as it stands (line feeds and tabs kept, no quotes added), with every
// other character of the debug form's escape set (carriage returns, the other control characters,
// the direction overrides and isolates) written as the debug form writes it, so that a text read
// from another application cannot move the cursor, clear the screen or reorder the line.
std::string terminalSafe(std::string_view s);

// --- Words ----------------------------------------------------------------------------------

// The words of s by the Unicode word-break rules, keeping only segments that hold a letter or a
// number; each is a view into s.
std::vector<std::string_view> words(std::string_view s);

}  // namespace scrivlet::text
