#include "tools/CheckPrinter.h"

#include <cstdio>
#include <string>

namespace scrivlet::tools {

void check(std::string_view name, bool passed, std::string_view detail, int& failures) {
    std::string line = "  ";
    line += passed ? "\u2705" : "\u274C";
    line += ' ';
    line += name;
    if (!detail.empty()) {
        line += "  \u2014 ";
        line += detail;
    }
    printLine(line);
    if (!passed) ++failures;
}

void printLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace scrivlet::tools
