#include "desktop/fields/ParagraphObjects.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/formats/RichText.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"

namespace scrivlet::ParagraphObjects {

namespace {

// The text's code points with the UTF-16 offset each begins at; invalid bytes count as one unit
// each, as a replacement character would.
struct Unit {
    std::size_t at;
    char32_t cp;
};
std::vector<Unit> units(std::string_view text) {
    std::vector<Unit> out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
        char32_t cp = len == 1 ? (b < 0x80 ? b : 0xFFFD) : b & (0x7F >> len);
        bool valid = i + len <= text.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!valid) {
            out.push_back({at, 0xFFFD});
            ++at;
            ++i;
            continue;
        }
        out.push_back({at, cp});
        at += cp >= 0x10000 ? 2 : 1;
        i += len;
    }
    return out;
}

bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0 || c == '\n' || c == 0x2028; }
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isMarkChar(char32_t c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '*'; }

// The code points of the UTF-16 range [from, to).
std::vector<char32_t> between(const std::vector<Unit>& u, std::size_t from, std::size_t to) {
    std::vector<char32_t> out;
    const auto first = std::ranges::lower_bound(u, from, {}, &Unit::at);
    for (auto it = first; it != u.end() && it->at < to; ++it) out.push_back(it->cp);
    return out;
}
std::optional<char32_t> before(const std::vector<Unit>& u, std::size_t at) {
    const auto it = std::ranges::lower_bound(u, at, {}, &Unit::at);
    if (it == u.begin()) return std::nullopt;
    return std::prev(it)->cp;
}
std::optional<char32_t> startingAt(const std::vector<Unit>& u, std::size_t at) {
    const auto it = std::ranges::lower_bound(u, at, {}, &Unit::at);
    if (it == u.end() || it->at != at) return std::nullopt;
    return it->cp;
}

// A footnote's or an endnote's mark: one to four letters, digits or asterisks right after a word.
bool looksLikeMark(const std::vector<char32_t>& run, std::optional<char32_t> prior) {
    return !run.empty() && run.size() <= 4 && prior && !isSpace(*prior) && std::ranges::all_of(run, isMarkChar);
}
// A numbered footnote's letters: one letter, a letter repeated ("aa") or a roman numeral. Other
// letters cut out of a word ("day" of "mon|day") are the rest of the word after a mark.
bool footnoteLetters(const std::vector<char32_t>& run) {
    const auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (std::ranges::any_of(run, isDigit) || std::ranges::find(run, U'*') != run.end()) return true;
    if (std::ranges::all_of(run, [&](char32_t c) { return lower(c) == lower(run.front()); })) return true;
    return std::ranges::all_of(run, [&](char32_t c) { return std::u32string_view(U"ivxlcdm").find(lower(c)) != std::u32string_view::npos; });
}

// A field's shown value: a date or a number ("12/16/26", "3").
bool looksLikeField(const std::vector<char32_t>& run) {
    if (run.empty() || run.size() > 24 || !isDigit(run.front()) || !isDigit(run.back())) return false;
    return std::ranges::all_of(run, [](char32_t c) { return isDigit(c) || c == '/' || c == '.' || c == ':' || c == '-' || c == ' '; });
}
// A time of day as it is typed ("14:30", "9:05").
bool looksLikeTime(const std::vector<char32_t>& run) {
    const std::u32string s(run.begin(), run.end());
    const auto colon = s.find(U':');
    return (colon == 1 || colon == 2) && s.size() == colon + 3 &&
           std::ranges::all_of(s.substr(0, colon), isDigit) && std::ranges::all_of(s.substr(colon + 1), isDigit);
}

bool isLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000); }
bool isWordChar(char32_t c) { return isLetter(c) || isDigit(c); }

}  // namespace

std::optional<std::string> seamGuess(const std::vector<char32_t>& shown, std::optional<char32_t> prior,
                                     std::optional<char32_t> next) {
    if (shown.empty()) return std::nullopt;
    // Letters or digits retyped inside a word or a number ("Mond|a|y", "rec|ei|ve", "202|5"), or
    // a time typed again whole: a later sitting's seam, and a footnote's mark never stands so.
    const bool wordly = std::ranges::all_of(shown, isWordChar);
    if (wordly && prior && next && isWordChar(*prior) && isWordChar(*next)) return std::nullopt;
    const bool digits = std::ranges::all_of(shown, isDigit);
    if (digits && ((prior && isDigit(*prior)) || (next && isDigit(*next)))) return std::nullopt;
    if (looksLikeTime(shown)) return std::nullopt;
    if (looksLikeMark(shown, prior)) return footnoteLetters(shown) ? "a footnote" : "a mark inside a word";
    if (looksLikeField(shown)) return "a field";
    return std::nullopt;
}

