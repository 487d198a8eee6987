// The table of longest common subsequences against the plain dynamic programme, cell by cell, on
// sequences around the 64-cell word of the bit vectors and across its blocks of rows.
#include "core/text/Lcs.h"

#include <gtest/gtest.h>

#include <random>

namespace scrivlet::text {
namespace {

std::vector<std::vector<std::uint32_t>> plainTable(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<std::vector<std::uint32_t>> t(a.size() + 1, std::vector<std::uint32_t>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
    return t;
}

TEST(Lcs, EveryCellIsThePlainTables) {
    std::mt19937 random(7);
    const std::pair<std::size_t, std::size_t> sizes[] = {{0, 0},   {0, 5},   {5, 0},    {1, 1},   {7, 63},  {63, 64},
                                                         {64, 65}, {65, 64}, {130, 127}, {200, 70}, {41, 300}};
    for (int alphabet : {1, 2, 5, 40}) {
        for (const auto& [n, m] : sizes) {
            std::uniform_int_distribution<int> id(0, alphabet - 1);
            std::vector<int> a(n), b(m);
            for (auto& x : a) x = id(random);
            for (auto& x : b) x = id(random);
            const auto expected = plainTable(a, b);
            LcsRows table(a, b);
            // Read as the walks do: down the rows, each row once or twice in turn.
            for (std::size_t i = 0; i <= n; ++i)
                for (std::size_t j = 0; j <= m; ++j)
                    ASSERT_EQ(table.at(i, j), expected[i][j]) << "alphabet " << alphabet << ", " << n << "x" << m
                                                              << ", cell " << i << "," << j;
        }
    }
}

}  // namespace
}  // namespace scrivlet::text
