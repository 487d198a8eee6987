/*
 * Tests how the program deals with its own installation: the update record, the location of the
 * executable, the accessibility log line, the autostart entry and the relaunch. The login and
 * relaunch tests work through hooks that replace the executable path, the launcher and the quit.
 * Those hooks are shared by the whole process, so the two fixtures reset the ones they use in
 * TearDown. Results are read back from the log and from files, and the relaunch test also runs a
 * real child process.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/formats/LogCapture.h"
#include "desktop/shell/Install.h"
#include "desktop/shell/Updates.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::ScopedEnv;
using testing::TempDir;

TEST(Updates, NothingToCheckOnLinuxAndTheArrivingVersionIsRecorded) {
    platform::fixture::ScopedDefaultsStore store;
    LogCapture log;
    Updates updates;
    EXPECT_FALSE(updates.canCheck());
    updates.checkForUpdates();
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"updates come from the package manager on Linux \u2014 nothing to check here"});

    const auto defaults = platform::Defaults::standard();
    // An empty version leaves no record and no log line, which is why the count below is three:
    // one message from checkForUpdates() and one for each of the two real versions. The second
    // version replaces the first under the same key.
    updates.willInstallUpdate("");
    EXPECT_FALSE(defaults.has(Updates::kArrivedByUpdateKey));
    updates.willInstallUpdate("2.4.0");
    EXPECT_EQ(defaults.stringValue(Updates::kArrivedByUpdateKey), "2.4.0");
    updates.willInstallUpdate("2.4.1");
    EXPECT_EQ(defaults.stringValue(Updates::kArrivedByUpdateKey), "2.4.1");
    EXPECT_EQ(log.messages().size(), 3u);
    EXPECT_EQ(log.messages()[1], "update to 2.4.0 installing \u2014 onboarding will be skipped on next launch");
}

// Not translocated, not offered a move, and the destination: the guard suite's install checks.
TEST(Install, LocationFactsOfALinuxProgram) {
    const std::string self = Install::bundleURL();
    ASSERT_FALSE(self.empty());
    // Compares the files themselves and not the path texts, so another spelling of the same path
    // would still match.
    EXPECT_TRUE(fs::equivalent(self, "/proc/self/exe"));
    EXPECT_EQ(Install::originalURL(), self);
    EXPECT_FALSE(Install::isQuarantined());
    // The test creates none of these bundles, so the answer follows from the path: one under
    // /Volumes gets the offer, those under /Applications or in a home folder do not.
    EXPECT_FALSE(Install::shouldOfferToMove("/Applications/Lumeno.app"));
    EXPECT_FALSE(Install::shouldOfferToMove("/Applications/Tools/Lumeno.app"));
    EXPECT_TRUE(Install::shouldOfferToMove("/Volumes/Lumeno/Lumeno.app"));
    EXPECT_FALSE(Install::shouldOfferToMove("/home/ann/Downloads/Lumeno.app"));

    TempDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    LogCapture log;
    EXPECT_FALSE(Install::offerToMoveIfNeeded());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(log.messages().empty());
}

TEST(Install, DisplayVersionAndTheAccessibilityLine) {
    // The build number is added in brackets when it is present and differs from the version.
    // Without a version there is no text at all, even if a build number is given.
    EXPECT_EQ(Install::displayVersion("2.1", "2.1"), "2.1");
    EXPECT_EQ(Install::displayVersion("2.1", "57"), "2.1 (57)");
    EXPECT_EQ(Install::displayVersion("2.1", ""), "2.1");
    EXPECT_EQ(Install::displayVersion("", "57"), std::nullopt);
    EXPECT_TRUE(Install::displayVersion().has_value());  // this build has a version

    EXPECT_EQ(Install::accessibilityStateLine("permission page", true, "/usr/bin/scrivlet", "2.1 (57)"),
              "accessibility (permission page): AXIsProcessTrusted=true path=/usr/bin/scrivlet "
              "original=/usr/bin/scrivlet translocated=false diskImage=false inApplications=false "
              "bundleID=io.harborkit.scrivlet version=2.1 (57)");
    // The missing display version arrives as nullopt and is printed as "dev". The location flags
    // follow the given path: /Volumes sets diskImage, and /Applications sets inApplications.
    const std::string line = Install::accessibilityStateLine(
        "window", false, "/Volumes/x/scrivlet", Install::displayVersion("", "57"));
    EXPECT_NE(line.find("AXIsProcessTrusted=false "), std::string::npos);
    EXPECT_NE(line.find(" diskImage=true inApplications=false "), std::string::npos);
    EXPECT_TRUE(line.ends_with(" version=dev")) << line;
    EXPECT_NE(Install::accessibilityStateLine("r", false, "/Applications/Lumeno/scrivlet", "1").find(
                  " inApplications=true "),
              std::string::npos);
    // The trust answer comes from the layer; the path is this executable's.
    platform::fixture::FixtureEnvironment env;
    platform::fixture::FixtureDesktop desktop(env.clockPtr());
    desktop.install();
    LogCapture log;
    for (const bool trusted : {true, false}) {
        desktop.setTrusted(trusted);
        Install::logAccessibilityState("check");
    }
    // Built from the running executable's own path, which differs from machine to machine. The two
    // expected lines then differ in nothing but the trust flag.
    const std::string tail = " path=" + Install::bundleURL() + " original=" + Install::bundleURL() +
                             " translocated=false diskImage=false inApplications=false bundleID=io.harborkit.scrivlet";
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"accessibility (check): AXIsProcessTrusted=true" + tail + " version=" + *Install::displayVersion(),
                                        "accessibility (check): AXIsProcessTrusted=false" + tail + " version=" + *Install::displayVersion()}));
}

// The arguments of an Exec value, read by the desktop entry rules: first the string escapes of
// the value, then double-quoted arguments with their backslash escapes, then "%%" as "%".
std::vector<std::string> execArguments(const std::string& value) {
    // The two passes must stay apart and in this order, because the value is escaped twice. The
    // file text \\"let\\" becomes \"let\" here and "let" in the pass over quoted arguments; a\\\\b
    // becomes a\\b and then a\b.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
            case 's': unescaped += ' '; break;
            case 'n': unescaped += '\n'; break;
            case 't': unescaped += '\t'; break;
            case 'r': unescaped += '\r'; break;
            case '\\': unescaped += '\\'; break;
            default: unescaped += std::string{'\\', next};
        }
    }
    std::vector<std::string> args;
    std::string current;
    // The flag any records that an argument has begun even while current is empty. That keeps an
    // empty pair of quotes as an argument, while runs of spaces between arguments add none.
    bool inQuotes = false, any = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (inQuotes && c == '\\' && i + 1 < unescaped.size()) {
            current += unescaped[++i];
        } else if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if (c == ' ' && !inQuotes) {
            if (any) args.push_back(current);
            current.clear();
            any = false;
        } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
            current += '%';
            ++i;
            any = true;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) args.push_back(current);
    return args;
}

std::string execValueOf(const std::string& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Exec=")) return line.substr(5);
    }
    return {};
}

// Points the configuration folder at a temporary one, so the user's real autostart entry is not
// touched. The member order matters: dir must exist before config takes its path, and destruction
// in reverse ends the override before the folder goes.
class LoginItem : public ::testing::Test {
protected:
    void TearDown() override { Install::testing::setExecutable(std::nullopt); }
    TempDir dir;
    ScopedEnv config{"XDG_CONFIG_HOME", dir.path().c_str()};
    LogCapture log;
};

TEST_F(LoginItem, TheAutostartEntryStartsThisExecutableAsALoginItem) {
    const std::string entry = Install::autostartEntryPath();
    EXPECT_EQ(entry, (dir / "autostart" / "io.harborkit.scrivlet.desktop").string());
    EXPECT_FALSE(Install::launchesAtLogin());

    // The second path carries a space, quotes, a dollar sign, a percent sign, a backslash and a
    // backtick, characters that need care in an Exec value. It comes last because the raw text
    // checked after the loop is the entry it leaves behind.
    for (const std::string& exe : {Install::bundleURL(), std::string("/opt/my apps/Scriv \"let\" $HOME 100%/a\\b`c'd/scrivlet")}) {
        SCOPED_TRACE(exe);
        Install::testing::setExecutable(exe);
        Install::setLaunchesAtLogin(true);
        EXPECT_TRUE(Install::launchesAtLogin());
        std::ifstream in(entry);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("[Desktop Entry]\nType=Application\nName=Lumeno\n"), std::string::npos);
        EXPECT_EQ(execArguments(execValueOf(entry)), (std::vector<std::string>{exe, "--login-item"}));
        // A removed executable leaves an entry the desktop passes over.
        if (exe == Install::bundleURL()) {
            EXPECT_NE(text.str().find("\nTryExec=" + exe + "\n"), std::string::npos);
        }
    }
    // Checks the raw text as well, since execArguments could share a misreading with the writer
    // and the round trip would still agree.
    EXPECT_EQ(execValueOf(entry), R"("/opt/my apps/Scriv \\"let\\" \\$HOME 100%%/a\\\\b\\`c'd/scrivlet" "--login-item")");

    Install::setLaunchesAtLogin(false);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(Install::launchesAtLogin());
    Install::setLaunchesAtLogin(false);  // already off
    EXPECT_TRUE(log.messages().empty());
}

// The modes that show real windows hold the login item in memory: switching it changes what it
// answers, never the entry, and letting go reads the entry again.
TEST_F(LoginItem, AHeldLoginItemLeavesTheEntryAlone) {
    Install::setLaunchesAtLogin(true);
    std::ifstream before(Install::autostartEntryPath());
    std::stringstream entry;
    entry << before.rdbuf();
    Install::holdLoginItemInMemory(true);
    EXPECT_TRUE(Install::launchesAtLogin()) << "it starts as the entry says";
    Install::setLaunchesAtLogin(false);
    EXPECT_FALSE(Install::launchesAtLogin());
    EXPECT_TRUE(fs::exists(Install::autostartEntryPath()));
    Install::holdLoginItemInMemory(false);
    EXPECT_TRUE(Install::launchesAtLogin());
    std::ifstream after(Install::autostartEntryPath());
    std::stringstream now;
    now << after.rdbuf();
    EXPECT_EQ(now.str(), entry.str());

    // The opposite direction: the entry is removed first, and switching on while held answers yes
    // but writes no file.
    Install::setLaunchesAtLogin(false);
    Install::holdLoginItemInMemory(true);
    Install::setLaunchesAtLogin(true);
    EXPECT_TRUE(Install::launchesAtLogin());
    Install::holdLoginItemInMemory(false);
    EXPECT_FALSE(fs::exists(Install::autostartEntryPath()));
}

TEST_F(LoginItem, AHiddenEntryReadsOffAndSwitchingOnReplacesIt) {
    // The folder is made by hand because an ofstream does not create missing folders. Spaces
    // around the equals sign are accepted in "Hidden = true", and Hidden=false reads as on.
    // Switching on over a hidden entry makes it read as on again.
    fs::create_directories(dir / "autostart");
    std::ofstream(Install::autostartEntryPath()) << "[Desktop Entry]\nType=Application\nExec=x\nHidden = true\n";
    EXPECT_FALSE(Install::launchesAtLogin());
    std::ofstream(Install::autostartEntryPath()) << "[Desktop Entry]\nType=Application\nExec=x\nHidden=false\n";
    EXPECT_TRUE(Install::launchesAtLogin());
    std::ofstream(Install::autostartEntryPath()) << "[Desktop Entry]\nHidden=true\n";
    Install::setLaunchesAtLogin(true);
    EXPECT_TRUE(Install::launchesAtLogin());
}

// A copy in its build folder is not offered starting at login: the entry would start an
// executable that moves on with every build. An installed copy is.
TEST_F(LoginItem, OnlyAnInstalledCopyIsOfferedStartingAtLogin) {
    fs::create_directories(dir / "build");
    std::ofstream(dir / "build" / "CMakeCache.txt") << "CMAKE_BUILD_TYPE:STRING=Release\n";
    fs::create_directories(dir / "prefix" / "bin" / "CMakeCache.txt");  // a folder is no build's cache
    struct Case {
        std::string executable;
        bool buildFolder;
    };
    // The cache file counts when it lies right beside the executable. build/tests/scrivlet is
    // therefore no build copy although the folder above it has a cache, and the bare name carries
    // no folder to look in.
    const Case cases[] = {
        {(dir / "build" / "scrivlet").string(), true},
        {(dir / "prefix" / "bin" / "scrivlet").string(), false},
        {(dir / "build" / "tests" / "scrivlet").string(), false},
        {"scrivlet", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(Install::runsFromBuildFolder(c.executable), c.buildFolder);
        Install::testing::setExecutable(c.executable);
        EXPECT_EQ(Install::offersLoginItem(), !c.buildFolder);
    }

    // The refusal sits in setLaunchesAtLogin itself and not just in the offer: a direct call from
    // a build copy writes no entry and logs why.
    Install::testing::setExecutable((dir / "build" / "scrivlet").string());
    Install::setLaunchesAtLogin(true);
    EXPECT_FALSE(fs::exists(Install::autostartEntryPath()));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"login item not registered: this copy runs from its build folder"}));
    Install::testing::setExecutable((dir / "prefix" / "bin" / "scrivlet").string());
    Install::setLaunchesAtLogin(true);
    EXPECT_EQ(execArguments(execValueOf(Install::autostartEntryPath())),
              (std::vector<std::string>{(dir / "prefix" / "bin" / "scrivlet").string(), "--login-item"}));
}

TEST_F(LoginItem, AFolderThatCannotBeWrittenLogsAndStaysOff) {
    // A file where the folder should be: no one, not even root, can write the entry.
    std::ofstream(dir / "autostart") << "not a folder";
    Install::setLaunchesAtLogin(true);
    EXPECT_FALSE(Install::launchesAtLogin());
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(log.messages()[0].starts_with("\u2717 login item register failed: ")) << log.messages()[0];
}

// The hook counts quits instead of ending the test program. It captures this, so TearDown must
// remove it before the fixture is destroyed.
class Relaunch : public ::testing::Test {
protected:
    void SetUp() override {
        Install::setTerminateHook([this] { ++terminated; });
    }
    void TearDown() override {
        Install::setTerminateHook(nullptr);
        Install::testing::setLauncher(nullptr);
        Install::testing::setExecutable(std::nullopt);
    }
    int terminated = 0;
    LogCapture log;
};

TEST_F(Relaunch, TheShellStartsTheExecutableByItsWholePathAfterTheQuit) {
    TempDir dir;
    // The apostrophe, double quotes and dollar sign in the folder name are characters a shell
    // would act on if the path reached it unquoted.
    const fs::path folder = dir / "Ann's \"builds\" $x";
    fs::create_directories(folder);
    const fs::path exe = folder / "scrivlet";
    const fs::path marker = dir / "started";
    // The script writes the path it was started by into the marker, so that file shows both that
    // it ran and under which path.
    std::ofstream(exe) << "#!/bin/sh\nprintf '%s' \"$0\" > '" << marker.string() << "'\n";
    fs::permissions(exe, fs::perms::owner_all);
    Install::testing::setExecutable(exe.string());
    std::vector<std::vector<std::string>> launched;
    std::optional<pid_t> shell;
    Install::testing::setLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        shell = platform::startDetached(argv);
        return shell;
    });

    Install::relaunchInPlace();
    EXPECT_EQ(terminated, 1);
    ASSERT_EQ(launched.size(), 1u);
    // Within single quotes the apostrophe is the one character that needs care: the quoting
    // closes, an escaped apostrophe follows, and the quoting opens again, so Ann's is written
    // Ann'\''s. The sleep holds the start back for a second, leaving the old process time to quit.
    EXPECT_EQ(launched[0], (std::vector<std::string>{"/bin/sh", "-c", "sleep 1; '" + dir.path().string() +
                                                                       "/Ann'\\''s \"builds\" $x/scrivlet'"}));
    ASSERT_TRUE(shell.has_value());
    int status = 0;
    // The marker is complete once the shell has ended; reading it before this wait would race with
    // the sleep.
    ASSERT_EQ(::waitpid(*shell, &status, 0), *shell);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(marker);
    std::string started;
    std::getline(in, started);
    EXPECT_EQ(started, exe.string());
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"relaunching " + exe.string() + " so it can see the Accessibility grant"});
}

TEST_F(Relaunch, AShellThatCannotStartStillQuits) {
    // The empty optional reports a failed start, and the quit follows even so.
    Install::testing::setLauncher([](const std::vector<std::string>&) { return std::optional<pid_t>(); });
    Install::relaunchInPlace();
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(platform::startDetached({"/nonexistent/sh", "-c", "true"}), std::nullopt);
    EXPECT_EQ(platform::startDetached({"sh", "-c", "true"}), std::nullopt);  // never searched for
}

}  // namespace
}  // namespace scrivlet
