// The alias table and the desktop-entry index behind application identity and icons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/foundation/AppProfiles.h"
#include "desktop/fields/PillProbe.h"
#include "backends/x11/AppAliases.h"
#include "backends/x11/DesktopEntries.h"
#include "support/TempDir.h"

namespace scrivlet::x11 {
namespace {

TEST(AppAliases, MapsLinuxNamesToTheAppTable) {
    EXPECT_EQ(aliasFor({"Slack"}), "com.tinyspeck.slackmacgap");
    EXPECT_EQ(aliasFor({"org.telegram.desktop.desktop"}), "org.telegram.desktop");
    EXPECT_EQ(aliasFor({"unknown-thing", "firefox-esr"}), "org.mozilla.firefox");
    EXPECT_EQ(aliasFor({"something-else"}), std::nullopt);
    EXPECT_EQ(aliasFor({"vivaldi-stable.desktop"}), "com.vivaldi.Vivaldi");
    EXPECT_EQ(aliasFor({"Opera"}), "com.operasoftware.Opera");
    // The settings programs that hold a desktop's accessibility switch, by desktop id or WM_CLASS.
    for (const char* settings :
         {"gnome-control-center", "Gnome-control-center", "systemsettings", "xfce4-accessibility-settings.desktop",
          "mate-at-properties"}) {
        SCOPED_TRACE(settings);
        EXPECT_EQ(aliasFor({settings}), "com.apple.systempreferences");
    }
    // Terminals without a row of their own are still terminals.
    for (const char* t : {"org.gnome.Terminal", "konsole", "xterm", "kitty", "Alacritty"}) {
        SCOPED_TRACE(t);
        auto id = aliasFor({t});
        ASSERT_TRUE(id);
        EXPECT_TRUE(AppProfiles::isTerminal(*id));
    }
}

// What each terminal family does with its copy key when nothing is selected. Konsole and
// Terminator type ^C into the program inside, so they are never sent one; the families seen to drop
// it are sent one; every other terminal is sent one only with a selection showing.
TEST(AppAliases, WhatEachTerminalDoesWithItsCopyKeyAlone) {
    using platform::CopyKeyAlone;
    const std::pair<std::vector<std::string>, CopyKeyAlone> rows[] = {
        {{"org.kde.konsole.desktop", "konsole"}, CopyKeyAlone::passesOn},
        {{"konsole"}, CopyKeyAlone::passesOn},
        {{"terminator.desktop", "Terminator"}, CopyKeyAlone::passesOn},
        {{"org.gnome.Terminal"}, CopyKeyAlone::dropped},
        {{"gnome-terminal-server"}, CopyKeyAlone::dropped},
        {{"xfce4-terminal"}, CopyKeyAlone::dropped},
        {{"lxterminal"}, CopyKeyAlone::dropped},
        {{"tilix"}, CopyKeyAlone::unknown},
        {{"mate-terminal"}, CopyKeyAlone::unknown},
        {{"org.gnome.Console"}, CopyKeyAlone::unknown},
        {{"qterminal"}, CopyKeyAlone::unknown},
        {{"foot"}, CopyKeyAlone::unknown},
        {{"kitty"}, CopyKeyAlone::unknown},
        {{"Alacritty"}, CopyKeyAlone::unknown},
    };
    for (const auto& [names, alone] : rows) {
        SCOPED_TRACE(names.front());
        EXPECT_EQ(copyKeyAloneFor(names), alone);
        // Every one of them copies with Ctrl+Shift+C where it copies at all.
        EXPECT_EQ(clipboardKeysFor(names, aliasFor(names)), platform::ClipboardKeys::shiftedControl);
    }
    // The xterm family has no copy key, and a terminal without a row is sent no key at all.
    EXPECT_EQ(clipboardKeysFor({"xterm", "XTerm"}, aliasFor({"xterm"})), platform::ClipboardKeys::selection);
    EXPECT_EQ(clipboardKeysFor({"org.example.NewTerminal"}, std::string("com.apple.Terminal")),
              platform::ClipboardKeys::none);
}

TEST(AppAliases, EveryIdentifierIsKnownToTheAppTable) {
    for (const auto& row : appAliases()) {
        SCOPED_TRACE(std::string(row.identifier));
        std::string id(row.identifier);
        // The desktop's settings program is no application a rewrite goes to: onboarding's guide
        // looks for its window.
        bool known = id == "com.apple.systempreferences" || AppProfiles::byBundle().contains(id) ||
                     AppProfiles::terminalBundleIDs().contains(id) || AppProfiles::credentialBundleIDs().contains(id) ||
                     AppProfiles::browsers().contains(id) || pill::browsers().contains(id);
        EXPECT_TRUE(known || row.ownIdentifier);
        // A Linux application of its own is not one the app table has under another name.
        if (row.ownIdentifier) { EXPECT_FALSE(AppProfiles::byBundle().contains(id)); }
    }
}

TEST(DesktopEntries, IndexReadsIdsNamesIconsAndClasses) {
    testing::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir / "a/applications/sub");
    fs::create_directories(dir / "b/applications");
    std::ofstream(dir / "a/applications/org.example.Writer.desktop")
        << "[Desktop Entry]\nName=Writer\nName[de]=Schreiber\nIcon=writer\nStartupWMClass=WriterMain\n"
           "[Desktop Action new]\nName=Not this one\n";
    std::ofstream(dir / "a/applications/sub/tool.desktop") << "[Desktop Entry]\nName=Tool\nNoDisplay=true\n";
    std::ofstream(dir / "a/applications/gone.desktop") << "[Desktop Entry]\nName=Gone\nHidden=true\n";
    // The same id in a later folder loses to the first.
    std::ofstream(dir / "b/applications/org.example.Writer.desktop") << "[Desktop Entry]\nName=Other\n";
    DesktopEntries index({(dir / "a").string(), (dir / "b").string()});
    const auto* writer = index.byId("org.example.Writer");
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->name, "Writer");
    EXPECT_EQ(writer->icon, "writer");
    EXPECT_EQ(index.byWMClass("writermain"), writer);
    EXPECT_EQ(index.byWMClass("Writer"), writer);  // the id's last part
    EXPECT_EQ(index.byName("Schreiber"), writer);
    ASSERT_TRUE(index.byId("sub-tool"));
    EXPECT_TRUE(index.byId("sub-tool")->noDisplay);
    EXPECT_EQ(index.byId("gone"), nullptr);
    EXPECT_EQ(index.byName("../../etc/passwd"), nullptr);
}

