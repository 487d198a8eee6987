#pragma once
// HTML for pasting a plain rewrite into a field that takes rich text but has no style of its own:
// the draft's links put back on their anchor words, single line breaks kept as soft breaks with
// short lists, or light Markdown (headings, bullets, numbered items, bold) turned into blocks.
// Also the two helpers other conversions share: where a link's anchor stands in a text, and
// whether a line is a list line. All pure.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Models.h"
#include "core/text/Regex.h"

namespace scrivlet::RichText {

// One list line's parts; `number` is 0 for a bullet.
struct ListItem {
    bool ordered = false;
    int number = 0;
    std::string text;

    bool operator==(const ListItem&) const = default;
};

// The escaped text in one paragraph with its lines joined by "<br>", each link placed on the
// first whole-word occurrence of its text (any letter case, the rewrite's letter case kept).
// Links whose text does not occur are dropped.
std::string html(std::string_view text, const std::vector<TextLink>& links);

// One paragraph per run of ordinary lines, joined by "<br>"; two or more consecutive list lines
// of one kind become a "<ul>" or "<ol>" (with its start number) and lose their typed markers.
std::string softBreakHTML(std::string_view text);

// Light Markdown as HTML blocks, without a charset prefix: "#"/"##" lines as "<h1>", "###" as
// "<h2>", "- "/"* " lines as a "<ul>", "1. " lines as an "<ol>", other lines as paragraphs
// split at blank lines, "**" pairs as "<strong>".
std::string htmlBlocks(std::string_view text);

// Whether the text holds Markdown structure: "## ", "**", or a line starting "- " or "1. ".
bool hasMarkup(std::string_view text);

// The text with a short bare first line turned into a "## " heading when a blank line and some
// structure (a list line or a heading) follow it; otherwise unchanged.
std::string promoteLeadingTitle(std::string_view text);

// The HTML with its strong and emphasis elements written as "<b>" and "<i>": web editors keep the
// latter as styled text, while they show the former to accessibility as objects of their own, so
// a field read back after the paste would hold an object character where the words went.
std::string withPlainMarks(std::string_view html);

// A stretch of a field's text and the styling it shows; the range is in UTF-16 units of the text.
struct StyledStretch {
    Range16 range;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<std::string> link;
};

// A field's text as inline HTML, its lines joined by "<br>", with its bold, italic and underlined
// stretches and its links marked: what the rich-text reader needs to see the styling a plain read
// of the field loses, and what the undo pastes back (inline, so a web editor gains no paragraph
// the field did not have). Stretches are taken in order of their ranges; one that starts before the previous
// one ended, or reaches past the text, is left out. Linear in the text and the stretches.
std::string styledHTML(std::string_view text, const std::vector<StyledStretch>& stretches);

// The byte range of the first occurrence of the anchor in the text, in any letter case, standing
// as a whole word where the anchor begins or ends with a word character.
std::optional<text::Span> anchorRange(std::string_view anchor, std::string_view text);

// A list line: optional spaces or tabs, then "-", "*" or "•", or one to three digits and "." or
// ")", then at least one space and some text. None otherwise (so "3.5 hours" is no list line).
std::optional<ListItem> listItem(std::string_view line);

// Calls `run` with each stretch of the text between object characters (U+FFFC, which stands for
// a child object in a field's text), and `object` with the index of each object character, in
// order, until one of them answers false. Linear in the text.
void splitAtObjects(std::string_view text, const std::function<bool(std::string_view)>& run,
                    const std::function<bool(std::size_t)>& object);

// A field's text put together from the objects that show it: inline runs (a word in bold is one)
// follow each other as they are, a block (a paragraph, a list item, a division) stands on lines of
// its own (a bulleted item's shown bullet written "- "), and an empty block is an empty line;
// spaces alone between blocks are no text. Beside
// the text it writes the same field as HTML: each block as its element ("<p>", "<div>",
// "<ul>"/"<ol>", "<li>"; a list item's shown marker left out, a division inside a division kept
// inside it), the runs' styling as "<b>", "<i>" and "<u>" and their links as "<a href>", a line
// break inside a block as "<br>". That HTML is what a rich paste puts back, and two reads of
// a field give the same HTML only when its blocks, words and styling are the same. Linear in the
// text added.
// The HTML with its last outermost block written as its words alone, when it is a paragraph or a
// division holding no block: pasted over the words of a field's paragraphs, a last block of its
// own would leave the paragraph the selection ends in behind it, empty. Otherwise unchanged. Linear.
std::string lastBlockInline(std::string_view html);

// How many divisions in the HTML hold a block of their own (a division, a paragraph, a heading,
// a list, a quote, preformatted text or a table) directly: the nesting a copy of a field keeps and
// an editor's tree may not show; the editable element a copy may carry around it is not counted.
// Tags in any case; comments and unclosed tags end nothing. Linear.
std::size_t divisionsHoldingBlocks(std::string_view html);

// The inline HTML of each line of HTML that is only divisions holding words (the last line may
// stand bare after them, as a reply's paste gives it): what goes inside each line's own division
// when the lines are written one by one. None when anything else stands there (a paragraph, a
// division inside a division, a line break between the divisions). Linear.
std::optional<std::vector<std::string>> divisionLines(std::string_view html);

// A copy of a field's HTML with the words of each of its lines, in order, replaced by one U+0001
// each: the inline tags that open right before a line's words and close right after them, and
// those inside, go with the words. Two copies taken before and after the lines were written are
// the same outside the lines exactly when their forms are equal. Words are matched as the copy
// shows them decoded (character references, "&nbsp;" as a space), never across a block's edge
// or a line break; none when a line is not found after the one before it. Linear in the HTML.
std::optional<std::string> outsideLines(std::string_view html, const std::vector<std::string>& lines);

class BlockText;

// The element of each line a field's blocks show, in order, from the HTML BlockText wrote: "p" or
// "div" for the first line of a paragraph or a division, "br" for a line a line break begins
// inside one, "" for a list item's; outside any block, "text" for a first line of words and "br"
// for each line a line break begins. A division that holds blocks of its own shows no line. Linear.
std::vector<std::string> lineElements(std::string_view blockHtml);

class BlockText {
public:
    enum class Block { paragraph, division, list, listItem };
    // A run of text; `styles` mark stretches of it (UTF-16 ranges of this run).
    void run(std::string_view text, const std::vector<StyledStretch>& styles = {});
    void openBlock(Block kind = Block::paragraph);
    void closeBlock();
    const std::string& text() const { return text_; }
    const std::string& html() const { return html_; }
    // Where each outermost block begins, in the text and in the HTML: the HTML before one is
    // whole blocks, and the text before it their lines.
    struct Start {
        std::size_t text = 0;
        std::size_t html = 0;
    };
    const std::vector<Start>& starts() const { return starts_; }

private:
    void lineBreak();
    std::string text_;
    std::string html_;
    bool afterBlock_ = false;  // nothing but spaces came since a block began or ended
    struct Open {
        Block kind;
        std::size_t textAt;  // the text's length where the block began
        std::size_t htmlAt;  // the HTML's length where its content began
    };
    std::vector<Open> opened_;
    std::vector<Start> starts_;
};

}  // namespace scrivlet::RichText
