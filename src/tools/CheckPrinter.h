#pragma once
// The check line of the line-stream self-test and the window audit: two spaces, "✅" or "❌", a
// space and the name, then "  — " and the detail when there is one. The detail is printed for a
// passed check too. A failed check adds one to `failures`; the printer never stops the run.
#include <string_view>

namespace scrivlet::tools {

void check(std::string_view name, bool passed, std::string_view detail, int& failures);

// Writes the line and a line feed to standard output, flushed at once so that a long run shows
// each line as it happens even when the output is a pipe.
void printLine(std::string_view line);

}  // namespace scrivlet::tools
