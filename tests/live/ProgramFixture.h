#pragma once
// The start and end the live tests of the running program share: the stand-in in test mode with
// the checkout's prompt blocks, the Qt side of the test up, a fresh device id, the program's log in
// the test's folder, and at the end the program, the tray and the install token gone again.
#include <gtest/gtest.h>

#include <cstddef>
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
        tray.reset();
        x11::SecretServiceStore().removeInstallToken();
        ServiceFixture::TearDown();
    }

    std::string logPath() const { return (dir / "scrivlet.log").string(); }
    std::string log() const { return readWhole(logPath()); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

    std::unique_ptr<TrayHost> tray;
    std::unique_ptr<ProgramRun> program;
};

}  // namespace scrivlet::live
