#include "core/formats/MarkdownPatterns.h"

#include "core/text/Unicode.h"

namespace scrivlet::formats::patterns {

const text::Regex& codeSpan() {
    static const text::Regex re("`([^`]+)`");
    return re;
}

const text::Regex& link() {
    static const text::Regex re(R"re(\[([^\]]+)\]\(((?i:https?://|mailto:)[^)\s"]+)\))re");
    return re;
}

const text::Regex& bold() {
    static const text::Regex re(R"re(\*\*(.+?)\*\*)re");
    return re;
}

const text::Regex& italic() {
    static const text::Regex re(R"re((?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*]))re");
    return re;
}

const text::Regex& strike() {
    static const text::Regex re("~~(.+?)~~");
    return re;
}

namespace {

// Whether `part`, which every match holds, occurs in the text from `from` on. Most texts hold no
// mark of a kind at all, and looking for its characters costs far less than running the pattern
// over a long text (which reads it as UTF-16).
bool holds(std::string_view text, std::size_t from, std::string_view part) {
    return from <= text.size() && text.find(part, from) != std::string_view::npos;
}

// A pattern whose own search is linear: an opener that is also its closer ("**", "~~", "`")
// pairs with the next one, so at most one opener per line runs to the line's end. Every match
// holds `part`.
class PatternMarks final : public MarkFinder {
public:
    PatternMarks(const text::Regex& re, std::string_view part) : re_(re), part_(part) {}
    std::optional<Mark> next(std::string_view text, std::size_t from) const override {
        if (!holds(text, from, part_)) return std::nullopt;
        const auto m = re_.find(text, from);
        if (!m) return std::nullopt;
        return Mark{m->whole, *m->groups[0], std::nullopt};
    }

private:
    const text::Regex& re_;
    std::string_view part_;
};

// "opener, the shortest run of at least one character within a line, closer". Closers do not
// depend on where the opener was, so when no closer follows an opener, none follows any later
// opener either, and when the first closer lies past a line end, every opener before that line
// end fails alike: the search moves on past it instead of trying each opener in turn.
// Every opener holds `openerPart` and every closer `closerPart`.
class LazyMarks final : public MarkFinder {
public:
    LazyMarks(const std::string& opener, std::string_view openerPart, const std::string& closer, std::string_view closerPart)
        : opener_(opener), closer_(closer), openerPart_(openerPart), closerPart_(closerPart) {}
    std::optional<Mark> next(std::string_view text, std::size_t from) const override {
        // A character that "." does not match: a line end.
        static const text::Regex lineEnd("(?!.)(?s:.)");
        if (!holds(text, from, openerPart_) || !holds(text, from, closerPart_)) return std::nullopt;
        while (from <= text.size()) {
            const auto open = opener_.find(text, from);
            if (!open) return std::nullopt;
            const std::size_t innerStart = open->whole.end;
            if (innerStart >= text.size()) return std::nullopt;
            std::size_t afterFirst = innerStart;
            text::nextScalar(text, afterFirst);
            const auto close = closer_.find(text, afterFirst);
            if (!close) return std::nullopt;
            const auto end = lineEnd.find(text, innerStart);
            if (end && end->whole.begin < close->whole.begin) {
                from = end->whole.end;
                continue;
            }
            return Mark{{open->whole.begin, close->whole.end}, {innerStart, close->whole.begin}, std::nullopt};
        }
        return std::nullopt;
    }

private:
    text::Regex opener_;
    text::Regex closer_;
    std::string_view openerPart_;
    std::string_view closerPart_;
};

// "[text](address)": the text runs to the first "]" after the "[", the address to the first of
// the characters that end it. An opener whose link does not hold fails like every "[" before
// that first "]", so the search moves on past it.
class LinkMarks final : public MarkFinder {
public:
    LinkMarks(const text::Regex& whole, const std::string& addressEnd) : whole_(whole), addressEnd_(addressEnd) {}
    std::optional<Mark> next(std::string_view text, std::size_t from) const override {
        while (from < text.size()) {
            const std::size_t open = text.find('[', from);
            if (open == std::string_view::npos) return std::nullopt;
            const std::size_t close = text.find(']', open + 1);
            if (close == std::string_view::npos) return std::nullopt;
            if (close == open + 1 || close + 2 >= text.size() || text[close + 1] != '(') {
                from = close + 1;
                continue;
            }
            const auto end = addressEnd_.find(text, close + 2);
            if (!end || text[end->whole.begin] != ')') {
                from = close + 1;
                continue;
            }
            const std::string_view candidate = text.substr(open, end->whole.end - open);
            const auto m = whole_.find(candidate);
            if (!m || m->whole.begin != 0 || m->whole.end != candidate.size()) {
                from = close + 1;
                continue;
            }
            const auto shifted = [open](text::Span s) { return text::Span{s.begin + open, s.end + open}; };
            return Mark{{open, end->whole.end}, shifted(*m->groups[0]), shifted(*m->groups[1])};
        }
        return std::nullopt;
    }

private:
    const text::Regex& whole_;
    text::Regex addressEnd_;
};

}  // namespace

