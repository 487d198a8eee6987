#pragma once
// Where in a text any of a few terms stands, in one pass for all of them. Each position is first
// asked whether its two bytes begin some term (a bit for each of the 65,536 pairs of bytes), and
// only then compared with the terms that begin with its byte. Seeking each term with its own pass
// would read a long text once a term, and compare at every place its first byte occurs. For terms
// sought ignoring ASCII case, the text is lower-cased a block at a time rather than copied whole.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::text {

class TermStarts {
public:
    // The terms are kept as views: they must outlive the table. Empty terms are never reported.
    explicit TermStarts(std::span<const std::string_view> terms) : terms_(terms.begin(), terms.end()) {
        std::array<std::uint32_t, 257> count{};
        for (std::string_view t : terms_)
            if (!t.empty()) ++count[byte(t, 0) + 1];
        for (std::size_t b = 0; b < 256; ++b) count[b + 1] += count[b];
        firstAt_ = count;
        byFirst_.resize(count[256]);
        for (std::size_t k = 0; k < terms_.size(); ++k) {
            const std::string_view t = terms_[k];
            if (t.empty()) continue;
            byFirst_[count[byte(t, 0)]++] = static_cast<std::uint32_t>(k);
            if (t.size() > 1) {
                mark(byte(t, 0) << 8 | byte(t, 1));
            } else {
                // A term of one byte begins wherever its byte stands, whatever follows.
                for (unsigned second = 0; second < 256; ++second) mark(byte(t, 0) << 8 | second);
            }
        }
    }

    // Calls f(k, at) for each term k that stands whole in `text` at an offset `at` below `limit`,
    // by offset and, at one offset, in the order the terms were given. f returns false to stop.
    template <class F>
    void forEach(std::string_view text, std::size_t limit, F&& f) const {
        limit = std::min(limit, text.size());
        for (std::size_t at = 0; at < limit; ++at) {
            const unsigned first = byte(text, at);
            const unsigned pair = first << 8 | (at + 1 < text.size() ? byte(text, at + 1) : 0u);
            if (!(bits_[pair >> 6] >> (pair & 63) & 1)) continue;
            for (std::uint32_t i = firstAt_[first]; i < firstAt_[first + 1]; ++i) {
                const std::uint32_t k = byFirst_[i];
                if (text.substr(at).starts_with(terms_[k]) && !f(static_cast<std::size_t>(k), at)) return;
            }
        }
    }

private:
    static unsigned byte(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }
    void mark(unsigned pair) { bits_[pair >> 6] |= std::uint64_t{1} << (pair & 63); }

    std::vector<std::string_view> terms_;
    std::array<std::uint64_t, 1024> bits_{};
    std::array<std::uint32_t, 257> firstAt_{};  // the terms of first byte b: byFirst_[firstAt_[b], firstAt_[b + 1])
    std::vector<std::uint32_t> byFirst_;
};

// The bytes of `from` with the ASCII capitals lower-cased, eight at a time, into `to`; whether any
// of the first `own` is outside ASCII.
inline bool lowerAscii(std::string_view from, char* to, std::size_t own) {
    // The mask of the first `own` bytes of a word takes its low-order bytes as the first in memory.
    static_assert(std::endian::native == std::endian::little);
    constexpr std::uint64_t kHigh = 0x8080808080808080u, kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= from.size(); i += 8) {
        std::uint64_t x;
        std::memcpy(&x, from.data() + i, 8);
        if (i < own) high |= i + 8 <= own ? x : x & (~std::uint64_t{0} >> (8 * (8 - (own - i))));
        // A byte is a capital when it is ASCII, at least "A" and not above "Z".
        const std::uint64_t seven = x & kLow7;
        const std::uint64_t capital = (seven + 0x3F3F3F3F3F3F3F3Fu) & ~(seven + 0x2525252525252525u) & ~x & kHigh;
        x |= capital >> 2;
        std::memcpy(to + i, &x, 8);
    }
    for (; i < from.size(); ++i) {
        const char c = from[i];
        to[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (i < own) high |= static_cast<unsigned char>(c);
    }
    return (high & kHigh) != 0;
}

// The text with its ASCII capitals lower-cased, a block at a time into a buffer small enough to
// stay in the nearest cache, each block carrying the first `overlap` bytes of the next so that
// what begins in a block is seen whole. f(block, start, own, outsideAscii) is given the block, its
// offset in the text, how many of its bytes are its own and whether any of those is outside
// ASCII; it returns false to stop.
template <class F>
void forEachLoweredBlock(std::string_view text, std::size_t overlap, F&& f) {
    constexpr std::size_t kBlock = std::size_t{16} << 10;
    std::string block;
    for (std::size_t start = 0; start < text.size(); start += kBlock) {
        const std::size_t own = std::min(kBlock, text.size() - start);
        const std::size_t end = std::min(text.size(), start + own + overlap);
        block.resize(end - start);
        const bool outsideAscii = lowerAscii(text.substr(start, end - start), block.data(), own);
        if (!f(std::string_view(block), start, own, outsideAscii)) return;
    }
}

// For each term (given case-folded), whether the case-folded text holds it, all sought in one
// pass. An ASCII text is folded a block at a time as it is read, another whole.
std::vector<bool> foldedHolds(std::span<const std::string_view> terms, std::string_view text);

}  // namespace scrivlet::text
