#include "core/formats/RichText.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

#include "core/formats/FormatsText.h"
#include "core/formats/HtmlEntities.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"

namespace scrivlet::RichText {

using namespace formats::detail;

namespace {

const text::Regex& numberedLine() {
    static const text::Regex re("^\\d+\\. ");
    return re;
}

// Whether the line can start with a digit: an ASCII one or one beyond ASCII. Any other line is
// not read by the pattern (which would read a long line whole).
bool mayBeNumbered(std::string_view line) {
    return !line.empty() && ((line.front() >= '0' && line.front() <= '9') || static_cast<unsigned char>(line.front()) >= 0x80);
}

std::string_view trimmed(std::string_view s) { return text::trim(s, text::TrimSet::spacesAndTabs); }

bool isWordStart(char32_t c) { return c == U'_' || text::isLetter(c) || text::isNumber(c); }

text::Regex anchorPattern(std::string_view anchor) {
    std::size_t i = 0;
    const char32_t first = text::nextScalar(anchor, i);
    std::size_t j = anchor.size();
    const char32_t last = text::previousScalar(anchor, j);
    std::string pattern;
    if (isWordStart(first)) pattern += "\\b";
    pattern += text::Regex::escape(anchor);
    if (isWordStart(last)) pattern += "\\b";
    return text::Regex::cached(pattern, text::Regex::caseInsensitive);
}

// One line's inline markup for htmlBlocks: escaped, then each closed "**" pair made "<strong>".
// An opening "**" with no partner stays text.
std::string blockInline(std::string_view line) {
    std::string s = escapeHtml(line);
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const auto open = s.find("**", pos);
        if (open == std::string::npos) break;
        const auto close = s.find("**", open + 2);
        if (close == std::string::npos) break;
        out.append(s, pos, open - pos);
        out += "<strong>";
        out.append(s, open + 2, close - open - 2);
        out += "</strong>";
        pos = close + 2;
    }
    if (pos == 0) return s;  // no pair: the escaped line as it is
    out.append(s, pos);
    return out;
}

void flushList(std::string& out, std::vector<std::string>& items, const char* tag) {
    if (items.empty()) return;
    out.append("<").append(tag).append(">");
    for (const auto& item : items) out.append("<li>").append(item).append("</li>");
    out.append("</").append(tag).append(">");
    items.clear();
}

void flushParagraph(std::string& out, std::vector<std::string>& lines) {
    if (lines.empty()) return;
    out += "<p>";
    for (std::size_t k = 0; k < lines.size(); ++k) out.append(k ? "<br>" : "").append(lines[k]);
    out += "</p>";
    lines.clear();
}

}  // namespace

std::optional<text::Span> anchorRange(std::string_view anchor, std::string_view text) {
    if (anchor.empty()) return std::nullopt;
    const auto match = anchorPattern(anchor).find(text);
    if (!match) return std::nullopt;
    return match->whole;
}

std::string html(std::string_view text, const std::vector<TextLink>& links) {
    std::string s = escapeHtml(text);
    // The anchors already placed. A later link's text is never looked for inside them, so that
    // it cannot land inside an earlier anchor's tag or address and break it.
    std::vector<text::Span> placed;
    for (const auto& link : links) {
        const std::string anchor = escapeHtml(link.text);
        if (anchor.empty()) continue;
        const auto pattern = anchorPattern(anchor);
        std::optional<text::Span> found;
        for (std::size_t from = 0; from <= s.size();) {
            const auto match = pattern.find(s, from);
            if (!match) break;
            const auto inside = std::ranges::find_if(placed, [&](const text::Span& p) {
                return match->whole.begin < p.end && p.begin < match->whole.end;
            });
            if (inside == placed.end()) {
                found = match->whole;
                break;
            }
            std::size_t next = match->whole.begin;
            text::nextScalar(s, next);
            from = next;
        }
        if (!found) continue;
        const std::string opening = "<a href=\"" + escapeAttribute(link.url) + "\">";
        const std::string element = opening + s.substr(found->begin, found->size()) + "</a>";
        s.replace(found->begin, found->size(), element);
        const std::size_t grown = element.size() - found->size();
        for (auto& p : placed) {
            if (p.begin >= found->end) {
                p.begin += grown;
                p.end += grown;
            }
        }
        placed.push_back({found->begin, found->begin + element.size()});
    }
    return "<meta charset=\"utf-8\"><p>" + replaceAll(s, "\n", "<br>") + "</p>";
}

