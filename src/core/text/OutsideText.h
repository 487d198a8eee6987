#pragma once
// Text that comes from outside the program (a model's answer, a server's message) on its way into
// the user's field, a panel or a terminal. In a terminal a control character or an escape
// sequence is a key: it can move the cursor, set the window's title, or set the clipboard. An
// override or an invisible character can make a text read otherwise than it stands. None of them
// belongs in a rewrite unless the user typed it.
//
// Every function is one pass over its text; pure, callable from any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace scrivlet::text {

// The text without control characters: C0 controls other than the tab and the line feed, DEL and
// the C1 controls are removed, and escape sequences go whole with their parameters (CSI up to its
// final byte; OSC, DCS, SOS, PM and APC up to BEL or ST, or, left open, up to the next control
// character, which is then read as usual; any other ESC sequence up to its final byte). A
// carriage return before a line feed becomes nothing, any other a line feed. Malformed UTF-8
// becomes U+FFFD.
std::string withoutControls(std::string_view text);

// withoutControls, and also without the direction overrides, embeddings and isolates, the
// direction marks and the zero-width and invisible characters, each unless the draft holds the
// same character (a right-to-left writer's marks stay). A zero-width joiner between two emoji
// is part of one emoji and stays.
std::string fromOutside(std::string_view text, std::string_view draft);

// How many bytes at `i` (a character's first byte) show nothing once the text is cleaned as
// above, or in a field that keeps them: a control character (a carriage return too) or a whole
// escape sequence or control string, as withoutControls takes it, or a character that draws
// nothing (the invisible ones above, the soft hyphen, the other format characters and the
// default-ignorable ones). 0 for a character that shows, a tab, a line feed or malformed UTF-8.
// A text read as what it shows skips these.
std::size_t hiddenLength(std::string_view text, std::size_t i);

// A note line from outside, as the panel lists it: fromOutside, line breaks as spaces, trimmed.
std::string outsideNoteLine(std::string_view line, std::string_view draft);

// The text as one line that a terminal, a log or a panel shows as it stands: the escapes of
// terminalSafe (Unicode.h) and line feeds written as "\n".
std::string oneLine(std::string_view text);

}  // namespace scrivlet::text
