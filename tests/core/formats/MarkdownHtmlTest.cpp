#include <gtest/gtest.h>

#include "CaseName.h"

#include "core/formats/Formatting.h"
#include "tools/cases/RepairCases.h"

namespace scrivlet::Formatting {
namespace {

const std::string kMeta = "<meta charset=\"utf-8\">";
const std::string kLastPlain = "<span style=\"font-weight:normal;font-style:normal\">";

Style listStyle() {
    Style s;
    s.hasLists = true;
    return s;
}

struct HtmlCase {
    const char* name;
    std::string markdown;
    Style style;
    bool softBreaks;
    std::string html;  // after the charset prefix
};

const HtmlCase kHtmlCases[] = {
    {"empty text", "", {}, false, ""},
    {"blank lines only", "\n  \n\t\n", {}, false, ""},
    {"soft: marks and escaping in one paragraph", "~~old~~ <u>new</u> & 1 < 2", {}, true,
     "<p><s>old</s> <u>new</u> &amp; 1 &lt; 2</p>"},
    {"hard: a paragraph then the last-line span", "one\ntwo", {}, false, "<p>one</p>" + kLastPlain + "two</span>"},
    {"soft: a blank line ends the paragraph", "a\nb\n\nc", {}, true, "<p>a<br>b</p><p>c</p>"},
    {"soft: headings have no css", "## T\nx", {}, true, "<h1>T</h1><p>x</p>"},
    {"two marks give h1", "## T\nx", {}, false, "<h1>T</h1>" + kLastPlain + "x</span>"},
    {"one mark gives h1 too", "# T\nx", {}, false, "<h1>T</h1>" + kLastPlain + "x</span>"},
    {"three marks give h2", "### T\nx", {}, false, "<h2>T</h2>" + kLastPlain + "x</span>"},
    {"six marks give h5", "###### T\nx", {}, false, "<h5>T</h5>" + kLastPlain + "x</span>"},
    {"a heading on the last line is bare text", "x\n## T", {}, false, "<p>x</p>T"},
    {"nested bullets then a plain last line", "- a\n  - b\nplain", listStyle(), false,
     "<ul><li>a</li><ul><li>b</li></ul></ul>" + kLastPlain + "plain</span>"},
    {"an ordered run from 3", "3. x\n4. y\nz", listStyle(), false,
     "<ol start=\"3\"><li>x</li><li>y</li></ol>" + kLastPlain + "z</span>"},
    {"an ordered run from 1", "1. x\n2. y\nz", listStyle(), false, "<ol><li>x</li><li>y</li></ol>" + kLastPlain + "z</span>"},
    {"a list at the end closes before the last item", "- a\n- b", listStyle(), false,
     "<ul><li>a</li></ul>" + kLastPlain + "b</span>"},
    {"soft: a list keeps every item", "- a\n- b", listStyle(), true, "<ul><li>a</li><li>b</li></ul>"},
    {"an item of the other kind joins the open list", "- a\n1. b\nz", listStyle(), false,
     "<ul><li>a</li><li>b</li></ul>" + kLastPlain + "z</span>"},
    {"without lists a bullet keeps its marker", "- a\nb", {}, false, "<p>- a</p>" + kLastPlain + "b</span>"},
    {"hard: a blank line without paragraph css", "a\n\nb", {}, false, "<p>a</p><p><br></p>" + kLastPlain + "b</span>"},
};

class HtmlShapes : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlShapes, Writes) {
    const auto& c = GetParam();
    EXPECT_EQ(html(c.markdown, c.style, c.softBreaks), kMeta + c.html);
}

INSTANTIATE_TEST_SUITE_P(Markdown, HtmlShapes, ::testing::ValuesIn(kHtmlCases), testing::CaseName());

TEST(HtmlMarksTest, StrikethroughAndUnderlineGoOutAsTagsAndTheRestIsEscaped) {
    const std::string out = html(cases::kMarksToHtml, Style{}, true);
    for (const char* part : {"<s>old</s>", "<u>new</u>", "1 &lt; 2"}) EXPECT_NE(out.find(part), std::string::npos) << out;
}

TEST(HtmlStyleTest, WritesTheFieldsOwnStyle) {
    Style s;
    s.fontFamily = "Arial";
    s.fontSize = "11pt";
    s.hasLists = true;
    EXPECT_EQ(html("one\n- a\ntwo", s, false),
              kMeta + "<p><span style=\"font-family:Arial;font-size:11pt\">one</span></p>" +
                  "<ul><li style=\"font-family:Arial;font-size:11pt\"><span style=\"font-family:Arial;font-size:11pt\">a</span></li></ul>" +
                  "<span style=\"font-family:Arial;font-size:11pt;font-weight:normal;font-style:normal\">two</span>");
    EXPECT_EQ(html("x\n## T", s, false), kMeta + "<p><span style=\"font-family:Arial;font-size:11pt\">x</span></p>" +
                                             "<span style=\"font-family:Arial;font-size:11pt\">T</span>");
}

TEST(HtmlStyleTest, BlankLinesFollowTheParagraphSpacing) {
    Style spaced;
    spaced.lineHeight = "1.38";
    EXPECT_EQ(html("a\n\nb", spaced, false),
              kMeta + "<p style=\"line-height:1.38\">a</p>" + kLastPlain + "b</span>");
    Style tight;
    tight.marginBottom = "0pt";
    EXPECT_EQ(html("a\n\nb", tight, false), kMeta + "<p style=\"margin-bottom:0pt\">a</p>" +
                                                "<p style=\"margin-bottom:0pt\"><br></p>" + kLastPlain + "b</span>");
}

// A copied font family often names a font in double quotes. Written raw into the style
// attribute, the quote would end the attribute and break the pasted markup.
TEST(HtmlStyleTest, QuotedFontFamilyIsEscapedAndReadsBack) {
    Style s;
    s.fontFamily = "\"Helvetica Neue\", Arial";
    s.fontSize = "11pt";
    s.color = "#1d1c1d";
    const std::string written = html("**one**\ntwo", s, false);
    const std::string css = "font-family:&quot;Helvetica Neue&quot;, Arial;font-size:11pt;color:#1d1c1d";
    EXPECT_EQ(written, kMeta + "<p><span style=\"" + css + "\"><strong>one</strong></span></p><span style=\"" + css +
                           ";font-weight:normal;font-style:normal\">two</span>");
    const auto back = read(written);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->style.fontFamily, s.fontFamily);
    EXPECT_EQ(back->style.fontSize, s.fontSize);
    EXPECT_EQ(back->style.color, s.color);
    EXPECT_EQ(back->markdown, "**one**\ntwo");
}

