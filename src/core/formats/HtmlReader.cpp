// The reader of a copied field's HTML: one scan over the characters with a stack of open
// elements. It builds no tree and validates nothing; unknown tags are containers whose style
// still counts. Work per tag and per text piece is constant (the effective marks are kept on each
// stack entry and closing tags find their element through a per-name index), so hostile HTML
// costs linear time.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "core/formats/Formatting.h"
#include "core/formats/FormatsText.h"
#include "core/text/Unicode.h"

namespace scrivlet::Formatting {

using namespace formats::detail;

namespace {

// How many list levels show as indentation in the Markdown read from HTML.
constexpr std::size_t kDeepestListIndent = 4;
constexpr std::size_t kLongestStyleValue = 256;

struct Marks {
    bool bold = false;
    bool italic = false;
    bool code = false;
    bool strike = false;
    bool underline = false;
    // The link's address by its number among the addresses read (0 for none): equal addresses
    // share a number, so marks compare as their addresses do.
    std::uint32_t link = 0;

    bool any() const { return bold || italic || code || strike || underline || link != 0; }
    bool operator==(const Marks&) const = default;
};

struct Run {
    std::string text;
    Marks marks;
    std::size_t anchor = 0;  // the link element the text is in, when marks.link holds
};

struct Line {
    std::string prefix;
    std::vector<Run> runs;
    bool blank = false;
    bool hasText = false;  // a run holds something other than spaces and tabs
};

using Css = std::map<std::string, std::string>;

// What an element's tag and style state; absent says nothing.
struct Stated {
    Css css;
    std::optional<bool> bold, italic, strike, underline;
    std::optional<std::string> link;
    bool code = false;
};

// An element on the open stack, kept small: a page of unclosed tags holds one per tag.
struct Open {
    std::uint32_t name = 0;  // by its number among the tag names read
    // What holds for text inside it, this element and every one outside it taken together.
    Marks effective;
    // Index in the style stack of the innermost element, this one or further out, that declares
    // "font-size"; -1 for none.
    std::ptrdiff_t fontSizeOwner = -1;
    // The innermost link element, this one or further out, by the order links were opened.
    std::size_t anchor = 0;
    bool ownsFontSize = false;  // its style is the top of the style stack
};

// Characters counted per CSS value. On equal counts the value seen first wins.
class Tally {
public:
    void add(const std::string& value, std::size_t count) {
        auto [it, inserted] = counts_.try_emplace(value, Entry{0, order_});
        if (inserted) ++order_;
        it->second.count += count;
    }
    std::optional<std::string> top() const {
        const std::string* best = nullptr;
        Entry bestEntry{};
        for (const auto& [value, entry] : counts_) {
            if (!best || entry.count > bestEntry.count ||
                (entry.count == bestEntry.count && entry.order < bestEntry.order)) {
                best = &value;
                bestEntry = entry;
            }
        }
        if (!best) return std::nullopt;
        return *best;
    }

private:
    struct Entry {
        std::size_t count = 0;
        std::size_t order = 0;
    };
    std::unordered_map<std::string, Entry> counts_;
    std::size_t order_ = 0;
};

bool isBlockName(std::string_view name) {
    static constexpr std::array<std::string_view, 11> kBlocks = {
        "p", "div", "li", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "tr"};
    return std::ranges::find(kBlocks, name) != kBlocks.end();
}

bool isHeadingName(std::string_view name) {
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::ranges::find(names, name) != names.end();
}

// Whether the ASCII byte at i is a character of its own: no prepended scalar joins it from the
// left and no extending scalar joins it from the right. The byte's neighbours are enough to tell.
bool isLoneCharacter(std::string_view s, std::size_t i) {
    const bool asciiBefore = i == 0 || static_cast<unsigned char>(s[i - 1]) < 0x80;
    const bool asciiAfter = i + 1 >= s.size() || static_cast<unsigned char>(s[i + 1]) < 0x80;
    if (asciiBefore && asciiAfter) return true;
    std::size_t from = i;
    if (i > 0) text::previousScalar(s, from);
    std::size_t to = i + 1;
    if (to < s.size()) text::nextScalar(s, to);
    const auto window = s.substr(from, to - from);
    const auto bounds = text::graphemeBoundaries(window);
    const std::size_t at = i - from;
    return std::ranges::find(bounds, at) != bounds.end() &&
           std::ranges::find(bounds, at + 1) != bounds.end();
}

// The first position at or after `from` that holds the character c on its own, or npos.
std::size_t findCharacter(std::string_view s, char c, std::size_t from) {
    for (auto at = s.find(c, from); at != std::string_view::npos; at = s.find(c, at + 1)) {
        if (isLoneCharacter(s, at)) return at;
    }
    return std::string_view::npos;
}

// A tag's name: its leading letters and digits (with the marks that belong to them).
std::size_t nameLength(std::string_view body) {
    std::size_t i = 0;
    bool started = false;
    while (i < body.size()) {
        std::size_t next = i;
        const char32_t c = text::nextScalar(body, next);
        const bool letterOrDigit = text::isLetter(c) || text::isNumber(c);
        if (!letterOrDigit && !(started && text::isMark(c))) break;
        started = true;
        i = next;
    }
    return i;
}

// "font-weight" as the reader understands it: "bold", or a number above 599.
bool weightIsBold(const std::string& value) {
    if (value == "bold") return true;
    long long weight = 400;  // an empty or unreadable weight is the normal one
    std::string_view digits = value;
    if (digits.starts_with('+') && digits.size() > 1 && digits[1] != '-') digits.remove_prefix(1);
    long long parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty()) weight = parsed;
    return weight > 599;
}

bool fontLooksMonospace(const Css& css) {
    const auto it = css.find("font-family");
    if (it == css.end()) return false;
    const std::string family = text::lower(it->second);
    static constexpr std::array<std::string_view, 8> kMono = {
        "consolas", "courier", "monaco", "menlo", "monospace", "source code", "sfmono", "roboto mono"};
    return std::ranges::any_of(kMono, [&](std::string_view m) { return contains(family, m); });
}

// The core written with its marks around it, innermost first: code, italic, bold, strike,
// underline, then the link.
void appendWrapped(std::string& out, std::string_view core, const Marks& marks, const std::vector<std::string>& links) {
    if (marks.link) out += '[';
    if (marks.underline) out += "<u>";
    if (marks.strike) out += "~~";
    if (marks.bold) out += "**";
    if (marks.italic) out += '*';
    if (marks.code) out += '`';
    out += core;
    if (marks.code) out += '`';
    if (marks.italic) out += '*';
    if (marks.bold) out += "**";
    if (marks.strike) out += "~~";
    if (marks.underline) out += "</u>";
    if (marks.link) out.append("](").append(links[marks.link]).append(")");
}

// One line's Markdown: neighbouring runs with the same marks merged, each run's marks wrapped
// around its text with the spaces and tabs at either end kept outside the marks. Written into
// `out`, which it replaces.
void lineMarkdown(const std::vector<Run>& runs, std::vector<std::size_t>& piecesPerAnchor,
                  const std::vector<std::string>& links, std::string& out) {
    out.clear();
    std::string joined;  // the text of several runs merged; a lone run is read where it is
    for (std::size_t i = 0; i < runs.size();) {
        const Run& run = runs[i];
        std::size_t next = i + 1;
        while (next < runs.size() && runs[next].marks == run.marks) ++next;
        std::string_view t = run.text;
        if (next > i + 1) {
            joined.clear();
            for (std::size_t k = i; k < next; ++k) joined += runs[k].text;
            t = joined;
        }
        i = next;
        const auto core = text::trim(t, text::TrimSet::spacesAndTabs);
        if (core.empty()) {
            out += t;
            continue;
        }
        // Everything trimmed off the core goes back around the marks, tabs too: dropping a tab
        // there would run the marked word into its neighbour.
        const std::size_t lead = static_cast<std::size_t>(core.data() - t.data());
        out.append(t.substr(0, lead));
        if (run.marks.link && ++piecesPerAnchor[run.anchor] > kMostPiecesPerLink) {
            Marks plain = run.marks;
            plain.link = 0;
            appendWrapped(out, core, plain, links);
        } else {
            appendWrapped(out, core, run.marks, links);
        }
        out.append(t.substr(lead + core.size()));
    }
}

bool isBlack(const std::string& color) {
    const std::string c = text::lower(color);
    return c == "#000000" || c == "#000" || c == "rgb(0, 0, 0)" || c == "black";
}

std::string collapseLineFeeds(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    std::size_t run = 0;
    for (char c : s) {
        if (c == '\n') {
            if (++run <= 2) out += c;
        } else {
            run = 0;
            out += c;
        }
    }
    return out;
}

class Reader {
public:
    explicit Reader(std::string_view html) : html_(html) { lines_.emplace_back(); }

