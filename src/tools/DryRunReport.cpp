/*
 * Walks one application from its window to the finished request texts and prints each stage as it
 * is reached. Every stage feeds the next: the process gives the window title, both help to pick
 * the profile, the profile guides the search for the composer, and composer and mode give the
 * conversation. A stage that finds nothing prints its reason and ends the run with a status, so
 * later code can use the optionals without testing them again. Locating the composer and reading
 * the conversation are timed separately on the monotonic clock.
 */
#include "tools/DryRunReport.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/RewriteContext.h"
#include "core/prompts/PromptBlocks.h"
#include "core/prompts/UserMessage.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Workspace.h"
#include "tools/AppResolution.h"
#include "tools/CheckPrinter.h"
#include "tools/PromptDumps.h"
#include "tools/Report.h"

namespace scrivlet::DryRun {
namespace {

// These two limit only the listing of blocks. The CONTEXT line and the user message are built from
// the full conversation.
constexpr std::size_t kShownBlocks = 8;
constexpr std::size_t kBlockPreview = 120;

// The start has to come from this same monotonic clock, which changes to the system time do not
// move.
double millisecondsSince(platform::MonoTime start) {
    return std::chrono::duration<double, std::milli>(platform::Clock::current().monotonic() - start).count();
}

// "%.0f": rounded to whole milliseconds.
std::string wholeMilliseconds(double ms) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", ms);
    return buf;
}

// The token figure is a rough estimate of four characters each, rounded down by integer division:
// 4003 characters give ~1000 tokens, and 3 give ~0.
std::string sizeLine(std::string_view what, std::size_t chars) {
    return std::string(what) + " (" + std::to_string(chars) + " chars, ~" + std::to_string(chars / 4) + " tokens)";
}

}  // namespace

// The mark is chosen from the exact time while the text shows the rounded one, so 148.6 prints as
// 149ms and still gets the check mark.
std::string contextLine(std::size_t blocks, std::size_t chars, double milliseconds) {
    return "CONTEXT  " + std::to_string(blocks) + " blocks, " + std::to_string(chars) + " chars (~" +
           std::to_string(chars / 4) + " tokens) in " + wholeMilliseconds(milliseconds) + "ms" +
           (milliseconds >= 149 ? "  \u23F1\uFE0F HIT BUDGET" : "  \u2705");
}

