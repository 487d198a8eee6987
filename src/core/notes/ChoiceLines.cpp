#include "core/notes/ChoiceLines.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_set>

#include "core/guard/Extractors.h"
#include "core/language/NoteText.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::RewriteTrailer {

namespace {

struct KindRow {
    std::string_view label;
    std::vector<std::string_view> keys;
};

// Tried in order, so an earlier kind wins: "strong contrast between light and shadow" is light,
// not mood.
const std::vector<KindRow>& choiceKinds() {
    static const std::vector<KindRow> table{
        {"limits", {"avoid", "without", "unless", "never", "dont", "no", "not", "except"}},
        {"size", {"px", "size", "scale", "scalab", "legib", "resolution", "favicon", "signage", "aspect", "length",
                  "words", "pages", "short", "brief", "minutes", "sentences"}},
        {"format", {"format", "vector", "svg", "png", "transparent", "file", "markdown", "table", "bullet", "heading",
                    "subheading", "section", "introduction", "conclusion", "structure", "paragraph", "outline",
                    "layout", "list"}},
        {"medium", {"photo", "photoreal", "illustrat", "painting", "render", "watercolo", "oil", "sketch", "film",
                    "cinematic", "anime", "drawing", "digital", "3d", "pixel"}},
        {"framing", {"shot", "close", "wide", "framing", "frame", "composition", "foreground", "centred", "centered",
                     "eye", "lens", "mm", "depth", "bokeh", "aerial", "view", "perspective"}},
        {"light", {"light", "lamplight", "lighting", "sunlight", "glow", "backlit", "dusk", "dawn", "sunset", "sunrise",
                   "starlit", "moon", "shadow", "night", "lamp", "candle", "neon"}},
        {"colour", {"colour", "color", "palette", "accent", "monochrom", "black", "white", "gold", "red", "blue",
                    "green", "yellow", "orange", "purple", "pink", "pastel", "hue", "gradient"}},
        {"mood", {"mood", "atmosphere", "calm", "peaceful", "serene", "dramatic", "moody", "cozy", "cosy", "isolated",
                  "cheerful", "eerie", "tranquil", "quiet", "intimate", "contrast"}},
        {"setting", {"setting", "scene", "cabin", "forest", "woods", "clearing", "room", "city", "street", "beach",
                     "mountain", "snow", "rain", "weather", "tree", "sky", "chimney", "smoke", "ground", "roof",
                     "window", "interior", "outdoor", "landscape", "surround", "nestled", "background", "sea",
                     "harbour", "harbor", "dock", "field"}},
        {"subject", {"weathered", "face", "hands", "beard", "clothing", "sweater", "wearing", "expression", "hair",
                     "aged", "worn"}},
        {"audience", {"audience", "reader", "beginner", "knowledge", "assum", "expert", "customer", "user", "level",
                      "familiar"}},
        {"tone", {"tone", "voice", "formal", "casual", "friendly", "conversational", "language", "plain"}},
        {"style", {"style", "minimal", "modern", "clean", "flat", "bold", "vintage", "retro", "elegant", "playful",
                   "geometric", "typographic", "iconic", "aesthetic", "look", "sleek", "simple", "abstract",
                   "realistic", "icon"}},
        {"deliverables", {"deliver", "variant", "version", "option", "mockup", "example", "include", "steps",
                          "commit"}},
        {"content", {"cover", "concept", "component", "angle", "topic", "explain", "walk", "overview", "focus",
                     "scope", "start", "core", "architecture", "workflow", "why"}},
    };
    return table;
}

// Words dropped when a phrase is compacted.
const std::unordered_set<std::string>& looseWords() {
    static const std::unordered_set<std::string> set{"the",  "a",    "an",   "please", "also",   "then",
                                                     "stay", "keep", "make", "use",    "commit", "deliver",
                                                     "example", "logo", "covering"};
    return set;
}

constexpr std::array<std::string_view, 7> connectives{"to", "from", "and", "or", "of", "by", "into"};

bool isConnective(std::string_view word) {
    const std::string low = text::lower(word);
    return std::find(connectives.begin(), connectives.end(), low) != connectives.end();
}

bool keyMatches(std::string_view key, std::string_view word) {
    if (key.size() <= 3) return word == key || (key == "px" && textops::endsWith(word, "px"));
    return textops::startsWith(word, key);
}

// One entry of a grouped line: a kind and its phrases, in order.
struct Entry {
    std::string kind;
    std::vector<std::string> phrases;
};
using Line = std::vector<Entry>;

std::string renderEntry(const Entry& e) {
    if (e.phrases.size() == 1 && textops::contains(text::lower(e.phrases.front()), e.kind)) return e.phrases.front();
    return e.kind + " (" + textops::join(e.phrases, ", ") + ")";
}

std::string render(const Line& line) {
    std::vector<std::string> texts;
    for (const Entry& e : line) texts.push_back(renderEntry(e));
    return "chose: " + textops::join(texts, ", ");
}

// Every kind with its phrases, kinds in order of first appearance.
std::vector<Line> packByKind(const std::vector<Entry>& kinds, std::size_t budget,
                             const std::function<std::string(const std::string&)>& label) {
    std::vector<Line> lines(1);
    for (const Entry& k : kinds) {
        for (const std::string& phrase : k.phrases) {
            const std::string p = label(phrase);
            Line candidate = lines.back();
            if (!candidate.empty() && candidate.back().kind == k.kind)
                candidate.back().phrases.push_back(p);
            else
                candidate.push_back({k.kind, {p}});
            if (notetext::length(render(candidate)) > budget && !lines.back().empty())
                lines.push_back({{k.kind, {p}}});
            else
                lines.back() = std::move(candidate);
        }
    }
    return lines;
}

std::vector<std::string> rendered(const std::vector<Line>& lines) {
    std::vector<std::string> out;
    for (const Line& l : lines) out.push_back(render(l));
    return out;
}

}  // namespace

