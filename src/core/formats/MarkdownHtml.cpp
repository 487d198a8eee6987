// Light Markdown written back into a rich field as HTML in the field's own style, and the plain
// text and visible length of such Markdown.
#include <algorithm>

#include "core/formats/Formatting.h"
#include "core/formats/FormatsText.h"
#include "core/formats/MarkdownPatterns.h"
#include "core/formats/RichText.h"
#include "core/text/Regex.h"
#include "core/text/Unicode.h"

namespace scrivlet::Formatting {

using namespace formats::detail;
namespace patterns = formats::patterns;

namespace {

std::string slice(std::string_view s, text::Span span) { return std::string(s.substr(span.begin, span.size())); }

bool isBlank(std::string_view line) { return text::trim(line, text::TrimSet::spacesAndTabs).empty(); }
bool isListLine(std::string_view line) { return RichText::listItem(line).has_value(); }

const text::Regex& headingMarks() {
    static const text::Regex re("^#{1,6} ");
    return re;
}

// A heading's marks at the start of the line; only a line that starts with "#" is read for them.
std::optional<text::Match> headingMarksOf(std::string_view line) {
    if (line.empty() || line.front() != '#') return std::nullopt;
    return headingMarks().find(line);
}

// Placeholders that keep a piece of a line out of reach of the mark patterns: a private-use
// opening character, the piece's index and a private-use closing character.
class Shelf {
public:
    Shelf(char32_t open, char32_t close) : open_(text::fromScalar(open)), close_(text::fromScalar(close)) {}

    std::string put(std::string piece) {
        pieces_.push_back(std::move(piece));
        return open_ + std::to_string(pieces_.size() - 1) + close_;
    }

    // Every placeholder replaced by wrap(piece); anything that only looks like one stays.
    template <class Wrap>
    std::string restore(std::string s, Wrap wrap) const {
        if (pieces_.empty()) return s;
        std::string out;
        std::size_t pos = 0;
        for (;;) {
            const auto at = s.find(open_, pos);
            if (at == std::string::npos) break;
            const auto digits = at + open_.size();
            const auto end = s.find(close_, digits);
            std::size_t index = pieces_.size();
            if (end != std::string::npos && end > digits && end - digits <= 9 &&
                std::all_of(s.begin() + static_cast<std::ptrdiff_t>(digits), s.begin() + static_cast<std::ptrdiff_t>(end),
                            [](char c) { return c >= '0' && c <= '9'; }))
                index = std::stoul(s.substr(digits, end - digits));
            if (index >= pieces_.size()) {
                out.append(s, pos, digits - pos);
                pos = digits;
                continue;
            }
            out.append(s, pos, at - pos);
            out += wrap(pieces_[index]);
            pos = end + close_.size();
        }
        out.append(s, pos);
        return out;
    }

private:
    std::string open_, close_;
    std::vector<std::string> pieces_;
};

std::string styleAttribute(const std::string& css) {
    return css.empty() ? std::string() : " style=\"" + escapeAttribute(css) + "\"";
}

// The style of the line that ends a hard-break paste: a bare span, so that the field does not
// gain an empty paragraph after the caret, reset to plain weight and slant.
void appendLastLineSpan(std::string& out, const std::string& textCss, const std::string& rendered) {
    const std::string css = (textCss.empty() ? "" : textCss + ";") + "font-weight:normal;font-style:normal";
    out.append("<span style=\"").append(escapeAttribute(css)).append("\">").append(rendered).append("</span>");
}

std::string headingLevelHtml(std::string_view line, std::size_t marksLength, bool isLast, const std::string& textCss) {
    const std::string rendered = inlineHtml(line.substr(marksLength));
    if (isLast) return textCss.empty() ? rendered : "<span" + styleAttribute(textCss) + ">" + rendered + "</span>";
    const std::size_t hashes = marksLength - 1;
    const std::string level = std::to_string(std::max<std::size_t>(1, hashes - 1));
    return "<h" + level + ">" + rendered + "</h" + level + ">";
}

class HtmlWriter {
public:
    HtmlWriter(const Style& style, bool softBreaks)
        : style_(style),
          soft_(softBreaks),
          textCss_(softBreaks ? std::string() : textCSS(style)),
          paragraphCss_(softBreaks ? std::string() : paragraphCSS(style)) {}

