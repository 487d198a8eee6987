#pragma once
// The input box of a full-screen program running in a terminal (a coding agent, for instance).
// The terminal shows its whole screen as one text area, so no element holds what the user typed:
// it is read back out of the box of horizontal rules, and optional side borders, that the program
// draws at the bottom of its screen. Pure functions over the screen text; never log, never throw.
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "platform/Geometry.h"

namespace scrivlet::TUIInput {

// The typed text of the input box at the bottom of the screen, its wrapped lines joined; none
// when there is no box, it is empty, longer than 4000 characters, or shows the program's own
// placeholder or status text.
std::optional<std::string> extract(std::string_view screen);
// Whether the screen ends with an input box, whatever it holds.
bool hasInputBox(std::string_view screen);
// The box's typed text (as `extract` reads it) only where keys sent to the terminal would reach
// it: the terminal's cursor (`caret`, a UTF-16 offset into the screen) stands right after the
// text, on the box's last line that holds any, between its rules, and nothing but blank lines
// and at most two lines of the program's own (a status line) follows the box. Otherwise none,
// and `why` (when given) says what is in the way: a table, a rule drawn above a shell's prompt,
// an editor's diagram or a pane border read as a box never hold the cursor at the end of text
// between them.
std::optional<std::string> extractAtCaret(std::string_view screen, std::size_t caret, std::string* why = nullptr);

// An attachment chip such as "[Image #1]" or "[Pasted text #2 +40 lines]", with its range in
// UTF-16 units.
struct Attachment {
    std::string name;
    Range16 range;

    bool operator==(const Attachment&) const = default;
};
// The chips of a text, in order.
std::vector<Attachment> attachments(std::string_view text);

}  // namespace scrivlet::TUIInput
