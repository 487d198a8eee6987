#include "core/text/Lcs.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <unordered_map>

namespace scrivlet::text {

namespace {

using Word = std::uint64_t;
constexpr std::size_t kBits = 64;
// Bands of at most this many rows are filled whole: their rows take about as much memory as the
// match masks, m words.
constexpr std::size_t kBand = 64;

std::size_t wordsFor(std::size_t bits) { return (bits + kBits - 1) / kBits; }

// A row of the table as bits over the columns in reverse: bit t stands for column j = m - 1 - t and
// is 1 when L(i, j) == L(i, j + 1). So L(i, j) is the number of zero bits below bit m - j, and a
// row depends on the bits of the row below at the same or lower positions only: the columns from
// j on need the bits below m - j, and nothing else.
class Walker {
public:
    Walker(const std::vector<int>& a, const std::vector<int>& b, LcsTie tie)
        : a_(a), b_(b), n_(a.size()), m_(b.size()), tie_(tie) {
        // The columns of each element of b, as bits; an element of a that b lacks matches nothing.
        std::unordered_map<int, std::size_t> index;
        std::vector<std::size_t> count;
        symbolOfB_.resize(m_);
        for (std::size_t j = 0; j < m_; ++j) {
            const auto [it, added] = index.try_emplace(b[j], count.size());
            if (added) count.push_back(0);
            ++count[it->second];
            symbolOfB_[j] = it->second;
        }
        symbolOfA_.resize(n_);
        for (std::size_t i = 0; i < n_; ++i) {
            const auto it = index.find(a[i]);
            symbolOfA_[i] = it == index.end() ? kNone : it->second;
        }
        // A frequent symbol (at least m / 64 occurrences, so at most 64 of them) has a whole mask;
        // a rare one a list of its bits, set into a scratch row when needed.
        const std::size_t words = wordsFor(m_);
        dense_.assign(count.size(), kNone);
        start_.assign(count.size() + 1, 0);
        for (std::size_t s = 0; s < count.size(); ++s) {
            if (count[s] * kBits >= m_) {
                dense_[s] = masks_.size() / std::max<std::size_t>(words, 1);
                masks_.resize(masks_.size() + words, 0);
            }
            start_[s + 1] = start_[s] + (dense_[s] == kNone ? count[s] : 0);
        }
        positions_.resize(start_.back());
        std::vector<std::size_t> filled(start_.begin(), start_.end() - 1);
        for (std::size_t t = 0; t < m_; ++t) {
            const std::size_t s = symbolOfB_[m_ - 1 - t];
            if (dense_[s] != kNone) masks_[dense_[s] * words + t / kBits] |= Word{1} << (t % kBits);
            else positions_[filled[s]++] = static_cast<std::uint32_t>(t);
        }
        scratch_.assign(words, 0);
    }

    std::vector<LcsStep> walk() {
        out_.reserve(n_ + m_);
        if (n_ > 0) {
            std::vector<Word> bottom(wordsFor(m_), ~Word{0});  // L(n, j) == 0 for every j
            rows(0, n_, bottom.data());
        }
        for (; j_ < m_; ++j_) out_.push_back(LcsStep::second);
        return std::move(out_);
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Turns row i + 1 into row i over its first `words` words.
    void advance(Word* v, std::size_t i, std::size_t bits) {
        const std::size_t s = symbolOfA_[i];
        if (s == kNone) return;  // no column matches: the row is the one below
        const std::size_t words = wordsFor(bits);
        const Word* match;
        std::size_t from = start_[s], to = from;
        if (dense_[s] != kNone) {
            match = masks_.data() + dense_[s] * wordsFor(m_);
        } else {
            while (to < start_[s + 1] && positions_[to] < bits) {
                scratch_[positions_[to] / kBits] |= Word{1} << (positions_[to] % kBits);
                ++to;
            }
            if (to == from) return;  // none of its columns is in view
            match = scratch_.data();
        }
        Word carry = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const Word x = v[w];
            const Word u = x & match[w];
            const Word sum = x + u;
            const Word next = sum + carry;
            carry = static_cast<Word>(sum < x) | static_cast<Word>(next < sum);
            v[w] = next | (x & ~u);
        }
        for (std::size_t k = from; k < to; ++k) scratch_[positions_[k] / kBits] = 0;
    }

