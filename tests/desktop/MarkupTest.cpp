// The tiny markup: "**bold**" spans and "## " heading lines, with UTF-16 ranges.
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Markup.h"

namespace scrivlet::kit {
namespace {

struct ParseCase {
    const char* name;
    std::string text;
    std::optional<Markup::Parsed> expected;
};

class MarkupParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MarkupParse, GivesPlainTextAndRanges) {
    const ParseCase& c = GetParam();
    const auto parsed = Markup::parse(c.text);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (!parsed) return;
    EXPECT_EQ(parsed->plain, c.expected->plain);
    EXPECT_EQ(parsed->bold, c.expected->bold);
    EXPECT_EQ(parsed->heading, c.expected->heading);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupParse,
    ::testing::Values(
        ParseCase{"NoMarkers", "Plain text", std::nullopt},
        ParseCase{"HeadingMarkerMidLine", "a ## b", Markup::Parsed{"a ## b", {}, {}}},
        ParseCase{"BoldSpan", "**Hi** there", Markup::Parsed{"Hi there", {{0, 2}}, {}}},
        ParseCase{"HeadingAndBold", "## Title\nBody **x**", Markup::Parsed{"Title\nBody x", {{11, 1}}, {{0, 5}}}},
        ParseCase{"UnclosedMarkerDisappears", "a **b", Markup::Parsed{"a b", {}, {}}},
        ParseCase{"SpanDoesNotCrossLines", "**a\nb**", Markup::Parsed{"a\nb", {}, {}}},
        ParseCase{"RangesCountUtf16Units", "\xF0\x9F\x98\x80**x**", Markup::Parsed{"\xF0\x9F\x98\x80x", {{2, 1}}, {}}},
        ParseCase{"MarkersConsumedGreedily", "***x**", Markup::Parsed{"*x", {{0, 2}}, {}}},
        ParseCase{"ThreeHashesAreNoHeading", "### Deep\n## Top", Markup::Parsed{"### Deep\nTop", {}, {{9, 3}}}},
        ParseCase{"HashesWithoutSpaceAreNoHeading", "##Tight **b**", Markup::Parsed{"##Tight b", {{8, 1}}, {}}},
        ParseCase{"CarriageReturnStaysInItsLine", "**a**\r\nb", Markup::Parsed{"a\r\nb", {{0, 1}}, {}}},
        ParseCase{"BoldInsideHeadingCountsFromTheLineStart", "x\n## **H** y",
                  Markup::Parsed{"x\nH y", {{2, 1}}, {{2, 3}}}},
        ParseCase{"BoldRangesInOrderOfClosing", "**a** and **bc**", Markup::Parsed{"a and bc", {{0, 1}, {6, 2}}, {}}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

class MarkupAttributed : public testing::KitTest {};

TEST_F(MarkupAttributed, SetsBoldSpansAndLargerBoldHeadings) {
    const QFont base = Fonts::system(13);
    const auto text = Markup::attributed("## Title\nBody **x** end", base, Qt::black);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->text(), QStringLiteral("Title\nBody x end"));
    EXPECT_EQ(text->fontAt(0).weight(), QFont::Bold);
    EXPECT_NEAR(Fonts::size(text->fontAt(0)), 15, 1e-6) << "headings are 2 points larger";
    EXPECT_EQ(text->fontAt(6), base) << "body text keeps the given font";
    EXPECT_EQ(text->fontAt(11).weight(), QFont::Bold);
    EXPECT_NEAR(Fonts::size(text->fontAt(11)), 13, 1e-6);
    EXPECT_EQ(text->colorAt(11), QColor(Qt::black));
    EXPECT_FALSE(Markup::attributed("nothing to mark", base, Qt::black).has_value());
}

TEST_F(MarkupAttributed, AHeadingsOwnBoldSpanTakesTheHeadingFont) {
    const auto text = Markup::attributed("## A **b**", Fonts::system(12), Qt::black);
    ASSERT_TRUE(text.has_value());
    EXPECT_NEAR(Fonts::size(text->fontAt(2)), 14, 1e-6);
}

}  // namespace
}  // namespace scrivlet::kit
