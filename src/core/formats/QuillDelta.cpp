#include "core/formats/QuillDelta.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/formats/FormatsText.h"
#include "core/formats/HtmlEntities.h"
#include "core/formats/MarkdownPatterns.h"
#include "core/formats/RichText.h"
#include "core/text/Regex.h"
#include "core/text/Unicode.h"

namespace scrivlet::Formatting {

using nlohmann::json;
using namespace formats::detail;
namespace patterns = formats::patterns;

namespace {

// Whether no array or object in the JSON text is nested deeper than `limit`. The writer and the
// later dump of kept embeds recurse, so over-deep input is refused before it is parsed.
bool nestingWithin(std::string_view s, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

std::optional<json> parseBounded(std::string_view s) {
    if (s.size() > kMaxDeltaBytes || !nestingWithin(s, kMaxDeltaDepth)) return std::nullopt;
    json parsed = json::parse(s.begin(), s.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::string dumped(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

bool isTrue(const json& attributes, const char* key) {
    const auto it = attributes.find(key);
    return it != attributes.end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::string> hexScalars(const std::string& unicode) {
    std::string out;
    std::size_t pieces = 0;
    for (std::string_view piece : split(unicode, '-')) {
        if (piece.empty()) continue;
        ++pieces;
        if (piece.size() > 8) return std::nullopt;
        std::uint32_t value = 0;
        for (char c : piece) {
            const int d = hexDigitValue(c);
            if (d < 0) return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(d);
        }
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
        out += text::fromScalar(static_cast<char32_t>(value));
    }
    // A "unicode" made only of dashes names no character; an empty token would match everywhere.
    if (pieces == 0) return std::nullopt;
    return out;
}

std::optional<std::string> tokenOf(const json& value) {
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        if (text::graphemeCount(s) == 1 && isEmoji(s)) return s;
        if (isShortcode(s)) return s;
        return ":" + s + ":";
    }
    if (!value.is_object()) return std::nullopt;
    if (const auto it = value.find("unicode"); it != value.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
        if (auto scalars = hexScalars(it->get<std::string>())) return scalars;
    }
    if (const auto it = value.find("name"); it != value.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
        std::string_view name = it->get_ref<const std::string&>();
        while (!name.empty() && name.front() == ':') name.remove_prefix(1);
        while (!name.empty() && name.back() == ':') name.remove_suffix(1);
        return ":" + std::string(name) + ":";
    }
    return std::nullopt;
}

// Builds the operations of a delta from light Markdown.
class DeltaWriter {
public:
    explicit DeltaWriter(const EmbedTable& table) {
        for (const auto& [token, object] : table) {
            if (token.empty()) continue;
            auto parsed = parseBounded(object);
            if (!parsed) continue;
            embeds_.push_back(Embed{token, text::graphemeCount(token), std::move(*parsed)});
        }
        std::ranges::stable_sort(embeds_, std::ranges::greater{}, &Embed::length);
    }

    std::string write(std::string_view markdown) {
        static const text::Regex bullet(R"re(^\s*(?:[-*•])\s+)re");
        static const text::Regex ordered(R"re(^\s*\d+[.)]\s+)re");
        for (std::string_view line : split(markdown, '\n')) {
            const std::size_t indent = std::min<std::size_t>(leadingSpaces(line) / 2, 4);
            std::optional<text::Match> marker;
            const char* kind = nullptr;
            if ((marker = bullet.find(line)))
                kind = "bullet";
            else if ((marker = ordered.find(line)))
                kind = "ordered";
            if (kind) {
                inlineText(line.substr(marker->whole.end), json::object());
                json attributes = {{"list", kind}};
                if (indent >= 1) attributes["indent"] = indent;
                ops_.push_back({{"insert", "\n"}, {"attributes", std::move(attributes)}});
            } else {
                inlineText(line, json::object());
                ops_.push_back({{"insert", "\n"}});
            }
        }
        return dumped(json{{"ops", std::move(ops_)}});
    }

private:
    struct Embed {
        std::string token;
        std::size_t length;
        json object;
    };
    std::vector<Embed> embeds_;
    json ops_ = json::array();
    std::size_t linkPieces_ = 0;  // pieces written so far of the link being written

    // Marks inside marks are read recursively. The depth is bounded by the kinds of mark: a lazy
    // match ends at the first closer of its own kind, so no mark can hold another of its kind.
    // The marks are taken as one alternation of code, bold, italic, strike, underline and link.
    // The text and every mark's content are views into the Markdown, which outlives the writing.
    void inlineText(std::string_view s, const json& attributes) {
        static constexpr const char* kMarks[] = {"code", "bold", "italic", "strike", "underline", "link"};
        patterns::FirstMarks marks(s, {&patterns::codeMarks(), &patterns::boldMarks(), &patterns::italicMarks(),
                                       &patterns::strikeMarks(), &patterns::underlineMarks(), &patterns::linkMarks()});
        std::size_t pos = 0;
        std::size_t kind = 0;
        for (auto m = marks.next(0, kind); m; m = marks.next(pos, kind)) {
            emit(s.substr(pos, m->whole.begin - pos), attributes);
            pos = m->whole.end;
            json inner = attributes;
            const std::string_view content = s.substr(m->inner.begin, m->inner.size());
            if (kind == 0) {
                inner["code"] = true;
                emit(content, inner);
            } else if (kind == 5) {
                inner["link"] = std::string(s.substr(m->address->begin, m->address->size()));
                linkPieces_ = 0;
                inlineText(content, inner);
            } else {
                inner[kMarks[kind]] = true;
                inlineText(content, inner);
            }
            if (pos >= s.size()) break;
        }
        emit(s.substr(pos), attributes);
    }

    void addText(std::string_view text, const json& attributes) {
        if (text.empty()) return;
        json op = {{"insert", std::string(text)}};
        if (attributes.contains("link") && ++linkPieces_ > kMostPiecesPerLink) {
            json plain = attributes;
            plain.erase("link");
            if (!plain.empty()) op["attributes"] = std::move(plain);
        } else if (!attributes.empty()) {
            op["attributes"] = attributes;
        }
        ops_.push_back(std::move(op));
    }

    // Text with its embed tokens turned back into embed objects: at each step the token that
    // starts first wins, the longest of those starting at the same place.
    void emit(std::string_view text, const json& attributes) {
        if (embeds_.empty()) {
            addText(text, attributes);
            return;
        }
        std::vector<std::size_t> next(embeds_.size());
        for (std::size_t k = 0; k < embeds_.size(); ++k) next[k] = text.find(embeds_[k].token);
        std::size_t pos = 0;
        for (;;) {
            std::size_t best = embeds_.size();
            for (std::size_t k = 0; k < embeds_.size(); ++k) {
                if (next[k] < pos) next[k] = text.find(embeds_[k].token, pos);
                if (next[k] != std::string_view::npos && (best == embeds_.size() || next[k] < next[best])) best = k;
            }
            if (best == embeds_.size()) break;
            addText(text.substr(pos, next[best] - pos), attributes);
            ops_.push_back({{"insert", embeds_[best].object}});
            pos = next[best] + embeds_[best].token.size();
        }
        addText(text.substr(pos), attributes);
    }
};

// One text piece of a delta as Markdown: the marks wrapped around its core, the spaces and tabs
// at either end kept outside them.
std::string markedPiece(std::string_view piece, const json& attributes, bool& formatted) {
    const auto core = text::trim(piece, text::TrimSet::spacesAndTabs);
    if (core.empty()) return std::string(piece);
    const std::size_t lead = static_cast<std::size_t>(core.data() - piece.data());
    // The marks gather outside in (the first wrapped is innermost), and the piece is written once.
    std::string open, close;
    auto wrap = [&](std::string_view o, std::string_view c) {
        open.insert(0, o);
        close.append(c);
        formatted = true;
    };
    if (isTrue(attributes, "code")) wrap("`", "`");
    if (isTrue(attributes, "italic")) wrap("*", "*");
    if (isTrue(attributes, "bold")) wrap("**", "**");
    if (isTrue(attributes, "strike")) wrap("~~", "~~");
    if (isTrue(attributes, "underline") && !attributes.contains("link")) wrap("<u>", "</u>");
    if (const auto it = attributes.find("link"); it != attributes.end() && it->is_string()) {
        if (auto address = usableLink(it->get_ref<const std::string&>())) wrap("[", "](" + *address + ")");
    }
    std::string out;
    out.reserve(piece.size() + open.size() + close.size());
    out.append(piece.substr(0, lead)).append(open).append(core).append(close).append(piece.substr(lead + core.size()));
    return out;
}

std::size_t indentOf(const json& attributes) {
    const auto it = attributes.find("indent");
    if (it == attributes.end() || !it->is_number()) return 0;
    double value = it->get<double>();
    if (it->is_number_float() && value != static_cast<double>(static_cast<long long>(value))) return 0;
    return static_cast<std::size_t>(std::clamp(value, 0.0, 4.0));
}

}  // namespace

std::optional<json> quillOps(std::string_view delta) {
    auto parsed = parseBounded(delta);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto it = parsed->find("ops");
    if (it == parsed->end() || !it->is_array()) return std::nullopt;
    if (!std::ranges::all_of(*it, [](const json& op) { return op.is_object(); })) return std::nullopt;
    return std::move(*it);
}

std::optional<std::string> embedToken(const json& embed) {
    if (!embed.is_object()) return std::nullopt;
    for (const auto& [key, value] : embed.items()) {
        if (!contains(text::lower(key), "emoji")) continue;
        if (auto token = tokenOf(value)) return token;
    }
    return std::nullopt;
}

std::optional<std::string> listKind(const json& value) {
    const json* kind = &value;
    if (value.is_object()) {
        const auto it = value.find("list");
        if (it == value.end()) return std::nullopt;
        kind = &*it;
    }
    if (!kind->is_string()) return std::nullopt;
    const auto& s = kind->get_ref<const std::string&>();
    if (s == "bullet" || s == "checked" || s == "unchecked") return "bullet";
    if (s == "ordered") return "ordered";
    return std::nullopt;
}

EmbedTable quillEmbeds(std::string_view delta) {
    EmbedTable table;
    const auto ops = quillOps(delta);
    if (!ops) return table;
    for (const auto& op : *ops) {
        const auto it = op.find("insert");
        if (it == op.end() || !it->is_object()) continue;
        if (auto token = embedToken(*it)) table[*token] = dumped(*it);
    }
    return table;
}

std::string quillDelta(std::string_view markdown, const EmbedTable& embeds) {
    return DeltaWriter(embeds).write(markdown);
}

std::optional<std::string> markdownFromQuillDelta(std::string_view delta) {
    const auto ops = quillOps(delta);
    if (!ops) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    std::size_t counter = 0;
    bool formatted = false;
    const json none = json::object();
    for (const auto& op : *ops) {
        const auto insert = op.find("insert");
        if (insert == op.end()) continue;
        if (insert->is_object()) {
            if (auto token = embedToken(*insert)) {
                line += *token;
                formatted = true;
            }
            continue;
        }
        if (!insert->is_string()) continue;
        const auto found = op.find("attributes");
        const json& attributes = found != op.end() && found->is_object() ? *found : none;
        const auto pieces = split(insert->get_ref<const std::string&>(), '\n');
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            if (p > 0) {
                const std::string indent(2 * indentOf(attributes), ' ');
                const auto listAttribute = attributes.find("list");
                const auto kind = listAttribute != attributes.end() ? listKind(*listAttribute) : std::nullopt;
                if (!kind) {
                    counter = 0;
                } else if (*kind == "bullet") {
                    line = indent + "- " + line;
                    counter = 0;
                    formatted = true;
                } else {
                    ++counter;
                    line = indent + std::to_string(counter) + ". " + line;
                    formatted = true;
                }
                lines.push_back(std::move(line));
                line.clear();
            }
            if (pieces[p].empty()) continue;
            if (line.empty())
                line = markedPiece(pieces[p], attributes, formatted);
            else
                line += markedPiece(pieces[p], attributes, formatted);
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    std::string markdown = join(lines, "\n");
    while (!markdown.empty() && markdown.back() == '\n') markdown.pop_back();
    if (!formatted) return std::nullopt;
    return markdown;
}

std::optional<Read> readTexty(std::string_view delta) {
    auto markdown = markdownFromQuillDelta(delta);
    if (!markdown) return std::nullopt;
    Style style;
    style.hasLists = std::ranges::any_of(split(*markdown, '\n'),
                                         [](std::string_view l) { return RichText::listItem(l).has_value(); });
    return Read{std::move(*markdown), std::move(style)};
}

std::size_t embedOverhead(std::string_view text, const EmbedTable& embeds) {
    std::size_t overhead = 0;
    for (const auto& [token, object] : embeds) {
        const std::size_t length = text::graphemeCount(token);
        if (length < 2) continue;
        std::size_t occurrences = 0;
        for (auto at = text.find(token); at != std::string_view::npos; at = text.find(token, at + token.size()))
            ++occurrences;
        overhead += occurrences * (length - 1);
    }
    return overhead;
}

}  // namespace scrivlet::Formatting
