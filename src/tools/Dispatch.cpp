#include "tools/Dispatch.h"

#include <cstdio>
#include <string>

#include "core/foundation/FieldLog.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/shell/OnboardingState.h"
#include "tools/AccountDataTest.h"
#include "tools/CorrectionTest.h"
#include "tools/AppResolution.h"
#include "tools/DryRun.h"
#include "tools/DryRunReport.h"
#include "tools/FieldProbe.h"
#include "tools/LinkProbe.h"
#include "tools/MemoryTest.h"
#include "tools/PromptDumps.h"
#include "tools/PromptMatrix.h"
#include "tools/Report.h"
#include "tools/ResolutionTables.h"
#include "tools/StreamTest.h"
#include "tools/TerminalProbes.h"

namespace scrivlet::tools {
namespace {

// Longer than every restore delay after a paste or copy; a longer give-back is put back at once.
constexpr platform::Seconds kSettleTurning{1.0};

constexpr std::string_view kCompiledOut[] = {"--eval", "--eval-turns", "--try", "--bench", "--live-test"};

// Onboarding runs again at the next launch; the accessibility switch stays as it is.
int resetWelcome() {
    OnboardingState::resetForTesting();
    std::fputs("\u2713 onboarding will run again on next launch\n"
               "  (the accessibility switch is untouched \u2014 turn the desktop's accessibility support off\n"
               "   to see the permission pages too)\n",
               stdout);
    return 0;
}

int coverageMode(const CommandLine::Args&) {
    std::fputs(FieldLog::coverageText().c_str(), stdout);
    return 0;
}

// The dry run's delay stands at position 2 of the arguments, whatever stands there: "--dark
// --dry-run 3" waits for nothing.
double dryRunDelay(const CommandLine::Args& args) {
    if (args.size() < 3) return 0;
    return seconds(CommandLine::parseNumber(args[2])).value_or(0);
}

bool matches(const CommandLine::Args& args, const ModeRow& row) {
    if (!row.run) return false;
    switch (row.kind) {
        case FlagKind::value: return CommandLine::valueAfter(args, row.flag).has_value();
        case FlagKind::plain:
        case FlagKind::optionalNumber:
        case FlagKind::delayAtTwo: return CommandLine::has(args, row.flag);
    }
    return false;
}

}  // namespace

namespace {
std::vector<ModeRow>& rows() {
    using K = FlagKind;
    static std::vector<ModeRow> table = {
        {"--probe-links", K::value,
         [](const CommandLine::Args& a) { return DryRun::probeLinks(*CommandLine::valueAfter(a, "--probe-links")); }},
        {"--probe", K::value,
         [](const CommandLine::Args& a) {
             return DryRun::probe(*CommandLine::valueAfter(a, "--probe"), CommandLine::has(a, "--write"), a);
         }},
        {"--dump-prefix", K::plain, [](const CommandLine::Args&) { return DryRun::dumpPrefix(); }},
        {"--dump-prompt-matrix", K::plain, [](const CommandLine::Args& a) { return PromptMatrix::run(a); }},
        {"--dump-system", K::plain, [](const CommandLine::Args& a) { return DryRun::dumpSystem(a); }},
        {"--stage-doc", K::plain, [](const CommandLine::Args&) { return DryRun::stageDocument(); }},
        {"--test-correction", K::plain, [](const CommandLine::Args&) { return CorrectionTest::run(); }},
        {"--test-account-data", K::plain, [](const CommandLine::Args&) { return AccountDataTest::run(); }},
        {"--test-memory", K::plain, [](const CommandLine::Args&) { return MemoryTest::run(); }},
        {"--probe-tui", K::plain,
         [](const CommandLine::Args& a) { return TUIProbe::run(45, CommandLine::valueAfter(a, "--out")); }},
        {"--test-stream", K::plain, [](const CommandLine::Args&) { return StreamTest::run(); }},
        {"--test-guard", K::plain, [](const CommandLine::Args&) { return DryRun::testGuard(); }},
        {"--resolve", K::plain, [](const CommandLine::Args& a) { return DryRun::resolve(a); }},
        {"--hosts", K::plain, [](const CommandLine::Args&) { return DryRun::hosts(); }},
        {"--titles", K::plain, [](const CommandLine::Args&) { return DryRun::titles(); }},
        {"--modes", K::plain, [](const CommandLine::Args&) { return DryRun::modes(); }},
        {"--render-panel", K::value, {}},
        {"--shoot-panel", K::value, {}},
        {"--shoot-entry", K::value, {}},
        {"--test-window", K::plain, {}},
        {"--hit-settings", K::plain, {}},
        {"--shoot-window", K::value, {}},
        {"--reset-welcome", K::plain, [](const CommandLine::Args&) { return resetWelcome(); }},
        {"--render-welcome", K::value, {}},
        {"--render-guide", K::value, {}},
        {"--test-window-lifecycle", K::plain, {}},
        {"--test-copy", K::optionalNumber,
         [](const CommandLine::Args& a) { return CopyProbe::run(secondsAfter(a, "--test-copy").value_or(0)); }},
        {"--test-panel-visible", K::optionalNumber, {}},
        {"--probe-input", K::optionalNumber,
         [](const CommandLine::Args& a) { return TerminalInputProbe::run(secondsAfter(a, "--probe-input").value_or(15)); }},
        {"--render-reveal", K::value, {}},
        {"--render-quiz", K::value, {}},
        {"--render-rules", K::value, {}},
        {"--render-memory", K::value, {}},
        {"--render-settings", K::value, {}},
        {"--render-overview", K::value, {}},
        {"--render-insights", K::value, {}},
        {"--render-survey", K::value, {}},
        {"--render-team", K::value, {}},
        {"--render-window", K::value, {}},
        {"--render-sidebar", K::value, {}},
        {"--render-signin", K::value, {}},
        {"--render-welcome-back", K::value, {}},
        {"--coverage", K::plain, coverageMode},
        {"--dry-run", K::delayAtTwo, [](const CommandLine::Args& a) { return DryRun::run(dryRunDelay(a)); }},
    };
    return table;
}
}  // namespace

const std::vector<ModeRow>& modeTable() { return rows(); }

bool setMode(std::string_view flag, Mode mode) {
    for (auto& row : rows()) {
        if (row.flag != flag) continue;
        row.run = std::move(mode);
        return true;
    }
    return false;
}

std::optional<int> dispatch(const CommandLine::Args& args, const std::vector<ModeRow>& table,
                            const std::function<void(std::string_view)>& err) {
    for (auto flag : kCompiledOut) {
        if (!CommandLine::has(args, flag)) continue;
        std::string msg(flag);
        msg += " is not in this build. It is compiled out along with the API key path, so it did nothing rather "
               "than failing.\n";
        msg += "To use it, rebuild in the release configuration with the compilation condition DEVTOOLS defined.\n";
        err(msg);
        return 2;
    }
    for (const auto& row : table) {
        if (!matches(args, row)) continue;
        const int status = row.run(args);
        // A mode that pasted or copied left the user's clipboard to come back from the main queue,
        // which the modes do not turn while they pause: it comes back before the mode ends.
        ClipboardScope::settle(kSettleTurning);
        return status;
    }
    return std::nullopt;
}

std::optional<int> dispatch(const CommandLine::Args& args) {
    return dispatch(args, modeTable(), [](std::string_view m) { std::fwrite(m.data(), 1, m.size(), stderr); });
}

}  // namespace scrivlet::tools
