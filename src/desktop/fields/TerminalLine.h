#pragma once
// A shell's input line as a terminal shows it, and the BackSpace rounds that clear a typed text.
// A terminal pastes only at its cursor, and nothing it shows can be selected and replaced: a
// selection can be rewritten in place only when it is the typed, unsubmitted text of the line the
// cursor stands on, cleared by BackSpace from the cursor. Pure functions over the screen's text;
// never log, never throw. Offsets are UTF-16 (as accessibility gives them), counts characters.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Geometry.h"

namespace scrivlet::TerminalLine {

// The cursor's line split at the selection: the prompt before it, and the typed text from the
// selection's start up to the cursor (blanks the cursor stands after included, as BackSpace
// takes them too).
struct InputLine {
    std::string before;
    std::string typed;

    bool operator==(const InputLine&) const = default;
};

// Two of typedSelection's reasons: the selection ends at the cursor but is not all the typed
// text after a prompt; the selection or the cursor lies outside the screen as read now.
inline constexpr std::string_view kNoPromptBefore = "no prompt stands right before the selection";
inline constexpr std::string_view kOnlyBlanks = "only blanks are selected";
inline constexpr std::string_view kOutsideScreen = "the selection or the cursor is outside the screen";

// The selection as the typed text of the cursor's line; otherwise none and `why` (when given)
// says what it is instead: not on the cursor's line, the cursor not at its end, text after it,
// or no prompt right before it (a part of the line, or the prompt taken in).
std::optional<InputLine> typedSelection(std::string_view screen, Range16 selection, std::size_t caret,
                                        std::string* why = nullptr);

// Where a selection stands when the terminal does not say (its range reads empty once output has
// scrolled off, or the selection was read by copying it): the selected text, blanks and line
// breaks at its ends aside, when it ends at the cursor (blanks the cursor stands after aside);
// none otherwise. Whether it is the whole typed line is typedSelection's to say.
std::optional<Range16> selectionAtCursor(std::string_view screen, std::string_view selected, std::size_t caret);

// The typed text of the cursor's line where a selection is that line taken with its edges, as
// people select it: swept past the line's end (the line break and blanks after it), or
// triple-clicked (the prompt before it taken in, up to the prompt's glyph and the blanks after
// it). Its range when, so narrowed, typedSelection takes it; none otherwise.
std::optional<Range16> typedLineWithin(std::string_view screen, Range16 selection, std::size_t caret);

// The prompt before a selection on its line (the blanks the selection starts with included), as
// typedSelection gives it; none when the selection is outside the screen.
std::optional<std::string> promptBefore(std::string_view screen, Range16 selection);

// What the line after the prompt `before` reads now: the text after the prompt's last showing at
// the start of a line, to the end of the screen's text, its rows joined and its blanks trimmed;
// none when the prompt is no longer on the screen. Trailing blanks of the prompt may be gone from
// the screen.
std::optional<std::string> typedNow(std::string_view screen, std::string_view before);

// What one BackSpace takes: a shell's line editor takes one code point (a joined emoji is
// several), a program's box is counted in characters as they show.
enum class Unit { grapheme, codePoint };

// How many characters (units) of `clearing` the line (or box) shows: the shortest start of it
// that reads as `shown`, blanks aside; 0 when nothing is shown; none when `shown` is not a start
// of it.
std::optional<std::size_t> shownStart(std::string_view shown, std::string_view clearing, Unit unit = Unit::grapheme);

// One BackSpace round: how many to send now, given what the line (or box) shows of the text
// being cleared and how many were sent before. A round sends what is still shown, never more
// than the text's length in all; a line showing anything but a start of the text stops it.
struct Round {
    // send: `count` BackSpaces; cleared: nothing of the text is shown; spent: some of it is still
    // shown, but as many BackSpaces as it has were sent (the screen has not caught up, or the
    // program dropped keys); stop: the line shows something else.
    enum class Kind { send, cleared, spent, stop };
    Kind kind = Kind::stop;
    std::size_t count = 0;  // for send

    bool operator==(const Round&) const = default;
};
Round clearingRound(std::string_view shown, std::string_view clearing, std::size_t sentBefore, Unit unit = Unit::grapheme);

}  // namespace scrivlet::TerminalLine
