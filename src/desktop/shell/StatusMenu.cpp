/*
 * Turns a snapshot of the program's state into a flat list of menu items, and separately joins
 * diagnostics into a text report for the clipboard. A build leaves the title of the item tagged 1
 * empty; rebuild() fills it straight afterwards, and a later title refresh changes that one item
 * without building again. For the report, the caller fills the parts, composeFieldReport() joins
 * them and copyFieldReport() hands the text over. The system name comes from the os-release files,
 * with the kernel release as the last source but one.
 */
#include "desktop/shell/StatusMenu.h"

#include <sys/utsname.h>

#include <algorithm>

#include "core/account/ServiceOrigin.h"
#include "core/account/SignInTexts.h"
#include "core/foundation/Log.h"
#include "core/text/TextOps.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"

namespace scrivlet::shell {
namespace {

// An os-release file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kOsReleaseLimit = 64 * 1024;

MenuItem separator() {
    MenuItem item;
    item.separator = true;
    return item;
}

MenuItem item(std::string title, MenuAction action, std::string toolTip = {}, std::string shortcut = {}) {
    MenuItem m;
    m.title = std::move(title);
    m.action = action;
    m.toolTip = std::move(toolTip);
    m.shortcut = std::move(shortcut);
    return m;
}

// Treats an empty string like a missing one, so callers test a single pointer. The pointer refers
// into the caller's optional and is good only while that optional lives unchanged.
const std::string* present(const std::optional<std::string>& value) {
    return value && !value->empty() ? &*value : nullptr;
}

std::string orUnknown(const std::string& version) { return version.empty() ? "?" : version; }

// A value of an os-release line: inside double quotes a backslash escapes the next character,
// inside single quotes nothing is escaped, and a bare value is taken as it stands.
std::string unquoted(std::string_view value) {
    // The length test keeps a lone quote from counting as both its own opening and closing mark;
    // such a value falls through and is returned as it stands.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return std::string(value.substr(1, value.size() - 2));
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string out;
        const std::string_view inner = value.substr(1, value.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            // Steps over the backslash so that the character after it is copied literally: A \"B\"
            // becomes A "B". A backslash at the very end has nothing to escape and is kept.
            if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
            out.push_back(inner[i]);
        }
        return out;
    }
    return std::string(value);
}

}  // namespace

std::string supportAddress() { return "support@" + Account::webHost(); }

std::vector<MenuItem> buildStatusMenu(const StatusMenuState& state) {
    std::vector<MenuItem> menu;
    if (!state.serviceNote.empty()) {
        MenuItem note;
        note.title = state.serviceNote;
        note.enabled = false;
        menu.push_back(note);
    }
    // With a service note above it this item sits at index 1, otherwise at index 0, which is why
    // it is found again by its tag and not by its position.
    MenuItem trigger;
    trigger.enabled = false;
    trigger.tag = 1;
    menu.push_back(trigger);
    menu.push_back(separator());
    if (!state.trusted) {
        menu.push_back(item("Finish setting up…", MenuAction::showWelcome,
                            "Lumeno needs the desktop's accessibility switch on before the trigger works."));
        menu.push_back(item("Open Accessibility settings…", MenuAction::openAccessibility));
        menu.push_back(separator());
    }
    // Without a key beside it: Ctrl+, opens the window from inside the program's windows only, and
    // the tray's menu would show it as part of the title.
    menu.push_back(item("Open Lumeno", MenuAction::showSettings, "Your overview, writing profile, settings and team rules."));
    // A loaded profile that is not signed in gets the same "Log in…" item as no profile at all.
    const auto& profile = state.profile;
    if (profile && profile->signedIn) {
        const std::string* name = present(profile->name);
        const std::string* email = present(profile->email);
        // An empty name falls back to the email, and with neither the title reads "Logged in as
        // you". The tooltip shows the email even when the title already does.
        menu.push_back(item("Logged in as " + (name ? *name : email ? *email : std::string("you")),
                            MenuAction::showSettings, email ? *email : std::string()));
    } else {
        menu.push_back(item("Log in…", MenuAction::showLogIn));
    }
    if (state.signInForgottenAtExit) {
        MenuItem note;
        note.title = std::string(SignInTexts::kForgottenAtExitMenu);
        note.enabled = false;
        menu.push_back(note);
    }
    MenuItem updates = item("Check for Updates…", MenuAction::checkForUpdates,
                            "Version " + orUnknown(state.displayVersion) + ". Updates come from your package manager.");
    // item() makes enabled items only, so the flag is set afterwards. The entry stays in the menu,
    // disabled, when no check can start.
    updates.enabled = state.canCheckForUpdates;
    menu.push_back(updates);
    menu.push_back(item("Copy field report", MenuAction::copyFieldReport,
                        "For support. No draft text is included. Paste it to " + supportAddress() + "."));
    menu.push_back(separator());
    menu.push_back(item("Quit Lumeno", MenuAction::quit, {}, "Ctrl+Q"));
    return menu;
}

