#pragma once
// The program's regression suite ("--test-guard"): one fixed sequence of sections of checks over
// its own logic, a line per check, then a blank line, the summary and an exit status.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "tools/CheckPrinter.h"

namespace scrivlet::DryRun {

// Every line the suite writes, without its line feed.
using LineSink = std::function<void(std::string_view line)>;

struct GuardSection {
    std::string_view header;  // printed after a blank line before the section; none when empty
    std::function<void(const tools::Check&)> run;
    // Lines a section prints of its own before its checks (observed values, a computed header).
    // Answering false ends the whole run at once with status 1: no further check and no summary.
    std::function<bool(const LineSink&)> lead = nullptr;
};

// The suite's sections in run order.
const std::vector<GuardSection>& guardSections();

// Runs every section in order, counting failed checks across all of them (a failing check never
// stops the run), writes the summary and answers 0 when nothing failed, else 1.
int testGuard(const std::vector<GuardSection>& sections, const LineSink& out);

// The "--test-guard" mode: the suite's sections on a fresh in-memory settings store, so the
// user's settings are never read or written, printed to standard output.
int testGuard();

}  // namespace scrivlet::DryRun