    // The lines are views into the Markdown, which outlives the writer.
    std::string write(const std::vector<std::string_view>& ls) {
        const std::size_t last = soft_ || ls.empty() ? ls.size() : ls.size() - 1;
        std::size_t i = 0;
        while (i < ls.size()) {
            const std::string_view line = ls[i];
            if (const auto m = headingMarksOf(line)) {
                flush(last);
                blocks_ += headingLevelHtml(line, m->whole.end, i == last, textCss_);
                ++i;
            } else if (style_.hasLists && isListLine(line)) {
                flush(last);
                i = listRun(ls, i, last);
            } else if (isBlank(line)) {
                flush(last);
                if (!soft_) {
                    if (paragraphCss_.empty())
                        blocks_ += "<p><br></p>";
                    else if (style_.marginBottom == "0pt")
                        blocks_ += "<p" + styleAttribute(paragraphCss_) + "><br></p>";
                }
                ++i;
            } else {
                pending_.emplace_back(i, line);
                ++i;
            }
        }
        flush(last);
        return std::move(blocks_);
    }

private:
    const Style& style_;
    bool soft_;
    std::string textCss_, paragraphCss_;
    std::string blocks_ = "<meta charset=\"utf-8\">";
    std::vector<std::pair<std::size_t, std::string_view>> pending_;

    void flush(std::size_t last) {
        if (pending_.empty()) return;
        if (soft_) {
            std::vector<std::string> rendered;
            for (const auto& [index, line] : pending_) rendered.push_back(inlineHtml(line));
            blocks_ += "<p>" + join(rendered, "<br>") + "</p>";
        } else {
            for (const auto& [index, line] : pending_) {
                const std::string rendered = inlineHtml(line);
                if (index == last) {
                    appendLastLineSpan(blocks_, textCss_, rendered);
                } else {
                    blocks_ += "<p" + styleAttribute(paragraphCss_) + ">";
                    blocks_ += textCss_.empty() ? rendered : "<span" + styleAttribute(textCss_) + ">" + rendered + "</span>";
                    blocks_ += "</p>";
                }
            }
        }
        pending_.clear();
    }

    // Writes the list lines from `first` on as one block and answers the first line after them.
    std::size_t listRun(const std::vector<std::string_view>& ls, std::size_t first, std::size_t last) {
        std::vector<bool> open;  // true for an ordered list, innermost last
        auto closeInnermost = [&] {
            blocks_ += open.back() ? "</ol>" : "</ul>";
            open.pop_back();
        };
        std::size_t i = first;
        for (; i < ls.size(); ++i) {
            const auto item = RichText::listItem(ls[i]);
            if (!item) break;
            const std::size_t depth = leadingSpaces(ls[i]) / 2;
            while (open.size() > depth + 1) closeInnermost();
            while (open.size() <= depth) {
                if (!item->ordered)
                    blocks_ += "<ul>";
                else if (open.empty() && item->number != 1)
                    blocks_ += "<ol start=\"" + std::to_string(item->number) + "\">";
                else
                    blocks_ += "<ol>";
                open.push_back(item->ordered);
            }
            const std::string rendered = inlineHtml(item->text);
            if (i == last) {
                while (!open.empty()) closeInnermost();
                appendLastLineSpan(blocks_, textCss_, rendered);
            } else if (textCss_.empty()) {
                blocks_ += "<li>" + rendered + "</li>";
            } else {
                blocks_ += "<li" + styleAttribute(textCss_) + "><span" + styleAttribute(textCss_) + ">" + rendered +
                           "</span></li>";
            }
        }
        while (!open.empty()) closeInnermost();
        return i;
    }
};

}  // namespace

namespace {

// The lines of lines() as views into the Markdown.
std::vector<std::string_view> lineViews(std::string_view markdown, const std::optional<std::string>& draft) {
    auto all = split(markdown, '\n');
    std::size_t begin = 0, end = all.size();
    while (begin < end && isBlank(all[begin])) ++begin;
    while (end > begin && isBlank(all[end - 1])) --end;
    const std::vector<std::string_view> kept(all.begin() + static_cast<std::ptrdiff_t>(begin),
                                             all.begin() + static_cast<std::ptrdiff_t>(end));

    auto besideList = [](const auto& ls, std::size_t i) {
        return (i > 0 && isListLine(ls[i - 1])) || (i + 1 < ls.size() && isListLine(ls[i + 1]));
    };
    bool dropBlanksBesideLists = false;
    if (draft) {
        const auto draftLines = split(*draft, '\n');
        bool draftKeepsThem = false;
        for (std::size_t i = 0; i < draftLines.size() && !draftKeepsThem; ++i)
            draftKeepsThem = isBlank(draftLines[i]) && besideList(draftLines, i);
        dropBlanksBesideLists = !draftKeepsThem;
    }
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (dropBlanksBesideLists && isBlank(kept[i]) && besideList(kept, i)) continue;
        out.push_back(kept[i]);
    }
    return out;
}

// Whether a list marker or a heading's marks can start the line: only after white space, or at a
// digit, "-", "*", "#" or a character beyond ASCII. Any other line is left as it is without the
// pattern reading it.
bool mayOpenWithMarker(std::string_view line) {
    if (line.empty()) return true;
    const auto c = static_cast<unsigned char>(line.front());
    return c >= 0x80 || c <= 0x20 || (c >= '0' && c <= '9') || c == '-' || c == '*' || c == '#';
}

}  // namespace

