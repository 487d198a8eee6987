// The Settings tab's model without widgets: what each control shows from the stored settings and
// what a change writes, the trigger keys offered, the option boxes' side effects, the typing
// pill's hidden and offered applications, and the user's AI sites.
#include <gtest/gtest.h>

#include <QLocale>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/account/Reports.h"
#include "core/account/Signals.h"
#include "core/foundation/AISurfaces.h"
#include "desktop/shell/Install.h"
#include "desktop/windows/SettingsModel.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::windows {
namespace {

namespace Page = SettingsPage;
using Trigger = HotkeyMonitor::Trigger;

// Each test starts with an empty home, a settings store of its own and a fixture desktop, so what
// one test writes is not there for the next. The members depend on one another in the order they
// are declared: C++ builds them from top to bottom and destroys them in reverse, so moving one can
// break the set-up.
class SettingsModel : public ::testing::Test {
protected:
    // The desktop takes its clock from env, which therefore has to be declared above it.
    // Installing it waits for the constructor body, when all the members exist.
    SettingsModel() : desktop(env.clockPtr()) { desktop.install(); }
    // Asks for the standard settings again on each call, the same ones the page functions read and
    // write, so a check sees what the page has just stored.
    platform::Defaults defaults() { return platform::Defaults::standard(); }

