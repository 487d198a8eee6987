/*
 * Checks occurIn against one std::string_view::find per needle, first on chosen texts and then on
 * random ones. Both sides give one bool per needle in needle order, so whole vectors are compared.
 */
#include "core/text/Substrings.h"

#include <gtest/gtest.h>

#include <random>

namespace scrivlet::text {
namespace {

std::vector<bool> byFind(std::string_view haystack, const std::vector<std::string>& needles) {
    std::vector<bool> out;
    for (const std::string& n : needles) out.push_back(haystack.find(n) != std::string_view::npos);
    return out;
}

TEST(OccurIn, AnswersAsFindDoes) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {"", "a"}},
        {"she sells", {"he", "she", "hers", "sell", "ells", "lls ", "s", "", "shes"}},
        {"aaaa", {"aaaa", "aaaaa", "aa", "ab"}},
        {"abcabd", {"abd", "cab", "abcabd", "bcd", "d"}},
        {"caf\xC3\xA9 \xFF", {"\xC3\xA9", "\xA9 \xFF", "\xFF\xFF", "fé"}},
    };
    for (const auto& [haystack, needles] : cases) EXPECT_EQ(occurIn(haystack, needles), byFind(haystack, needles)) << haystack;
    EXPECT_TRUE(occurIn("anything", {}).empty());

    // Random texts over a small alphabet, where needles share prefixes and suffixes everywhere.
    std::mt19937 rng(7);
    // The length, 0 to most, is drawn once in the loop's initializer; after that each step draws
    // one letter.
    const auto word = [&](std::size_t most) {
        std::string w;
        for (std::size_t k = rng() % (most + 1); k > 0; --k) w += static_cast<char>('a' + rng() % 3);
        return w;
    };
    for (int round = 0; round < 300; ++round) {
        const std::string haystack = word(60);
        std::vector<std::string> needles;
        // Short needles over three letters give both hits and misses. A needle may be empty, which
        // find reports at offset 0, so it counts as present.
        for (int k = 0; k < 12; ++k) needles.push_back(word(7));
        ASSERT_EQ(occurIn(haystack, needles), byFind(haystack, needles)) << haystack;
    }
}

}  // namespace
}  // namespace scrivlet::text