std::string softBreakHTML(std::string_view text) {
    const auto lines = split(text, '\n');
    std::string blocks;
    std::vector<std::string> paragraph;
    std::size_t i = 0;
    while (i < lines.size()) {
        const auto item = listItem(lines[i]);
        if (!item) {
            paragraph.push_back(escapeHtml(lines[i]));
            ++i;
            continue;
        }
        std::vector<ListItem> run{*item};
        std::size_t j = i + 1;
        for (; j < lines.size(); ++j) {
            auto next = listItem(lines[j]);
            if (!next || next->ordered != item->ordered) break;
            run.push_back(std::move(*next));
        }
        if (run.size() == 1) {
            paragraph.push_back(escapeHtml(lines[i]));
            ++i;
            continue;
        }
        flushParagraph(blocks, paragraph);
        if (!item->ordered)
            blocks += "<ul>";
        else if (item->number != 1)
            blocks += "<ol start=\"" + std::to_string(item->number) + "\">";
        else
            blocks += "<ol>";
        for (const auto& entry : run) blocks += "<li>" + escapeHtml(entry.text) + "</li>";
        blocks += item->ordered ? "</ol>" : "</ul>";
        i = j;
    }
    flushParagraph(blocks, paragraph);
    return "<meta charset=\"utf-8\">" + blocks;
}

std::string htmlBlocks(std::string_view text) {
    std::string blocks;
    std::vector<std::string> bullets, numbered, paragraph;
    auto flushAll = [&] {
        flushList(blocks, bullets, "ul");
        flushList(blocks, numbered, "ol");
        flushParagraph(blocks, paragraph);
    };
    for (std::string_view line : split(text, '\n')) {
        if (trimmed(line).empty()) {
            flushAll();
        } else if (line.starts_with("### ")) {
            flushAll();
            blocks.append("<h2>").append(blockInline(line.substr(4))).append("</h2>");
        } else if (line.starts_with("## ") || line.starts_with("# ")) {
            flushAll();
            blocks.append("<h1>").append(blockInline(line.substr(line.starts_with("## ") ? 3 : 2))).append("</h1>");
        } else if (line.starts_with("- ") || line.starts_with("* ")) {
            flushList(blocks, numbered, "ol");
            flushParagraph(blocks, paragraph);
            bullets.push_back(blockInline(line.substr(2)));
        } else if (const auto m = mayBeNumbered(line) ? numberedLine().find(line) : std::nullopt) {
            flushList(blocks, bullets, "ul");
            flushParagraph(blocks, paragraph);
            numbered.push_back(blockInline(line.substr(m->whole.end)));
        } else {
            flushList(blocks, bullets, "ul");
            flushList(blocks, numbered, "ol");
            paragraph.push_back(blockInline(trimmed(line)));
        }
    }
    flushAll();
    return blocks;
}

bool hasMarkup(std::string_view text) {
    if (contains(text, "## ") || contains(text, "**")) return true;
    return std::ranges::any_of(split(text, '\n'), [](std::string_view line) {
        const auto t = trimmed(line);
        return !t.empty() && (t.starts_with("- ") || numberedLine().search(t));
    });
}

