#include "desktop/fields/TerminalLine.h"

#include <algorithm>
#include <array>
#include <functional>

#include "core/guard/ParameterRepairs.h"
#include "core/text/Unicode.h"

namespace scrivlet::TerminalLine {

namespace {

// The glyphs a shell's prompt ends with, before the blank that starts the typed text.
constexpr std::array<std::string_view, 9> kPromptEnds = {"$", "#", "%", ">", "❯", "›", "»", "➜", "λ"};

bool blank(std::string_view s) { return text::isBlank(s); }

void say(std::string* why, std::string_view reason) {
    if (why) *why = reason;
}

// Whether the text before a selection ends in a prompt: a prompt glyph, then at least one blank.
bool endsInPrompt(std::string_view before) {
    const auto trimmed = text::trimEnd(before, text::TrimSet::spacesAndTabs);
    if (trimmed.size() == before.size() || trimmed.empty()) return false;
    return std::ranges::any_of(kPromptEnds, [&](std::string_view end) { return trimmed.ends_with(end); });
}

// Each unit of a text in order, until `f` answers false.
void forEachUnit(std::string_view s, Unit unit, const std::function<bool(std::string_view)>& f) {
    if (unit == Unit::grapheme) return text::forEachGrapheme(s, f);
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t from = i;
        text::nextScalar(s, i);
        if (i <= from) i = from + 1;
        if (!f(s.substr(from, i - from))) return;
    }
}

}  // namespace

std::optional<InputLine> typedSelection(std::string_view screen, Range16 selection, std::size_t caret, std::string* why) {
    const std::size_t length = text::utf16Length(screen);
    if (selection.length == 0 || selection.location > length || selection.length > length - selection.location ||
        caret > length) {
        say(why, kOutsideScreen);
        return std::nullopt;
    }
    std::size_t from = text::byteOffsetOfUtf16(screen, selection.location);
    const std::size_t to = text::byteOffsetOfUtf16(screen, selection.end());
    const std::size_t at = text::byteOffsetOfUtf16(screen, caret);
    const std::size_t lineStart = from == 0 ? 0 : (screen.rfind('\n', from - 1) + 1);  // npos + 1 is 0
    const std::size_t lineEnd = std::min(screen.find('\n', std::max(from, at)), screen.size());
    const auto lo = std::min(from, at);
    if (screen.substr(lo, std::max(to, at) - lo).find('\n') != std::string_view::npos) {
        say(why, "the selection is not on the cursor's line");
        return std::nullopt;
    }
    if (at < to) {
        say(why, "the cursor is not at the selection's end");
        return std::nullopt;
    }
    if (!blank(screen.substr(to, at - to))) {
        say(why, "the cursor is not at the selection's end");
        return std::nullopt;
    }
    if (!blank(screen.substr(at, lineEnd - at))) {
        say(why, "the line goes on after the selection");
        return std::nullopt;
    }
    // Blanks the selection starts with belong to the prompt's side.
    while (from < to && (screen[from] == ' ' || screen[from] == '\t')) ++from;
    if (from == to) {
        say(why, kOnlyBlanks);
        return std::nullopt;
    }
    const auto before = screen.substr(lineStart, from - lineStart);
    if (!endsInPrompt(before)) {
        say(why, kNoPromptBefore);
        return std::nullopt;
    }
    return InputLine{std::string(before), std::string(screen.substr(from, at - from))};
}

std::optional<Range16> typedLineWithin(std::string_view screen, Range16 selection, std::size_t caret) {
    const std::size_t length = text::utf16Length(screen);
    if (selection.length == 0 || selection.location > length || selection.length > length - selection.location)
        return std::nullopt;
    std::size_t from = text::byteOffsetOfUtf16(screen, selection.location);
    std::size_t to = text::byteOffsetOfUtf16(screen, selection.end());
    while (to > from && (screen[to - 1] == '\n' || screen[to - 1] == '\r' || screen[to - 1] == ' ' || screen[to - 1] == '\t'))
        --to;
    // The prompt taken in: the selection starts its line (blanks aside), and the prompt ends at
    // the first prompt glyph followed by a blank. Typed text after it may hold a glyph too ("a > b").
    const std::size_t lineStart = from == 0 ? 0 : (screen.rfind('\n', from - 1) + 1);
    if (blank(screen.substr(lineStart, from - lineStart))) {
        // Its first line only: a selection that starts on an earlier line is no typed line.
        const std::string_view line = screen.substr(from, std::min(screen.find('\n', from), to) - from);
        std::size_t promptEnd = std::string_view::npos;
        for (std::size_t i = 0; i < line.size() && promptEnd == std::string_view::npos; ++i) {
            for (std::string_view end : kPromptEnds) {
                const std::size_t after = i + end.size();
                if (line.substr(i, end.size()) == end && after < line.size() && (line[after] == ' ' || line[after] == '\t')) {
                    promptEnd = after;
                    break;
                }
            }
        }
        if (promptEnd != std::string_view::npos) {
            std::size_t start = from + promptEnd;
            while (start < to && (screen[start] == ' ' || screen[start] == '\t')) ++start;
            if (start < to) from = start;
        }
    }
    if (to <= from) return std::nullopt;
    const Range16 narrowed{text::utf16Offset(screen, from), text::utf16Offset(screen, to) - text::utf16Offset(screen, from)};
    if (!typedSelection(screen, narrowed, caret)) return std::nullopt;
    return narrowed;
}