void refreshMenuTitle(std::vector<MenuItem>& menu, std::optional<HotkeyMonitor::Trigger> trigger) {
    // Looks at the tag of each item in turn; separators and ordinary items carry the default 0 and
    // are passed by.
    const auto first = std::ranges::find(menu, 1, &MenuItem::tag);
    if (first == menu.end()) return;
    first->title = trigger ? std::string(HotkeyMonitor::label(*trigger)) : "—";
}

void StatusMenuHost::rebuild(const StatusMenuState& state, std::optional<HotkeyMonitor::Trigger> trigger) {
    // The build replaces every item, the titled one included, so the trigger's name has to be
    // filled in after it.
    items_ = buildStatusMenu(state);
    refreshMenuTitle(items_, trigger);
}

void StatusMenuHost::willOpen() const {
    // Calling an empty std::function throws std::bad_function_call, so a host without a hook must
    // skip the call.
    if (willOpen_) willOpen_();
}

bool copyFieldReport(const std::string& report) {
    switch (platform::copyPlainText(report)) {
        case platform::CopyOutcome::copied:
            Log::line("field report copied to the clipboard");
            return true;
        case platform::CopyOutcome::noClipboard:
            Log::line("field report not copied: no clipboard on this desktop");
            return false;
        case platform::CopyOutcome::notTaken:
            Log::line("field report not copied: the clipboard did not take it");
            return false;
    }
    // Reached only by a value that matches none of the cases, and counts as not copied.
    return false;
}

std::string composeFieldReport(const FieldReportParts& parts) {
    std::string out = parts.fieldLog;
    // The blank line before each heading is written here, as the two newlines that start it, so a
    // part needs no newline of its own at the end.
    out += "\n\n── Panel (Lumeno " + orUnknown(parts.version) + ", Linux " + parts.system + ")\n";
    out += parts.panelDiagnostics + "\n";
    out += parts.sessionDiagnostics;
    out += "\n\n── Last triggers\n";
    out += Trail::text(parts.trail);
    return out;
}

// Only a line that begins with the key counts, so one that is indented or commented out is
// ignored. Blanks are trimmed before the quotes are removed: spaces around the quoted value go,
// those inside the quotes stay.
std::optional<std::string> prettyNameIn(std::string_view osRelease) {
    constexpr std::string_view key = "PRETTY_NAME=";
    std::optional<std::string> found;
    for (const auto line : textops::lines(osRelease)) {
        // The last assignment wins, as it would in the shell that such a file is written for.
        if (line.starts_with(key)) found = unquoted(textops::trimCharacters(line.substr(key.size()), " \t\r"));
    }
    // Tested after the loop because the last assignment decides: a name followed later by
    // PRETTY_NAME="" gives none, not the earlier name.
    if (found && found->empty()) return std::nullopt;
    return found;
}

std::string osPrettyName() {
    // The second file is tried both when the first gives no text and when its text holds no usable
    // name.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        if (const auto text = platform::readFile(path, kOsReleaseLimit)) {
            if (auto name = prettyNameIn(*text)) return *name;
        }
    }
    // uname() returns 0 on success; the question mark is left for the case where it fails too.
    utsname system{};
    if (::uname(&system) == 0) return system.release;
    return "?";
}

}  // namespace scrivlet::shell
