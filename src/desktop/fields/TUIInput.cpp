#include "desktop/fields/TUIInput.h"

#include <algorithm>
#include <array>

#include "core/text/Regex.h"
#include "core/text/Unicode.h"

namespace scrivlet::TUIInput {

namespace {

// The glyphs such programs put before the input line.
constexpr std::array<std::string_view, 8> kPromptMarkers = {">", "❯", "›", "▌", "▎", "|", "$", "%"};
// A wrapped line that ends with one of these ended a sentence, so the next line starts after a blank.
constexpr std::array<std::string_view, 6> kSentenceEnders = {".", ",", ";", ":", "!", "?"};
// Text of the program itself shown inside the box (its placeholder, its busy line), lower case.
constexpr std::array<std::string_view, 7> kPlaceholderHints = {
    "try \"", "ask anything", "type / for", "type your", "send a message", "what would you like", "esc to interrupt",
};

constexpr std::size_t kMaxInput = 4000;     // characters
constexpr std::size_t kClosingWithin = 6;   // the closing rule is one of the last six lines
constexpr std::size_t kOpeningWithin = 12;  // the opening rule at most twelve lines above it
constexpr std::size_t kMinRuleLength = 8;   // characters
constexpr std::size_t kFooterLines = 2;     // lines of the program's own that may stand below its box

enum class End { hardBreak, softWrap, tokenWrap };

char32_t firstScalar(std::string_view grapheme) {
    std::size_t i = 0;
    return text::nextScalar(grapheme, i);
}
// A character of the Box Drawing block, U+2500 to U+257F.
bool isBoxDrawing(std::string_view grapheme) {
    const char32_t c = firstScalar(grapheme);
    return c >= 0x2500 && c <= 0x257F;
}
bool isWhitespace(std::string_view grapheme) { return text::isWhiteSpace(firstScalar(grapheme)); }
// In UTF-8 every Box Drawing character starts with E2 94 or E2 95: a line without either holds none.
bool mayHoldBoxDrawing(std::string_view line) {
    for (std::size_t i = line.find('\xE2'); i != std::string_view::npos; i = line.find('\xE2', i + 1))
        if (i + 1 < line.size() && (line[i + 1] == '\x94' || line[i + 1] == '\x95')) return true;
    return false;
}

bool isRuleLine(std::string_view line) {
    const auto trimmed = text::trim(line, text::TrimSet::spacesAndTabs);
    if (trimmed.size() < kMinRuleLength || !mayHoldBoxDrawing(trimmed)) return false;
    const auto chars = text::graphemes(trimmed);
    if (chars.size() < kMinRuleLength) return false;
    const auto box = static_cast<std::size_t>(std::ranges::count_if(chars, isBoxDrawing));
    return box * 10 >= chars.size() * 7;  // at least 70%
}

// The last lines of the screen (at most `count`), as valid UTF-8; only the bottom of a screen can
// hold the box, so a long scrollback costs nothing more.
std::vector<std::string> lastLines(std::string_view screen, std::size_t count) {
    std::vector<std::string> lines;
    std::size_t end = screen.size();
    while (lines.size() < count) {
        const std::size_t feed = end == 0 ? std::string_view::npos : screen.rfind('\n', end - 1);
        const std::size_t begin = feed == std::string_view::npos ? 0 : feed + 1;
        const auto line = screen.substr(begin, end - begin);
        lines.push_back(text::isValidUtf8(line) ? std::string(line) : text::sanitizeUtf8(line));
        if (feed == std::string_view::npos) break;
        end = feed;
    }
    std::ranges::reverse(lines);
    return lines;
}

struct Box {
    std::vector<std::string> lines;  // the screen's last lines
    std::size_t opening = 0;         // indices into lines
    std::size_t closing = 0;
};

std::optional<Box> findBox(std::string_view screen) {
    Box box{lastLines(screen, kClosingWithin + kOpeningWithin + 1)};
    const auto& lines = box.lines;
    if (lines.size() < 3) return std::nullopt;
    std::optional<std::size_t> closing;
    for (std::size_t k = 1; k <= kClosingWithin && k <= lines.size() && !closing; ++k)
        if (isRuleLine(lines[lines.size() - k])) closing = lines.size() - k;
    if (!closing || *closing == 0) return std::nullopt;
    std::optional<std::size_t> opening;
    for (std::size_t i = *closing; i-- > 0 && *closing - i <= kOpeningWithin;)
        if (isRuleLine(lines[i])) {
            opening = i;
            break;
        }
    if (!opening || *closing - *opening < 2) return std::nullopt;
    box.opening = *opening;
    box.closing = *closing;
    return box;
}

std::string joined(const std::vector<std::string_view>& chars, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += chars[i];
    return out;
}

// One box line without its borders, the blanks around its text and one prompt marker.
std::string strip(std::string_view line) {
    const auto chars = text::graphemes(line);
    auto edge = [](std::string_view g) { return isWhitespace(g) || isBoxDrawing(g); };
    std::size_t from = 0;
    std::size_t to = chars.size();
    while (from < to && edge(chars[from])) ++from;
    while (to > from && edge(chars[to - 1])) --to;
    if (from == to) return "";
    if (std::ranges::find(kPromptMarkers, chars[from]) != kPromptMarkers.end()) {
        ++from;
        while (from < to && isWhitespace(chars[from])) ++from;
    }
    return joined(chars, from, to);
}

// The pieces of a text between single blanks, empty pieces dropped.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t blank = std::min(s.find(' ', i), s.size());
        if (blank > i) out.push_back(s.substr(i, blank - i));
        i = blank + 1;
    }
    return out;
}