TEST(InlineHtmlTest, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"**b** *i* ~~s~~ <u>u</u>", "<strong>b</strong> <em>i</em> <s>s</s> <u>u</u>"},
        {"`**x** <y>`", "<code>**x** &lt;y&gt;</code>"},
        {"a & b", "a &amp; b"},
        {"[docs](https://d.example/a?b=1&c=2)", "<a href=\"https://d.example/a?b=1&amp;c=2\">docs</a>"},
        {"[m](MAILTO:a@b.example)", "<a href=\"MAILTO:a@b.example\">m</a>"},
        {"[a](ftp://x.example)", "[a](ftp://x.example)"},
        {"[**bold** link](https://x.example)", "<a href=\"https://x.example\"><strong>bold</strong> link</a>"},
        // Marks never reach into an address.
        {"[a](https://x.example/*a*b~~c~~)", "<a href=\"https://x.example/*a*b~~c~~\">a</a>"},
        {"2 * 3 * 4", "2 * 3 * 4"},
        {"snake*case*word", "snake*case*word"},
        {"**unclosed", "**unclosed"},
        {"\uE0000\uE001 stays", "\uE0000\uE001 stays"},  // a look-alike placeholder with no code span
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(inlineHtml(in), out) << in;
}

TEST(LinesTest, BlankLinesBesideListsFollowTheDraft) {
    const std::string rewrite = "\n\nIntro\n\n- a\n- b\n\nEnd\n\n";
    EXPECT_EQ(lines(rewrite), (std::vector<std::string>{"Intro", "", "- a", "- b", "", "End"}));
    EXPECT_EQ(lines(rewrite, std::string("Intro\n- x\nEnd")), (std::vector<std::string>{"Intro", "- a", "- b", "End"}));
    EXPECT_EQ(lines(rewrite, std::string("Intro\n\n- x\nEnd")),
              (std::vector<std::string>{"Intro", "", "- a", "- b", "", "End"}));
}