    std::optional<Read> run() {
        std::size_t pos = 0;
        while (pos < html_.size()) {
            const auto lt = findCharacter(html_, '<', pos);
            if (lt != pos) {
                text(html_.substr(pos, (lt == std::string_view::npos ? html_.size() : lt) - pos));
                if (lt == std::string_view::npos) break;
                pos = lt;
            }
            const auto gt = findCharacter(html_, '>', pos + 1);
            if (gt == std::string_view::npos) break;  // a "<" without ">" ends the reading
            pos = tag(html_.substr(pos + 1, gt - pos - 1), gt + 1);
        }
        return result();
    }

private:
    std::string_view html_;
    std::vector<Line> lines_;
    std::vector<Open> open_;
    std::vector<Css> styles_;  // the styles of the open elements that declare "font-size", outermost first
    std::unordered_map<std::string, std::uint32_t> nameNumbers_;
    std::vector<std::vector<std::size_t>> openByName_;  // by name number: where each is open, innermost last
    std::unordered_map<std::string, std::uint32_t> linkNumbers_;
    std::vector<std::string> links_{std::string()};  // by link number; 0 is no link
    std::vector<std::pair<bool, std::size_t>> lists_;  // ordered, items seen
    Tally families_, sizes_, colors_;
    std::optional<Css> paragraph_;
    bool formatted_ = false;
    // Where "</name" was last found for the skipped elements; npos once it is known absent.
    std::unordered_map<std::string, std::size_t> closerAt_;
    std::vector<std::size_t> piecesPerAnchor_{0};  // pieces written per link element

