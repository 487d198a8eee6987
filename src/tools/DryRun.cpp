#include "tools/DryRun.h"

#include <memory>
#include <string>

#include "platform/Defaults.h"
#include "tools/GuardChecks.h"
#include "tools/LoginGateChecks.h"

namespace scrivlet::DryRun {

const std::vector<GuardSection>& guardSections() {
    static const std::vector<GuardSection> sections = {
        {"", GuardChecks::panelNotes},
        {"", GuardChecks::modelChoice},
        {"", GuardChecks::mentionEdits},
        {"", GuardChecks::references},
        {"", GuardChecks::changeNoteTrailers},
        {"signing in, for everybody:", LoginGateChecks::run},
    };
    return sections;
}

int testGuard(const std::vector<GuardSection>& sections, const LineSink& out) {
    std::int64_t failures = 0;
    const tools::Check check = [&](std::string_view name, bool passed, std::string_view detail) {
        out(tools::checkLine(name, passed, detail));
        if (!passed) ++failures;
    };
    for (const auto& section : sections) {
        if (!section.header.empty()) out("\n" + std::string(section.header));
        section.run(check);
    }
    out(tools::summaryText(failures));
    return failures == 0 ? 0 : 1;
}

int testGuard() {
    // Installed before the first check and kept for the rest of the process, which ends with
    // the suite: nothing the checks store reaches the settings file.
    platform::Defaults::installStore(std::make_shared<platform::MemoryDefaultsStore>());
    return testGuard(guardSections(), tools::printLine);
}

}  // namespace scrivlet::DryRun