std::string promoteLeadingTitle(std::string_view text) {
    const auto lines = split(text, '\n');
    if (lines.size() < 3) return std::string(text);
    const auto title = trimmed(lines[0]);
    if (title.empty() || title.starts_with("#") || title.starts_with("- ") || title.starts_with("* ") ||
        text::graphemeCount(title) > 60 || title.ends_with(".") || title.ends_with("?") ||
        title.ends_with("!") || title.ends_with(":"))
        return std::string(text);
    if (!trimmed(lines[1]).empty()) return std::string(text);
    const bool structured = std::any_of(lines.begin() + 2, lines.end(), [](std::string_view line) {
        const auto t = trimmed(line);
        return t.starts_with("- ") || t.starts_with("* ") || t.starts_with("#") || numberedLine().search(t);
    });
    if (!structured) return std::string(text);
    std::string out = "## " + std::string(title);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        out += '\n';
        out += lines[i];
    }
    return out;
}

std::optional<ListItem> listItem(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return std::nullopt;

    // The rest after a marker: at least one space, then some text.
    auto rest = [&](std::size_t at) -> std::optional<std::string> {
        if (at >= line.size() || line[at] != ' ') return std::nullopt;
        while (at < line.size() && line[at] == ' ') ++at;
        if (at == line.size()) return std::nullopt;
        return std::string(line.substr(at));
    };

    // A leading run of numerals: an ordered marker only when it is one to three ASCII digits.
    std::size_t j = i;
    bool asciiDigits = true;
    while (j < line.size()) {
        std::size_t next = j;
        const char32_t c = text::nextScalar(line, next);
        if (!text::isNumber(c)) break;
        asciiDigits = asciiDigits && c >= U'0' && c <= U'9';
        j = next;
    }
    if (j > i) {
        if (!asciiDigits || j - i > 3 || j >= line.size() || (line[j] != '.' && line[j] != ')'))
            return std::nullopt;
        auto text = rest(j + 1);
        if (!text) return std::nullopt;
        return ListItem{true, std::stoi(std::string(line.substr(i, j - i))), std::move(*text)};
    }
    std::size_t after = i;
    const char32_t marker = text::nextScalar(line, after);
    if (marker != U'-' && marker != U'*' && marker != U'\u2022') return std::nullopt;
    auto text = rest(after);
    if (!text) return std::nullopt;
    return ListItem{false, 0, std::move(*text)};
}

namespace {

// A piece of a field's text as HTML inside its stretch's marks (a link, bold, italic, underline),
// each line break a "<br>".
void markedHTML(std::string& out, std::string_view piece, const StyledStretch* style) {
    std::string open, close;
    if (style) {
        if (style->link) {
            open += "<a href=\"" + escapeAttribute(*style->link) + "\">";
            close = "</a>" + close;
        }
        for (auto [on, tag] : {std::pair{style->bold, "b"}, {style->italic, "i"}, {style->underline, "u"}})
            if (on) {
                open += std::string("<") + tag + ">";
                close = std::string("</") + tag + ">" + close;
            }
    }
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(piece.find('\n', start), piece.size());
        if (end > start) {
            out += open;
            appendEscapedHtml(out, piece.substr(start, end - start));
            out += close;
        }
        if (end == piece.size()) break;
        out += "<br>";
        start = end + 1;
    }
}

}  // namespace

std::string styledHTML(std::string_view text, const std::vector<StyledStretch>& stretches) {
    std::string out;
    // Writes a piece of the text, its lines as paragraphs, each line's part inside the marks.
    auto write = [&](std::string_view piece, const StyledStretch* style) { markedHTML(out, piece, style); };
    // The stretches' UTF-16 bounds become byte offsets in one walk, as they rise.
    std::size_t byte = 0, unit = 0;
    auto byteAt = [&](std::size_t target) {
        while (unit < target && byte < text.size()) unit += text::nextScalar(text, byte) > 0xFFFF ? 2 : 1;
        return byte;
    };
    std::vector<const StyledStretch*> order;
    order.reserve(stretches.size());
    for (const auto& s : stretches) order.push_back(&s);
    std::ranges::stable_sort(order, {}, [](const StyledStretch* s) { return s->range.location; });
    const std::size_t total = text::utf16Length(text);
    std::size_t written = 0;  // bytes of the text already out
    std::size_t reached = 0;  // UTF-16 end of the last stretch taken
    for (const StyledStretch* s : order) {
        if (s->range.location < reached || s->range.location > total || s->range.length > total - s->range.location)
            continue;
        const std::size_t from = byteAt(s->range.location);
        const std::size_t to = byteAt(s->range.end());
        write(text.substr(written, from - written), nullptr);
        write(text.substr(from, to - from), s);
        written = to;
        reached = s->range.end();
    }
    write(text.substr(written), nullptr);
    return out;
}

