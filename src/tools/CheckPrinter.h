#pragma once
// The check line of the self-test suites: two spaces, "✅" or "❌", a space and the name, then
// "  — " and the detail when there is one. The detail is printed for a passed check too. A failed
// check adds one to `failures`; the printer never stops the run.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::tools {

// How a section or sub-suite reports one check; the suite that runs it prints and counts.
using Check = std::function<void(std::string_view name, bool passed, std::string_view detail)>;

std::string checkLine(std::string_view name, bool passed, std::string_view detail);
// The suite's last text: a blank line, then "✓ all checks passed" or "✗ N failed".
std::string summaryText(std::int64_t failures);

void check(std::string_view name, bool passed, std::string_view detail, int& failures);
void printSummary(std::int64_t failures);

// Writes the line and a line feed to standard output, flushed at once so that a long run shows
// each line as it happens even when the output is a pipe.
void printLine(std::string_view line);

}  // namespace scrivlet::tools