// The installed application an identifier of the app table reaches: its own entry, an entry of its
// alias row, or one of a row the app table names the same way.
TEST(AppAliases, InstalledEntryByIdentifier) {
    testing::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir / "share/applications");
    auto entry = [&](const std::string& file, const std::string& name) {
        std::ofstream(dir / "share/applications" / file) << "[Desktop Entry]\nName=" << name << "\n";
    };
    entry("com.apple.mail.desktop", "Mail");
    entry("org.telegram.desktop.desktop", "Telegram Desktop");
    entry("teams-for-linux.desktop", "Teams for Linux");
    entry("thunderbird.desktop", "Thunderbird Mail");
    DesktopEntries index({(dir / "share").string()});
    struct Case {
        const char* identifier;
        const char* name;  // nullptr: none installed
    };
    const Case cases[] = {
        {"com.apple.mail", "Mail"},
        {"ru.keepcoder.Telegram", "Telegram Desktop"},  // the app table's Telegram, through the Linux build
        {"org.telegram.desktop", "Telegram Desktop"},
        {"com.microsoft.teams2", "Teams for Linux"},
        {"org.mozilla.Thunderbird", "Thunderbird Mail"},
        {"com.tinyspeck.slackmacgap", nullptr},
        {"org.gnome.Geary", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        const DesktopEntry* found = installedEntry(index, c.identifier);
        if (!c.name) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, c.name);
    }
    EXPECT_EQ(aliasFor({"signal-desktop"}), "org.signal.Signal");
    EXPECT_EQ(aliasFor({"org.gnome.Evolution.desktop"}), "org.gnome.Evolution");
}

}  // namespace
}  // namespace scrivlet::x11
