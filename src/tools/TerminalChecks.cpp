// The suite's sections over terminals and the program's own place: the input box of a program
// running in a terminal, and commentary, references, placeholders and the install location.
#include <string>

#include "core/guard/Commentary.h"
#include "core/guard/References.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/fields/TUIInput.h"
#include "desktop/shell/Install.h"
#include "platform/Workspace.h"
#include "tools/GuardFixture.h"
#include "tools/SuiteChecks.h"
#include "tools/SuiteText.h"
#include "tools/cases/CommentaryCases.h"
#include "tools/cases/ReferenceCases.h"
#include "tools/cases/TerminalCases.h"

namespace scrivlet::GuardChecks {
namespace {

std::string shown(const std::optional<std::string>& text) { return orNone(text, "nil"); }

void extracts(const std::vector<cases::ExtractCase>& rows, const tools::Check& check, bool showsResult) {
    for (const auto& row : rows) {
        const auto typed = TUIInput::extract(row.screen);
        check(row.name, typed == row.typed, showsResult ? shown(typed) : "");
    }
}

// The composer the terminal path makes for a program's input box, read off the suite's desktop.
std::optional<Composer> terminalBoxComposer() {
    constexpr std::int32_t kTerminal = 303;
    auto* desktop = GuardFixture::currentDesktop();
    if (!desktop) return std::nullopt;
    const auto front = platform::Workspace::current()->frontmost();
    // A program of its own in the foreground, its box drawn with the cursor at the end of the text.
    desktop->addTerminal({.pid = kTerminal,
                          .screen = "working on the parser",
                          .input = std::string(cases::kBusyTyped),
                          .foreground = platform::TerminalForeground::program});
    desktop->setFrontmost(kTerminal);
    DesktopTextSurface surface;
    auto composer = surface.locateTUIComposer(kTerminal);
    desktop->quit(kTerminal);
    // The later sections read the front application the suite started with.
    desktop->setFrontmost(front ? std::optional<std::int32_t>(front->pid) : std::nullopt);
    return composer;
}

}  // namespace

void terminalInputBox(const tools::Check& check) {
    const auto typed = TUIInput::extract(cases::kBusyScreen);
    check("finds the input inside the box", typed == cases::kBusyTyped, shown(typed));
    check("a program's input box is recognised", TUIInput::hasInputBox(cases::kBusyScreen), "");
    check("an empty input box still means a program is running",
          TUIInput::hasInputBox(cases::kEmptyBoxScreen) && !TUIInput::extract(cases::kEmptyBoxScreen), "");
    check("a shell prompt is not a program", !TUIInput::hasInputBox(cases::kShellScreen), "");
    check("one rule in a command's output is not a box", !TUIInput::hasInputBox(cases::kCommandRuleScreen), "");
    extracts(cases::wrapCases(), check, true);
    extracts(cases::refusedCases(), check, false);

    const auto composer = terminalBoxComposer();
    check("a TUI composer is neither a selection nor a whole field",
          composer && composer->isTUI() && !composer->isSelection() && !composer->pasteOnly(), "");
    check("and it is marked as a terminal, so nothing sends Ctrl+A", composer && composer->isTerminal(), "");
}

void commentaryReferencesAndInstall(const tools::Check& check) {
    for (const auto& row : cases::kCommentaryAlone) check(row.name, OutputGuard::looksLikeCommentary(row.text) == row.is, "");

    for (const auto& row : cases::handleCases()) {
        const auto found = OutputGuard::references(row.text);
        check(row.name, found == row.references, row.showsResult ? spaced(found) : "");
    }
    for (const auto& row : cases::droppedCases())
        check(row.name, OutputGuard::droppedReferences(row.draft, row.rewrite) == row.dropped, "");

    for (const auto& row : cases::kPlaceholders) check(row.name, OutputGuard::isPlaceholderOnly(row.text) == row.is, "");

    // Where the running build lies; nothing is moved or changed.
    check("dev build is not treated as needing a move", !Install::shouldOfferToMove(), "bundle at " + Install::bundleURL());
    check("dev build is not translocated", !Install::isTranslocated(), "");
    check("install destination is in /Applications", std::string_view(Install::destination) == "/Applications/Lumeno.app",
          "");
}

}  // namespace scrivlet::GuardChecks
