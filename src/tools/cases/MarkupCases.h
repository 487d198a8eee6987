#pragma once
// The light Markdown a model writes, turned into the HTML blocks rich-text fields receive, and a
// field's separators made plain before a draft enters the prompt. Plain data shared by the guard
// suite and the rich-text and prompt tests.
#include <string_view>
#include <vector>

namespace scrivlet::cases {

struct ConversionRow {
    std::string_view name;
    std::string_view input, expected;
};

// Markdown to HTML blocks, each converted after a bare opening title is promoted.
inline const std::vector<ConversionRow> kHtmlBlockRows = {
    {"a title becomes the largest heading", "## Notes", "<h1>Notes</h1>"},
    {"a sub-heading is one size down", "### Detail", "<h2>Detail</h2>"},
    {"bullets become a list", "- one\n- two", "<ul><li>one</li><li>two</li></ul>"},
    {"numbers become an ordered list", "1. one\n2. two", "<ol><li>one</li><li>two</li></ol>"},
    {"bold becomes strong", "a **b** c", "<p>a <strong>b</strong> c</p>"},
    {"blank lines separate paragraphs", "one\n\ntwo", "<p>one</p><p>two</p>"},
    {"angle brackets are escaped, not rendered", "use <script> here", "<p>use &lt;script&gt; here</p>"},
    {"ampersands are escaped once", "a & b", "<p>a &amp; b</p>"},
};

struct MarkupRow {
    std::string_view name;
    std::string_view text;
    bool markup;
};

inline const std::vector<MarkupRow> kMarkupRows = {
    {"plain prose is not treated as markup", "Just a sentence.", false},
    {"a bullet list is treated as markup", "- one", true},
};

// A field's separators before the draft enters the prompt.
inline const std::vector<ConversionRow> kSeparatorRows = {
    {"Notion's block separator becomes a newline", "one\uFFFCtwo", "one\ntwo"},
    {"paragraph separator becomes a blank line", "one\u2029two", "one\n\ntwo"},
    {"CRLF is normalised", "one\r\ntwo", "one\ntwo"},
    {"ordinary text is untouched", "one\ntwo, three", "one\ntwo, three"},
};

// Title promotion, converted as above.
inline const std::vector<ConversionRow> kTitleRows = {
    {"a bare opening title above a list becomes a heading", "Publishing call notes\n\n- one\n- two",
     "<h1>Publishing call notes</h1><ul><li>one</li><li>two</li></ul>"},
    {"a sentence is not promoted to a heading", "We shipped it on friday.\n\n- one",
     "<p>We shipped it on friday.</p><ul><li>one</li></ul>"},
    {"unstructured prose is not promoted", "A short line\n\nand another", "<p>A short line</p><p>and another</p>"},
};
inline constexpr std::string_view kUnpairedName = "an unpaired asterisk pair does not open a tag";
inline constexpr std::string_view kUnpairedAsterisks = "2 ** 3";

}  // namespace scrivlet::cases
