#pragma once
// Percent-encoding for addresses (a query value, a file's path).
#include <string>
#include <string_view>

namespace scrivlet::text {

// Every byte but the unreserved characters (letters, digits, "-", "_", ".", "~") and those in
// `alsoPlain` written as %XX.
inline std::string percentEncoded(std::string_view value, std::string_view alsoPlain = {}) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~' || alsoPlain.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

}  // namespace scrivlet::text
