// Onboarding in the running program on a private desktop, started as a user starts it on a new
// install that signed in at the service stand-in: the launch opens the 620 × 560 window titled
// "Lumeno"; a double tap of the trigger on its first page starts no rewrite; Return pages through
// to the permission page.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "LiveApps.h"
#include "ProgramRun.h"
#include "ServiceFixture.h"
#include "TrayHost.h"
#include "core/account/DeviceID.h"
#include "platform/x11/SecretServiceStore.h"

namespace scrivlet::live {
namespace {

class LiveOnboarding : public scrivlet::testing::ServiceFixture {
protected:
    proxy::Options standInOptions() override {
        auto o = withCheckoutBlocks();
        o.accounts.testMode = true;
        return o;
    }

    void SetUp() override {
        launchQt("live_onboarding");
        ServiceFixture::SetUp();
        DeviceID::resetForTesting(DeviceID::kMachineIdPath);
        tray = TrayHost::start(dir.path().string());
        ASSERT_TRUE(tray);
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- the program's log\n" << log();
        program.reset();
        tray.reset();
        x11::SecretServiceStore().removeInstallToken();
        ServiceFixture::TearDown();
    }

    std::string log() const { return readWhole((dir / "scrivlet.log").string()); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

    std::optional<WindowBox> onboardingWindow() const {
        for (const auto& w : visibleWindows(program->pid()))
            if (w.width == 620 && w.height >= 560) return w;
        return std::nullopt;
    }

    std::unique_ptr<TrayHost> tray;
    std::unique_ptr<ProgramRun> program;
};

TEST_F(LiveOnboarding, AFirstLaunchOpensOnboardingAndReturnPagesToThePermissionPage) {
    Account::installStore(x11::makeSecretStore());
    const std::string token = Account::ensureRegistered();
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(signInWithEmailCode(standIn->port(), token, "noor@example.org"));
    program = ProgramRun::start((dir / "scrivlet.log").string());
    ASSERT_TRUE(program);

    std::optional<WindowBox> window;
    ASSERT_TRUE(waitUntil([&] { return (window = onboardingWindow()).has_value(); }, 30)) << "no onboarding window";
    EXPECT_EQ(toolOutput({"xdotool", "getwindowname", window->id}), "Lumeno\n");
    ASSERT_TRUE(waitUntil([&] { return logged("app is armed"); }, 20));
    ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", window->id}), 0);
    // The listener ignores a trigger right after arming.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // The double tap belongs to the window on its first page: no rewrite goes out.
    const std::size_t before = standIn->countRequests("v1/rewrite");
    ASSERT_EQ(runTool({"xdotool", "key", "--delay", "100", "105", "105"}), 0);
    EXPECT_TRUE(waitUntil([&] { return logged("double tap taken by the onboarding window"); }, 5));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(standIn->countRequests("v1/rewrite"), before);

    // Return is Continue: five pages on, the permission page shows.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    EXPECT_TRUE(waitUntil([&] { return logged("accessibility (permission page shown)"); }, 10));
    EXPECT_TRUE(onboardingWindow().has_value());
}

}  // namespace
}  // namespace scrivlet::live