    // A home of the test's own: a login entry an earlier test wrote would show the box ticked.
    scrivlet::testing::TempDir home;
    // Takes its path from home, so home must be declared first. It is also destroyed before home,
    // which means the folder outlives its use here.
    scrivlet::testing::FreshHome fresh{home.path()};
    platform::fixture::FixtureEnvironment env;
    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureDesktop desktop;
};

TEST_F(SettingsModel, ToneExpansionAndModelReadAndWriteTheirSettings) {
    // The tone shown for what "formality" holds.
    const std::vector<std::pair<std::optional<int>, Formality>> shown{
        {std::nullopt, Formality::neutral}, {0, Formality::neutral}, {1, Formality::casual}, {2, Formality::casual},
        {3, Formality::neutral},            {4, Formality::formal},  {5, Formality::formal}};
    // Six stored numbers fold into three tones: 1 and 2 are casual, 4 and 5 formal, while 0, 3 and
    // a missing value are all neutral.
    for (const auto& [stored, tone] : shown) {
        // A row without a number removes the key instead of writing something, because a missing
        // value and a stored 0 are separate cases even though both show neutral.
        if (stored) defaults().setInteger("formality", *stored);
        else defaults().remove("formality");
        // A failure prints -1 for the row with nothing stored, a number no other row uses.
        EXPECT_EQ(Page::tone(), tone) << (stored ? *stored : -1);
    }
    // Picking writes one number per tone, so reading and writing are not exact inverses: a stored
    // 2 shows as casual, and picking casual then stores 1.
    for (auto [tone, raw] : {std::pair{Formality::casual, 1}, {Formality::neutral, 3}, {Formality::formal, 5}}) {
        Page::pickTone(tone);
        EXPECT_EQ(defaults().integerValue("formality"), raw);
    }

    EXPECT_EQ(Page::expansionIndex(), 1);  // "Fill in the details" without a stored style
    EXPECT_EQ(std::string(Page::kExpansionTitles[1]), "Fill in the details");
    // The stored style is a word of its own, not the title on screen: index 1 is titled "Fill in
    // the details" but is stored as "Engineered". Changing a title must leave the stored word
    // alone, or existing settings stop matching.
    Page::pickExpansion(0);
    EXPECT_EQ(defaults().stringValue("expansionStyle"), "Faithful");
    EXPECT_EQ(Page::expansionIndex(), 0);
    Page::pickExpansion(1);
    EXPECT_EQ(defaults().stringValue("expansionStyle"), "Engineered");

    // With nothing stored the model is haiku45. The choice is kept as a yes or no under
    // "betterModelAlways", not as a model name, so a third model would not fit in this key.
    EXPECT_EQ(Page::model(), ModelChoice::haiku45);
    Page::pickModel(ModelChoice::sonnet5);
    EXPECT_TRUE(defaults().boolValue("betterModelAlways"));
    EXPECT_EQ(Page::model(), ModelChoice::sonnet5);
    EXPECT_EQ(Page::modelNote(),
              "Deep takes a few seconds longer and does more with long or messy drafts. Image and video prompts use Deep "
              "either way, as set further down.");
}

TEST_F(SettingsModel, OffersTheThreeTriggersAnX11KeyboardFires) {
    // The order of the titles is the order of the indexes below. The trigger names speak of
    // Command and Option, while the titles show Ctrl and Alt: index 1 is doubleLeftCommand and
    // reads "Double-tap Left Ctrl".
    EXPECT_EQ(Page::triggerTitles(),
              (std::vector<std::string>{"Double-tap Right Ctrl", "Double-tap Left Ctrl", "Double-tap Right Alt"}));
    // No trigger given selects the first entry, just as one outside the list does.
    EXPECT_EQ(Page::triggerIndex(std::nullopt), 0);
    EXPECT_EQ(Page::triggerIndex(Trigger::doubleLeftCommand), 1);
    EXPECT_EQ(Page::triggerIndex(Trigger::doubleRightOption), 2);
    EXPECT_EQ(Page::triggerIndex(Trigger::doubleFn), 0);  // never offered
    EXPECT_EQ(Page::triggerAt(1), Trigger::doubleLeftCommand);
    // Only 0 to 2 are valid indexes. One past the end, such as 7, gives the first trigger and not
    // an error.
    EXPECT_EQ(Page::triggerAt(7), Trigger::doubleRightCommand);
}

TEST_F(SettingsModel, OptionBoxesShowTheirDefaultsAndWriteTheirKeys) {
    const std::vector<std::pair<Page::Option, bool>> defaultsShown{
        {Page::Option::creativeDeep, true}, {Page::Option::attachments, false}, {Page::Option::sharing, false},
        {Page::Option::terminals, true},    {Page::Option::terminalTools, true}, {Page::Option::learning, true},
        {Page::Option::usageSignals, false},     {Page::Option::loginItem, false}};
    // Runs before anything is written, so it checks the defaults themselves. Half of the boxes
    // start on, and for those a missing key must read as true.
    for (auto [option, on] : defaultsShown) EXPECT_EQ(Page::isOn(option), on) << Page::title(option);

    Page::Switches switches;
    // These four boxes only store a value. The other four also ask, delete or write a file, and
    // have tests of their own.
    const std::vector<std::pair<Page::Option, const char*>> keys{{Page::Option::creativeDeep, "qualityForCreative"},
                                                                 {Page::Option::terminals, "allowTerminals"},
                                                                 {Page::Option::terminalTools, "rewriteFullScreenTerminalApps"},
                                                                 {Page::Option::learning, "learnsFromWriting"}};
    for (auto [option, key] : keys) {
        // change returns the state the box should show afterwards, which need not be the one asked
        // for.
        EXPECT_FALSE(switches.change(option, false));
        // Both halves are needed: boolValue alone could not tell a stored false from a missing
        // key, and with a missing key these boxes would show on again.
        EXPECT_TRUE(defaults().has(key) && !defaults().boolValue(key)) << key;
        EXPECT_FALSE(Page::isOn(option));
    }
    // The texts name what a Linux desktop has.
    EXPECT_EQ(Page::title(Page::Option::terminals), "Work in a terminal");
    EXPECT_EQ(Page::note(Page::Option::loginItem).find("system tray") != std::string::npos, true);
    EXPECT_EQ(Page::note(Page::Option::attachments).find("Screen Recording"), std::string::npos);
    EXPECT_NE(Page::note(Page::Option::learning).find("kept on this computer"), std::string::npos);
}

TEST_F(SettingsModel, AttachmentsAskThroughTheHookAndSwitchOffByWriting) {
    int asked = 0;
    Page::Hooks hooks;
    // Only counts the request and stores nothing, so anything found under the key after switching
    // on would have been written by Switches itself.
    hooks.askForScreenRecording = [&] { ++asked; };
    Page::Switches switches(hooks);
    switches.change(Page::Option::attachments, true);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(defaults().has(Page::kReadAttachmentsKey));  // the hook decides what is written
    // Switching off needs no permission, so false is written directly even though a hook is set.
    switches.change(Page::Option::attachments, false);
    EXPECT_TRUE(defaults().has(Page::kReadAttachmentsKey));
    EXPECT_FALSE(defaults().boolValue(Page::kReadAttachmentsKey));

    // Without a hook an X11 desktop only writes the setting: nothing to grant.
    Page::Switches plain;
    // The previous step left false under the key, so reading true proves this change wrote it.
    plain.change(Page::Option::attachments, true);
    EXPECT_TRUE(defaults().boolValue(Page::kReadAttachmentsKey));
}

TEST_F(SettingsModel, SharingOffDeletesOnAThreadOfItsOwnAndOnOnlyStores) {
    std::vector<std::pair<bool, std::thread::id>> calls;
    std::mutex mutex;
    Page::Hooks hooks;
    hooks.setContributing = [&](bool on) {
        // The hook is called from the test's thread and from the one that deletes, so the list
        // they share is locked.
        std::lock_guard lock(mutex);
        calls.emplace_back(on, std::this_thread::get_id());
    };
    Page::Switches switches(hooks);
    switches.change(Page::Option::sharing, true);
    // The hook here stores nothing, so the setting itself is written by Switches, both for on and
    // for off.
    EXPECT_TRUE(defaults().boolValue(Account::kContributeKey));
    switches.change(Page::Option::sharing, false);
    EXPECT_TRUE(defaults().has(Account::kContributeKey) && !defaults().boolValue(Account::kContributeKey));
    // Waits for the deletion. Without this the second call might not have arrived yet, and the
    // checks below read the list without the lock.
    switches.finish();
    ASSERT_EQ(calls.size(), 2u);
    // Switching on has called the hook on the caller's own thread; only the deletion, checked
    // next, runs elsewhere and so does not hold up the window.
    EXPECT_EQ(calls[0], std::pair(true, std::this_thread::get_id()));
    EXPECT_FALSE(calls[1].first);
    EXPECT_NE(calls[1].second, std::this_thread::get_id());

    // The account's own switch, with no service to reach: one deletion is left pending.
    Page::Switches real;
    real.change(Page::Option::sharing, false);
    // The pending mark is read only after finish, since the attempt to delete runs on another
    // thread.
    real.finish();
    EXPECT_TRUE(defaults().boolValue(Account::kDeletionPendingKey));
}

TEST_F(SettingsModel, DetailedSignalsOffDropTheQueueAndAnExcludedInstallCannotSwitchThem) {
    defaults().setBool(Signals::kEnabledKey, true);
    // A queue holding one empty entry is enough: the test asks whether the key is gone, not what
    // was in it.
    defaults().set(Signals::kQueueKey, nlohmann::json::array({nlohmann::json::object()}));
    EXPECT_TRUE(Page::isOn(Page::Option::usageSignals));
    EXPECT_TRUE(Page::isEnabled(Page::Option::usageSignals));
    Page::Switches switches;
    switches.change(Page::Option::usageSignals, false);
    EXPECT_FALSE(defaults().has(Signals::kQueueKey));

    // Exclusion wins over the stored choice: the enabled key is set to true right after, yet the
    // box shows off and cannot be used.
    defaults().setBool(Signals::kExcludedKey, true);
    defaults().setBool(Signals::kEnabledKey, true);
    EXPECT_FALSE(Page::isOn(Page::Option::usageSignals));
    EXPECT_FALSE(Page::isEnabled(Page::Option::usageSignals));
    // Exclusion must disable this one box and no other.
    for (auto option : Page::kOptions) {
        if (option != Page::Option::usageSignals) { EXPECT_TRUE(Page::isEnabled(option)); }
    }
}

TEST_F(SettingsModel, TheLoginBoxShowsWhatIsInForceAfterAChange) {
    Page::Switches switches;
    EXPECT_TRUE(switches.change(Page::Option::loginItem, true));
    // The box stands for a file, not a setting: switching on creates the entry and switching off
    // deletes it.
    EXPECT_TRUE(std::filesystem::exists(Install::autostartEntryPath()));
    EXPECT_FALSE(switches.change(Page::Option::loginItem, false));
    EXPECT_FALSE(std::filesystem::exists(Install::autostartEntryPath()));
    // A file where the autostart folder belongs: the entry cannot be written, the box stays off.
    const auto folder = std::filesystem::path(Install::autostartEntryPath()).parent_path();
    // The successful change above left a real folder here, and a file cannot take its place until
    // that is gone.
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    EXPECT_FALSE(switches.change(Page::Option::loginItem, true));
    EXPECT_FALSE(Page::isOn(Page::Option::loginItem));
    std::filesystem::remove(folder);
}

// From its build folder the copy is not offered starting at login: the box is off, cannot be
// switched on, and its note says where it is offered. An entry left from before can be switched off.
TEST_F(SettingsModel, TheLoginBoxIsOfferedFromAnInstalledCopyOnly) {
    // Two steps up from the entry is the folder that holds the autostart folder, so the build
    // folder lies beside autostart, inside the test's own home.
    const auto build = std::filesystem::path(Install::autostartEntryPath()).parent_path().parent_path() / "build";
    std::filesystem::create_directories(build);
    std::ofstream(build / "CMakeCache.txt") << "\n";
    // Only the path is set; no program is put there. The CMakeCache.txt written beside it is what
    // makes this a build folder.
    Install::testing::setExecutable((build / "scrivlet").string());
    Page::Switches switches;
    EXPECT_FALSE(Page::isEnabled(Page::Option::loginItem));
    EXPECT_EQ(Page::note(Page::Option::loginItem), Install::kLoginItemFromInstalledCopy);
    EXPECT_FALSE(switches.change(Page::Option::loginItem, true));
    EXPECT_FALSE(std::filesystem::exists(Install::autostartEntryPath()));

    // The refused change wrote nothing, so the folder may not exist yet and is made before an
    // entry is placed in it by hand.
    std::filesystem::create_directories(std::filesystem::path(Install::autostartEntryPath()).parent_path());
    std::ofstream(Install::autostartEntryPath()) << "[Desktop Entry]\nType=Application\nExec=x\n";
    // The entry's existence enables the box again, or the user could not get rid of it from here.
    EXPECT_TRUE(Page::isEnabled(Page::Option::loginItem));
    EXPECT_FALSE(switches.change(Page::Option::loginItem, false));
    EXPECT_FALSE(std::filesystem::exists(Install::autostartEntryPath()));
    // The path was not set through the fixture, so it is put back by hand. The checks above are
    // EXPECT, not ASSERT, so a failed one still reaches this line.
    Install::testing::setExecutable(std::nullopt);
}

TEST_F(SettingsModel, VersionLineOnlyWithAVersion) {
    Page::Hooks hooks;
    hooks.version = [] { return std::optional<std::string>("2.4 (812)"); };
    // withDefaults must keep a hook that is already set: the version given here is the one shown.
    EXPECT_EQ(Page::versionLine(Page::withDefaults(hooks)), "Version 2.4 (812)");
    hooks.version = [] { return std::optional<std::string>(); };
    EXPECT_EQ(Page::versionLine(hooks), std::nullopt);
    // An empty version counts as none; otherwise the line would read "Version " with nothing after
    // it.
    hooks.version = [] { return std::optional<std::string>(""); };
    EXPECT_EQ(Page::versionLine(hooks), std::nullopt);
}

TEST_F(SettingsModel, OffersOnlyRegularRunningApplicationsThatAreNotHidden) {
    // The names are sorted by the rules of the default locale, which belongs to the whole process.
    // It is fixed here for a stable order and set to the C locale at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    desktop.addApp({.pid = 101, .bundleID = std::string("org.gnome.TextEditor"), .name = std::string("Text Editor")});
    desktop.addApp({.pid = 102, .bundleID = std::string("org.kde.kate"), .name = std::string("kate")});
    desktop.addApp({.pid = 103, .bundleID = std::string("com.example.helper"), .name = std::string("Helper"), .regular = false});
    // An application is hidden by its identifier, so one without it cannot be offered.
    desktop.addApp({.pid = 104, .bundleID = std::nullopt, .name = std::string("No Identifier")});
    desktop.addApp({.pid = 105, .bundleID = std::string("com.example.hidden"), .name = std::string("Hidden")});
    desktop.addApp({.pid = 106, .bundleID = std::string("com.example.nameless"), .name = std::nullopt});
    // Shares its identifier with process 102, and the list below holds that identifier once.
    desktop.addApp({.pid = 107, .bundleID = std::string("org.kde.kate"), .name = std::string("kate")});  // a second window
    desktop.addApp({.pid = 108, .bundleID = std::string("org.example.Browser"), .name = std::string("Browser")});
    Page::hideApp("com.example.hidden");

    std::vector<std::pair<std::string, std::string>> offered;
    // By plain byte values "kate" would come after "Text Editor", since capitals precede small
    // letters; the expected order has it before.
    for (const auto& app : Page::offeredApps()) offered.emplace_back(app.bundleID, app.title);
    // Sorted by name without regard to case; an application without a name sorts first, titled by
    // its identifier; this program is never offered.
    EXPECT_EQ(offered, (std::vector<std::pair<std::string, std::string>>{{"com.example.nameless", "com.example.nameless"},
                                                                         {"org.example.Browser", "Browser"},
                                                                         {"org.kde.kate", "kate"},
                                                                         {"org.gnome.TextEditor", "Text Editor"}}));
    // Walks the copy gathered above, because each call shortens the list that offeredApps would
    // return.
    for (const auto& [id, title] : offered) Page::hideApp(id);
    EXPECT_TRUE(Page::offeredApps().empty());
    QLocale::setDefault(QLocale::c());
}

TEST_F(SettingsModel, HiddenAppsAreStoredSortedAndListedByDisplayName) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    desktop.setInstalledApplications({{"org.z.first", "alpha"}, {"org.a.last", "Zebra"}, {"org.m.bundle", "Mosaic.app"}});
    // Hidden in an order that is neither that of the identifiers nor that of the names, so both
    // sorted results below have to come from sorting.
    for (const char* id : {"org.a.last", "org.gone.app", "org.z.first", "org.m.bundle"}) Page::hideApp(id);
    EXPECT_EQ(defaults().stringArray("typingPillHiddenApps"),
              (std::vector<std::string>{"org.a.last", "org.gone.app", "org.m.bundle", "org.z.first"}));
    std::vector<std::string> names;
    // The names give another order than the identifiers: "org.z.first" is stored last but listed
    // first, as "alpha". "Mosaic.app" loses its ending.
    for (const auto& app : Page::hiddenApps()) names.push_back(app.name);
    // A lower-case name sorts by its letters; an identifier no installed application answers is
    // its own name.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Mosaic", "org.gone.app", "Zebra"}));
    Page::showApp("org.gone.app");
    EXPECT_EQ(defaults().stringArray("typingPillHiddenApps"),
              (std::vector<std::string>{"org.a.last", "org.m.bundle", "org.z.first"}));
    QLocale::setDefault(QLocale::c());
}

