#include "core/text/Lcs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace scrivlet::text {
namespace {

// The walk read from the whole (n + 1) x (m + 1) table, as the word diff and the word edits did
// before their tables were kept in bounded memory.
std::vector<LcsStep> walkOverWholeTable(const std::vector<int>& a, const std::vector<int>& b, LcsTie tie) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::uint32_t>> L(n + 1, std::vector<std::uint32_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;) L[i][j] = a[i] == b[j] ? L[i + 1][j + 1] + 1 : std::max(L[i + 1][j], L[i][j + 1]);
    std::vector<LcsStep> steps;
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (a[i] == b[j]) {
            steps.push_back(LcsStep::both);
            ++i;
            ++j;
        } else if (tie == LcsTie::dropFirst ? L[i + 1][j] >= L[i][j + 1] : L[i + 1][j] > L[i][j + 1]) {
            steps.push_back(LcsStep::first);
            ++i;
        } else {
            steps.push_back(LcsStep::second);
            ++j;
        }
    }
    steps.insert(steps.end(), n - i, LcsStep::first);
    steps.insert(steps.end(), m - j, LcsStep::second);
    return steps;
}

std::vector<int> randomIds(std::mt19937& rng, std::size_t length, int alphabet, bool skewed) {
    std::vector<int> out(length);
    for (int& id : out) {
        id = static_cast<int>(rng() % static_cast<unsigned>(alphabet));
        // A few ids far more frequent than the rest, as spaces and "the" are among words.
        if (skewed && rng() % 3 == 0) id = static_cast<int>(rng() % 3);
    }
    return out;
}

TEST(LcsWalk, SameStepsAsTheWholeTable) {
    EXPECT_TRUE(lcsWalk({}, {}, LcsTie::dropFirst).empty());
    EXPECT_EQ(lcsWalk({1, 2}, {}, LcsTie::dropSecond), (std::vector<LcsStep>{LcsStep::first, LcsStep::first}));
    EXPECT_EQ(lcsWalk({}, {3}, LcsTie::dropFirst), (std::vector<LcsStep>{LcsStep::second}));
    // Each tie rule drops its side first where either drop keeps the common part.
    EXPECT_EQ(lcsWalk({1, 2}, {2, 1}, LcsTie::dropFirst),
              (std::vector<LcsStep>{LcsStep::first, LcsStep::both, LcsStep::second}));
    EXPECT_EQ(lcsWalk({1, 2}, {2, 1}, LcsTie::dropSecond),
              (std::vector<LcsStep>{LcsStep::second, LcsStep::both, LcsStep::first}));

    // Random sequences around the sizes where the walk changes method (bands of 64 rows, masks
    // for ids at least one in 64 columns, 64-bit words), few and many distinct ids, similar and
    // unrelated sequences.
    std::mt19937 rng(18);
    for (int round = 0; round < 400; ++round) {
        const std::size_t n = rng() % (round < 300 ? 200 : 1500);
        const std::size_t m = rng() % (round < 300 ? 200 : 1500);
        const int alphabet = 1 + static_cast<int>(rng() % (round % 2 ? 6 : 400));
        const bool skewed = round % 3 == 0;
        std::vector<int> a = randomIds(rng, n, alphabet, skewed);
        std::vector<int> b = round % 4 == 0 ? a : randomIds(rng, m, alphabet, skewed);
        if (round % 4 == 0)
            for (int& id : b)
                if (rng() % 10 == 0) id = static_cast<int>(rng() % 500);
        for (LcsTie tie : {LcsTie::dropFirst, LcsTie::dropSecond}) {
            ASSERT_EQ(lcsWalk(a, b, tie), walkOverWholeTable(a, b, tie))
                << "n " << a.size() << " m " << b.size() << " alphabet " << alphabet << " round " << round;
        }
    }
}

}  // namespace
}  // namespace scrivlet::text