const MarkFinder& codeMarks() {
    static const PatternMarks f(codeSpan(), "`");
    return f;
}

const MarkFinder& boldMarks() {
    static const PatternMarks f(bold(), "**");
    return f;
}

const MarkFinder& italicMarks() {
    static const LazyMarks f(R"re((?<![\w*])\*(?!\s))re", "*", R"re((?<!\s)\*(?![\w*]))re", "*");
    return f;
}

const MarkFinder& strikeMarks() {
    static const PatternMarks f(strike(), "~~");
    return f;
}

const MarkFinder& underlineMarks() {
    static const LazyMarks f("<u>", "<u>", "</u>", "</u>");
    return f;
}

const MarkFinder& escapedUnderlineMarks() {
    static const LazyMarks f("&lt;u&gt;", "&lt;u&gt;", "&lt;/u&gt;", "&lt;/u&gt;");
    return f;
}

const MarkFinder& linkMarks() {
    static const LinkMarks f(link(), R"re([)\s"])re");
    return f;
}

const MarkFinder& anyLinkMarks() {
    static const text::Regex whole(R"re(\[([^\]]+)\]\(([^)\s]+)\))re");
    static const LinkMarks f(whole, R"re([)\s])re");
    return f;
}

namespace {

// The text with the marks from `first` on replaced, written into `out`.
void writeReplaced(std::string_view text, const MarkFinder& finder, std::optional<Mark> first,
                   const std::function<std::string(const Mark&)>& replacement, std::string& out) {
    out.reserve(text.size());
    std::size_t copied = 0;
    for (auto m = std::move(first); m; m = finder.next(text, m->whole.end)) {
        out.append(text.substr(copied, m->whole.begin - copied));
        out += replacement(*m);
        copied = m->whole.end;
        if (m->whole.end >= text.size()) break;
    }
    out.append(text.substr(copied));
}

}  // namespace

std::string replacingMarks(std::string_view text, const MarkFinder& finder,
                           const std::function<std::string(const Mark&)>& replacement) {
    std::string out;
    writeReplaced(text, finder, finder.next(text, 0), replacement, out);
    return out;
}

bool replaceMarks(std::string& text, const MarkFinder& finder,
                  const std::function<std::string(const Mark&)>& replacement) {
    std::optional<Mark> first = finder.next(text, 0);
    if (!first) return false;
    std::string out;
    writeReplaced(text, finder, std::move(first), replacement, out);
    text = std::move(out);
    return true;
}

FirstMarks::FirstMarks(std::string_view text, std::vector<const MarkFinder*> finders)
    : text_(text), finders_(std::move(finders)), ahead_(finders_.size()), searched_(finders_.size(), false) {}

std::optional<Mark> FirstMarks::next(std::size_t from, std::size_t& kind) {
    std::optional<Mark> best;
    for (std::size_t k = 0; k < finders_.size(); ++k) {
        // A mark found earlier that starts at or after `from` is still the first from there; a
        // finder that found nothing finds nothing further on either.
        if (!searched_[k] || (ahead_[k] && ahead_[k]->whole.begin < from)) {
            ahead_[k] = from <= text_.size() ? finders_[k]->next(text_, from) : std::nullopt;
            searched_[k] = true;
        }
        if (ahead_[k] && (!best || ahead_[k]->whole.begin < best->whole.begin)) {
            best = ahead_[k];
            kind = k;
        }
    }
    return best;
}

}  // namespace scrivlet::formats::patterns
