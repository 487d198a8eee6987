#pragma once
// The table of longest common subsequences of two sequences of ids, in bounded memory, for the
// word diff of the notes and the word edits of the writer.
//
// L[i][j] is the length of the longest common subsequence of a[i:] and b[j:]. A walk that aligns
// the two needs two neighbouring rows at a time, moving down. Instead of the whole
// (n+1) x (m+1) table, every k-th row (k about the square root of n) is kept from one backward
// pass; a block of k rows is filled again from the checkpoint below it when the walk enters the
// block. The values are the table's own, so an alignment read from them is the same, tie rule
// included; memory grows with the square root of n times m instead of n times m, for twice the
// work.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace scrivlet::text {

class LcsRows {
public:
    // Both sequences must outlive the table.
    LcsRows(const std::vector<int>& a, const std::vector<int>& b);

    // Row i of the table, 0 <= i <= n. Rows i and i + 1 may be held at once.
    const std::vector<std::uint32_t>& row(std::size_t i);

private:
    void fill(std::size_t i, const std::vector<std::uint32_t>& next, std::vector<std::uint32_t>& cur) const;
    void loadBlock(std::size_t start);

    const std::vector<int>& a_;
    const std::vector<int>& b_;
    std::size_t n_, m_, k_;
    std::unordered_map<std::size_t, std::vector<std::uint32_t>> checkpoints_;
    std::vector<std::vector<std::uint32_t>> block_;
    std::size_t blockStart_ = 0;
};

}  // namespace scrivlet::text
