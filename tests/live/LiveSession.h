#pragma once
// The rewrite session on a private desktop, wired as the application wires it at launch: the X11
// backend, Qt's event loop as the main queue, the install token in the desktop's keyring, the
// trigger monitor joined to the session over the desktop's text surface, and the service stand-in
// on 127.0.0.1. The test thread is the main thread: it turns Qt's loop whenever it waits.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

#include "LiveApps.h"
#include "ServiceFixture.h"
#include "core/account/AccountData.h"
#include "core/foundation/Log.h"
#include "core/session/Rewriter.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/shell/TriggerWiring.h"
#include "backends/x11/Install.h"
#include "backends/x11/SecretServiceStore.h"
#include "support/RecordingPanel.h"
#include "support/RewriterTesting.h"

namespace scrivlet::live {

class LiveSession : public scrivlet::testing::ServiceFixture {
protected:
    explicit LiveSession(const char* name) : name_(name) {}

    proxy::Options standInOptions() override { return withCheckoutBlocks(); }

    void SetUp() override {
        launchQt(name_);
        ServiceFixture::SetUp();
        AccountData::testing::setPassRunner([](std::function<void()>) {});
        Log::resetForTesting({true, (dir / "log.txt").string(), "test"});
        // The install token goes where the application keeps it: the desktop's keyring.
        Account::installStore(x11::makeSecretStore());
        token = Account::ensureRegistered();

        surface = std::make_shared<DesktopTextSurface>();
        panel = std::make_shared<scrivlet::testing::RecordingPanel>();
        rewriter = Rewriter::create(surface, panel, surface);
        rewriter->arm(platform::Clock::current().now());
        monitor = makeTriggerMonitor(rewriter);
        ASSERT_TRUE(monitor->start());
    }

    // Ends the session once its threads and clipboard restores are done.
    void endSession() {
        if (monitor) monitor->stop();
        if (rewriter) turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30);
        scrivlet::testing::releaseRewriter(rewriter);
        monitor.reset();
    }

    void TearDown() override {
        endSession();
        // The next test registers at a stand-in of its own. A store of its own, whose first call
        // also connects to the keyring, with a ceiling a busy machine does not reach.
        EXPECT_TRUE(x11::SecretServiceStore(60).removeInstallToken());
        if (HasFailure()) std::cerr << "--- the program's log\n" << log();
        Log::resetForTesting({});
        AccountData::testing::setPassRunner(nullptr);
        AccountData::testing::reset();
        ServiceFixture::TearDown();
    }

    std::string log() const { return readWhole((dir / "log.txt").string()); }

    std::string token;
    std::shared_ptr<DesktopTextSurface> surface;
    std::shared_ptr<scrivlet::testing::RecordingPanel> panel;
    std::shared_ptr<Rewriter> rewriter;
    std::shared_ptr<HotkeyMonitor> monitor;

private:
    const char* name_;
};

}  // namespace scrivlet::live