int run(double delaySeconds) {
    auto& ax = *platform::Accessibility::current();
    // Asked before the delay, so a developer without the permission learns it at once instead of
    // after the wait.
    if (!ax.isTrusted()) {
        std::fputs(
            "\u2717 Accessibility permission not granted to this binary.\n"
            "  Turn on the desktop's accessibility switch (its Accessibility settings), then run it again.\n",
            stderr);
        return 2;
    }
    // A zero or negative delay skips both the announcement and the sleep. The frontmost
    // application is read only after the wait, so it is the one the developer has switched to
    // meanwhile.
    if (delaySeconds > 0) {
        tools::printLine("Focus the target app's input field. Probing in " + tools::wholeNumber(delaySeconds) +
                         "s\u2026\n");
        platform::Clock::current().sleep(platform::Seconds(delaySeconds));
    }
    const auto app = platform::Workspace::current()->frontmost();
    if (!app) {
        tools::printLine("\u2717 no frontmost application");
        return 1;
    }
    // Read before the profile because the title is one of the things the profile is resolved from.
    // It may be missing, and is then passed on as missing.
    const std::optional<std::string> windowTitle = focusedWindowTitle(app->pid);
    const AppProfile profile = AppProfiles::resolve(app->bundleID, windowTitle, app->pid);

    tools::printLine(tools::rule());
    tools::printLine("APP      " + tools::shown(app->name.value_or("?")) + "  [" +
                     tools::shown(app->bundleID.value_or("?")) + "]");
    tools::printLine("WINDOW   " + tools::shown(windowTitle.value_or("-")));
    tools::printLine("PROFILE  " + tools::shown(profile.name()) +
                     "  \u2192  mode=" + std::string(rawValue(profile.mode)) +
                     (profile.forceClipboard() ? "  (forces clipboard writeback)" : ""));

    // Creating the locator counts towards the composer's time. The variable is set again before
    // the conversation is read, so the composer's figure has to be taken before that.
    auto started = platform::Clock::current().monotonic();
    ComposerLocator locator(false);
    const auto composer = locator.locate(app->pid, profile);
    const double composerMs = millisecondsSince(started);
    if (!composer) {
        tools::printLine("\u2717 no composer found \u2014 the scorer rejected every text field.");
        return 1;
    }
    tools::printLine(tools::rule());
    tools::printLine("COMPOSER role=" + tools::shown(composer->role()) +
                     "  placeholder=" + tools::shown(composer->placeholder().value_or("-")) +
                     "  empty=" + (composer->isEmpty ? "YES" : "no") + "  (" + wholeMilliseconds(composerMs) + "ms)");
    if (auto recipient = composer->recipientHint()) tools::printLine("RECIPIENT " + tools::shown(*recipient));
    tools::printLine("DRAFT (" + tools::charCount(composer->draft) + " chars):");
    // The line feeds are replaced so that every line of the draft is indented by two spaces, not
    // just the first.
    tools::printLine("  " + text::replaceAll(tools::shown(composer->draft), "\n", "\n  "));
    // An empty composer is a valid result, hence status 0, but no conversation is read and no
    // request text is built for it.
    if (composer->isEmpty) {
        tools::printLine("\n(empty composer \u2014 the real hotkey would no-op here)");
        return 0;
    }

    started = platform::Clock::current().monotonic();
    const std::vector<std::string> blocks = rewriteConversation(*composer, profile.mode);
    const double contextMs = millisecondsSince(started);
    tools::printLine(tools::rule());
    // The blocks are joined first, so the line feeds between them count too: blocks of 10 and 5
    // characters are reported as 16. Graphemes are counted, not bytes.
    tools::printLine(contextLine(blocks.size(), text::graphemeCount(text::join(blocks, "\n")), contextMs));
    // Shows the last blocks: of 11, indexes 3 to 10. The size is compared first because the
    // subtraction is unsigned and would wrap round with fewer than 8. The text is cut before its
    // line feeds are replaced, so the three characters put in for each do not use up the preview.
    for (std::size_t i = blocks.size() > kShownBlocks ? blocks.size() - kShownBlocks : 0; i < blocks.size(); ++i)
        tools::printLine("  \u2022 " +
                         tools::shown(text::replaceAll(tools::cut(blocks[i], kBlockPreview), "\n", " \u23CE ")));

    // Formality, language and style are fixed here, so the user message is built for these values
    // whatever the user has chosen. The system prompt below is given the same style separately,
    // and the two have to be changed together.
    const RewriteContext context{.profile = profile,
                                 .composer = *composer,
                                 .conversation = blocks,
                                 .windowTitle = windowTitle,
                                 .mode = profile.mode,
                                 .formality = Formality::neutral,
                                 .language = std::nullopt,
                                 .style = ExpansionStyle::engineered};
    // Without the block folder the placeholders are measured instead: the report goes on.
    const std::string system =
        expandedOrRaw(Prompts::system(profile.mode, ExpansionStyle::engineered, PromptTarget::unknown, false));
    const std::string message = Prompts::userMessage(context);

    // Only the size of the system prompt is printed, while the user message is also written out in
    // full.
    tools::printLine(tools::rule());
    tools::printLine(sizeLine("SYSTEM PROMPT", text::graphemeCount(system)) + " \u2014 mode " +
                     std::string(rawValue(profile.mode)));
    tools::printLine(tools::rule());
    tools::printLine(sizeLine("USER MESSAGE", text::graphemeCount(message)));
    tools::printLine(tools::shown(message));
    tools::printLine(tools::rule());
    const platform::AXElement element = elementOf(*composer);
    // The element is tested first, so a composer without one is reported as not settable and the
    // question is never put to the accessibility layer. This only asks whether the value could be
    // set.
    const bool settable = element && ax.isSettable(element, "AXValue");
    tools::printLine("Writeback would try AXValue first (settable=" + std::string(tools::yesNo(settable)) +
                     "), then clipboard+Ctrl+V. No API call made.");
    return 0;
}

}  // namespace scrivlet::DryRun