std::vector<std::string> lines(std::string_view markdown, const std::optional<std::string>& draft) {
    const std::vector<std::string_view> views = lineViews(markdown, draft);
    return {views.begin(), views.end()};
}

namespace {

// Every match of a pattern in the text replaced by the template, where the text holds `part`,
// which every match does: a long line without it is neither read by the pattern nor copied.
void replaceWhereHeld(std::string& s, const text::Regex& pattern, std::string_view part, std::string_view replacement) {
    if (s.find(part) != std::string::npos) s = pattern.replaceAll(s, replacement);
}

}  // namespace

std::string inlineHtml(std::string_view line) {
    std::string s = escapeHtml(line);
    Shelf code(U'\uE000', U'\uE001');
    if (s.find('`') != std::string::npos)
        s = patterns::codeSpan().replaceAll(
            s, [&](const text::Match& m, std::string_view t) { return code.put(std::string(m.group(t, 1))); });
    // A link's address is shelved too, so that asterisks or tildes in it never become marks
    // inside the href.
    Shelf addresses(U'\uE002', U'\uE003');
    patterns::replaceMarks(s, patterns::linkMarks(), [&](const patterns::Mark& m) {
        return "<a href=\"" + addresses.put(slice(s, *m.address)) + "\">" + slice(s, m.inner) + "</a>";
    });
    replaceWhereHeld(s, patterns::bold(), "**", "<strong>$1</strong>");
    patterns::replaceMarks(s, patterns::italicMarks(),
                           [&](const patterns::Mark& m) { return "<em>" + slice(s, m.inner) + "</em>"; });
    replaceWhereHeld(s, patterns::strike(), "~~", "<s>$1</s>");
    patterns::replaceMarks(s, patterns::escapedUnderlineMarks(),
                           [&](const patterns::Mark& m) { return "<u>" + slice(s, m.inner) + "</u>"; });
    s = addresses.restore(std::move(s), [](const std::string& address) { return address; });
    return code.restore(std::move(s), [](const std::string& content) { return "<code>" + content + "</code>"; });
}

std::string html(std::string_view markdown, const Style& style, bool softBreaks, const std::optional<std::string>& draft) {
    return HtmlWriter(style, softBreaks).write(lineViews(markdown, draft));
}