    // L(i, j) from row i: the zero bits below bit m - j.
    std::size_t length(const Word* row, std::size_t j) const {
        const std::size_t bits = m_ - j;
        std::size_t ones = 0;
        const std::size_t full = bits / kBits;
        for (std::size_t w = 0; w < full; ++w) ones += static_cast<std::size_t>(std::popcount(row[w]));
        if (bits % kBits) ones += static_cast<std::size_t>(std::popcount(row[full] & ((Word{1} << (bits % kBits)) - 1)));
        return bits - ones;
    }
    // L(i, j) - L(i, j + 1), for j < m.
    std::size_t rise(const Word* row, std::size_t j) const {
        const std::size_t t = m_ - 1 - j;
        return ((row[t / kBits] >> (t % kBits)) & 1) ? 0 : 1;
    }

    // Walks from (r0, j_) until the walk enters row r1, given row r1 over the columns from j_ on.
    void rows(std::size_t r0, std::size_t r1, const Word* bottom) {
        if (j_ == m_) {
            // b is used up: the rest of a is dropped.
            out_.insert(out_.end(), r1 - r0, LcsStep::first);
            i_ = r1;
            return;
        }
        const std::size_t bits = m_ - j_;
        const std::size_t words = wordsFor(bits);
        if (r1 - r0 <= kBand) {
            band(r0, r1, bottom, bits);
            return;
        }
        const std::size_t middle = r0 + (r1 - r0) / 2;
        std::vector<Word> row(bottom, bottom + words);
        for (std::size_t i = r1; i-- > middle;) advance(row.data(), i, bits);
        rows(r0, middle, row.data());
        row = {};
        rows(middle, r1, bottom);
    }

    void band(std::size_t r0, std::size_t r1, const Word* bottom, std::size_t bits) {
        const std::size_t words = wordsFor(bits);
        block_.resize((r1 - r0) * words);
        const auto rowOf = [&](std::size_t i) -> const Word* {
            return i == r1 ? bottom : block_.data() + (i - r0) * words;
        };
        for (std::size_t i = r1; i-- > r0;) {
            Word* row = block_.data() + (i - r0) * words;
            std::copy(rowOf(i + 1), rowOf(i + 1) + words, row);
            advance(row, i, bits);
        }
        // L(i, j) and L(i + 1, j) where the walk stands, kept up to date as it moves along a row.
        std::size_t here = 0, below = 0;
        const auto enterRow = [&] {
            if (i_ < r1 && j_ < m_) {
                here = length(rowOf(i_), j_);
                below = length(rowOf(i_ + 1), j_);
            }
        };
        enterRow();
        while (i_ < r1) {
            if (j_ == m_) {
                out_.push_back(LcsStep::first);
                ++i_;
                continue;
            }
            if (a_[i_] == b_[j_]) {
                out_.push_back(LcsStep::both);
                ++i_;
                ++j_;
                enterRow();
                continue;
            }
            const std::size_t right = here - rise(rowOf(i_), j_);  // L(i, j + 1)
            const bool dropFirst = tie_ == LcsTie::dropFirst ? below >= right : below > right;
            if (dropFirst) {
                out_.push_back(LcsStep::first);
                ++i_;
                enterRow();
            } else {
                out_.push_back(LcsStep::second);
                below -= rise(rowOf(i_ + 1), j_);
                here = right;
                ++j_;
            }
        }
    }

    const std::vector<int>& a_;
    const std::vector<int>& b_;
    const std::size_t n_, m_;
    const LcsTie tie_;
    std::vector<LcsStep> out_;
    std::size_t i_ = 0, j_ = 0;

    std::vector<std::size_t> symbolOfA_, symbolOfB_;
    std::vector<std::size_t> dense_;       // per symbol: its mask's number, or kNone
    std::vector<Word> masks_;              // the dense symbols' masks, wordsFor(m) words each
    std::vector<std::size_t> start_;       // per symbol: where its bits start in positions_
    std::vector<std::uint32_t> positions_;  // the rare symbols' bits, ascending per symbol
    std::vector<Word> scratch_;            // all zero between calls of advance
    std::vector<Word> block_;
};

}  // namespace

std::vector<LcsStep> lcsWalk(const std::vector<int>& a, const std::vector<int>& b, LcsTie tie) {
    return Walker(a, b, tie).walk();
}

}  // namespace scrivlet::text