TEST_F(SettingsModel, HostFromAnEntry) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> table{
        {"HTTPS://www.Claude.ai:443/chats", "claude.ai"},
        {"  example-chat.test\n", "example-chat.test"},
        {"https://www.example-chat.test/x", "example-chat.test"},
        {"ñandú.example", "ñandú.example"},
        {"ÑANDÚ.example", "ñandú.example"},
        {"a..b.com", "a..b.com"},
        {"chat.例え.jp", "chat.例え.jp"},
        {"", std::nullopt},
        {"localhost", std::nullopt},
        {".x.com", std::nullopt},
        {"x.com.", std::nullopt},
        {"a b.com", std::nullopt},
        {"a_b.com", std::nullopt},
        {"me@x.com", std::nullopt},
        {"https://", std::nullopt},
        {"x.com\xff", std::nullopt},
    };
    for (const auto& [entry, host] : table) EXPECT_EQ(Page::hostFrom(entry), host) << entry;
}

// No time is measured: an implementation that rescans its input for each character would show up
// as a very slow test, not a failed check.
TEST_F(SettingsModel, HostFromStaysLinearOnLongAndHostileEntries) {
    constexpr std::size_t kSize = 64 * 1024;
    const std::string longHost = std::string(kSize, 'a') + ".com";
    EXPECT_EQ(Page::hostFrom(longHost), longHost);
    EXPECT_EQ(Page::hostFrom(std::string(kSize, ' ')), std::nullopt);
    std::string schemes;
    // 65536 / 3 is 21845 repeats, or 65535 bytes of nothing but scheme separators.
    for (std::size_t i = 0; i < kSize / 3; ++i) schemes += "://";
    EXPECT_EQ(Page::hostFrom(schemes + "x.com"), std::nullopt);  // only the first scheme goes
    std::string invalid;
    // Every second byte opens a two-byte UTF-8 character that the following "a" or "." cannot
    // complete, so the entry is broken about 32768 times over.
    for (std::size_t i = 0; i < kSize; ++i) invalid += i % 2 ? "\xc3" : "a";
    EXPECT_EQ(Page::hostFrom(invalid + ".com"), std::nullopt);
    // The pair must come back byte for byte: joining it into a single "é" would return a shorter
    // host than was entered.
    std::string accents;
    while (accents.size() < kSize) accents += "e\xcc\x81";  // e and a combining accent
    EXPECT_EQ(Page::hostFrom(accents + ".com"), accents + ".com");
}