std::string blockHtml(std::string_view markdown, const std::vector<std::string>& elements) {
    std::string out;
    // The element of line n: the draft's line n's, else that of the nearest draft line before it
    // that had one (past the draft's lines, its last one's).
    // A line the draft's line n began with a line break ("br") joins the block before it the same
    // way; past the draft's lines, as its last line did.
    // A draft line of words outside any block ("text") is written so, without an element.
    std::string_view element = "p";
    bool joined = false, bare = false;
    std::size_t n = 0;
    const auto nextElement = [&] {
        if (n < elements.size() && (elements[n] == "p" || elements[n] == "div")) element = elements[n], bare = false;
        if (n < elements.size() && elements[n] == "text") bare = true;
        if (n < elements.size()) joined = elements[n] == "br";
        ++n;
    };
    std::string close;      // the closing tag the output ends with when its last thing is a block
    bool lastBare = false;  // the output ends with a line of words outside any block
    std::vector<bool> open;  // the lists open, true for an ordered one, innermost last
    auto closeLists = [&](std::size_t keep) {
        while (open.size() > keep) {
            out += open.back() ? "</ol>" : "</ul>";
            open.pop_back();
        }
    };
    for (const auto& line : split(markdown, '\n')) {
        nextElement();
        if (const auto item = RichText::listItem(line)) {
            const std::size_t depth = leadingSpaces(line) / 2;
            closeLists(depth + 1);
            // A list of the other kind at this depth ends the one open there.
            if (open.size() == depth + 1 && open.back() != item->ordered) closeLists(depth);
            while (open.size() <= depth) {
                out += item->ordered ? "<ol>" : "<ul>";
                open.push_back(item->ordered);
            }
            out += "<li>" + inlineHtml(item->text) + "</li>";
            close.clear();
            lastBare = false;
            continue;
        }
        closeLists(0);
        if (joined && lastBare) {
            out += "<br>" + inlineHtml(line);
            continue;
        }
        if (bare && !joined) {
            out += inlineHtml(line);
            close.clear();
            lastBare = true;
            continue;
        }
        if (joined && !close.empty() && out.ends_with(close)) {
            out.resize(out.size() - close.size());
            out += "<br>" + inlineHtml(line) + close;
            continue;
        }
        out.append("<").append(element).append(">");
        out += isBlank(line) ? std::string("<br>") : inlineHtml(line);
        lastBare = false;
        close = "</" + std::string(element) + ">";
        out += close;
    }
    closeLists(0);
    return "<meta charset=\"utf-8\">" + out;
}

std::string inlinePlain(std::string_view line) {
    std::string s(line);
    for (const patterns::MarkFinder* marks : {&patterns::codeMarks(), &patterns::anyLinkMarks(), &patterns::boldMarks(),
                                              &patterns::italicMarks(), &patterns::strikeMarks(), &patterns::underlineMarks()})
        patterns::replaceMarks(s, *marks, [&](const patterns::Mark& m) { return slice(s, m.inner); });
    return s;
}

std::string plain(std::string_view markdown) {
    std::vector<std::string> out;
    for (std::string_view line : split(markdown, '\n')) {
        if (const auto m = headingMarksOf(line)) line.remove_prefix(m->whole.end);
        out.push_back(inlinePlain(line));
    }
    return join(out, "\n");
}

std::size_t visibleLength(std::string_view markdown, const std::optional<std::string>& draft,
                          const std::optional<Style>& style, bool softBreaks) {
    auto ls = lineViews(markdown, draft);
    if (style && !softBreaks && !paragraphCSS(*style).empty() && style->marginBottom != "0pt")
        std::erase_if(ls, [](std::string_view line) { return isBlank(line); });
    static const text::Regex markers("^\\s*(\\d+[.)]|[-*\u2022])\\s+|^#{1,6} ");
    const text::Regex& strip = (!style || style->hasLists) ? markers : headingMarks();
    // Counted line by line rather than on the lines joined: a line break is a cluster of its own,
    // except after a carriage return, with which it makes one.
    std::size_t count = 0;
    for (std::size_t k = 0; k < ls.size(); ++k) {
        const std::string shown = inlinePlain(mayOpenWithMarker(ls[k]) ? strip.replaceFirst(ls[k], "") : ls[k]);
        count += text::graphemeCount(shown);
        if (k + 1 < ls.size() && !shown.ends_with('\r')) ++count;
    }
    return count;
}

std::string restoringLinks(std::string_view draft, std::string_view rewrite) {
    std::string out(rewrite);
    // Every link holds "](": a draft without it has none to restore, and the pattern need not read it.
    if (draft.find("](") == std::string_view::npos) return out;
    const std::string draftText(draft);
    for (const auto& m : patterns::link().findAll(draftText)) {
        const std::string linkText(m.group(draftText, 1));
        const std::string address(m.group(draftText, 2));
        if (contains(out, "](" + address + ")")) continue;
        for (std::size_t from = 0;;) {
            const auto at = out.find(linkText, from);
            if (at == std::string::npos) break;
            const std::string_view before = std::string_view(out).substr(0, at);
            const auto bracket = before.rfind('[');
            const auto target = before.rfind("](");
            const bool outsideText = bracket == std::string_view::npos || contains(before.substr(bracket), "]");
            const bool outsideAddress = target == std::string_view::npos || contains(before.substr(target), ")");
            if (outsideText && outsideAddress) {
                out.replace(at, linkText.size(), "[" + linkText + "](" + address + ")");
                break;
            }
            from = at + linkText.size();
        }
    }
    return out;
}

}  // namespace scrivlet::Formatting