std::string withPlainMarks(std::string_view html) {
    std::string out(html);
    for (auto [from, to] : {std::pair{"<strong>", "<b>"}, {"<strong ", "<b "}, {"</strong>", "</b>"}, {"<em>", "<i>"},
                            {"<em ", "<i "}, {"</em>", "</i>"}})
        out = text::replaceAll(out, from, to);
    return out;
}

void splitAtObjects(std::string_view text, const std::function<bool(std::string_view)>& run,
                    const std::function<bool(std::size_t)>& object) {
    static constexpr std::string_view kObject = "\uFFFC";
    std::size_t from = 0;
    for (std::size_t index = 0;; ++index) {
        const std::size_t at = text.find(kObject, from);
        if (!run(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from))) return;
        if (at == std::string_view::npos || !object(index)) return;
        from = at + kObject.size();
    }
}

namespace {

// How many bytes the bullet a list shows at an item's start takes with the spaces after it, for
// the bullets "•" is not: a nested list's "◦", a square list's "▪" or "■", a circle "○"; 0 when
// the text begins otherwise.
std::size_t bulletGlyph(std::string_view text) {
    static constexpr std::u32string_view kGlyphs = U"\u25E6\u25AA\u25A0\u25CB";
    const auto space = [&](std::size_t at) {
        return text[at] == ' ' || text[at] == '\t' ? 1 : text.substr(at, 2) == "\u00A0" ? 2 : 0;
    };
    std::size_t at = 0;
    while (at < text.size() && space(at)) at += space(at);
    if (at == text.size() || kGlyphs.find(text::nextScalar(text, at)) == std::u32string_view::npos) return 0;
    const std::size_t glyphEnd = at;
    while (at < text.size() && space(at)) at += space(at);
    return at == glyphEnd ? 0 : at;
}

}  // namespace

void BlockText::run(std::string_view text, const std::vector<StyledStretch>& styles) {
    if (afterBlock_ && text.find_first_not_of(" \t") == std::string_view::npos) return;
    afterBlock_ = false;
    // A list item's first run begins with the marker the list shows ("• ", "1. "): it is the
    // list's, not the item's words, and its kind names the list. The text writes a bullet as the
    // "- " a rewrite writes it with, so that the field read after a write compares with it.
    std::size_t skip = 0;
    bool bullet = false;
    if (!opened_.empty() && opened_.back().kind == Block::listItem && html_.size() == opened_.back().htmlAt) {
        if (const std::size_t glyph = bulletGlyph(text)) {
            skip = glyph;
            bullet = true;
        } else if (auto item = listItem(text)) {
            skip = text.size() - item->text.size();
            bullet = !item->ordered;
            for (auto open = opened_.rbegin(); open != opened_.rend(); ++open)
                if (open->kind == Block::list) {
                    if (item->ordered && html_.compare(open->htmlAt - 4, 4, "<ul>") == 0) html_.replace(open->htmlAt - 4, 4, "<ol>");
                    break;
                }
        }
    }
    if (bullet) text_.append("- ").append(text.substr(skip));
    else text_.append(text);
    // The styled stretches in order; the text between them plain.
    std::size_t byte = 0, unit = 0;
    const auto byteAt = [&](std::size_t target) {
        while (unit < target && byte < text.size()) unit += text::nextScalar(text, byte) > 0xFFFF ? 2 : 1;
        return byte;
    };
    std::size_t written = skip;
    for (const auto& s : styles) {
        const std::size_t from = std::max(byteAt(s.range.location), written);
        const std::size_t to = byteAt(s.range.end());
        if (to <= from) continue;
        markedHTML(html_, text.substr(written, from - written), nullptr);
        markedHTML(html_, text.substr(from, to - from), &s);
        written = to;
    }
    if (written < text.size()) markedHTML(html_, text.substr(written), nullptr);
}

