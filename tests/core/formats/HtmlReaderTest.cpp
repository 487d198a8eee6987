#include <gtest/gtest.h>

#include "CaseName.h"

#include "core/formats/Formatting.h"
#include "tools/cases/RepairCases.h"

namespace scrivlet::Formatting {
namespace {

// HTML as a rich field puts it on the clipboard, and the light Markdown the reader makes of it.
struct MarkdownCase {
    const char* name;
    std::string html;
    std::optional<std::string> markdown;
};

const MarkdownCase kMarkdownCases[] = {
    {"paragraphs are one line feed apart", "<p><b>a</b></p><p>b</p>", "**a**\nb"},
    {"two br make one empty line", "<b>a</b><br><br>b", "**a**\n\nb"},
    {"four br still make one empty line", "<b>a</b><br><br><br><br>b", "**a**\n\nb"},
    {"an empty paragraph with a br", "<p><b>a</b></p><p><br></p><p>b</p>", "**a**\n\nb"},
    {"a bold wrapper with normal weight marks nothing", R"~(<b style="font-weight:normal"><span style="font-size:11pt">plain</span></b>)~", "plain"},
    {"a span with weight 700 is bold", R"~(<span style="font-weight:700">x</span>)~", "**x**"},
    {"weight 600 is bold, 599 is not", R"~(<span style="font-weight:600">a</span> <span style="font-weight:599">b</span>)~", "**a** b"},
    {"a css style overrides the tag", R"~(<i style="font-style:normal">a</i><span style="font-style:italic">b</span>)~", "a*b*"},
    {"a link around an underline is not underlined", R"~(<a href="https://a.example"><u>link</u></a>)~", "[link](https://a.example)"},
    // A link's address is written for at most eight pieces; the rest of its text stays plain.
    {"a link over many pieces", R"~(<a href="https://a.example">1<b>2</b>3<b>4</b>5<b>6</b>7<b>8</b>9<b>10</b></a>)~",
     "[1](https://a.example)[**2**](https://a.example)[3](https://a.example)[**4**](https://a.example)"
     "[5](https://a.example)[**6**](https://a.example)[7](https://a.example)[**8**](https://a.example)9**10**"},
    {"neighbouring runs with the same marks are one", "<b>a </b><b> b</b>\t<i>c</i> <i> </i>", "**a  b**\t*c*"},
    {"every mark at once", R"~(<a href="https://a.example"><s><u><b><i><code>x</code></i></b></u></s></a>)~",
     "[~~***`x`***~~](https://a.example)"},
    {"a refused link keeps its text", R"~(<a href="javascript:x()"><b>go</b></a>)~", "**go**"},
    {"nested unordered lists", "<ul><li>a<ul><li>b</li></ul></li></ul>", "- a\n  - b"},
    // Nesting past four levels shows as the fourth, however many lists stay open.
    {"lists nested past the fourth level", "<ul><li>1<ul><li>2<ul><li>3<ul><li>4<ul><li>5<ul><li>6</li></ul></li></ul></li></ul></li></ul></li></ul></li></ul>",
     "- 1\n  - 2\n    - 3\n      - 4\n        - 5\n        - 6"},
    {"an ordered list", "<ol><li>x</li><li>y</li></ol>", "1. x\n2. y"},
    {"h1 gets two marks", "<h1>T</h1>", "## T"},
    {"h2 gets three marks", "<h2>T</h2>", "### T"},
    {"h4 gets four marks", "<h4>T</h4>", "#### T"},
    {"table cells join, rows end lines", "<table><tr><td><b>a</b></td><td>b</td></tr><tr><td>c</td></tr></table>", "**a**b\nc"},
    {"a blockquote only ends lines", "<i>x</i><blockquote>quoted</blockquote>y", "*x*\nquoted\ny"},
    {"pre is a container whose line feeds become spaces", "<i>a</i><pre>b\nc</pre>", "*a*b c"},
    {"monospace pre is code", R"~(<pre style="font-family:Menlo, monospace">x = 1</pre>)~", "`x = 1`"},
    {"a < without > drops the rest", "<b>1 < 2", "**1**"},
    {"an emoji image reads as its code", R"~(<b>hi</b> <img data-stringify-emoji=":wave:" src="w.png">)~", "**hi** :wave:"},
    {"a rejected image leaves nothing", R"~(<b>hi</b><img src="w.png" alt="picture">)~", "**hi**"},
    {"spaces stay outside bold", "<b>bold </b>plain", "**bold** plain"},
    {"tabs stay outside the marks too", "<p>a<b>\tbold\t</b>c</p>", "a\t**bold**\tc"},
    {"two bold words with a plain space", "<b>one</b> <b>two</b>", "**one** **two**"},
    {"bold and italic", "<b><i>both</i></b>", "***both***"},
    {"a bold link keeps the marks inside the brackets", R"~(<a href="https://a.example"><b>x</b></a>)~", "[**x**](https://a.example)"},
    {"the mixed paragraph", cases::kCopiedHtml, cases::kCopiedMarkdown},
    {"code by its slack class", R"~(<code>a</code> <span class="c-mrkdwn__code">b</span> <span data-stringify-type="code">c</span>)~", "`a` `b` `c`"},
    {"style, script, title and head content is skipped", "<head><title>T</title></head><style>p{}</style><script>x<y</script><b>a</b>", "**a**"},
    {"an unclosed style lets its content through", "<style><b>a</b>", "**a**"},
    {"comments and declarations are ignored", "<!DOCTYPE html><!-- note --><?xml x?><b>a</b>", "**a**"},
    {"entities are decoded in text", "<b>a &amp; b &lt;c&gt;</b>", "**a & b <c>**"},
    {"nothing is escaped", "<b>*not* [a](b)</b>", "***not* [a](b)**"},
    {"leading spaces of a line go", "<p><b>   a</b></p>", "**a**"},
    {"crlf and lf become spaces", "<i>a\r\nb\nc</i>", "*a b c*"},
    {"a namespaced tag is named by its prefix", "<o:p></o:p><b>a</b>", "**a**"},
    {"a closing tag without opener only ends lines", "<b>a</b></div>b", "**a**\nb"},
    {"an unclosed element marks everything after it", "<i>a<p>b", "*a*\n*b*"},
    {"li outside a list gets no prefix", "<li><b>a</b></li>", "**a**"},
    {"hr ends no line", "<b>a</b><hr>b", "**a**b"},
    {"the ordered counter is per list", "<ol><li>a</li></ol><ol><li>b</li></ol>", "1. a\n1. b"},
    {"no formatting gives nothing", "<p>just text</p>", std::nullopt},
    {"colours and margins alone give nothing", R"~(<p style="margin-top:0;color:red">text</p><span style="font-family:Arial">x</span>)~", std::nullopt},
    {"an empty html gives nothing", "", std::nullopt},
    {"only tags give nothing", "<b></b><p> </p>", std::nullopt},
    {"a lone < joined with a combining mark is text", "<b>a<\u0301b</b>", "**a<\u0301b**"},
};

class ReadMarkdown : public ::testing::TestWithParam<MarkdownCase> {};

TEST_P(ReadMarkdown, Reads) {
    const auto& c = GetParam();
    const auto result = read(c.html);
    if (!c.markdown) {
        EXPECT_FALSE(result.has_value()) << result->markdown;
        return;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->markdown, *c.markdown);
}

INSTANTIATE_TEST_SUITE_P(Html, ReadMarkdown, ::testing::ValuesIn(kMarkdownCases), testing::CaseName());

TEST(ReadStyleTest, TakesTheValuesCoveringMostText) {
    const auto result = read(
        R"~(<p style="line-height:1.38;margin-top:0pt;margin-bottom:0pt"><span style="font-family:Arial;font-size:11pt;color:#222222">a long run of text</span>)~"
        R"~(<span style="font-family:Georgia;font-size:14pt;color:#ff0000">short</span></p>)~"
        R"~(<p style="line-height:2;margin-top:9pt">later</p>)~");
    ASSERT_TRUE(result.has_value());
    Style expected;
    expected.fontFamily = "Arial";
    expected.fontSize = "11pt";
    expected.color = "#222222";
    expected.lineHeight = "1.38";  // the first paragraph that declares them
    expected.marginTop = "0pt";
    expected.marginBottom = "0pt";
    EXPECT_EQ(result->style, expected);
    EXPECT_EQ(result->markdown, "a long run of textshort\nlater");
}

TEST(ReadStyleTest, CountsOnlyTheInnermostElementWithASize) {
    // The outer element's family is not counted for text inside an element that declares a size
    // without a family.
    const auto result = read(R"~(<div style="font-family:Outer;font-size:20px"><span style="font-size:12px">inner text</span>x</div>)~");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->style.fontSize, "12px");
    EXPECT_EQ(result->style.fontFamily, "Outer");  // only the single "x" counts under Outer
}

TEST(ReadStyleTest, DropsBlackAndKeepsQuotedFamilies) {
    for (const char* black : {"#000000", "#000", "rgb(0, 0, 0)", "BLACK"}) {
        const auto result = read(std::string(R"~(<span style="font-size:12px;color:)~") + black + R"~(">x</span>)~");
        ASSERT_TRUE(result.has_value()) << black;
        EXPECT_EQ(result->style.fontSize, "12px");
        EXPECT_FALSE(result->style.color.has_value()) << black;
    }
    const auto quoted = read(R"~(<span style="font-family:&quot;Helvetica Neue&quot;, Arial; font-size:12px">x</span>)~");
    ASSERT_TRUE(quoted.has_value());
    EXPECT_EQ(quoted->style.fontFamily, "\"Helvetica Neue\", Arial");
    // A family without a size around the text is not counted.
    EXPECT_FALSE(read(R"~(<span style="font-family:Arial">x</span>)~").has_value());
}

TEST(ReadStyleTest, HasListsIsAPlainSubstringTest) {
    EXPECT_TRUE(read("<UL><LI><b>a</b></LI></UL>")->style.hasLists);
    EXPECT_TRUE(read(R"~(<link rel="x"><b>a</b>)~")->style.hasLists);  // "<link" holds "<li"
    EXPECT_FALSE(read("<b>a</b>")->style.hasLists);
}

TEST(ReadStyleTest, CssStrings) {
    Style s;
    s.fontFamily = "Arial";
    s.fontSize = "11pt";
    EXPECT_EQ(textCSS(s), "font-family:Arial;font-size:11pt");
    EXPECT_EQ(paragraphCSS(s), "");
    s.color = "red";
    s.lineHeight = "1.5";
    s.marginBottom = "0pt";
    EXPECT_EQ(textCSS(s), "font-family:Arial;font-size:11pt;color:red");
    EXPECT_EQ(paragraphCSS(s), "line-height:1.5;margin-bottom:0pt");
    EXPECT_EQ(textCSS(Style{}), "");
}

TEST(ReadRobustnessTest, DeepAndUnbalancedHtmlIsRead) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<span>";
    deep += "<b>x</b>";
    for (int i = 0; i < 50000; ++i) deep += "</i></span>t";
    const auto result = read(deep);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->markdown.starts_with("**x**t"));

    std::string styles;
    for (int i = 0; i < 20000; ++i) styles += "<style>a";
    EXPECT_FALSE(read(styles).has_value());
    EXPECT_FALSE(read(std::string(kMaxHtmlBytes + 1, 'a')).has_value());
}

}  // namespace
}  // namespace scrivlet::Formatting
