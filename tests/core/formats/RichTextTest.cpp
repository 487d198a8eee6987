#include "core/formats/RichText.h"

#include <gtest/gtest.h>

#include <functional>

#include "tools/cases/ContextCases.h"
#include "tools/cases/LinkCases.h"
#include "tools/cases/MarkupCases.h"

namespace scrivlet::RichText {
namespace {

const std::string kMeta = "<meta charset=\"utf-8\">";
const std::string kDocs = "https://docs.example/guide";
const std::string kLink = "https://link.example/x";

std::size_t occurrences(const std::string& s, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = s.find(needle); at != std::string::npos; at = s.find(needle, at + 1)) ++n;
    return n;
}

TEST(LinkedHtmlTest, PlacesLinksOnWholeWords) {
    EXPECT_EQ(html("a & b\nc", {}), kMeta + "<p>a &amp; b<br>c</p>");
    for (const auto& shared : {cases::anchorsFirst(), cases::anchorsLater()})
        for (const auto& row : shared) {
            const auto out = html(row.text, {row.link});
            EXPECT_EQ(out.find(row.needle) != std::string::npos, row.holds) << row.name << ": " << out;
        }
    // Beyond the rows: no anchor at all inside "linked", and the whole HTML of a surviving anchor.
    const auto& inWord = cases::anchorsFirst().front();
    EXPECT_EQ(html(inWord.text, {inWord.link}).find("<a href"), std::string::npos);
    EXPECT_EQ(html(cases::kDocsText, {cases::kDocsLink}),
              kMeta + "<p>Please read <a href=\"" + cases::kDocsAddress + "\">the docs</a> before Friday.</p>");

    EXPECT_EQ(occurrences(html(std::string(cases::kAnchorTwice), {cases::kDocsLink}), "<a href"), 1u);
    EXPECT_EQ(html(cases::kAnchorReworded, {cases::kDocsLink}).find("<a href"), std::string::npos);

    const auto escaped = html(cases::kEscapedText, {});
    EXPECT_NE(escaped.find("&lt;"), std::string::npos);
    EXPECT_EQ(escaped.find("a < b"), std::string::npos);
}

TEST(LinkedHtmlTest, KeepsTheRewritesCaseAndEscapesAddresses) {
    EXPECT_EQ(html("See The Docs", {{"the docs", "https://a.example/?q=\"x\"&y"}}),
              kMeta + "<p>See <a href=\"https://a.example/?q=&quot;x&quot;&amp;y\">The Docs</a></p>");
    // An anchor with punctuation at its ends needs no word boundary there.
    EXPECT_EQ(html("ask @ana now", {{"@ana", kLink}}), kMeta + "<p>ask <a href=\"" + kLink + "\">@ana</a> now</p>");
    EXPECT_EQ(html("R&D team", {{"R&D", kLink}}), kMeta + "<p><a href=\"" + kLink + "\">R&amp;D</a> team</p>");
}

TEST(LinkedHtmlTest, ALaterLinkNeverLandsInsideAnEarlierAnchor) {
    // "https" and "docs" occur inside the first anchor's tag; the second link goes to the text.
    const auto out = html("docs and https and docs", {{"docs", kDocs}, {"https", kLink}, {"docs", kLink}});
    EXPECT_EQ(out, kMeta + "<p><a href=\"" + kDocs + "\">docs</a> and <a href=\"" + kLink + "\">https</a> and <a href=\"" +
                       kLink + "\">docs</a></p>");
}

TEST(SoftBreakHtmlTest, Table) {
    const std::pair<const char*, std::string> rows[] = {
        {cases::kSoftBreakLines.data(), "<p>standup<br>auth is done<br>payments still blocked</p>"},
        {cases::kSoftBreakEscapes.data(), "<p>a &lt; b<br>x &amp; y</p>"},
        {cases::kSoftBreakOneLine.data(), "<p>just one</p>"},
        {"intro\n- a\nend", "<p>intro<br>- a<br>end</p>"},
        {"intro\n- a\n* b\nend", "<p>intro</p><ul><li>a</li><li>b</li></ul><p>end</p>"},
        {"3. c\n4. d\n- e", "<ol start=\"3\"><li>c</li><li>d</li></ol><p>- e</p>"},
        {"1) a\n2) b", "<ol><li>a</li><li>b</li></ol>"},
        {"a\n\nb", "<p>a<br><br>b</p>"},
        {"- <x>\n- y", "<ul><li>&lt;x&gt;</li><li>y</li></ul>"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(softBreakHTML(in), kMeta + out) << in;
    const auto three = softBreakHTML(cases::kSoftBreakLines);
    EXPECT_EQ(occurrences(three, "<br>") + 1, 3u);
    EXPECT_EQ(occurrences(three, "<p>"), 1u);
    for (const auto& row : cases::kListCases) {
        const auto out = softBreakHTML(row.text);
        for (const auto& part : row.holds) EXPECT_NE(out.find(part), std::string::npos) << row.name << ": " << out;
        for (const auto& part : row.lacks) EXPECT_EQ(out.find(part), std::string::npos) << row.name << ": " << out;
    }
}

TEST(HtmlBlocksTest, Table) {
    // Each conversion is of the promoted text, as the paste does it.
    const std::pair<const char*, const char*> cases[] = {
        {"# Notes", "<h1>Notes</h1>"},
        {"* one\n- two", "<ul><li>one</li><li>two</li></ul>"},
        {"5. five", "<ol><li>five</li></ol>"},
        {"one\n  two  ", "<p>one<br>two</p>"},
        {"**a** and **b", "<p><strong>a</strong> and **b</p>"},
        {"- a\n1. b\npara", "<ul><li>a</li></ul><ol><li>b</li></ol><p>para</p>"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(htmlBlocks(promoteLeadingTitle(in)), out) << in;
    for (const auto* rows : {&cases::kHtmlBlockRows, &cases::kTitleRows})
        for (const auto& row : *rows) EXPECT_EQ(htmlBlocks(promoteLeadingTitle(row.input)), row.expected) << row.name;
    EXPECT_EQ(htmlBlocks(promoteLeadingTitle(cases::kUnpairedAsterisks)).find("<strong>"), std::string::npos);
}

TEST(StyledHtmlTest, Table) {
    using S = StyledStretch;
    const std::optional<std::string> link = "https://example.com/?a=1&b=\"2\"";
    struct Row {
        const char* name;
        std::string text;
        std::vector<S> stretches;
        std::string html;
    };
    const Row rows[] = {
        {"no stretch", "plain & <simple>", {}, "plain &amp; &lt;simple&gt;"},
        {"bold inside a line", "meet at noon today", {S{{8, 4}, true}}, "meet at <b>noon</b> today"},
        {"every mark and a link", "see this", {S{{4, 4}, true, true, true, link}},
         "see <a href=\"https://example.com/?a=1&amp;b=&quot;2&quot;\"><b><i><u>this</u></i></b></a>"},
        {"a stretch across a line break is closed at it", "one two\nthree", {S{{4, 9}, true}},
         "one <b>two</b><br><b>three</b>"},
        {"blank lines stay", "a\n\nb", {}, "a<br><br>b"},
        {"units after a character outside the basic plane", "\U0001F600 hi there", {S{{3, 2}, false, true}},
         "\U0001F600 <i>hi</i> there"},
        {"stretches out of order are put in order", "ab cd ef", {S{{6, 2}, true}, S{{0, 2}, false, true}},
         "<i>ab</i> cd <b>ef</b>"},
        {"an overlapping stretch and one past the end are left out", "ab cd", {S{{0, 4}, true}, S{{2, 2}, false, true}, S{{4, 9}, true}},
         "<b>ab c</b>d"},
    };
    for (const auto& row : rows) EXPECT_EQ(styledHTML(row.text, row.stretches), row.html) << row.name;
}

TEST(StyledHtmlTest, StrongAndEmphasisBecomeBoldAndItalic) {
    EXPECT_EQ(withPlainMarks("<p><strong>a</strong> <em>b</em> <u>c</u> <strong class=\"x\">d</strong></p>"),
              "<p><b>a</b> <i>b</i> <u>c</u> <b class=\"x\">d</b></p>");
}

TEST(HasMarkupTest, Table) {
    const std::pair<const char*, bool> cases[] = {
        {"  12. twelve", true}, {"## Title", true},
        {"a **b**", true},           {"* star", false},      {"# Title", false},     {"3.5 hours", false},
        {"-dash", false},            {"", false},
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(hasMarkup(in), expected) << in;
    for (const auto& row : cases::kMarkupRows) EXPECT_EQ(hasMarkup(row.text), row.markup) << row.name;
}

TEST(PromoteLeadingTitleTest, LeavesWhatIsNotABareTitle) {
    for (const char* unchanged : {"Notes:\n\n- one", "Two lines\n- one", "Title\nbody\n- one", "- Title\n\n- one",
                                  "Title\n\nplain prose only"}) {
        EXPECT_EQ(promoteLeadingTitle(unchanged), unchanged);
    }
    const std::string longTitle(61, 'x');
    EXPECT_EQ(promoteLeadingTitle(longTitle + "\n\n- one"), longTitle + "\n\n- one");
    const std::string sixty(60, 'x');
    EXPECT_EQ(promoteLeadingTitle("  " + sixty + "  \n\n# h"), "## " + sixty + "\n\n# h");
}

TEST(ListItemTest, Table) {
    const std::pair<const char*, std::optional<ListItem>> rows[] = {
        {"- a", ListItem{false, 0, "a"}},
        {"\t *   spaced ", ListItem{false, 0, "spaced "}},
        {"\u2022 bullet", ListItem{false, 0, "bullet"}},
        {"12) twelve", ListItem{true, 12, "twelve"}},
        {"999. max", ListItem{true, 999, "max"}},
        {"1234. four digits", std::nullopt},
        {"-dash", std::nullopt},
        {"- ", std::nullopt},
        {"1.", std::nullopt},
        {cases::kDecimalLine.data(), std::nullopt},
        {"\u0663. arabic digit", std::nullopt},
        {"", std::nullopt},
        {"plain", std::nullopt},
    };
    for (const auto& [line, item] : rows) EXPECT_EQ(listItem(line), item) << line;
}

TEST(AnchorRangeTest, FindsWholeWordsInAnyCase) {
    const std::string text = "Linked: the LINK, not linkage";
    const auto r = anchorRange("link", text);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(text.substr(r->begin, r->size()), "LINK");
    EXPECT_FALSE(anchorRange("", text).has_value());
    EXPECT_FALSE(anchorRange("nope", text).has_value());
    EXPECT_EQ(anchorRange("a.b", "axb a.b")->begin, 4u);  // metacharacters are literal
}


// A field put together from its objects: the text with blocks on lines of their own, and the same
// blocks as HTML, list markers left to the list, marks where the runs were styled.
TEST(BlockTextTest, BlocksAndStyledRunsBecomeTextAndHTML) {
    using Block = BlockText::Block;
    struct Row {
        const char* name;
        std::function<void(BlockText&)> build;
        std::string text, html;
    };
    const std::vector<Row> rows = {
        {"an ordered list with a styled item",
         [](BlockText& b) {
             b.openBlock(Block::list);
             b.openBlock(Block::listItem);
             b.run("1. first");
             b.closeBlock();
             b.openBlock(Block::listItem);
             b.run("2. second one", {{{3, 6}, true}, {{10, 3}, false, true, true}});
             b.closeBlock();
             b.closeBlock();
         },
         "1. first\n2. second one\n", "<ol><li>first</li><li><b>second</b> <i><u>one</u></i></li></ol>"},
        {"a bulleted item's shown bullet is written as a rewrite writes it",
         [](BlockText& b) {
             b.openBlock(Block::list);
             b.openBlock(Block::listItem);
             b.run("\u2022 one", {{{0, 5}, true}});
             b.closeBlock();
             b.closeBlock();
         },
         "- one\n", "<ul><li><b>one</b></li></ul>"},
        {"a line break inside a paragraph, escaped text and spaces between blocks",
         [](BlockText& b) {
             b.openBlock();
             b.run("a < b\nc & d");
             b.closeBlock();
             b.run("  ");
             b.openBlock();
             b.closeBlock();
         },
         "a < b\nc & d\n\n", "<p>a &lt; b<br>c &amp; d</p><p><br></p>"},
        {"a marker-like text outside a list stays",
         [](BlockText& b) {
             b.openBlock();
             b.run("- not an item \u2014 \U0001F600", {{{16, 2}, true}});
             b.closeBlock();
         },
         "- not an item \u2014 \U0001F600\n", "<p>- not an item \u2014 <b>\U0001F600</b></p>"},
        {"divisions inside a division, and a linked run",
         [](BlockText& b) {
             b.openBlock(Block::division);
             b.openBlock(Block::division);
             b.run("see the plan", {{{8, 4}, false, false, false, "https://x.example/?a=1&b=\"2\""}});
             b.closeBlock();
             b.openBlock(Block::division);
             b.closeBlock();
             b.closeBlock();
             b.openBlock();
             b.run("end");
             b.closeBlock();
         },
         "see the plan\n\nend\n",
         "<div><div>see the <a href=\"https://x.example/?a=1&amp;b=&quot;2&quot;\">plan</a></div><div><br></div></div><p>end</p>"},
    };
    for (const auto& row : rows) {
        BlockText b;
        row.build(b);
        EXPECT_EQ(b.text(), row.text) << row.name;
        EXPECT_EQ(b.html(), row.html) << row.name;
    }
}

// The outermost blocks are where a field can be cut: each start is where its text and HTML begin.
TEST(BlockTextTest, OutermostBlocksStartWhereTheirTextAndHTMLBegin) {
    using Block = BlockText::Block;
    BlockText b;
    b.openBlock();
    b.run("mine");
    b.closeBlock();
    b.openBlock(Block::division);
    b.openBlock();
    b.run("quoted");
    b.closeBlock();
    b.closeBlock();
    ASSERT_EQ(b.starts().size(), 2u);
    EXPECT_EQ(b.text().substr(b.starts()[1].text), "quoted\n");
    EXPECT_EQ(b.html().substr(0, b.starts()[1].html), "<p>mine</p>");
}

// Pasted over the words of a field's paragraphs, the last block goes in as its words alone.
TEST(BlockTextTest, TheLastBlockGoesInAsItsWords) {
    const std::pair<std::string, std::string> cases[] = {
        {"<meta charset=\"utf-8\"><p>A <b>b</b></p>", "<meta charset=\"utf-8\">A <b>b</b>"},
        {"<p>A</p><div>B <a href=\"u\">c</a></div>", "<p>A</p>B <a href=\"u\">c</a>"},
        {"<p>A</p><p><br></p>", "<p>A</p>"},
        {"<p>A</p><ul><li>b</li></ul>", "<p>A</p><ul><li>b</li></ul>"},
        {"<div><div>a</div></div>", "<div><div>a</div></div>"},
        {"plain", "plain"},
    };
    for (const auto& [html, inline_] : cases) EXPECT_EQ(lastBlockInline(html), inline_) << html;
}

// The element of each line the blocks show, as a write puts each line back in its draft line's.
TEST(BlockTextTest, LineElementsFollowTheLinesTheBlocksShow) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"<div><div>a</div><div><br></div></div><p>end</p>", {"div", "div", "p"}},
        {"<p>a<br>b</p><ul><li>x</li><li><b>y</b></li></ul><div>z</div>", {"p", "br", "", "", "div"}},
        {"<div>a<br><br>b</div><li>x<br>y</li>", {"div", "br", "br", "", ""}},
        {"<p><a href=\"u\">a</a></p><p></p>", {"p", "p"}},
        {"plain text, no block", {"text"}},
        {"hi <b>sam</b>,<br>ready<br><br>thanks<p>end</p>", {"text", "br", "br", "br", "p"}},
        {"<div><p>unclosed", {}},
    };
    for (const auto& [html, elements] : cases) EXPECT_EQ(lineElements(html), elements) << html;
}

// A web mail's lines written one by one: each line's words go inside its own division; anything
// but divisions of words (and a bare last line) is not lines.
TEST(BlockTextTest, DivisionLinesAreEachDivisionsWords) {
    using Lines = std::optional<std::vector<std::string>>;
    const std::pair<std::string, Lines> cases[] = {
        {"<div>Hi <b>Sam</b>,</div><div>Sounds good.</div>", Lines{{"Hi <b>Sam</b>,", "Sounds good."}}},
        {"<div>Hi Sam,</div>Sounds <a href=\"u\">good</a>.", Lines{{"Hi Sam,", "Sounds <a href=\"u\">good</a>."}}},
        {"one bare line", Lines{{"one bare line"}}},
        {"<meta charset=\"utf-8\"><div>a</div>b", Lines{{"a", "b"}}},
        {"<div>a</div><div>b</div><br>", Lines{{"a", "b"}}},
        {"<div>a</div><div>b</div><br><br>", Lines{{"a", "b"}}},
        {"<br>", std::nullopt},
        {"<div>a</div><br><div>b</div>", std::nullopt},
        {"<div>a</div>b<br>c", std::nullopt},
        {"<div><div>a</div></div>", std::nullopt},
        {"<div>a<br>b</div>", std::nullopt},
        {"<p>a</p><p>b</p>", std::nullopt},
        {"<div></div><div>b</div>", std::nullopt},
        {"<div>unclosed", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [html, lines] : cases) EXPECT_EQ(divisionLines(html), lines) << html;
}

// Copies of a web mail's body before and after its lines were written: the same outside the lines
// only when nothing but the lines' words (and their inline styling) changed. The damaged rows are
// what browsers made of a paste over several divisions: the break before the quote taken, the
// last division unwrapped, both wrapped in one more division, a break left inside a division.
TEST(BlockTextTest, OutsideTheLinesTwoCopiesAreTheSameOnlyWhenOnlyTheWordsChanged) {
    const std::string quote =
        "<div class=\"gmail_quote\"><div class=\"gmail_attr\">On Mon, Sam &lt;sam@example.org&gt; wrote:<br></div>"
        "<blockquote class=\"gmail_quote\"><div>can you make it?</div></blockquote></div>";
    const std::string before = "<div>hi sam,</div><div>sounds good, i&nbsp;will join</div><br>" + quote;
    const std::vector<std::string> was = {"hi sam,", "sounds good, i will join"};
    const std::vector<std::string> now = {"Hi Sam,", "Sounds good & I will join."};
    const auto form = outsideLines(before, was);
    ASSERT_TRUE(form);
    EXPECT_EQ(*form, "<div>\x01</div><div>\x01</div><br>" + quote);
    struct Case {
        const char* what;
        std::string after;
        bool same;
    };
    const Case cases[] = {
        {"words only", "<div>Hi Sam,</div><div>Sounds good &amp; I will join.</div><br>" + quote, true},
        {"styled words", "<div>Hi <b>Sam</b>,</div><div><span style=\"color:red\">Sounds good &amp; I will join.</span></div><br>" + quote, true},
        {"no-break space", "<div>Hi\xC2\xA0Sam,</div><div>Sounds good &amp; I will join.</div><br>" + quote, true},
        {"the break before the quote taken", "<div>Hi Sam,</div><div>Sounds good &amp; I will join.</div>" + quote, false},
        {"last division unwrapped", "<div>Hi Sam,</div>Sounds good &amp; I will join.<br><br>" + quote, false},
        {"wrapped in one more division", "<div><div>Hi Sam,</div><div>Sounds good &amp; I will join.</div></div><br>" + quote, false},
        {"a break left in a division", "<div>Hi Sam,<br></div><div>Sounds good &amp; I will join.</div><br>" + quote, false},
        {"the quote touched", "<div>Hi Sam,</div><div>Sounds good &amp; I will join.</div><br>" + quote.substr(0, quote.size() - 6), false},
        {"a line missing", "<div>Hi Sam,</div><br>" + quote, false},
    };
    for (const auto& c : cases) {
        const auto after = outsideLines(c.after, now);
        EXPECT_EQ(after.has_value() && *after == *form, c.same) << c.what << ": " << after.value_or("none");
    }
    // Words are never found across a block's edge or a line break, nor out of order.
    EXPECT_FALSE(outsideLines("<div>hi</div><div>sam</div>", {"hisam"}));
    EXPECT_FALSE(outsideLines("hi<br>sam", {"hi sam"}));
    EXPECT_FALSE(outsideLines("<div>b</div><div>a</div>", {"a", "b"}));
}

}  // namespace
}  // namespace scrivlet::RichText
