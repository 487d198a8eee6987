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
