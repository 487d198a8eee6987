#include "core/language/GuardText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/Unicode.h"

namespace scrivlet::guardtext {
namespace {

constexpr std::size_t npos = std::string_view::npos;

TEST(FindIgnoringAsciiCase, FirstAndLastOccurrences) {
    struct Case {
        std::string text, needle;
        std::size_t first, last;
    };
    const std::vector<Case> cases{
        {"Add Tests and add tests", "add tests", 0, 14},
        {"and And AND", "AND", 0, 8},
        {"aaa", "aa", 0, 1},                              // occurrences may overlap
        {"caf\u00E9 Eod \u2014 eod", "EOD", 6, 14},       // offsets are bytes of the text as given
        {"\u00C9OD", "eod", npos, npos},                  // a letter outside ASCII is no ASCII letter
        {"short", "longer than it", npos, npos},
        {"", "x", npos, npos},
        {"abc", "", 0, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findIgnoringAsciiCase(c.text, c.needle), c.first) << c.needle << " in " << c.text;
        EXPECT_EQ(findIgnoringAsciiCase(c.text, c.needle, true), c.last) << c.needle << " in " << c.text;
    }
}

TEST(Runs, CharactersTheTestAccepts) {
    using Strings = std::vector<std::string>;
    const auto letters = [](char32_t c) { return text::isLetter(c); };
    EXPECT_EQ(runs("rain-soaked, wet  streets", [](char32_t c) { return text::isLetter(c) || c == U'-'; }),
              (Strings{"rain-soaked", "wet", "streets"}));
    // A character of several scalars is taken whole by its first one.
    EXPECT_EQ(runs("cafe\u0301 au lait", letters), (Strings{"cafe\u0301", "au", "lait"}));
    EXPECT_EQ(runs("...", letters), Strings{});
    EXPECT_EQ(runs("", letters), Strings{});
}

}  // namespace
}  // namespace scrivlet::guardtext