// How a box line continues on the next: only text that runs right up to the right border can
// have been wrapped by the program; inside a path or a handle the wrap joins without a blank.
End ending(std::string_view line, std::optional<std::string_view> nextLine) {
    const auto chars = text::graphemes(line);
    std::size_t border = chars.size();
    for (std::size_t i = chars.size(); i-- > 0;)
        if (isBoxDrawing(chars[i])) {
            border = i;
            break;
        }
    if (border == chars.size() || border == 0) return End::hardBreak;
    std::size_t k = border;
    while (k > 0 && isWhitespace(chars[k - 1])) --k;
    if (k == 0 || k != border || isBoxDrawing(chars[k - 1])) return End::hardBreak;

    const std::string before = joined(chars, 0, border);
    const auto pieces = words(before);
    const std::string_view lastWord = pieces.empty() ? std::string_view() : pieces.back();
    const std::string next = nextLine ? strip(*nextLine) : std::string();
    const auto nextPieces = words(next);
    if (lastWord.empty()) return End::softWrap;
    const auto lastChars = text::graphemes(lastWord);
    if (std::ranges::find(kSentenceEnders, lastChars.back()) != kSentenceEnders.end()) return End::softWrap;
    if (nextPieces.empty()) return End::softWrap;
    if (lastWord.find('/') != std::string_view::npos || lastWord.starts_with('@')) return End::tokenWrap;
    return End::softWrap;
}

}  // namespace

bool hasInputBox(std::string_view screen) { return findBox(screen).has_value(); }

