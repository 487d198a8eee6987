#pragma once
// A rich field's text in both directions: the HTML reader that turns a copied field's HTML into
// light Markdown with the field's style, and the writer that turns the model's light Markdown
// back into HTML in that style, with the plain-text and length measures the write-back needs.
// The records Formatting::Style and Formatting::Read live in core/foundation/Formatting.h; the
// Quill delta conversions are in QuillDelta.h, the entity and link helpers in HtmlEntities.h.
// Everything here is a pure function: no state, safe on any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Formatting.h"
#include "core/formats/HtmlEntities.h"

namespace scrivlet::Formatting {

// --- Reading a field's HTML -------------------------------------------------------------------

// HTML larger than this is not read (the caller keeps the field's plain text): the reader is
// linear, but nothing a person types into one field comes near it.
inline constexpr std::size_t kMaxHtmlBytes = 8u << 20;

// The light Markdown and style of a copied field's HTML, or none when it carries no formatting
// worth keeping (no marks, links, list items or headings, and no element declaring a font size
// or family around text). One left-to-right pass that never fails.
std::optional<Read> read(std::string_view html);

// "font-family:…;font-size:…;color:…" of the style's text values, each only when present.
std::string textCSS(const Style& style);
// "line-height:…;margin-top:…;margin-bottom:…" likewise.
std::string paragraphCSS(const Style& style);

// --- Writing light Markdown as HTML -------------------------------------------------------------

// The HTML to paste into a rich field: in a hard-break field every line is a paragraph in the
// field's own style and the last line a bare span (so no extra paragraph follows the caret); in
// a soft-break field consecutive lines share a paragraph, separated by "<br>", and no CSS is
// written. Lists become HTML lists only when the field has them. Every attribute value is escaped,
// so a font family such as "Helvetica Neue" in double quotes cannot break the markup.
std::string html(std::string_view markdown, const Style& style, bool softBreaks,
                 const std::optional<std::string>& draft = std::nullopt);

// The HTML that puts light Markdown into a field made of blocks (a web editor's paragraphs) as
// those blocks: every line a block of its own, the last one too: list lines items of a list (by
// their indent), a blank line an empty block, every other line a block. Line n takes the element
// `elements` gives line n of the draft ("p" or "div"; a list item's "" gives the element of the
// draft line before it; "br" joins the line to the block before it with a line break), a line past
// them the last one's; "p" where there is none. No CSS.
std::string blockHtml(std::string_view markdown, const std::vector<std::string>& elements = {});

// The lines `html` renders: outer blank lines removed, and blank lines beside list lines dropped
// unless the draft itself kept a blank line beside a list.
std::vector<std::string> lines(std::string_view markdown,
                               const std::optional<std::string>& draft = std::nullopt);

// One line's inline marks as HTML (code, links, bold, italic, strikethrough, underline), the
// text escaped first.
std::string inlineHtml(std::string_view line);

// The plain text a field shows for light Markdown: heading marks and inline marks removed, list
// markers kept.
std::string plain(std::string_view markdown);
std::string inlinePlain(std::string_view line);

// How many characters (grapheme clusters) a rich field shows once `html` of the same arguments
// is pasted: list markers (where the field has lists), heading marks and inline marks not counted.
std::size_t visibleLength(std::string_view markdown, const std::optional<std::string>& draft,
                          const std::optional<Style>& style, bool softBreaks);

// The rewrite with the draft's Markdown links put back on their text where the rewrite dropped
// them (first occurrence not already inside a link).
std::string restoringLinks(std::string_view draft, std::string_view rewrite);

}  // namespace scrivlet::Formatting