    void text(std::string_view raw) {
        std::string s = decode(raw);
        if (s.find('\n') != std::string::npos) s = replaceAll(replaceAll(s, "\r\n", " "), "\n", " ");
        if (!lines_.back().hasText) s.erase(0, leadingSpaces(s));
        if (s.empty()) return;
        const auto count = text::graphemeCount(s);
        add(std::move(s));
        if (open_.empty() || open_.back().fontSizeOwner < 0) return;
        const Css& css = styles_[static_cast<std::size_t>(open_.back().fontSizeOwner)];
        // The style goes out again on every line of a paste: a value longer than any real font,
        // size or colour is not taken, so it cannot be repeated over a page of lines.
        const auto tally = [&](Tally& t, const char* property) {
            if (auto it = css.find(property); it != css.end() && it->second.size() <= kLongestStyleValue)
                t.add(it->second, count);
        };
        tally(families_, "font-family");
        tally(sizes_, "font-size");
        tally(colors_, "color");
    }

    void add(std::string s) {
        Marks marks = open_.empty() ? Marks{} : open_.back().effective;
        if (marks.link) marks.underline = false;  // links are not underlined in the Markdown
        if (marks.any()) formatted_ = true;
        Line& line = lines_.back();
        if (!text::trim(s, text::TrimSet::spacesAndTabs).empty()) line.hasText = true;
        const std::size_t anchor = open_.empty() ? 0 : open_.back().anchor;
        line.runs.push_back(Run{std::move(s), std::move(marks), anchor});
    }

    void endLine(bool blankIfEmpty) {
        if (lines_.back().hasText) {
            lines_.emplace_back();
        } else if (blankIfEmpty) {
            lines_.back().blank = true;
            lines_.emplace_back();
        }
    }

