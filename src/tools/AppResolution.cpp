#include "tools/AppResolution.h"

#include <vector>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/GenerativeMode.h"
#include "core/foundation/Settings.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/BrowserURL.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/ContextExtractor.h"
#include "platform/Accessibility.h"
#include "platform/Workspace.h"
#include "tools/CheckPrinter.h"
#include "tools/FieldProbe.h"
#include "tools/Report.h"

namespace scrivlet::DryRun {
namespace {

using tools::padded;

std::string surfaceName(std::optional<SurfaceKind> surface, std::string_view none) {
    return surface ? std::string(name(*surface)) : std::string(none);
}

std::string modesLine(std::string_view app, std::string_view mode, std::string_view surface, std::string_view host,
                      std::string_view window) {
    return padded(app, 24) + " " + padded(mode, 11) + " " + padded(surface, 12) + " " + padded(host, 24) + " " +
           std::string(window);
}

}  // namespace

std::optional<std::string> focusedWindowTitle(std::int32_t pid) {
    const auto window = platform::Accessibility::current()->focusedWindow(AX::application(pid));
    if (!window) return std::nullopt;
    return AX::string(*window, platform::AXAttribute::title);
}

std::vector<std::string> rewriteConversation(const Composer& composer, RewriteMode mode) {
    return ContextExtractor::conversation(
        composer, 2500,
        mode == RewriteMode::email ? ContextExtractor::ThreadOrder::topDown : ContextExtractor::ThreadOrder::fromEnd);
}

int modes() {
    tools::printLine(modesLine("APP", "MODE", "SURFACE", "HOST (as read)", "WINDOW"));
    tools::printLine(tools::rule(112));
    const bool allowTerminals = Settings::allowTerminals();
    for (const auto& app : platform::Workspace::current()->running()) {
        // This command-line process is no regular application either, whatever the desktop says.
        if (!app.regular || app.isSelf) continue;
        const std::string title = focusedWindowTitle(app.pid).value_or("-");
        const bool blocked = AppProfiles::isBlocked(app.bundleID, allowTerminals);
        // No browser-location hook in a command-line mode: a browser resolves from its title, and
        // its address is read on its own for the table.
        const AppProfile profile = AppProfiles::resolve(app.bundleID, title, app.pid);
        std::optional<std::string> address;
        if (app.bundleID && AppProfiles::browsers().contains(*app.bundleID)) address = BrowserURL::location(app.pid);
        // Some applications put direction marks or zero-width characters in their names; the table
        // would be misaligned by them.
        tools::printLine(modesLine(tools::shown(tools::withoutInvisibles(app.name.value_or("?"))),
                                   blocked ? "BLOCKED" : rawValue(profile.mode), surfaceName(profile.surface, "\u2014"),
                                   tools::shown(address.value_or("\u2014")), tools::shown(tools::cut(title, 30))));
    }
    return 0;
}

int resolve(const CommandLine::Args& args) {
    const std::string words = CommandLine::valueAfter(args, "--resolve").value_or("");
    std::optional<platform::RunningApp> app;
    if (auto name = CommandLine::valueAfter(args, "--app")) app = findApp(*name);
    if (!app) app = platform::Workspace::current()->frontmost();
    if (!app) return 1;
    const AppProfile profile = AppProfiles::resolve(app->bundleID, focusedWindowTitle(app->pid), app->pid);
    ComposerLocator locator(false);
    const auto composer = locator.locate(app->pid, profile);
    const std::vector<std::string> conversation =
        composer ? rewriteConversation(*composer, profile.mode) : std::vector<std::string>{};
    const std::int32_t pid = app->pid;
    const auto decided = GenerativeMode::resolve(profile.surface, words, conversation, false,
                                                 [pid] { return ScreenModelMarker::scan(pid); });
    tools::printLine("app       " + tools::shown(app->name.value_or("?")));
    tools::printLine("surface   " + surfaceName(profile.surface, "none"));
    tools::printLine("draft     \"" + words + "\"");
    tools::printLine("composer  " + (composer ? tools::shown(composer->role()) + " \"" +
                                                    tools::shown(composer->placeholder().value_or("-")) + "\""
                                              : std::string("not found")));
    tools::printLine("resolved  " + surfaceName(decided, "none"));
    return 0;
}

}  // namespace scrivlet::DryRun
