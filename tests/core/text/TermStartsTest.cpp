#include "core/text/TermStarts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace scrivlet::text {
namespace {

using Found = std::vector<std::pair<std::size_t, std::size_t>>;  // (term, offset)

Found everyStart(const TermStarts& starts, std::string_view text, std::size_t limit) {
    Found out;
    starts.forEach(text, limit, [&](std::size_t k, std::size_t at) {
        out.emplace_back(k, at);
        return true;
    });
    return out;
}

// Every place each term stands, against comparing every term at every offset, on random texts of
// a few bytes (bytes outside ASCII among them), with terms of one byte, terms that share their
// first byte or their first two, an empty term and a term longer than some texts.
TEST(TermStarts, FindsWhatComparingEveryOffsetFinds) {
    const std::vector<std::string_view> terms{"ab", "a", "abc", "", "ba", "\xFF", "\xFF" "b", "cab", "abcabcab", "bb"};
    const TermStarts starts(terms);
    std::mt19937 rng(11);
    const std::string alphabet = "abc \xFF";
    for (int round = 0; round < 400; ++round) {
        std::string text(rng() % 24, ' ');
        for (char& c : text) c = alphabet[rng() % alphabet.size()];
        const std::size_t limit = round % 3 == 0 ? text.size() : rng() % (text.size() + 2);
        Found expected;
        for (std::size_t at = 0; at < std::min(limit, text.size()); ++at)
            for (std::size_t k = 0; k < terms.size(); ++k)
                if (!terms[k].empty() && std::string_view(text).substr(at).starts_with(terms[k])) expected.emplace_back(k, at);
        EXPECT_EQ(everyStart(starts, text, limit), expected) << text << " below " << limit;
    }
}

TEST(TermStarts, StopsWhenAskedAndFindsNothingWithoutTerms) {
    const std::vector<std::string_view> terms{"to", "o"};
    const TermStarts starts(terms);
    Found seen;
    starts.forEach("to go to", 8, [&](std::size_t k, std::size_t at) {
        seen.emplace_back(k, at);
        return seen.size() < 3;
    });
    EXPECT_EQ(seen, (Found{{0, 0}, {1, 1}, {1, 4}}));
    EXPECT_TRUE(everyStart(TermStarts({}), "anything", 8).empty());
    const std::vector<std::string_view> empty{""};
    EXPECT_TRUE(everyStart(TermStarts(empty), "anything", 8).empty());
}

}  // namespace
}  // namespace scrivlet::text