    // Handles one tag (the text between "<" and ">") and answers where the scan goes on.
    std::size_t tag(std::string_view tagText, std::size_t after) {
        if (tagText.empty() == false && (tagText.front() == '!' || tagText.front() == '?')) return after;
        const bool closing = !tagText.empty() && tagText.front() == '/';
        const std::string_view body = closing ? tagText.substr(1) : tagText;
        const std::size_t nameBytes = nameLength(body);
        const std::string name = text::lower(body.substr(0, nameBytes));
        const std::string_view attributes = body.substr(nameBytes);

        if (name == "br") {
            endLine(true);
            return after;
        }
        if (!closing && name == "img") {
            if (auto emoji = emojiText(attributes)) {
                add(std::move(*emoji));
                return after;
            }
        }
        if (isOneOf(name, {"meta", "img", "hr", "input", "col", "link"})) return after;
        if (isOneOf(name, {"style", "script", "title", "head"})) {
            return closing ? after : skipContent(name, after);
        }
        if (closing)
            close(name);
        else
            openElement(name, attributes);
        return after;
    }

    std::size_t skipContent(const std::string& name, std::size_t after) {
        const std::string closer = "</" + name;
        auto [it, inserted] = closerAt_.try_emplace(closer, 0);
        if (inserted || (it->second != std::string_view::npos && it->second < after))
            it->second = findIgnoringAsciiCase(html_, closer, after);
        if (it->second == std::string_view::npos) return after;  // read the content as text
        const auto gt = findCharacter(html_, '>', it->second + closer.size());
        return gt == std::string_view::npos ? html_.size() : gt + 1;
    }

    void openElement(const std::string& name, std::string_view attributes) {
        Stated el;
        el.css = style(attributes);
        if (name == "b" || name == "strong") el.bold = true;
        if (name == "i" || name == "em") el.italic = true;
        if (isOneOf(name, {"s", "strike", "del"})) el.strike = true;
        if (name == "u" || name == "ins") el.underline = true;
        if (name == "a") {
            if (auto href = attribute("href", attributes)) el.link = usableLink(*href);
        }
        if (isOneOf(name, {"code", "tt", "kbd", "samp"})) el.code = true;

        const std::string loweredAttributes = asciiLower(attributes);
        if (contains(loweredAttributes, "data-stringify-type=\"code\"") ||
            contains(loweredAttributes, "c-mrkdwn__code") || fontLooksMonospace(el.css))
            el.code = true;

        if (auto it = el.css.find("font-weight"); it != el.css.end()) el.bold = weightIsBold(it->second);
        if (auto it = el.css.find("font-style"); it != el.css.end()) el.italic = it->second == "italic";
        auto decoration = el.css.find("text-decoration");
        if (decoration == el.css.end()) decoration = el.css.find("text-decoration-line");
        if (decoration != el.css.end()) {
            const std::string value = text::lower(decoration->second);
            el.strike = contains(value, "line-through");
            el.underline = contains(value, "underline");
        }

        if (name == "ul" || name == "ol") {
            endLine(false);
            lists_.emplace_back(name == "ol", 0);
        } else if (isBlockName(name)) {
            endLine(false);
            if (name == "li" && !lists_.empty()) {
                auto& [ordered, count] = lists_.back();
                ++count;
                std::string prefix;
                // Nesting deeper than the Quill side's four indents reads as the fourth, so a page
                // of unclosed lists cannot make the Markdown grow with the square of the page.
                const std::size_t depth = std::min<std::size_t>(lists_.size() - 1, kDeepestListIndent);
                prefix.assign(2 * depth, ' ');
                prefix += ordered ? std::to_string(count) + ". " : "- ";
                lines_.back().prefix = std::move(prefix);
                formatted_ = true;
            } else if (isHeadingName(name)) {
                const int marks = std::min(name[1] - '0' + 1, 4);
                lines_.back().prefix = std::string(static_cast<std::size_t>(marks), '#') + " ";
                formatted_ = true;
            }
            if ((name == "p" || isHeadingName(name)) && !paragraph_ &&
                (el.css.contains("line-height") || el.css.contains("margin-top")))
                paragraph_ = el.css;
        }
        push(name, std::move(el));
    }

