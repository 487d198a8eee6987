#include "desktop/shell/StatusMenu.h"

#include <sys/utsname.h>

#include <fstream>

namespace scrivlet::shell {

namespace {
MenuItem item(std::string title, MenuAction action, bool enabled = true) {
    MenuItem i;
    i.title = std::move(title);
    i.action = action;
    i.enabled = enabled;
    return i;
}
MenuItem separator() {
    MenuItem i;
    i.separator = true;
    return i;
}
}  // namespace

std::vector<MenuItem> buildStatusMenu(const StatusMenuState& state) {
    std::vector<MenuItem> menu;
    MenuItem first;
    first.enabled = false;
    first.tag = 1;
    menu.push_back(first);
    menu.push_back(separator());
    if (!state.trusted) {
        menu.push_back(item("Finish setting up…", MenuAction::showWelcome));
        menu.push_back(item("Open Accessibility settings…", MenuAction::openAccessibility));
        menu.push_back(separator());
    }
    menu.push_back(item("Open Lumeno", MenuAction::showSettings));
    menu.back().shortcut = "Ctrl+,";
    if (state.profile && state.profile->signedIn) {
        std::string name = state.profile->name.value_or("");
        if (name.empty()) name = state.profile->email.value_or("you");
        menu.push_back(item("Logged in as " + name, MenuAction::showSettings));
    } else {
        menu.push_back(item("Log in…", MenuAction::showLogIn));
    }
    menu.push_back(item("Check for Updates…", MenuAction::checkForUpdates, state.canCheckForUpdates));
    menu.push_back(item("Copy field report", MenuAction::copyFieldReport));
    menu.push_back(separator());
    menu.push_back(item("Quit Lumeno", MenuAction::quit));
    return menu;
}

void refreshMenuTitle(std::vector<MenuItem>& menu, std::optional<HotkeyMonitor::Trigger> trigger) {
    for (auto& item : menu)
        if (item.tag == 1) item.title = trigger ? std::string(HotkeyMonitor::label(*trigger)) : "—";
}

std::string composeFieldReport(const FieldReportParts& parts) {
    std::string trail;
    for (const auto& line : parts.trail) trail += (trail.empty() ? "" : "\n") + line;
    return parts.fieldLog + "\n\n── Panel (Lumeno " + (parts.version.empty() ? "?" : parts.version) + ", Linux " +
           parts.system + ")\n" + parts.panelDiagnostics + "\n" + parts.sessionDiagnostics +
           "\n\n── Last triggers\n" + (trail.empty() ? "(nothing yet)" : trail);
}

std::string osPrettyName() {
    struct utsname u {};
    return ::uname(&u) == 0 ? u.release : "?";
}

}  // namespace scrivlet::shell