void BlockText::lineBreak() {
    if (!text_.empty() && text_.back() != '\n') text_.push_back('\n');
}

void BlockText::openBlock(Block kind) {
    lineBreak();
    if (opened_.empty()) starts_.push_back({text_.size(), html_.size()});
    html_ += kind == Block::list ? "<ul>" : kind == Block::listItem ? "<li>" : kind == Block::division ? "<div>" : "<p>";
    opened_.push_back({kind, text_.size(), html_.size()});
    afterBlock_ = true;
}

void BlockText::closeBlock() {
    if (opened_.empty()) return;
    const Open open = opened_.back();
    opened_.pop_back();
    afterBlock_ = true;
    if (open.kind == Block::list) {
        html_ += html_.compare(open.htmlAt - 4, 4, "<ol>") == 0 ? "</ol>" : "</ul>";
    } else {
        // A block that shows nothing, or only its line break, is an empty line the field keeps.
        if (html_.size() == open.htmlAt || html_.compare(open.htmlAt, std::string::npos, "<br>") == 0) {
            html_.resize(open.htmlAt);
            html_ += "<br>";
        }
        html_ += open.kind == Block::listItem ? "</li>" : open.kind == Block::division ? "</div>" : "</p>";
    }
    if (open.textAt == text_.size()) {
        text_.push_back('\n');
        return;
    }
    lineBreak();
}

std::string lastBlockInline(std::string_view html) {
    // Where the last outermost block opens, and whether a block opened inside it.
    std::size_t depth = 0, lastOpen = std::string_view::npos, contentAt = 0;
    std::string_view lastName;
    bool holdsBlocks = false;
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        const std::size_t end = html.find('>', at);
        if (end == std::string_view::npos) break;
        std::string_view tag = html.substr(at + 1, end - at - 1);
        const bool closing = tag.starts_with('/');
        if (closing) tag.remove_prefix(1);
        tag = tag.substr(0, std::min(tag.find(' '), tag.size()));
        if (tag != "p" && tag != "div" && tag != "ul" && tag != "ol" && tag != "li") continue;
        if (closing) {
            if (depth > 0) --depth;
            continue;
        }
        if (depth == 0) {
            lastOpen = at;
            lastName = tag;
            contentAt = end + 1;
            holdsBlocks = false;
        } else {
            holdsBlocks = true;
        }
        ++depth;
    }
    if (lastOpen == std::string_view::npos || holdsBlocks || (lastName != "p" && lastName != "div")) return std::string(html);
    const std::string close = "</" + std::string(lastName) + ">";
    if (!html.ends_with(close) || contentAt > html.size() - close.size()) return std::string(html);
    std::string_view words = html.substr(contentAt, html.size() - close.size() - contentAt);
    // An empty block's line break is no word.
    if (words == "<br>") words = {};
    return std::string(html.substr(0, lastOpen)) + std::string(words);
}

namespace {
// The tag that begins at `at` (its '<'): its text between the brackets without a leading '/' and
// whether it closes an element, `at` moved past it; none when nothing closes it.
std::optional<std::pair<std::string_view, bool>> takeTag(std::string_view html, std::size_t& at) {
    const std::size_t end = html.find('>', at);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view tag = html.substr(at + 1, end - at - 1);
    at = end + 1;
    const bool closing = tag.starts_with('/');
    if (closing) tag.remove_prefix(1);
    return std::pair{tag, closing};
}
}  // namespace

