#include "core/text/OutsideText.h"

#include <unicode/uchar.h>

#include <array>
#include <cstdint>

#include "core/text/KeyScrub.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "core/text/Utf8Internal.h"

namespace scrivlet::text {
namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;

// Characters that show nothing themselves and change how the text around them reads or joins:
// the Arabic letter mark, the Mongolian vowel separator, the zero-width space, non-joiner and
// joiner, the direction marks, embeddings, overrides and isolates, the word joiner and the
// invisible operators, and the zero-width no-break space.
constexpr std::array<char32_t, 22> kInvisible = {0x061C, 0x180E, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x202A,
                                                 0x202B, 0x202C, 0x202D, 0x202E, 0x2060, 0x2061, 0x2062, 0x2063,
                                                 0x2064, 0x2066, 0x2067, 0x2068, 0x2069, 0xFEFF};

int invisibleIndex(char32_t c) {
    if (c != 0x061C && c != 0x180E && c != 0xFEFF && (c < 0x200B || c > 0x2069)) return -1;
    for (std::size_t k = 0; k < kInvisible.size(); ++k)
        if (kInvisible[k] == c) return static_cast<int>(k);
    return -1;
}

// Which of the invisible characters a text holds, one bit each.
std::uint32_t invisiblesIn(std::string_view s) {
    std::uint32_t held = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        i += detail::asciiPrefix(s.data() + i, s.size() - i);
        if (i >= s.size()) break;
        char32_t c;
        detail::decodeNextChecked(s, i, c);
        if (const int k = invisibleIndex(c); k >= 0) held |= 1u << k;
    }
    return held;
}

bool isFinalByte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// The end of a control sequence's parameters and final byte, from `i` just after its introducer.
std::size_t afterCsi(std::string_view s, std::size_t i) {
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x3F) ++i;
    if (i < s.size() && isFinalByte(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// The end of a control string (OSC, DCS, SOS, PM, APC), from `i` just after its introducer: past
// its terminator (BEL, ESC \ or ST), or, when it is left open, at the next control character,
// which is then read on its own.
std::size_t afterString(std::string_view s, std::size_t i) {
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0x07) return i + 1;
        if (b == 0x1B) return i + 1 < s.size() && s[i + 1] == '\\' ? i + 2 : i;
        if (b < 0x20 || b == 0x7F) return i;
        if (b == 0xC2 && i + 1 < s.size()) {
            const auto next = static_cast<unsigned char>(s[i + 1]);
            if (next == 0x9C) return i + 2;
            if (next >= 0x80 && next <= 0x9F) return i;
        }
        ++i;
    }
    return i;
}

// The end of the escape sequence whose ESC stands at `i`.
std::size_t afterEscape(std::string_view s, std::size_t i) {
    ++i;
    if (i >= s.size()) return i;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == '[') return afterCsi(s, i + 1);
    if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') return afterString(s, i + 1);
    // Intermediate bytes, then the final byte (ESC ( B, ESC 7, ESC c and their like).
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x2F) ++i;
    if (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x30 && static_cast<unsigned char>(s[i]) <= 0x7E) ++i;
    return i;
}

// The end of what a C1 control (U+0080 to U+009F, two bytes from `i`) takes with it.
std::size_t afterC1(std::string_view s, std::size_t i, char32_t c) {
    i += 2;
    if (c == 0x9B) return afterCsi(s, i);
    if (c == 0x9D || c == 0x90 || c == 0x98 || c == 0x9E || c == 0x9F) return afterString(s, i);
    return i;
}

bool joinsEmoji(char32_t previous) {
    return isExtendedPictographic(previous) || previous == 0xFE0F || (previous >= 0x1F3FB && previous <= 0x1F3FF);
}

// One pass: `kept` says which invisible characters stay (all of them for withoutControls).
std::string cleaned(std::string_view s, std::uint32_t kept) {
    std::string out;
    out.reserve(s.size());
    char32_t previous = 0;  // the last scalar written
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t plain = detail::asciiPrefix(s.data() + i, s.size() - i);
        // Printable ASCII, tabs and line feeds go as they are.
        std::size_t run = 0;
        while (run < plain) {
            const auto b = static_cast<unsigned char>(s[i + run]);
            if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F) break;
            ++run;
        }
        if (run > 0) {
            out.append(s.data() + i, run);
            previous = static_cast<unsigned char>(s[i + run - 1]);
            i += run;
            continue;
        }
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (b == 0x1B) {
                i = afterEscape(s, i);
            } else if (b == '\r') {
                if (i + 1 >= s.size() || s[i + 1] != '\n') out.push_back('\n'), previous = '\n';
                ++i;
            } else {
                ++i;  // another C0 control or DEL
            }
            continue;
        }
        const std::size_t start = i;
        char32_t c;
        const bool wellFormed = detail::decodeNextChecked(s, i, c);
        if (!wellFormed) {
            out.append("\xEF\xBF\xBD");
            previous = c;
            continue;
        }
        if (c >= 0x80 && c <= 0x9F) {
            i = afterC1(s, start, c);
            continue;
        }
        if (const int k = invisibleIndex(c); k >= 0 && !(kept & (1u << k))) {
            if (c != kZeroWidthJoiner || !joinsEmoji(previous)) continue;
            std::size_t next = i;
            if (next >= s.size() || !isExtendedPictographic(nextScalar(s, next))) continue;
        }
        out.append(s.data() + start, i - start);
        previous = c;
    }
    return out;
}

// The text without the key this process hands to its service, read as the text shows it.
std::string keyless(std::string text) {
    const KeyScrub& scrub = keyOutOfSight();
    return scrub.empty() ? text : scrub(text);
}

}  // namespace

std::string withoutControls(std::string_view text) { return keyless(cleaned(text, ~std::uint32_t{0})); }

std::string fromOutside(std::string_view text, std::string_view draft) {
    return keyless(cleaned(text, invisiblesIn(draft)));
}

std::size_t hiddenLength(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        if (b == 0x1B) return afterEscape(s, i) - i;
        return (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F ? 1 : 0;
    }
    std::size_t next = i;
    char32_t c;
    if (!detail::decodeNextChecked(s, next, c)) return 0;
    if (c >= 0x80 && c <= 0x9F) return afterC1(s, i, c) - i;
    const auto u = static_cast<UChar32>(c);
    if (invisibleIndex(c) >= 0 || u_charType(u) == U_FORMAT_CHAR || u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return next - i;
    return 0;
}

std::string outsideNoteLine(std::string_view line, std::string_view draft) {
    return trimmed(replaceAll(fromOutside(line, draft), "\n", " "));
}

std::string oneLine(std::string_view text) { return replaceAll(terminalSafe(keyless(std::string(text))), "\n", "\\n"); }

}  // namespace scrivlet::text
