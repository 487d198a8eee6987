#pragma once
// Reading a selection in a terminal whose copy key copies only a selection (Konsole, Terminator):
// with nothing selected that key reaches the shell or the full-screen program inside as ^C, so it is
// never sent. The selection is read from the terminal's screen through accessibility, and is
// believed only when the desktop's selection (PRIMARY, which selecting there sets) holds the same
// text: a PRIMARY left from an earlier selection, or a screen read at the wrong place, is refused.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/Models.h"

namespace scrivlet::KonsoleSelection {

// Whether the application is a terminal whose copy key passes on when nothing is selected.
bool applies(std::int32_t pid);

// How the selection read from the screen and PRIMARY compare. Konsole's PRIMARY joins a line
// wrapped over rows and drops trailing blanks, so they compare without white space.
enum class Agreement { same, differs, noPrimary };
Agreement compare(std::string_view fromScreen, const std::optional<std::string>& primary);

// The terminal's selection as a composer; none, with a log line, when nothing is selected or the
// two reads disagree. The draft is PRIMARY's text where it agrees (a wrapped line reads as one).
std::optional<Composer> composer(std::int32_t pid);

}  // namespace scrivlet::KonsoleSelection