TEST(PlainTest, Table) {
    const std::pair<const char*, const char*> rows[] = {
        {cases::kMarksToPlain.data(), "old and new"},
        {"## Title\n- item **b**", "Title\n- item b"},
        {"`c` [t](ftp://x) *i*", "c t i"},
        {"####### seven", "####### seven"},
        {"a & <b>", "a & <b>"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(plain(in), out) << in;
}

TEST(VisibleLengthTest, CountsWhatTheFieldShows) {
    const std::string md = "Questions:\n- Is it `MAU`?\n- Why DAU?";
    EXPECT_EQ(visibleLength(md, std::nullopt, listStyle(), false), 30u);
    EXPECT_EQ(visibleLength(md, std::nullopt, std::nullopt, false), 30u);
    EXPECT_EQ(visibleLength(md, std::nullopt, Style{}, false), 34u);  // no lists: markers are text

    Style spaced;
    spaced.lineHeight = "1.5";
    EXPECT_EQ(visibleLength("a\n\nb", std::nullopt, spaced, false), 3u);
    spaced.marginBottom = "0pt";
    EXPECT_EQ(visibleLength("a\n\nb", std::nullopt, spaced, false), 4u);
    EXPECT_EQ(visibleLength("## \U0001F44B\u00E9", std::nullopt, std::nullopt, true), 2u);
}

// Lines are counted one at a time: a carriage return before a line break makes one character
// with it, and markers after white space or in other scripts' digits are still taken off.
TEST(VisibleLengthTest, CountsLineByLineAsTheWholeText) {
    const std::pair<const char*, std::size_t> rows[] = {
        {"a\r\nb", 3},
        {"a\r\n\r\nb\r", 5},
        {"\u0661. one\n\u2022 two\n\t- three\n\u00A0* four\nx\r", 21},
        {"\U0001F1F5\U0001F1F9\n\u0301e\n*i* **b**", 8},
        {"", 0},
        {"\n\n", 0},
    };
    for (const auto& [md, length] : rows) EXPECT_EQ(visibleLength(md, std::nullopt, listStyle(), false), length) << md;
}

TEST(RestoringLinksTest, Table) {
    const std::string draft = "see [the docs](https://d.example) now";
    struct LinkCase {
        std::string draft, rewrite, out;
    };
    const LinkCase cases[] = {
        {draft, "Please see the docs today", "Please see [the docs](https://d.example) today"},
        {draft, "See [docs](https://d.example) today", "See [docs](https://d.example) today"},
        {draft, "[read the docs](https://o.example) and the docs", "[read the docs](https://o.example) and [the docs](https://d.example)"},
        {draft, "[x](https://o.example/the docs) the docs", "[x](https://o.example/the docs) [the docs](https://d.example)"},
        {draft, "nothing here", "nothing here"},
        {"no links", "the docs", "the docs"},
        {"[a](https://a.example) [b](https://b.example)", "a b", "[a](https://a.example) [b](https://b.example)"},
    };
    for (const auto& c : cases) EXPECT_EQ(restoringLinks(c.draft, c.rewrite), c.out) << c.rewrite;
}

// A field made of blocks gets every line back as a block of its own, the last one too.
TEST(BlockHtml, EveryLineIsABlock) {
    const std::pair<std::string, std::string> cases[] = {
        {"Can we move the **weekly** sync?", "<p>Can we move the <strong>weekly</strong> sync?</p>"},
        {"First\n\nLast &", "<p>First</p><p><br></p><p>Last &amp;</p>"},
        {"Items:\n- one\n  1. inner\n- **two**\nAfter",
         "<p>Items:</p><ul><li>one</li><ol><li>inner</li></ol><li><strong>two</strong></li></ul><p>After</p>"},
        {"1. first\n- a bullet ends the numbered list", "<ol><li>first</li></ol><ul><li>a bullet ends the numbered list</li></ul>"},
        {"See you at <u>noon</u>.", "<p>See you at <u>noon</u>.</p>"},
    };
    for (const auto& [markdown, html] : cases) EXPECT_EQ(blockHtml(markdown), kMeta + html) << markdown;
}

// Line n of the rewrite takes the element of the draft's line n; lines past the draft take the
// last one's, list items keep theirs, and nothing but a paragraph or a division is ever written.
TEST(BlockHtml, EachLineTakesTheElementOfTheDraftsLine) {
    struct Case {
        std::vector<std::string> elements;
        std::string markdown, html;
    };
    const Case cases[] = {
        {{"div", "div"}, "One\nTwo\nThree", "<div>One</div><div>Two</div><div>Three</div>"},
        {{"p", "div"}, "One\n\nThree", "<p>One</p><div><br></div><div>Three</div>"},
        {{"div", "", ""}, "Items:\n- a\nAfter [plan](https://x.example/a?b=1&c=2)",
         "<div>Items:</div><ul><li>a</li></ul><div>After <a href=\"https://x.example/a?b=1&amp;c=2\">plan</a></div>"},
        {{"div", "script onload=x", "h1"}, "a\nb\nc", "<div>a</div><div>b</div><div>c</div>"},
        // Lines a line break began stay in their block, a line past them too; a blank one too.
        {{"p", "br", "p"}, "Hi Sam,\nThe build is ready\nThanks", "<p>Hi Sam,<br>The build is ready</p><p>Thanks</p>"},
        {{"div", "br"}, "Hi Sam,\n\nReady\nThanks", "<div>Hi Sam,<br><br>Ready<br>Thanks</div>"},
        {{"p", "", "br"}, "a\n- b\nc", "<p>a</p><ul><li>b</li></ul><p>c</p>"},
        // Lines outside any block stay so, a line past them too.
        {{"text", "br"}, "Hi **Sam**,\nReady\nThanks", "Hi <strong>Sam</strong>,<br>Ready<br>Thanks"},
    };
    for (const auto& c : cases) EXPECT_EQ(blockHtml(c.markdown, c.elements), kMeta + c.html) << c.markdown;
}

}  // namespace
}  // namespace scrivlet::Formatting