namespace {

// What an object character stands for, by the role of the object behind it. A character with no
// object behind it is a field the application shows as one character (an author's name, a
// cross-reference).
std::string objectName(const std::string& role) {
    if (role.empty()) return "a field";
    if (role == "AXComment") return "a comment";
    if (role == "AXImage") return "an image";
    return "an embedded object";
}

bool overlaps(Range16 a, std::size_t from, std::size_t to) { return from < a.end() && a.location < to; }

}  // namespace

namespace {

// The words of a family name or a list of them ("DejaVu Sans Mono", "SFMono-Regular",
// "'Fira Code', ui-monospace"), lower-cased: cut at anything not a letter or digit, and before a
// capital that follows a small letter or begins a word after capitals ("SF|Mono").
std::vector<std::string> familyWords(std::string_view family) {
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    std::vector<std::string> out;
    std::string word;
    for (std::size_t i = 0; i < family.size(); ++i) {
        const char c = family[i];
        const bool alnum = upper(c) || lower(c) || (c >= '0' && c <= '9');
        const bool capitalStarts = upper(c) && i > 0 &&
                                   (lower(family[i - 1]) || (upper(family[i - 1]) && i + 1 < family.size() && lower(family[i + 1])));
        if ((!alnum || capitalStarts) && !word.empty()) out.push_back(std::exchange(word, {}));
        if (alnum) word += text::asciiLower(c);
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// Whether a run's face is fixed-pitch, by a word of its family's name: a generic or a family
// name ("monospace", "Courier New") or a word fixed-pitch families are named with ("Mono"). A
// name that only begins so ("Monotype Corsiva") is not one. "Code" and "Typewriter" name
// proportional families too ("Code Pro", "American Typewriter"): only the fixed-pitch families
// known by them count.
bool fixedPitch(const platform::AXTextRun& run) {
    static constexpr std::array<std::string_view, 11> kWords{"mono",    "monospace", "monospaced", "courier",
                                                             "consolas", "console",   "menlo",      "monaco",
                                                             "inconsolata", "fixed",  "fixedsys"};
    using Pair = std::pair<std::string_view, std::string_view>;
    static constexpr std::array<Pair, 5> kPairs{Pair{"fira", "code"}, Pair{"source", "code"}, Pair{"cascadia", "code"},
                                                Pair{"sans", "typewriter"}, Pair{"typewriter", "text"}};
    for (const auto& [key, value] : run.values) {
        if (key != "family-name" && key != "font-family") continue;
        const auto words = familyWords(value);
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (std::ranges::find(kWords, words[i]) != kWords.end()) return true;
            if (i + 1 < words.size() && std::ranges::find(kPairs, Pair{words[i], words[i + 1]}) != kPairs.end()) return true;
        }
    }
    return false;
}

}  // namespace

Faces faces(std::string_view text, const std::vector<platform::AXTextRun>& runs) {
    Faces out;
    std::size_t byte = 0, unit = 0;  // where the last run ended, in bytes and in UTF-16 units
    for (const auto& run : runs) {
        if (run.range.location < unit || byte >= text.size()) continue;
        // The runs come in order: each is found from where the last one ended.
        const std::size_t from = byte + text::byteOffsetOfUtf16(text.substr(byte), run.range.location - unit);
        const std::size_t to = from + text::byteOffsetOfUtf16(text.substr(from), run.range.length);
        if (!text::isBlank(text.substr(from, to - from))) (fixedPitch(run) ? out.fixed : out.proportional) = true;
        byte = to;
        unit = run.range.end();
    }
    return out;
}

namespace {

// A character a word processor draws as a list's bullet: its symbol font's private characters (the
// default bullet reads as one), bullets, dashes, arrows, geometric shapes and dingbats.
bool bulletSymbol(char32_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || c == 0x00B7 || c == 0x2013 || c == 0x2014 || c == 0x2022 || c == 0x2023 ||
           c == 0x2043 || c == 0x2219 || (c >= 0x2190 && c <= 0x21FF) || (c >= 0x25A0 && c <= 0x25FF) ||
           (c >= 0x2700 && c <= 0x27BF);
}

}  // namespace

bool sameLook(const platform::AXTextRun& a, const platform::AXTextRun& b) {
    return a.values == b.values && a.link == b.link && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline;
}

std::string_view listLabel(std::string_view text) {
    const auto line = text.substr(0, text.find('\n'));
    if (const auto item = RichText::listItem(line); item && line.ends_with(item->text))
        return line.substr(0, line.size() - item->text.size());
    // A bullet of the document's own choosing, then the space or tab after it.
    std::size_t at = 0;
    if (line.empty() || !bulletSymbol(text::nextScalar(line, at))) return {};
    const std::size_t symbol = at;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == symbol || at == line.size()) return {};
    return line.substr(0, at);
}

