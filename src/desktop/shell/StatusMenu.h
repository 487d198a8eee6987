#pragma once
// The tray item's menu as plain data: which items it shows for the accessibility switch, the
// account and the updater, its first item's title from the trigger, and the field report the menu
// copies for support. The tray item turns the items into a menu; nothing here draws.
#include <optional>
#include <string>
#include <vector>

#include "core/account/AccountProfile.h"
#include "desktop/shell/HotkeyMonitor.h"

namespace scrivlet::shell {

enum class MenuAction { none, showWelcome, openAccessibility, showSettings, showLogIn, checkForUpdates,
                        copyFieldReport, quit };

struct MenuItem {
    bool separator = false;
    std::string title;
    MenuAction action = MenuAction::none;
    bool enabled = true;
    std::string toolTip;
    std::string shortcut;  // portable key sequence text ("Ctrl+,"), empty for none
    int tag = 0;           // 1 on the first item
};

struct StatusMenuState {
    bool trusted = false;                       // the accessibility switch is on
    std::optional<Account::Profile> profile;    // the loaded account profile
    bool canCheckForUpdates = false;
    std::string displayVersion;                 // empty reads "?"
};

// The items in order; the title of the tag-1 item is left empty.
std::vector<MenuItem> buildStatusMenu(const StatusMenuState& state);
// The tag-1 item's title: the trigger's label, or "—" without a monitor. Nothing without such an item.
void refreshMenuTitle(std::vector<MenuItem>& menu, std::optional<HotkeyMonitor::Trigger> trigger);

struct FieldReportParts {
    std::string fieldLog;
    std::string version;  // empty reads "?"
    std::string system;
    std::string panelDiagnostics;
    std::string sessionDiagnostics;
    std::vector<std::string> trail;
};
std::string composeFieldReport(const FieldReportParts& parts);
// PRETTY_NAME of /etc/os-release, else the kernel release.
std::string osPrettyName();

}  // namespace scrivlet::shell
