/*
 * Checks the status menu as plain data, together with the support report that can be copied from
 * it. buildStatusMenu turns a set of facts into a list of items whose trigger row has no title
 * yet; refreshMenuTitle fills that row in, and StatusMenuHost::rebuild yields a list with the
 * title in place. The report tests compose the text from its parts, then copy it through a fixture
 * desktop and read the outcome from the return value, the log and the clipboard.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "core/account/ServiceOrigin.h"
#include "core/account/SignInTexts.h"
#include "core/foundation/Log.h"
#include "core/formats/LogCapture.h"
#include "desktop/shell/StatusMenu.h"
#include "platform/Pasteboard.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::shell {

// GoogleTest finds this printer through argument-dependent lookup, which is why it stands outside
// the unnamed namespace. A separator returns early because its other fields carry nothing to show.
void PrintTo(const MenuItem& item, std::ostream* out) {
    if (item.separator) {
        *out << "---";
        return;
    }
    *out << '"' << item.title << "\" action " << static_cast<int>(item.action) << (item.enabled ? "" : " disabled")
         << " tip \"" << item.toolTip << "\" keys \"" << item.shortcut << "\" tag " << item.tag;
}

namespace {

using Trigger = HotkeyMonitor::Trigger;

// Takes the name first and the address second, the reverse of the field order that the designated
// initializers must follow. Both parameters have the same type, so swapped arguments would compile
// unnoticed.
Account::Profile signedIn(std::optional<std::string> name, std::optional<std::string> email) {
    return {.signedIn = true, .email = std::move(email), .name = std::move(name)};
}

std::vector<std::string> titles(const std::vector<MenuItem>& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu) out.push_back(item.separator ? "---" : item.title);
    return out;
}

const MenuItem kSeparator{.separator = true};
// The row for the trigger: buildStatusMenu leaves its title empty, and refreshMenuTitle fills it
// in later. A list without an item tagged 1 keeps its titles, as the end of
// TheFirstItemNamesTheTrigger shows.
const MenuItem kTriggerItem{.enabled = false, .tag = 1};
const MenuItem kOpen{.title = "Open Lumeno", .action = MenuAction::showSettings,
                     .toolTip = "Your overview, writing profile, settings and team rules."};
const MenuItem kFieldReport{
    .title = "Copy field report", .action = MenuAction::copyFieldReport,
    .toolTip = "For support. No draft text is included. Paste it to support@" + Account::webHost() + "."};
const MenuItem kQuit{.title = "Quit Lumeno", .action = MenuAction::quit, .shortcut = "Ctrl+Q"};

TEST(StatusMenu, UntrustedAndSignedOut) {
    // Without trust, a setup group of two items with its own separator stands between the trigger
    // row and kOpen. canCheckForUpdates is left at its default here, which gives a disabled update
    // item.
    const auto menu = buildStatusMenu({.trusted = false, .profile = Account::Profile{}, .displayVersion = "1.4 (212)"});
    const std::vector<MenuItem> expected = {
        kTriggerItem,
        kSeparator,
        {.title = "Finish setting up…", .action = MenuAction::showWelcome,
         .toolTip = "Lumeno needs the desktop's accessibility switch on before the trigger works."},
        {.title = "Open Accessibility settings…", .action = MenuAction::openAccessibility},
        kSeparator,
        kOpen,
        {.title = "Log in…", .action = MenuAction::showLogIn},
        {.title = "Check for Updates…", .action = MenuAction::checkForUpdates, .enabled = false,
         .toolTip = "Version 1.4 (212). Updates come from your package manager."},
        kFieldReport,
        kSeparator,
        kQuit,
    };
    EXPECT_EQ(menu, expected);
}

TEST(StatusMenu, TrustedAndSignedInWithAnEmptyNameAndAnEmail) {
    // Trust removes the setup group, the empty name falls through to the address, and the empty
    // version is shown as "?". A signed-in row leads to the settings, whereas the signed-out one
    // leads to the log-in.
    const auto menu = buildStatusMenu(
        {.trusted = true, .profile = signedIn("", "ana@example.com"), .canCheckForUpdates = true, .displayVersion = ""});
    const std::vector<MenuItem> expected = {
        kTriggerItem,
        kSeparator,
        kOpen,
        {.title = "Logged in as ana@example.com", .action = MenuAction::showSettings, .toolTip = "ana@example.com"},
        {.title = "Check for Updates…", .action = MenuAction::checkForUpdates,
         .toolTip = "Version ?. Updates come from your package manager."},
        kFieldReport,
        kSeparator,
        kQuit,
    };
    EXPECT_EQ(menu, expected);
}

TEST(StatusMenu, AccountItem) {
    struct Case {
        const char* name;
        std::optional<Account::Profile> profile;
        std::string title;
        std::string toolTip;
    };
    // The name is preferred, then the address, then "you"; an empty string counts as missing. The
    // signedIn flag decides before either is used, so the last case shows no address although its
    // profile holds one.
    const std::vector<Case> cases = {
        {"a name wins over the address", signedIn("Ana Reyes", "ana@example.com"), "Logged in as Ana Reyes",
         "ana@example.com"},
        {"neither a name nor an address", signedIn(std::nullopt, std::nullopt), "Logged in as you", ""},
        {"both empty", signedIn("", ""), "Logged in as you", ""},
        {"no profile loaded yet (offline launch)", std::nullopt, "Log in…", ""},
        {"a profile that says signed out", Account::Profile{.email = "ana@example.com"}, "Log in…", ""},
    };
    for (const auto& c : cases) {
        const auto menu = buildStatusMenu({.trusted = true, .profile = c.profile});
        // With trust the menu starts with the trigger row, a separator, kOpen and then the account
        // item, hence index 3. The size is asserted first because indexing a shorter menu would be
        // undefined.
        ASSERT_GT(menu.size(), 3U) << c.name;
        EXPECT_EQ(menu[3].title, c.title) << c.name;
        EXPECT_EQ(menu[3].toolTip, c.toolTip) << c.name;
    }
}

// Without a keyring the sign-in ends with the program: a status line under the account item says
// so, signed in or not; with one there is no such line.
TEST(StatusMenu, ASignInThatEndsWithTheProgramIsNamedUnderTheAccountItem) {
    const MenuItem line{.title = std::string(SignInTexts::kForgottenAtExitMenu), .enabled = false};
    for (const auto& profile : {std::optional(signedIn("Ana Reyes", "ana@example.com")), std::optional<Account::Profile>()}) {
        auto menu = buildStatusMenu({.trusted = true, .profile = profile, .signInForgottenAtExit = true});
        ASSERT_GT(menu.size(), 5U);
        // The line takes index 4, straight after the account item, and pushes the update item to
        // 5.
        EXPECT_EQ(menu[4], line);
        EXPECT_EQ(menu[5].action, MenuAction::checkForUpdates);
        menu = buildStatusMenu({.trusted = true, .profile = profile});
        EXPECT_EQ(std::ranges::count(menu, line), 0);
    }
}

TEST(StatusMenu, TheFirstItemNamesTheTrigger) {
    StatusMenuHost host;
    // Titles name the key by its PC label: doubleRightCommand reads as Right Ctrl and
    // doubleRightOption as Right Alt. With no trigger the row shows a dash instead of staying
    // blank.
    host.rebuild({}, Trigger::doubleRightCommand);
    EXPECT_EQ(host.items().front().title, "Double-tap Right Ctrl");
    // A trigger change in the settings rebuilds the menu.
    host.rebuild({}, Trigger::doubleRightOption);
    EXPECT_EQ(host.items().front().title, "Double-tap Right Alt");
    host.rebuild({}, std::nullopt);
    EXPECT_EQ(host.items().front().title, "—");

    auto menu = buildStatusMenu({});
    EXPECT_EQ(menu.front().title, "");
    refreshMenuTitle(menu, Trigger::doubleLeftCommand);
    EXPECT_EQ(menu.front().title, "Double-tap Left Ctrl");
    EXPECT_EQ(titles(menu).back(), "Quit Lumeno");

    std::vector<MenuItem> untagged = {kOpen, kQuit};
    refreshMenuTitle(untagged, Trigger::doubleLeftCommand);
    EXPECT_EQ(titles(untagged), (std::vector<std::string>{"Open Lumeno", "Quit Lumeno"}));
}

TEST(StatusMenu, TheOpenHookOutlivesRebuilds) {
    StatusMenuHost host;
    int opened = 0;
    // Set before both rebuilds and not again. A count of 1 after one willOpen() shows that the
    // hook survived and that rebuilding does not itself call it.
    host.setWillOpen([&] { ++opened; });
    host.rebuild({.trusted = false}, Trigger::doubleRightCommand);
    host.rebuild({.trusted = true}, Trigger::doubleRightCommand);
    host.willOpen();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(titles(host.items())[2], "Open Lumeno");
}

TEST(FieldReport, Composition) {
    FieldReportParts parts{.fieldLog = "Mousepad: 3 worked, 0 failed",
                           .version = "1.4",
                           .system = "Debian GNU/Linux 12 (bookworm)",
                           .panelDiagnostics = "panel: hidden",
                           .sessionDiagnostics = "session: idle",
                           .trail = {"10:00:01.000 tap 1", "10:00:01.200 fire"}};
    EXPECT_EQ(composeFieldReport(parts),
              "Mousepad: 3 worked, 0 failed\n\n── Panel (Lumeno 1.4, Linux Debian GNU/Linux 12 (bookworm))\n"
              "panel: hidden\nsession: idle\n\n── Last triggers\n10:00:01.000 tap 1\n10:00:01.200 fire");

    // A fresh install: no version text, no trigger yet.
    Trail::clearForTesting();
    // Without a version the header says "?", and the empty field log leaves its two line breaks at
    // the start of the report. The trail outlives a single test, so it has to be cleared before
    // "(nothing yet)" can be expected.
    const std::string fresh = composeFieldReport({.fieldLog = "", .system = osPrettyName(), .trail = Trail::lines()});
    EXPECT_TRUE(fresh.ends_with("── Last triggers\n(nothing yet)")) << fresh;
    EXPECT_TRUE(fresh.starts_with("\n\n── Panel (Lumeno ?, Linux ")) << fresh;
    EXPECT_FALSE(osPrettyName().empty());
}

// The copy is checked, not assumed: with no clipboard, with one that refuses the write (sealed as
// at the program's end), and with one that takes it, the log says which.
TEST(FieldReport, TheCopySaysWhatBecameOfIt) {
    platform::fixture::FixtureEnvironment env;
    platform::fixture::FixtureDesktop desktop(env.clockPtr());
    testing::LogCapture log;
    const std::string report = "Lumeno field report\nApps where it works: Live GTK Notes";

    EXPECT_FALSE(copyFieldReport(report));
    EXPECT_EQ(log.messages().back(), "field report not copied: no clipboard on this desktop");

    desktop.install();
    desktop.pasteboard()->seal();
    EXPECT_FALSE(copyFieldReport(report));
    EXPECT_EQ(log.messages().back(), "field report not copied: the clipboard did not take it");
    EXPECT_EQ(desktop.pasteboard()->string(platform::PasteboardType::plainText), std::nullopt);

    desktop.pasteboard()->unseal();
    EXPECT_TRUE(copyFieldReport(report));
    EXPECT_EQ(log.messages().back(), "field report copied to the clipboard");
    EXPECT_EQ(desktop.pasteboard()->string(platform::PasteboardType::plainText), report);
}

TEST(FieldReport, PrettyNameOfOsRelease) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 40'\n", "Fedora Linux 40"},
        {"PRETTY_NAME=Arch\r\n", "Arch"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"", "Say \"hi\" \\ $HOME"},
        {"PRETTY_NAME=\"first\"\nPRETTY_NAME=\"second\"\n", "second"},
        {"NAME=Debian\n", std::nullopt},
        {"PRETTY_NAME=\"\"\n", std::nullopt},
        {"OLD_PRETTY_NAME=\"x\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [file, name] : cases) EXPECT_EQ(prettyNameIn(file), name) << file;
}

}  // namespace
}  // namespace scrivlet::shell