std::string_view shownLabel(std::string_view text, const std::vector<platform::AXTextRun>& runs) {
    const auto label = listLabel(text);
    if (label.empty()) return {};
    const std::size_t end = text::utf16Length(label);
    const bool own = std::ranges::any_of(runs, [&](const auto& r) { return r.range.location == 0 && r.range.length == end; });
    return own ? label : std::string_view();
}

std::optional<std::string> named(std::string_view text, const std::vector<platform::AXTextRun>& runs,
                                 const ObjectRole& objectRole, Range16 within) {
    const auto u = units(text);
    std::size_t objects = 0;
    for (const auto& unit : u) {
        const bool inside = unit.at >= within.location && unit.at < within.end();
        if (unit.cp == 0xFFFC) {
            if (inside) return objectName(objectRole ? objectRole(unit.at, objects) : std::string());
            ++objects;
        } else if (inside && (unit.cp == '\n' || unit.cp == 0x2028)) {
            return "a line break";
        }
    }
    for (const auto& run : runs)
        if (overlaps(within, run.range.location, run.range.end()) &&
            std::ranges::any_of(run.values, [](const auto& v) { return v.first == "text-tracked-change"; }))
            return "a tracked change";

    // Runs cut out of the text with the look of the text beside them. The list's label is a run
    // of its own.
    const std::size_t label = text::utf16Length(listLabel(text));
    const std::size_t total = u.empty() ? 0 : u.back().at + (u.back().cp >= 0x10000 ? 2 : 1);
    auto cutBefore = [&](std::size_t i) {
        return i > 0 && runs[i - 1].range.end() == runs[i].range.location && runs[i].range.location != label &&
               sameLook(runs[i - 1], runs[i]);
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Range16 r = runs[i].range;
        if (r.length == 0 || !cutBefore(i)) continue;
        const bool cutAfter = (i + 1 < runs.size() && cutBefore(i + 1)) || r.end() >= total;
        if (!cutAfter || !overlaps(within, r.location, r.end())) continue;
        if (auto guess = seamGuess(between(u, r.location, r.end()), before(u, r.location), startingAt(u, r.end())))
            return guess;
    }
    return std::nullopt;
}

Reading read(const platform::AXElement& paragraph, std::string_view text, Range16 within) {
    auto& ax = *platform::Accessibility::current();
    const auto got = ax.attributedText(paragraph, Range16{0, text::utf16Length(text)});
    // Runs read of other text than the paragraph's would mark the wrong characters.
    const bool runsFit = got && got->error == 0 && got->text == text;
    const std::vector<platform::AXTextRun> runs = runsFit ? got->runs : std::vector<platform::AXTextRun>{};
    std::vector<platform::AXElement> children;
    bool childrenRead = false;
    const ObjectRole role = [&](std::size_t offset, std::size_t index) -> std::string {
        if (const auto child = ax.objectAt(paragraph, offset); child && *child) return AX::role(*child);
        if (!childrenRead) {
            children = AX::children(paragraph);
            childrenRead = true;
        }
        return index < children.size() ? AX::role(children[index]) : std::string();
    };
    const bool tracked = std::ranges::any_of(runs, [](const auto& run) {
        return std::ranges::any_of(run.values, [](const auto& v) { return v.first == "text-tracked-change"; });
    });
    return {named(text, runs, role, within), tracked, shownLabel(text, runs).size()};
}

}  // namespace scrivlet::ParagraphObjects