std::optional<Range16> selectionAtCursor(std::string_view screen, std::string_view selected, std::size_t caret) {
    const auto wanted = text::trim(selected, text::TrimSet::whitespaceAndNewlines);
    if (wanted.empty() || caret > text::utf16Length(screen)) return std::nullopt;
    std::size_t end = text::byteOffsetOfUtf16(screen, caret);
    while (end > 0 && (screen[end - 1] == ' ' || screen[end - 1] == '\t')) --end;
    if (end < wanted.size() || screen.substr(end - wanted.size(), wanted.size()) != wanted) return std::nullopt;
    const std::size_t from = end - wanted.size();
    return Range16{text::utf16Offset(screen, from), text::utf16Length(wanted)};
}

std::optional<std::string> promptBefore(std::string_view screen, Range16 selection) {
    const std::size_t length = text::utf16Length(screen);
    if (selection.location > length || selection.length > length - selection.location) return std::nullopt;
    std::size_t from = text::byteOffsetOfUtf16(screen, selection.location);
    const std::size_t to = text::byteOffsetOfUtf16(screen, selection.end());
    const std::size_t lineStart = from == 0 ? 0 : (screen.rfind('\n', from - 1) + 1);
    while (from < to && (screen[from] == ' ' || screen[from] == '\t')) ++from;
    return std::string(screen.substr(lineStart, from - lineStart));
}

std::optional<std::string> typedNow(std::string_view screen, std::string_view before) {
    const auto prompt = text::trimEnd(before, text::TrimSet::spacesAndTabs);
    if (prompt.empty()) return std::nullopt;
    // The prompt starts its line: a "$" inside the typed text is not it.
    std::size_t found = std::string_view::npos;
    for (std::size_t at = screen.rfind(prompt); at != std::string_view::npos && found == std::string_view::npos;
         at = at == 0 ? std::string_view::npos : screen.rfind(prompt, at - 1))
        if (at == 0 || screen[at - 1] == '\n') found = at;
    if (found == std::string_view::npos) return std::nullopt;
    // The typed text runs to the end of the screen's text: nothing is printed below a waiting
    // prompt, and a long line goes on over the next rows.
    const std::string_view rest = screen.substr(found + prompt.size());
    std::string joined;
    joined.reserve(rest.size());
    for (char c : rest)
        if (c != '\n') joined += c;
    return std::string(text::trim(joined, text::TrimSet::spacesAndTabs));
}

std::optional<std::size_t> shownStart(std::string_view shown, std::string_view clearing, Unit unit) {
    const std::string wanted = OutputGuard::squashed(shown);
    if (wanted.empty()) return 0;
    std::size_t matched = 0;  // bytes of `wanted`
    std::size_t k = 0;        // characters of `clearing`
    bool space = false;
    std::optional<std::size_t> found;
    // Character by character, stopping at the first that does not match: the text being cleared
    // may be long and the line show only its start.
    forEachUnit(clearing, unit, [&](std::string_view g) {
        ++k;
        if (blank(g)) {
            space = matched > 0;
            return true;
        }
        if (space) {
            if (wanted[matched] != ' ') return false;
            ++matched;
            space = false;
        }
        if (wanted.compare(matched, g.size(), g) != 0) return false;
        matched += g.size();
        if (matched == wanted.size()) found = k;
        return !found;
    });
    return found;
}

Round clearingRound(std::string_view shown, std::string_view clearing, std::size_t sentBefore, Unit unit) {
    const auto start = shownStart(shown, clearing, unit);
    if (!start) return {};
    if (*start == 0) return {Round::Kind::cleared, 0};
    // One pass over the text's characters, keeping none: its length, and the blanks typed after
    // the shown start, which are on the line too, shown or not.
    std::size_t chars = 0;
    std::size_t count = *start;
    forEachUnit(clearing, unit, [&](std::string_view g) {
        if (chars == count && blank(g)) ++count;
        ++chars;
        return true;
    });
    if (sentBefore >= chars) return {Round::Kind::spent, 0};
    return {Round::Kind::send, std::min(count, chars - sentBefore)};
}

}  // namespace scrivlet::TerminalLine