std::string choiceKind(std::string_view phrase) {
    const std::vector<std::string> words = OutputGuard::words(phrase);
    for (const KindRow& row : choiceKinds())
        for (const std::string& w : words)
            for (std::string_view key : row.keys)
                if (keyMatches(key, w)) return std::string(row.label);
    return "details";
}

std::string compactChoice(std::string_view phrase) {
    std::vector<std::string_view> kept;
    for (std::string_view w : textops::splitAt(phrase, ' '))
        if (!looseWords().count(text::lower(notetext::trimPunctuation(w)))) kept.push_back(w);
    while (!kept.empty() && isConnective(kept.front())) kept.erase(kept.begin());
    while (!kept.empty() && isConnective(kept.back())) kept.pop_back();
    if (kept.empty()) return std::string(phrase);
    return textops::join(kept, " ");
}

std::vector<std::string> groupedChoices(const std::vector<std::string>& choices, int budget, int maxLines) {
    if (choices.empty()) return {};
    const std::size_t width = static_cast<std::size_t>(std::max(budget, 0));
    const std::size_t most = static_cast<std::size_t>(std::max(maxLines, 1));

    // A short list that fits on one line stays a plain list.
    std::vector<std::string> plain{"chose:"};
    bool lineHasChoice = false;
    for (const std::string& c : choices) {
        if (!lineHasChoice) {
            plain.back() += " " + c;
            lineHasChoice = true;
        } else if (notetext::length(plain.back() + ", " + c) <= width) {
            plain.back() += ", " + c;
        } else {
            plain.push_back("chose: " + c);
        }
    }
    if (choices.size() <= 3 && plain.size() == 1) return plain;

    std::vector<Entry> kinds;
    for (const std::string& c : choices) {
        const std::string kind = choiceKind(c);
        auto it = std::find_if(kinds.begin(), kinds.end(), [&](const Entry& k) { return k.kind == kind; });
        if (it == kinds.end()) {
            kinds.push_back({kind, {c}});
        } else {
            it->phrases.push_back(c);
        }
    }

    const std::vector<Line> packed = packByKind(kinds, width, [](const std::string& p) { return p; });
    if (packed.size() <= most) return rendered(packed);
    std::vector<Line> compact = packByKind(kinds, width, [](const std::string& p) { return compactChoice(p); });
    if (compact.size() <= most) return rendered(compact);

    // Still too many lines: the last line takes everything left, adjacent entries of one kind merged.
    std::vector<Line> out(compact.begin(), compact.begin() + static_cast<std::ptrdiff_t>(most - 1));
    Line rest;
    for (std::size_t k = most - 1; k < compact.size(); ++k)
        for (Entry& e : compact[k]) {
            if (!rest.empty() && rest.back().kind == e.kind)
                rest.back().phrases.insert(rest.back().phrases.end(), e.phrases.begin(), e.phrases.end());
            else
                rest.push_back(std::move(e));
        }
    out.push_back(std::move(rest));
    return rendered(out);
}

}  // namespace scrivlet::RewriteTrailer
