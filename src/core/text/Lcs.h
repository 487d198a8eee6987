#pragma once
// The table of longest common subsequences of two sequences of ids, in bounded memory, for the
// word diff of the notes and the word edits of the writer.
//
// L[i][j] is the length of the longest common subsequence of a[i:] and b[j:]. A walk that aligns
// the two reads two neighbouring rows at a time, moving down. A row is kept as a bit vector over
// b (bit-parallel: 64 cells of the table per machine word), from which L[i][j] is a count of bits.
// Instead of every row, every k-th row (k about the square root of n) is kept from one backward
// pass; a block of k rows is computed again from the checkpoint below it when the walk enters the
// block. The values are the table's own, so an alignment read from them is the same, tie rule
// included.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace scrivlet::text {

class LcsRows {
public:
    // Both sequences must outlive the table.
    LcsRows(const std::vector<int>& a, const std::vector<int>& b);

    // L[i][j], 0 <= i <= n, 0 <= j <= m. Rows i and i + 1 may be read in turn at no extra cost.
    std::uint32_t at(std::size_t i, std::size_t j);

private:
    using Bits = std::vector<std::uint64_t>;
    // Row i from row i + 1.
    void step(std::size_t i, const Bits& next, Bits& cur);
    const Bits& bits(std::size_t i);
    void loadBlock(std::size_t start);

    const std::vector<int>& a_;
    std::size_t n_, m_, words_, k_;
    // For each id of b, the bits that stand for its places (b read from its end).
    std::unordered_map<int, std::vector<std::size_t>> places_;
    std::unordered_map<std::size_t, Bits> checkpoints_;
    std::vector<Bits> block_;
    std::size_t blockStart_ = 0;
    Bits matches_;
};

}  // namespace scrivlet::text