std::size_t divisionsHoldingBlocks(std::string_view html) {
    auto isBlock = [](std::string_view name) {
        static constexpr std::string_view kBlocks[] = {"div", "p",  "h1", "h2",  "h3",         "h4",    "h5",
                                                       "h6",  "ul", "ol", "pre", "blockquote", "table", "section"};
        return std::ranges::find(kBlocks, name) != std::end(kBlocks);
    };
    struct Open {
        bool division = false;
        bool counted = false;
    };
    std::vector<Open> open;
    std::size_t holding = 0;
    std::string name;
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at)) {
        if (html.substr(at, 4) == "<!--") {
            const auto end = html.find("-->", at + 4);
            if (end == std::string_view::npos) break;
            at = end + 3;
            continue;
        }
        const auto taken = takeTag(html, at);
        if (!taken) break;
        const auto [tag, closing] = *taken;
        name.clear();
        for (char ch : tag) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) break;
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        if (!isBlock(name) || (!closing && tag.ends_with('/'))) continue;
        if (closing) {
            if (!open.empty()) open.pop_back();
            continue;
        }
        if (!open.empty() && open.back().division && !open.back().counted) {
            open.back().counted = true;
            ++holding;
        }
        // A copy may carry the editable element itself around its content: that is the field.
        const bool field = tag.find("contenteditable") != std::string_view::npos;
        open.push_back({(name == "div" || name == "section") && !field, false});
    }
    return holding;
}

std::vector<std::string> lineElements(std::string_view html) {
    std::vector<std::string> out;
    struct Open {
        std::string name;
        bool holdsBlocks = false;
        std::size_t breaks = 0;
        bool empty = true;  // nothing but "<br>" inside so far
    };
    std::vector<Open> open;
    // Lines of words outside any block: the first "text", each a line break begins "br".
    bool bareLine = false, afterBreak = false;
    for (std::size_t at = 0; at < html.size();) {
        if (html[at] != '<') {
            if (!open.empty()) open.back().empty = false;
            if (open.empty() && !bareLine) {
                out.emplace_back(afterBreak ? "br" : "text");
                bareLine = true;
            }
            at = std::min(html.find('<', at), html.size());
            continue;
        }
        const auto taken = takeTag(html, at);
        if (!taken) break;
        auto [tag, closing] = *taken;
        tag = tag.substr(0, std::min(tag.find(' '), tag.size()));
        const bool block = tag == "p" || tag == "div" || tag == "li";
        if (tag == "br" && open.empty()) {
            // A second break in a row is an empty line of its own.
            if (!bareLine && afterBreak) out.emplace_back("br");
            bareLine = false;
            afterBreak = true;
        }
        if (block || tag == "ul" || tag == "ol") bareLine = afterBreak = false;
        if (tag == "br" && !open.empty()) ++open.back().breaks;
        else if (!block && !open.empty() && tag != "ul" && tag != "ol") open.back().empty = false;
        if (!block) continue;
        if (!closing) {
            if (!open.empty()) open.back().holdsBlocks = true;
            open.push_back({std::string(tag)});
            continue;
        }
        if (open.empty()) continue;
        const Open closed = std::move(open.back());
        open.pop_back();
        if (closed.holdsBlocks) continue;
        // An empty block shows its one line as a lone "<br>"; the lines a line break begins inside a
        // paragraph or a division are that block's.
        const std::size_t lines = closed.empty ? 1 : closed.breaks + 1;
        const bool item = closed.name == "li";
        out.push_back(item ? std::string() : closed.name);
        out.insert(out.end(), lines - 1, item ? std::string() : std::string("br"));
    }
    return out;
}


namespace {
// The lower-cased name of a tag's text (what follows '<' and a '/').
std::string tagName(std::string_view tag) {
    std::string name;
    for (char ch : tag) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) break;
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return name;
}
// Elements that end a line of words: blocks, a line break and what holds a document.
bool breaksWords(std::string_view name) {
    static constexpr std::string_view kBreaking[] = {"div", "p",  "h1",  "h2",         "h3",    "h4", "h5", "h6",
                                                     "ul",  "ol", "li",  "pre",        "table", "tr", "td", "th",
                                                     "br",  "hr", "body", "blockquote", "html", "section", "head"};
    return std::ranges::find(kBreaking, name) != std::end(kBreaking);
}
}  // namespace

