/*
 * Turns bytes into padded Base64 text and back, both ways through a 24-bit value that holds three
 * bytes or four 6-bit digits. Decoding is strict: a length that is not a multiple of four, a
 * character outside the alphabet or padding before the end gives nullopt. Empty input gives an
 * empty result both ways.
 */
#include "platform/Base64.h"

namespace scrivlet::platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet, so the two must change together; '=' gives -1 like any other foreign
// character.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < in.size(); i += 3) {
        std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left: 0x41 becomes 0x410000, whose top two digits are 16 and 16, giving "QQ==".
    if (i + 1 == in.size()) {
        std::uint32_t v = in[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view in) {
    if (in.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        bool last = i + 4 == in.size();
        int a = base64Value(in[i]), b = base64Value(in[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        int pad = 0;
        // Padding counts only in the last group. In "QQ=A" pad stays 0, so the '=' reaches
        // base64Value and is rejected.
        if (last && in[i + 3] == '=') pad = in[i + 2] == '=' ? 2 : 1;
        int c = pad >= 2 ? 0 : base64Value(in[i + 2]);
        int d = pad >= 1 ? 0 : base64Value(in[i + 3]);
        if (c < 0 || d < 0) return std::nullopt;
        std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        // Each '=' drops one byte: "TWE=" has pad 1 and yields the two bytes of "Ma".
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

}  // namespace scrivlet::platform
