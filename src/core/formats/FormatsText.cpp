#include "core/formats/FormatsText.h"

#include <algorithm>

#include "core/text/Unicode.h"

namespace scrivlet::formats::detail {

std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const auto at = s.find(separator, start);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

std::size_t findIgnoringAsciiCase(std::string_view haystack, std::string_view needle,
                                  std::size_t from) {
    if (needle.size() > haystack.size()) return std::string_view::npos;
    const auto it = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(std::min(from, haystack.size())),
                                haystack.end(), needle.begin(), needle.end(),
                                [](char a, char b) { return text::asciiLower(a) == text::asciiLower(b); });
    if (it == haystack.end() && !needle.empty()) return std::string_view::npos;
    return static_cast<std::size_t>(it - haystack.begin());
}

std::string escapeHtml(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    appendEscapedHtml(out, s);
    return out;
}

void appendEscapedHtml(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

std::string escapeAttribute(std::string_view s) {
    return replaceAll(escapeHtml(s), "\"", "&quot;");
}

bool isShortcode(std::string_view s) {
    if (s.size() < 3 || s.front() != ':' || s.back() != ':') return false;
    return std::ranges::all_of(s.substr(1, s.size() - 2), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '+' || c == '\'' || c == '-';
    });
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::size_t leadingSpaces(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    return n;
}

}  // namespace scrivlet::formats::detail
