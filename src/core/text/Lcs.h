#pragma once
// The alignment of two sequences of ids along a longest common subsequence, for the word diff of
// the notes and the word edits of the writer.
//
// L(i, j) is the length of the longest common subsequence of a[i:] and b[j:]. The walk starts at
// (0, 0); where a[i] and b[j] are equal it takes them together, otherwise it drops one of them,
// the one the tie rule names whenever dropping it keeps L (so a tie goes its way), else the other.
// Once one sequence is used up, the rest of the other is dropped.
//
// The walk needs two neighbouring rows of the table at a time, moving down, and the table is
// filled from the bottom. Rows are kept as bits (whether L grows by one from one column to the
// next), a row from the one below in one pass of word-wide additions. The walk over a band of rows
// first fills the band's middle row from its bottom row, walks the upper half with that row as its
// bottom and then the lower half, down to bands of a few dozen rows that are filled whole. Memory
// is linear in the two lengths; the time is that of filling the table about log2(n / 64) / 2 + 2
// times, at 64 cells a word.
#include <cstdint>
#include <vector>

namespace scrivlet::text {

enum class LcsStep : std::uint8_t {
    both,    // a[i] and b[j] taken together
    first,   // a[i] dropped
    second,  // b[j] dropped
};

// Which element is dropped when dropping either keeps the longest common subsequence.
enum class LcsTie : std::uint8_t { dropFirst, dropSecond };

std::vector<LcsStep> lcsWalk(const std::vector<int>& a, const std::vector<int>& b, LcsTie tie);

}  // namespace scrivlet::text
