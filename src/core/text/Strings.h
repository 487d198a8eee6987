#pragma once
// Plain byte-string operations every module uses: substring tests, replacement and joining.
// They compare bytes exactly (no case folding, no normalisation).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::text {

inline bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
inline bool startsWith(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
inline bool endsWith(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

// ASCII letters lower-cased, every other byte kept: for names that protocols define in ASCII
// (schemes, hosts, header names), where full Unicode case mapping would be wrong.
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAsciiLetterOrDigit(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9'); }
// Whether every byte is ASCII: then each character is one byte.
inline bool isAscii(std::string_view s) {
    // Thirty-two bytes at a time: a byte outside ASCII has its high bit set.
    std::size_t i = 0;
    for (; i + 32 <= s.size(); i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, s.data() + i, sizeof w);
        if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080u) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}
inline std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

// printf's formatting into a string of exactly the length it needs (a log line with a long
// application name is never cut). The pattern is the caller's own literal.
template <class... A>
std::string format(const char* pattern, A... args) {
    const int n = std::snprintf(nullptr, 0, pattern, args...);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, args...);
    return out;
}

// Every occurrence of `from` replaced by `to`, left to right, without overlap; an empty `from`
// leaves the text as it is.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::string join(const std::vector<std::string_view>& parts, std::string_view separator);

}  // namespace scrivlet::text
