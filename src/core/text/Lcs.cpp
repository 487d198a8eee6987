#include "core/text/Lcs.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace scrivlet::text {

// Row i is a bit vector V over b read backwards: bit p stands for b[m - 1 - p], and L[i][j] is
// the number of zero bits among the lowest m - j. Row n is all ones; a row follows from the one
// below it by V' = (V + U) | (V - U), where U holds the bits of V at the places of a[i] in b.

LcsRows::LcsRows(const std::vector<int>& a, const std::vector<int>& b)
    : a_(a), n_(a.size()), m_(b.size()), words_(m_ / 64 + 1),
      k_(std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n_ + 1)))))),
      matches_(words_, 0) {
    for (std::size_t j = 0; j < m_; ++j) places_[b[j]].push_back(m_ - 1 - j);
    Bits next(words_, ~std::uint64_t{0}), cur(words_, 0);
    checkpoints_[n_] = next;
    for (std::size_t i = n_; i-- > 0;) {
        step(i, next, cur);
        if (i % k_ == 0) checkpoints_[i] = cur;
        std::swap(next, cur);
    }
}

void LcsRows::step(std::size_t i, const Bits& next, Bits& cur) {
    const auto it = places_.find(a_[i]);
    if (it == places_.end()) {
        cur = next;
        return;
    }
    std::fill(matches_.begin(), matches_.end(), 0);
    for (std::size_t p : it->second) matches_[p / 64] |= next[p / 64] & (std::uint64_t{1} << (p % 64));
    std::uint64_t carry = 0, borrow = 0;
    for (std::size_t w = 0; w < words_; ++w) {
        const std::uint64_t v = next[w], u = matches_[w];
        const std::uint64_t sum1 = v + u;
        const std::uint64_t sum = sum1 + carry;
        carry = (sum1 < v) | (sum < sum1);
        const std::uint64_t diff1 = v - u;
        const std::uint64_t diff = diff1 - borrow;
        borrow = (v < u) | (diff1 < borrow);
        cur[w] = sum | diff;
    }
}

std::uint32_t LcsRows::at(std::size_t i, std::size_t j) {
    const Bits& v = bits(i);
    const std::size_t width = m_ - j;
    std::size_t ones = 0;
    for (std::size_t w = 0; w < width / 64; ++w) ones += static_cast<std::size_t>(std::popcount(v[w]));
    if (const std::size_t rest = width % 64)
        ones += static_cast<std::size_t>(std::popcount(v[width / 64] & ((std::uint64_t{1} << rest) - 1)));
    return static_cast<std::uint32_t>(width - ones);
}

const LcsRows::Bits& LcsRows::bits(std::size_t i) {
    if (auto it = checkpoints_.find(i); it != checkpoints_.end()) return it->second;
    const std::size_t start = (i / k_) * k_;
    if (start != blockStart_ || block_.empty()) loadBlock(start);
    return block_[i - start];
}

void LcsRows::loadBlock(std::size_t start) {
    const std::size_t end = std::min(start + k_, n_);  // a checkpoint
    block_.assign(end - start, Bits(words_, 0));
    const Bits* next = &checkpoints_.at(end);
    for (std::size_t i = end; i-- > start;) {
        step(i, *next, block_[i - start]);
        next = &block_[i - start];
    }
    blockStart_ = start;
}

}  // namespace scrivlet::text
