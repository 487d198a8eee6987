#pragma once
// The start and end the live tests of the running program share: the stand-in in test mode with
// the checkout's prompt blocks, the Qt side of the test up, a fresh device id, the program's log in
// the test's folder, and at the end the program, the tray and the install token gone again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "LiveApps.h"
#include "ProgramRun.h"
#include "ServiceFixture.h"
#include "TrayHost.h"
#include "core/account/DeviceID.h"
#include "backends/x11/SecretServiceStore.h"

namespace scrivlet::live {

class ProgramFixture : public scrivlet::testing::ServiceFixture {
protected:
    proxy::Options standInOptions() override {
        auto o = withCheckoutBlocks();
        o.accounts.testMode = true;
        return o;
    }

    // The part of SetUp every such test begins with.
    void startFixture(const char* name) {
        launchQt(name);
        ServiceFixture::SetUp();
        DeviceID::resetForTesting(DeviceID::kMachineIdPath);
    }

    void startTray() {
        tray = TrayHost::start(dir.path().string());
        ASSERT_TRUE(tray);
    }

    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "--- the program's log\n" << log();
            if (tray) std::cerr << "--- the tray's log\n" << tray->log();
        }
        program.reset();
        if (HasFailure()) keepLog();
        tray.reset();
        x11::SecretServiceStore().removeInstallToken();
        ServiceFixture::TearDown();
    }

    // The test's folder goes with it: a failed test's log, complete now that the program ended, is
    // kept in live-logs/ under the working folder (the build's tests folder under ctest).
    void keepLog() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path folder = std::filesystem::current_path() / "live-logs";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const auto kept = folder / (std::string(info->test_suite_name()) + "." + info->name() + "." +
                                    std::to_string(::getpid()) + ".log");
        std::filesystem::copy_file(logPath(), kept, std::filesystem::copy_options::overwrite_existing, error);
        std::cerr << (error ? "--- the program's log could not be kept: " + error.message()
                            : "--- the program's log is kept as " + kept.string())
                  << "\n";
    }

    std::string logPath() const { return (dir / "scrivlet.log").string(); }
    std::string log() const { return readWhole(logPath()); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

    std::unique_ptr<TrayHost> tray;
    std::unique_ptr<ProgramRun> program;
};

}  // namespace scrivlet::live
