// The main window in the running program on a private desktop, started as a user starts it
// against the service stand-in: "Open Lumeno" from the tray item's menu opens one window on
// Overview, shrunk to the 1280 × 800 screen and centred, and active; signed out on a new install,
// the same item opens no window and the sign-in route says so.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <sstream>

#include "LiveApps.h"
#include "ProgramRun.h"
#include "ServiceFixture.h"
#include "TrayHost.h"
#include "core/account/DeviceID.h"
#include "platform/x11/SecretServiceStore.h"

namespace scrivlet::live {
namespace {

const std::string kSignInTitle = "Sign in to Lumeno";

// Whether one of the process's visible windows carries the title.
bool showsWindowTitled(pid_t pid, const std::string& title) {
    for (const auto& w : visibleWindows(pid))
        if (toolOutput({"xdotool", "getwindowname", w.id}) == title + "\n") return true;
    return false;
}

// The process's visible windows at least `minWidth` wide.
std::vector<WindowBox> bigWindows(pid_t pid, int minWidth = 600) {
    std::vector<WindowBox> out;
    for (const auto& w : visibleWindows(pid))
        if (w.width >= minWidth) out.push_back(w);
    return out;
}

class LiveMainWindow : public scrivlet::testing::ServiceFixture {
protected:
    proxy::Options standInOptions() override {
        auto o = withCheckoutBlocks();
        o.accounts.testMode = true;
        return o;
    }

    void SetUp() override {
        launchQt("live_main_window");
        ServiceFixture::SetUp();
        DeviceID::resetForTesting(DeviceID::kMachineIdPath);
        tray = TrayHost::start(dir.path().string());
        ASSERT_TRUE(tray);
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- the program's log\n" << log() << "--- the tray's log\n" << tray->log();
        program.reset();
        tray.reset();
        x11::SecretServiceStore().removeInstallToken();
        ServiceFixture::TearDown();
    }

    std::string log() const { return readWhole((dir / "scrivlet.log").string()); }

    void launch() {
        program = ProgramRun::start((dir / "scrivlet.log").string());
        ASSERT_TRUE(program);
        icon = tray->waitForIcon(program->pid(), 20);
        ASSERT_TRUE(icon) << "the tray item did not dock";
    }

    // The tray item's menu, then its first enabled item: "Open Lumeno" on a trusted desktop. A
    // menu rebuilt while it opens (the account's answer arriving) closes; the click is tried again.
    void openLumeno() {
        bool shown = false;
        for (int attempt = 0; attempt < 4 && !shown; ++attempt) {
            ASSERT_TRUE(tray->click(*icon, 3));
            shown = waitUntil([&] { return !bigWindows(program->pid(), 60).empty(); }, 4);
        }
        ASSERT_TRUE(shown) << "the tray item's menu did not open";
        ASSERT_EQ(runTool({"xdotool", "key", "--delay", "80", "Down", "Return"}), 0);
    }

    std::unique_ptr<TrayHost> tray;
    std::unique_ptr<ProgramRun> program;
    std::optional<TrayIcon> icon;
};

TEST_F(LiveMainWindow, OpenLumenoOpensOneCentredActiveWindowOnOverview) {
    Account::installStore(x11::makeSecretStore());
    const std::string token = Account::ensureRegistered();
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(signInWithEmailCode(standIn->port(), token, "noor@example.org"));
    ASSERT_NO_FATAL_FAILURE(launch());
    // Signed in once the program has read its account.
    ASSERT_TRUE(waitUntil([&] { return standIn->countRequests("v1/account") > 0; }, 20));
    ASSERT_TRUE(waitUntil([&] { return log().find("✓ event tap installed") != std::string::npos; }, 20));

    ASSERT_NO_FATAL_FAILURE(openLumeno());
    std::vector<WindowBox> windows;
    ASSERT_TRUE(waitUntil(
        [&] {
            windows = bigWindows(program->pid());
            return !windows.empty() && windows.front().width == 1260;
        },
        15))
        << "no main window";
    ASSERT_EQ(windows.size(), 1u);
    const WindowBox& w = windows.front();
    EXPECT_EQ(w.width, 1260);
    EXPECT_EQ(w.height, 760);
    // Centred on the screen; the client sits inside the window manager's frame (its border and
    // title bar).
    EXPECT_NEAR(w.x, 10, 3);
    EXPECT_NEAR(w.y, 20, 30);
    EXPECT_EQ(toolOutput({"xdotool", "getwindowname", w.id}), "Overview\n");
    EXPECT_TRUE(waitUntil([&] { return toolOutput({"xdotool", "getactivewindow"}) == w.id + "\n"; }, 5))
        << "the main window is not the active window";
}

TEST_F(LiveMainWindow, SignedOutOnANewInstallOpensNoWindow) {
    // No token and no settings from an earlier run: the program registers at launch and records
    // a new install's era.
    for (const char* base : {std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")}) {
        if (!base) continue;
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(base) / "Lumeno", ignored);
        std::filesystem::remove_all(std::filesystem::path(base) / ".config" / "Lumeno", ignored);
    }
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitUntil([&] { return log().find("install era: new") != std::string::npos; }, 20));
    ASSERT_TRUE(waitUntil([&] { return showsWindowTitled(program->pid(), kSignInTitle); }, 20))
        << "launch asks to sign in";
    ASSERT_TRUE(waitUntil([&] { return log().find("✓ registered with the rewrite service") != std::string::npos; }, 20));
    // Signed out, "Open Lumeno" keeps to the sign-in window and makes no main window.
    ASSERT_NO_FATAL_FAILURE(openLumeno());
    EXPECT_TRUE(waitUntil([&] { return showsWindowTitled(program->pid(), kSignInTitle); }, 10))
        << "the sign-in window went away";
    EXPECT_FALSE(waitUntil([&] { return showsWindowTitled(program->pid(), "Overview"); }, 3)) << "a main window opened";
    ASSERT_EQ(kill(program->pid(), SIGTERM), 0);
    ASSERT_TRUE(program->waitForEnd(10));
}

}  // namespace
}  // namespace scrivlet::live
