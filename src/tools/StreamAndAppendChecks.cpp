// The suite's section over answers that must not reach a field as they are (commentary, a stream
// turning into it, a rewrite pasted below its draft) and the tray menu that outlives its rebuilds.
#include <string>

#include "core/formats/WordEdits.h"
#include "core/guard/Commentary.h"
#include "core/guard/NarrationWatch.h"
#include "core/prompts/PromptBlocks.h"
#include "core/text/Strings.h"
#include "desktop/shell/StatusMenu.h"
#include "tools/SuiteChecks.h"
#include "tools/cases/CommentaryCases.h"
#include "tools/cases/FieldTextCases.h"

namespace scrivlet::GuardChecks {
namespace {

void narration(const std::vector<cases::CommentaryCase>& rows, const tools::Check& check) {
    for (const auto& row : rows)
        check(row.name, OutputGuard::looksLikeCommentary(row.reply, row.draft, row.mode) == row.commentary, "");
}

// Whether the session's watch drops a piece of the partial answer, fed as a stream brings it: a
// word and the space after it at a time.
bool watchStops(std::string_view partial, const std::string& draft, RewriteMode mode) {
    OutputGuard::NarrationWatch watch;
    for (std::size_t at = 0; at < partial.size();) {
        const auto space = partial.find(' ', at);
        const std::size_t end = space == std::string_view::npos ? partial.size() : space + 1;
        if (!watch.take(partial.substr(at, end - at), draft, mode)) return true;
        at = end;
    }
    return false;
}

}  // namespace

void commentaryStreamsAndAppends(const tools::Check& check) {
    narration(cases::kNarrationRows, check);
    std::string prompt(cases::kUnchangedBlocks);
    try {
        prompt = Prompts::expandLocally(prompt);
    } catch (const std::exception&) {
        // The placeholders alone hold no sentence, so the check fails.
    }
    check("the prompt says returning unchanged means printing the draft",
          text::contains(prompt, cases::kUnchangedMeaning), "");
    narration(cases::kAdviceAndLengthRows, check);

    for (const auto& row : cases::kStreamStopRows)
        check(row.name, watchStops(row.partial, cases::kFixThis, row.mode) == row.stops, "");

    for (const auto& row : cases::kLaterAppendRows)
        check(row.name, TextWriter::appended(row.draft, row.rewrite, row.now) == row.appended, "");

    // The tray item keeps what runs as its menu opens when the menu is built again.
    shell::StatusMenuHost host;
    int opened = 0;
    host.setWillOpen([&opened] { ++opened; });
    const auto opens = [&](int times) {
        host.willOpen();
        return !host.items().empty() && host.hasWillOpen() && opened == times;
    };
    host.rebuild({}, HotkeyMonitor::Trigger::doubleRightCommand);
    check("a freshly built status menu has a delegate", opens(1), "");
    host.rebuild({.trusted = true}, HotkeyMonitor::Trigger::doubleRightCommand);
    check("and still has one after the menu is rebuilt", opens(2), "");
}

}  // namespace scrivlet::GuardChecks
