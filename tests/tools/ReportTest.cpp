// The report helpers the diagnostics share: the seconds reader and the label padding.
#include "tools/Report.h"

#include <gtest/gtest.h>

namespace scrivlet::tools {
namespace {

TEST(Report, SecondsMustPrintAsWholeSeconds) {
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"2.9", 2.9},
        {"-1", -1.0},
        {"0", 0.0},
        {"9.2e18", 9.2e18},        // truncates into the 64-bit range
        {"9.3e18", std::nullopt},  // does not
        {"-9.3e18", std::nullopt},
        {"1e300", std::nullopt},
        {"soon", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const auto& [value, want] : cases)
        EXPECT_EQ(secondsAfter({"scrivlet", "--after", value}, "--after"), want) << value;
    EXPECT_EQ(secondsAfter({"scrivlet", "--after"}, "--after"), std::nullopt);
    EXPECT_EQ(wholeNumber(2.9), "2");
    EXPECT_EQ(wholeNumber(-2.5), "-2");
    EXPECT_EQ(wholeNumber(9.2e18), "9200000000000000000");
}

TEST(Report, LabelsPadByCharacters) {
    EXPECT_EQ(padded("plain single line", 18), "plain single line ");
    EXPECT_EQ(padded("caf\u00E9\U0001F600", 7), "caf\u00E9\U0001F600  ");  // five characters
    EXPECT_EQ(padded("too long a label", 4), "too long a label");
    EXPECT_EQ(rule().size(), 78u * 3);
    EXPECT_EQ(cut("e\u0301a", 1), "e\u0301");
}

TEST(Report, InvisiblesGoWithTheCharacterTheyJoin) {
    // A joiner extends the letter before it: the two go as one character; a lone mark goes alone.
    EXPECT_EQ(withoutInvisibles("\u200EZed"), "Zed");
    EXPECT_EQ(withoutInvisibles("No\u200Btes"), "Notes");
    EXPECT_EQ(withoutInvisibles("ab\u200Dc"), "ac");
    // The overrides go only when asked for; the characters around the range stay.
    EXPECT_EQ(withoutInvisibles("\u202EEvil\u200A\u2010"), "\u202EEvil\u200A\u2010");
    EXPECT_EQ(withoutInvisibles("\u202AEvil\u202E\u2029\u202F", Invisibles::withOverrides), "Evil\u2029\u202F");
}

}  // namespace
}  // namespace scrivlet::tools
