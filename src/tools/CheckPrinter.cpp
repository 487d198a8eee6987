#include "tools/CheckPrinter.h"

#include <cstdio>

namespace scrivlet::tools {

std::string checkLine(std::string_view name, bool passed, std::string_view detail) {
    std::string line = "  ";
    line += passed ? "\u2705" : "\u274C";
    line += ' ';
    line += name;
    if (!detail.empty()) {
        line += "  \u2014 ";
        line += detail;
    }
    return line;
}

std::string summaryText(std::int64_t failures) {
    return failures == 0 ? "\n\u2713 all checks passed" : "\n\u2717 " + std::to_string(failures) + " failed";
}

void check(std::string_view name, bool passed, std::string_view detail, int& failures) {
    printLine(checkLine(name, passed, detail));
    if (!passed) ++failures;
}

void printSummary(std::int64_t failures) { printLine(summaryText(failures)); }

void printLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace scrivlet::tools
