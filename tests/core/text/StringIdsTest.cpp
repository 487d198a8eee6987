#include "core/text/StringIds.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace scrivlet::text {
namespace {

// Ids against a map of strings, over enough strings that the table grows many times, with
// repeats, the empty string and strings that are prefixes of one another.
TEST(StringIds, NumbersEachStringOnceInTheOrderFirstGiven) {
    std::mt19937 rng(7);
    StringIds ids;
    std::map<std::string, std::size_t> expected;
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(ids.find("a").has_value());
    for (int k = 0; k < 20000; ++k) {
        const std::string s = k == 0 ? std::string() : std::string(rng() % 3, 'x') + std::to_string(rng() % 6000);
        EXPECT_EQ(ids.idOf(s), expected.try_emplace(s, expected.size()).first->second) << s;
    }
    ASSERT_EQ(ids.size(), expected.size());
    for (const auto& [s, id] : expected) {
        EXPECT_EQ(ids.find(s), id) << s;
        EXPECT_EQ(ids[id], s);
    }
    EXPECT_FALSE(ids.find("not one of them").has_value());
}

}  // namespace
}  // namespace scrivlet::text
