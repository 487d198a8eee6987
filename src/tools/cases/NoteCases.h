#pragma once
// How the caret panel shows a note line: a note the program made next to a line the model wrote.
// Plain data shared by the guard suite and the trailer tests.
#include <string_view>

#include "core/language/RewriteTrailer.h"

namespace scrivlet::cases {

// The program's own note, as the session adds it to the trailer.
inline constexpr std::string_view kProgramNote = "\x01note:it could not see attachments.";

struct MarkedLine {
    std::string_view name;
    std::string_view line, shown;
};

struct FlaggedLine {
    std::string_view name;
    std::string_view line;
    bool flagged;
};

// In the suite's order: the program's note shown, not flagged, then a model line that only
// looks like a note.
inline constexpr MarkedLine kProgramNoteShown{"panel: an app note shows as \"Note:\"", kProgramNote,
                                              "Note: it could not see attachments."};
inline constexpr FlaggedLine kProgramNoteNotFlagged{"panel: an app note is not a flagged line", kProgramNote, false};
inline constexpr MarkedLine kModelNoteIsAChange{"panel: a model line starting \"note:\" is still a change",
                                                "note: tightened it", "Changed: note: tightened it"};

}  // namespace scrivlet::cases
