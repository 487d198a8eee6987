#pragma once
// The tray item's menu as plain data, and the field report it copies for support.
//
// The menu holds no state of its own: every build reads the accessibility switch, the loaded
// account profile, whether an update check can start and the version, and the tray item shows
// the items whole. The first item (tag 1) names the trigger and is filled by refreshMenuTitle(),
// on every rebuild and whenever the menu opens.
//
// A tray menu shows no held-modifier alternates, so "Copy field report" is an ordinary item
// below "Check for Updates…".
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
    std::string shortcut;  // portable key-sequence text ("Ctrl+,"), empty for none
    int tag = 0;           // 1 on the first item

    bool operator==(const MenuItem&) const = default;
};

struct StatusMenuState {
    bool trusted = false;                     // the desktop's accessibility switch is on
    std::optional<Account::Profile> profile;  // the loaded account profile, none before the first refresh
    bool canCheckForUpdates = false;          // Updates::canCheck
    std::string displayVersion;               // Install::displayVersion; empty reads "?"
    // What is wrong with the rewrite service (none running, or no model behind it): a disabled
    // line above everything else while there is something to say.
    std::string serviceNote;
    // The sign-in will not outlive this run (no keyring): a disabled line under the account item.
    bool signInForgottenAtExit = false;
};

// Where the field report asks to be sent: "support@" and the host of the operator's web site.
std::string supportAddress();

// A fresh menu for the state; the title of the tag-1 item is left empty.
std::vector<MenuItem> buildStatusMenu(const StatusMenuState& state);
// The tag-1 item's title: the trigger's label, or "—" without a monitor. Does nothing without
// such an item.
void refreshMenuTitle(std::vector<MenuItem>& menu, std::optional<HotkeyMonitor::Trigger> trigger);

// The tray item's side of the menu: the items it shows now, and what runs each time the user
// opens it. The hook belongs to the host, not to one build, so a rebuild never loses it.
class StatusMenuHost {
public:
    using WillOpen = std::function<void()>;

    void setWillOpen(WillOpen hook) { willOpen_ = std::move(hook); }
    bool hasWillOpen() const { return static_cast<bool>(willOpen_); }
    // Shows a fresh build, its first item naming the trigger.
    void rebuild(const StatusMenuState& state, std::optional<HotkeyMonitor::Trigger> trigger);
    // Names the trigger in the first item again, the rest of the build kept.
    void refreshTitle(std::optional<HotkeyMonitor::Trigger> trigger) { refreshMenuTitle(items_, trigger); }
    const std::vector<MenuItem>& items() const { return items_; }
    // The user opens the menu: the hook runs, when there is one.
    void willOpen() const;

private:
    std::vector<MenuItem> items_;
    WillOpen willOpen_;
};

struct FieldReportParts {
    std::string fieldLog;              // FieldLog::report()
    std::string version;               // empty reads "?"
    std::string system;                // osPrettyName()
    std::string panelDiagnostics;
    std::string sessionDiagnostics;
    std::vector<std::string> trail;    // the trail's remembered lines (Trail::lines())
};
// The per-app counts, the panel and session diagnostics and the last triggers; never draft text.
std::string composeFieldReport(const FieldReportParts& parts);
// Puts the report on the clipboard and checks that it is there; logs what happened either way.
bool copyFieldReport(const std::string& report);

// PRETTY_NAME of /etc/os-release (or /usr/lib/os-release), else the kernel release.
std::string osPrettyName();
// PRETTY_NAME in the text of an os-release file, unquoted; none when absent or empty.
std::optional<std::string> prettyNameIn(std::string_view osRelease);

}  // namespace scrivlet::shell