std::optional<std::string> extractAtCaret(std::string_view screen, std::size_t caret, std::string* why) {
    const auto refuse = [why](std::string_view reason) -> std::optional<std::string> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const auto box = findBox(screen);
    if (!box) return refuse("no input box at the bottom of the screen");
    if (caret > text::utf16Length(screen)) return refuse("the terminal's cursor is not on its screen");
    const std::size_t at = text::byteOffsetOfUtf16(screen, caret);
    const auto below = static_cast<std::size_t>(std::count(screen.begin() + static_cast<std::ptrdiff_t>(at), screen.end(), '\n'));
    const auto& lines = box->lines;
    if (below >= lines.size()) return refuse("the terminal's cursor is not inside the box");
    const std::size_t line = lines.size() - 1 - below;
    if (line <= box->opening || line >= box->closing) return refuse("the terminal's cursor is not inside the box");
    std::size_t footer = 0;
    for (std::size_t i = box->closing + 1; i < lines.size(); ++i) footer += text::isBlank(lines[i]) ? 0 : 1;
    if (footer > kFooterLines) return refuse("the box is not the last thing on the screen");
    std::optional<std::size_t> lastText;
    for (std::size_t i = box->opening + 1; i < box->closing; ++i)
        if (!text::isBlank(strip(lines[i]))) lastText = i;
    if (lastText != line) return refuse("the terminal's cursor is not at the end of the box's text");
    // The cursor's column, and where the line's text ends, in UTF-16 units.
    const std::size_t feed = at == 0 ? std::string_view::npos : screen.rfind('\n', at - 1);
    const std::size_t lineStart = feed == std::string_view::npos ? 0 : feed + 1;
    const std::size_t column = text::utf16Length(screen.substr(lineStart, at - lineStart));
    const auto chars = text::graphemes(lines[line]);
    std::size_t end = chars.size();
    while (end > 0 && (isWhitespace(chars[end - 1]) || isBoxDrawing(chars[end - 1]))) --end;
    if (column != text::utf16Length(joined(chars, 0, end)))
        return refuse("the terminal's cursor is not right after the box's text");
    auto typed = extract(screen);
    if (!typed) return refuse("the box shows no typed text of the user's");
    return typed;
}

std::optional<std::string> extract(std::string_view screen) {
    const auto box = findBox(screen);
    if (!box) return std::nullopt;
    const std::vector<std::string> raw(box->lines.begin() + static_cast<std::ptrdiff_t>(box->opening) + 1,
                                       box->lines.begin() + static_cast<std::ptrdiff_t>(box->closing));
    std::vector<std::string> stripped;
    for (const auto& line : raw) stripped.push_back(strip(line));
    if (std::ranges::all_of(stripped, [](const std::string& s) { return text::isBlank(s); })) return std::nullopt;

    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const bool last = i + 1 == raw.size();
        const End end = last ? End::hardBreak : ending(raw[i], raw[i + 1]);
        if (text::isBlank(stripped[i]) && end != End::hardBreak) continue;
        text += stripped[i];
        if (last) break;
        text += end == End::hardBreak ? "\n" : end == End::softWrap ? " " : "";
    }
    const auto typed = text::trim(text);
    if (typed.empty() || text::graphemeCount(typed) > kMaxInput) return std::nullopt;
    const std::string lower = text::lower(typed);
    for (auto hint : kPlaceholderHints)
        if (lower.find(hint) != std::string::npos) return std::nullopt;
    return std::string(typed);
}

std::vector<Attachment> attachments(std::string_view input) {
    static const auto pattern = text::Regex::tryCompile(
        R"(\[(?:Image|Pasted text|Pasted image|File|Video|Audio|PDF|Document)\b[^\]\n]{0,60}\])");
    if (!pattern) return {};
    std::string storage;
    const std::string_view text = text::isValidUtf8(input) ? input : std::string_view(storage = text::sanitizeUtf8(input));
    std::vector<Attachment> out;
    std::size_t byte = 0;
    std::size_t unit = 0;  // UTF-16 offset of `byte`, advanced from match to match
    for (const auto& m : pattern->findAll(text)) {
        unit += text::utf16Length(text.substr(byte, m.whole.begin - byte));
        const std::size_t length = text::utf16Length(m.str(text));
        out.push_back({std::string(m.str(text)), {unit, length}});
        byte = m.whole.end;
        unit += length;
    }
    return out;
}

}  // namespace scrivlet::TUIInput
