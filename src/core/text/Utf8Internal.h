#pragma once
// Private helpers of the text kit: bounded UTF-8 decoding shared by the .cpp files of this folder.
// Not for use outside src/core/text.
#include <unicode/utext.h>
#include <unicode/utf8.h>
#include <unicode/utf16.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace scrivlet::text::detail {

inline bool isAscii(unsigned char c) { return c < 0x80; }

// Number of leading ASCII bytes of [p, p + n).
inline std::size_t asciiPrefix(const char* p, std::size_t n) {
    std::size_t i = 0;
    while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) break;
        i += 8;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    return i;
}

// Decodes the scalar at i (i < s.size()) and advances i; ill-formed input yields U+FFFD and
// advances past one maximal ill-formed subpart. Never reads at or past s.size().
inline char32_t decodeNext(std::string_view s, std::size_t& i) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const std::size_t n = s.size();
    UChar32 c;
    U8_NEXT(p, i, n, c);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// Like decodeNext but reports whether the sequence was well formed.
inline bool decodeNextChecked(std::string_view s, std::size_t& i, char32_t& out) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const std::size_t n = s.size();
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) {
        out = U'\uFFFD';
        return false;
    }
    out = static_cast<char32_t>(c);
    return true;
}

// Decodes the scalar that ends at i (0 < i <= s.size()) and moves i back to its start.
inline char32_t decodePrevious(std::string_view s, std::size_t& i) {
    // A sequence is at most four bytes long, so a window of four bytes behind i is enough and
    // keeps the int32_t indexes of ICU's helper small whatever the size of s.
    const std::size_t base = i >= 4 ? i - 4 : 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data() + base);
    std::int32_t j = static_cast<std::int32_t>(i - base);
    UChar32 c;
    U8_PREV(p, 0, j, c);
    i = base + static_cast<std::size_t>(j);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.append("\xEF\xBF\xBD");
    }
}

// True when s is well-formed UTF-8.
inline bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        i += asciiPrefix(s.data() + i, n - i);
        if (i >= n) break;
        char32_t c;
        if (!decodeNextChecked(s, i, c)) return false;
    }
    return true;
}

// A UText over a UTF-8 buffer, closed on scope exit. Native indexes are byte offsets.
class Utf8Text {
public:
    explicit Utf8Text(std::string_view s) {
        static const char empty[1] = {0};
        utext_openUTF8(&ut_, s.empty() ? empty : s.data(), static_cast<int64_t>(s.size()), &status_);
    }
    ~Utf8Text() { utext_close(&ut_); }
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;
    UText* get() { return &ut_; }
    bool ok() const { return U_SUCCESS(status_); }

private:
    UText ut_ = UTEXT_INITIALIZER;
    UErrorCode status_ = U_ZERO_ERROR;
};

// s itself when well formed, otherwise a copy with every maximal ill-formed subpart replaced by
// U+FFFD. `storage` holds the copy.
inline std::string_view wellFormed(std::string_view s, std::string& storage) {
    if (validUtf8(s)) return s;
    storage.clear();
    storage.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        char32_t c;
        if (decodeNextChecked(s, i, c)) storage.append(s.data() + start, i - start);
        else storage.append("\xEF\xBF\xBD");
    }
    return storage;
}

}  // namespace scrivlet::text::detail