std::optional<std::vector<std::string>> divisionLines(std::string_view html) {
    std::vector<std::string> lines;
    auto holdsBreaking = [](std::string_view words) {
        for (std::size_t at = words.find('<'); at != std::string_view::npos; at = words.find('<', at + 1)) {
            std::string_view tag = words.substr(at + 1);
            if (tag.starts_with('/')) tag.remove_prefix(1);
            if (breaksWords(tagName(tag))) return true;
        }
        return false;
    };
    // A charset a copy's HTML opens with is no line.
    if (html.starts_with("<meta ")) html.remove_prefix(std::min(html.find('>') + 1, html.size()));
    while (!html.empty()) {
        // Line breaks after the last division stand between the lines and what follows them.
        std::string_view rest = html;
        while (rest.starts_with("<br>")) rest.remove_prefix(4);
        if (!lines.empty() && rest.empty()) break;
        if (!html.starts_with("<div>")) {
            // The last line, bare.
            if (holdsBreaking(html)) return std::nullopt;
            lines.emplace_back(html);
            break;
        }
        const std::size_t close = html.find("</div>");
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view words = html.substr(5, close - 5);
        if (words.empty() || holdsBreaking(words)) return std::nullopt;
        lines.emplace_back(words);
        html.remove_prefix(close + 6);
    }
    if (lines.empty()) return std::nullopt;
    return lines;
}

std::optional<std::string> outsideLines(std::string_view html, const std::vector<std::string>& lines) {
    // The words the copy shows, each byte with where it begins and ends in the HTML; "\n" for an
    // element that breaks the words.
    std::string shown;
    std::vector<std::size_t> from, to;
    auto add = [&](std::string_view s, std::size_t a, std::size_t b) {
        for (char ch : s) {
            shown += ch;
            from.push_back(a);
            to.push_back(b);
        }
    };
    for (std::size_t at = 0; at < html.size();) {
        if (html[at] == '<') {
            const std::size_t start = at;
            if (html.substr(at, 4) == "<!--") {
                const auto end = html.find("-->", at + 4);
                at = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            const auto taken = takeTag(html, at);
            if (!taken) return std::nullopt;
            if (breaksWords(tagName(taken->first))) add("\n", start, at);
            continue;
        }
        if (html[at] == '&') {
            const std::size_t end = html.find(';', at);
            if (end != std::string_view::npos && end - at <= 12) {
                const std::string decoded = Formatting::decode(html.substr(at, end - at + 1));
                add(decoded, at, end + 1);
                at = end + 1;
                continue;
            }
        }
        // A space that does not break reads as the space a line shows.
        if (html.substr(at, 2) == "\xC2\xA0") {
            add(" ", at, at + 2);
            at += 2;
            continue;
        }
        add(html.substr(at, 1), at, at + 1);
        ++at;
    }
    std::string out;
    std::size_t copied = 0, cursor = 0;
    for (const auto& line : lines) {
        if (line.empty()) return std::nullopt;
        const auto found = line.find('\n') == std::string::npos ? shown.find(line, cursor) : std::string::npos;
        if (found == std::string::npos) return std::nullopt;
        std::size_t begin = from[found], end = to[found + line.size() - 1];
        cursor = found + line.size();
        // Opening inline tags right before the words and closing ones right after go with them.
        while (begin > copied && html[begin - 1] == '>') {
            const std::size_t open = html.rfind('<', begin - 1);
            if (open == std::string_view::npos || open < copied) break;
            const std::string_view tag = html.substr(open + 1, begin - open - 2);
            if (tag.starts_with('/') || tag.starts_with('!') || breaksWords(tagName(tag))) break;
            begin = open;
        }
        const std::size_t next = cursor < shown.size() ? from[cursor] : html.size();
        while (end < next && html[end] == '<' && html.substr(end, 2) == "</") {
            const std::size_t close = html.find('>', end);
            if (close == std::string_view::npos || breaksWords(tagName(html.substr(end + 2)))) break;
            end = close + 1;
        }
        out.append(html.substr(copied, begin - copied));
        out += '\x01';
        copied = end;
    }
    out.append(html.substr(copied));
    return out;
}

}  // namespace scrivlet::RichText