    void push(const std::string& name, Stated el) {
        const Open* parent = open_.empty() ? nullptr : &open_.back();
        Open o;
        const auto [named, added] = nameNumbers_.try_emplace(name, static_cast<std::uint32_t>(openByName_.size()));
        if (added) openByName_.emplace_back();
        o.name = named->second;
        Marks m = parent ? parent->effective : Marks{};
        if (el.bold) m.bold = *el.bold;
        if (el.italic) m.italic = *el.italic;
        if (el.strike) m.strike = *el.strike;
        if (el.underline) m.underline = *el.underline;
        if (el.link) {
            const auto [linked, newLink] = linkNumbers_.try_emplace(*el.link, static_cast<std::uint32_t>(links_.size()));
            if (newLink) links_.push_back(*el.link);
            m.link = linked->second;
            o.anchor = piecesPerAnchor_.size();
            piecesPerAnchor_.push_back(0);
        } else if (parent) {
            o.anchor = parent->anchor;
        }
        m.code = m.code || el.code;
        o.effective = std::move(m);
        if (el.css.contains("font-size")) {
            o.fontSizeOwner = static_cast<std::ptrdiff_t>(styles_.size());
            o.ownsFontSize = true;
            styles_.push_back(std::move(el.css));
        } else {
            o.fontSizeOwner = parent ? parent->fontSizeOwner : -1;
        }
        openByName_[o.name].push_back(open_.size());
        open_.push_back(std::move(o));
    }

    void close(const std::string& name) {
        if (auto it = nameNumbers_.find(name); it != nameNumbers_.end() && !openByName_[it->second].empty()) {
            const std::size_t index = openByName_[it->second].back();
            while (open_.size() > index) {
                openByName_[open_.back().name].pop_back();
                if (open_.back().ownsFontSize) styles_.pop_back();
                open_.pop_back();
            }
        }
        if (name == "ul" || name == "ol") {
            if (!lists_.empty()) lists_.pop_back();
            endLine(false);
        } else if (isBlockName(name)) {
            endLine(false);
        }
    }

    std::optional<Read> result() {
        // The style first: a text with neither marks nor a font of its own reads as nothing, and
        // its Markdown need not be built.
        Style style;
        style.fontFamily = families_.top();
        style.fontSize = sizes_.top();
        style.color = colors_.top();
        if (!formatted_ && !style.fontSize && !style.fontFamily) return std::nullopt;
        std::string markdown = text::trimmed(collapseLineFeeds(joinedLines()));
        if (markdown.empty()) return std::nullopt;

        style.hasLists = findIgnoringAsciiCase(html_, "<li") != std::string_view::npos;
        if (paragraph_) {
            auto take = [&](const char* key) -> std::optional<std::string> {
                auto it = paragraph_->find(key);
                return it == paragraph_->end() ? std::nullopt : std::optional(it->second);
            };
            style.lineHeight = take("line-height");
            style.marginTop = take("margin-top");
            style.marginBottom = take("margin-bottom");
        }
        if (style.color && isBlack(*style.color)) style.color.reset();
        return Read{std::move(markdown), std::move(style)};
    }

    std::string joinedLines() {
        std::string joined, markdown;
        bool first = true;
        for (const auto& line : lines_) {
            if (!line.hasText && !line.blank) continue;
            if (!first) joined += '\n';
            first = false;
            if (!line.hasText) continue;
            lineMarkdown(line.runs, piecesPerAnchor_, links_, markdown);
            joined.append(line.prefix).append(text::trim(markdown, text::TrimSet::spacesAndTabs));
        }
        return joined;
    }
};

}  // namespace

std::optional<Read> read(std::string_view html) {
    if (html.size() > kMaxHtmlBytes) return std::nullopt;
    return Reader(html).run();
}

namespace {
std::string declarations(std::initializer_list<std::pair<const char*, const std::optional<std::string>*>> items) {
    std::string out;
    for (const auto& [property, value] : items) {
        if (!*value) continue;
        if (!out.empty()) out += ';';
        out += property;
        out += ':';
        out += **value;
    }
    return out;
}
}  // namespace

std::string textCSS(const Style& style) {
    return declarations({{"font-family", &style.fontFamily}, {"font-size", &style.fontSize}, {"color", &style.color}});
}

std::string paragraphCSS(const Style& style) {
    return declarations(
        {{"line-height", &style.lineHeight}, {"margin-top", &style.marginTop}, {"margin-bottom", &style.marginBottom}});
}

}  // namespace scrivlet::Formatting