TEST_F(SettingsModel, AddingAKnownSiteStoresNothingAndTaughtSitesAreStoredSorted) {
    for (const char* known : {"chatgpt.com", "https://sub.claude.ai/x", "anything.ai"}) {
        // The result names the host even when nothing is stored, and the note is built from it, so
        // a pasted address is answered with its bare host.
        const auto added = Page::addSite(known);
        EXPECT_EQ(added.kind, Page::SiteAdd::Kind::known) << known;
        EXPECT_EQ(added.note, "Lumeno already builds prompts on " + added.host + ".");
    }
    EXPECT_FALSE(platform::Defaults::standard().has(AISurfaces::kTaughtHostsKey));
    EXPECT_EQ(Page::addSite("me@x.com").kind, Page::SiteAdd::Kind::refused);
    // Added out of order on purpose; the stored list must come back sorted, with the address cut
    // to its host.
    for (const char* site : {"zeta.test", "https://www.example-chat.test/x", "alpha.test"})
        EXPECT_EQ(Page::addSite(site).kind, Page::SiteAdd::Kind::stored) << site;
    EXPECT_EQ(defaults().stringArray(AISurfaces::kTaughtHostsKey),
              (std::vector<std::string>{"alpha.test", "example-chat.test", "zeta.test"}));
    EXPECT_EQ(Page::addSite("chat.alpha.test").kind, Page::SiteAdd::Kind::known);  // under a taught host
    // Takes the bare host, as it is stored. The remaining list also shows that "chat.alpha.test",
    // already covered by "alpha.test", was not added.
    Page::removeSite("example-chat.test");
    EXPECT_EQ(Page::sites(), (std::vector<std::string>{"alpha.test", "zeta.test"}));
}

}  // namespace
}  // namespace scrivlet::windows
