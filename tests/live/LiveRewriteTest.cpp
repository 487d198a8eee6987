// The whole rewrite on a private desktop, wired as the application wires it at launch: the X11
// backend, Qt's event loop as the main queue, the install token in the desktop's keyring, the
// trigger monitor joined to the session over the desktop's text surface, and the service stand-in
// on 127.0.0.1 scripted with the rewrite. A double tap of the right Control key in each test
// application rewrites its entry, through the value set and, with every field forced through the
// clipboard, through a staged paste; Esc puts the draft back; the user's clipboard ends as it was.
// The test thread is the main thread: it turns Qt's loop whenever it waits.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "FakeUpstream.h"
#include "LiveApps.h"
#include "ServiceFixture.h"
#include "core/account/AccountData.h"
#include "core/foundation/AppProfiles.h"
#include "core/foundation/Log.h"
#include "core/session/Rewriter.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/shell/TriggerWiring.h"
#include "platform/x11/Install.h"
#include "platform/x11/QtMainQueue.h"
#include "platform/x11/SecretServiceStore.h"
#include "support/RecordingPanel.h"
#include "support/RewriterTesting.h"

namespace scrivlet::live {
namespace {

using proxy::Reply;

const std::string kDraft = "can we move the weekly sync to thursday afternoon instead";
const std::string kRewrite = "Can we move the weekly sync to Thursday afternoon instead?";

struct Clipboard {
    const char* target;
    std::string bytes;
};
const Clipboard kText{"UTF8_STRING", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 the user's own\nsecond line"};
const Clipboard kImage{"image/png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF\x00\x80", 19)};

struct Case {
    AppKind app;
    bool forceClipboard;  // every field read and written through the clipboard
    Clipboard users;      // what the user had copied before the trigger
    const char* via;      // the write path the log names
};

// The application's side of the launch, once per process: Qt on the desktop's display, its loop
// as the main queue, and the X11 backends.
void launch() {
    static bool done = [] {
        accessibility();  // the session-bus guard, then every X11 backend
        Log::installAsPlatformSink();
        // The desktop's own display (outside a live desktop there is none, and Qt stays offscreen).
        if (std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "live_rewrite";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        platform::MainQueue::install(std::make_shared<x11::QtMainQueue>());
        x11::connectToQt(false);
        return true;
    }();
    (void)done;
}

class LiveRewrite : public scrivlet::testing::ServiceFixture, public ::testing::WithParamInterface<Case> {
protected:
    proxy::Options standInOptions() override { return withCheckoutBlocks(); }

    void SetUp() override {
        launch();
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

    void TearDown() override {
        xclip.reset();
        if (monitor) monitor->stop();
        if (rewriter) turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30);
        scrivlet::testing::releaseRewriter(rewriter);
        monitor.reset();
        app.reset();
        // The next test registers at a stand-in of its own.
        EXPECT_TRUE(x11::SecretServiceStore().removeInstallToken());
        if (HasFailure()) std::cerr << "--- the program's log\n" << log();
        Log::resetForTesting({});
        AccountData::testing::setPassRunner(nullptr);
        AccountData::testing::reset();
        ServiceFixture::TearDown();
    }

    std::optional<std::string> fieldValue() { return accessibility()->string(entry, platform::AXAttribute::value); }
    // The case's test application in front with the draft in its entry, and what the user had
    // copied on the clipboard, served by xclip for the rest of the test.
    void openWithDraft(const Case& c) {
        app = LiveApp::start(c.app);
        ASSERT_TRUE(app && app->activate(30));
        auto focused = app->focused();
        ASSERT_TRUE(focused);
        entry = *focused;
        ASSERT_TRUE(accessibility()->setValue(entry, kDraft));
        ASSERT_TRUE(waitUntil([&] { return fieldValue() == kDraft; }, 5)) << fieldValue().value_or("?");
        xclip = xclipIn(c.users.target, c.users.bytes);
        ASSERT_EQ(xclipOut(c.users.target), c.users.bytes);
    }
    std::string log() const {
        std::ifstream in(dir / "log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string token;
    std::shared_ptr<DesktopTextSurface> surface;
    std::shared_ptr<scrivlet::testing::RecordingPanel> panel;
    std::shared_ptr<Rewriter> rewriter;
    std::shared_ptr<HotkeyMonitor> monitor;
    std::unique_ptr<LiveApp> app;
    platform::AXElement entry;
    std::unique_ptr<BackgroundTool> xclip;
};

TEST_P(LiveRewrite, ADoubleTapRewritesTheEntryEscPutsTheDraftBackAndTheClipboardIsAsItWas) {
    const Case& c = GetParam();
    std::optional<scrivlet::testing::ScopedEnv> force;
    if (c.forceClipboard) force.emplace("GW_FORCE_CLIPBOARD", "1");

    ASSERT_NO_FATAL_FAILURE(openWithDraft(c));
    standIn->scriptRewrite(Reply::answer({"Can we move ", "the weekly sync to Thursday ", "afternoon instead?"}));

    // Control_R by its key code: by name xdotool also presses Control_L.
    ASSERT_EQ(runTool({"xdotool", "key", "--delay", "100", "105", "105"}), 0);
    ASSERT_TRUE(turnUntil([&] { return panel->visible && panel->phase.kind != PanelPhase::Kind::working; }, 60))
        << ::testing::PrintToString(panel->calls);
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
    EXPECT_EQ(fieldValue(), kRewrite);
    EXPECT_EQ(rewriter->lastWritten(), kRewrite);
    EXPECT_NE(log().find(std::string("wrote via ") + c.via), std::string::npos);
    ASSERT_EQ(standIn->countRequests("v1/rewrite"), 1u);
    EXPECT_EQ(standIn->requests().back().header("authorization"), "Bearer " + token);

    ASSERT_EQ(runTool({"xdotool", "key", "Escape"}), 0);
    EXPECT_TRUE(turnUntil([&] { return fieldValue() == kDraft; }, 10)) << fieldValue().value_or("?");
    EXPECT_TRUE(turnUntil([&] { return !panel->visible && !rewriter->session(); }, 5));

    // Every clipboard restore the run and the undo left pending has run on the main loop.
    EXPECT_TRUE(turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30));
    EXPECT_EQ(xclipOut(c.users.target), c.users.bytes);

    // The token the run was sent with sits in the keyring, found by a store of a later run.
    const auto stored = x11::SecretServiceStore().readInstallToken();
    EXPECT_EQ(stored.state, platform::SecretState::found);
    EXPECT_EQ(stored.token, token);
    EXPECT_EQ(log().find("kept in memory"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Paths, LiveRewrite,
                         ::testing::Values(Case{AppKind::gtk, false, kText, "AXValue"},
                                           Case{AppKind::qt, false, kImage, "AXValue"},
                                           Case{AppKind::gtk, true, kImage, "clipboard"},
                                           Case{AppKind::qt, true, kText, "clipboard"}),
                         [](const auto& info) {
                             return std::string(info.param.app == AppKind::gtk ? "gtk" : "qt") +
                                    (info.param.forceClipboard ? "_forced_clipboard" : "_value_set");
                         });

// The stand-in running a model, as scripts/run starts it with SCRIVLET_UPSTREAM set: nothing is
// scripted at the stand-in, so the field gets the model's text, not the draft echoed back.
class LiveRewriteThroughModel : public LiveRewrite {
protected:
    proxy::Options standInOptions() override {
        auto options = LiveRewrite::standInOptions();
        options.upstream.origin = model.origin();
        return options;
    }
    scrivlet::testing::FakeUpstream model;
};

TEST_P(LiveRewriteThroughModel, TheFieldGetsTheModelsText) {
    ASSERT_NO_FATAL_FAILURE(openWithDraft(GetParam()));
    model.script(Reply::answer({"Can we move ", "the weekly sync to Thursday ", "afternoon instead?"}));
    ASSERT_EQ(runTool({"xdotool", "key", "--delay", "100", "105", "105"}), 0);
    ASSERT_TRUE(turnUntil([&] { return panel->visible && panel->phase.kind != PanelPhase::Kind::working; }, 60))
        << ::testing::PrintToString(panel->calls);
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
    EXPECT_EQ(fieldValue(), kRewrite);
    ASSERT_EQ(model.requests().size(), 1u);
    EXPECT_EQ(model.requests().front().body.find("\u27E6"), std::string::npos);
    EXPECT_NE(model.requests().front().body.find(kDraft), std::string::npos);
    EXPECT_TRUE(turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30));
}

INSTANTIATE_TEST_SUITE_P(Paths, LiveRewriteThroughModel, ::testing::Values(Case{AppKind::gtk, false, kText, "AXValue"}),
                         [](const auto&) { return std::string("gtk"); });

// The field probes write and undo on the main thread, whose loop then turns only inside the write
// path's own waits: the staged paste and the revert's paste land because the clipboard's own
// thread serves them to the application, and the user's copy is back afterwards.
class LiveMainThreadWrite : public LiveRewrite {};

TEST_P(LiveMainThreadWrite, APasteAndARevertMadeOnTheMainThreadLand) {
    const Case& c = GetParam();
    scrivlet::testing::ScopedEnv force("GW_FORCE_CLIPBOARD", "1");
    ASSERT_NO_FATAL_FAILURE(openWithDraft(c));

    const AppIdentity identity = surface->identity(app->pid());
    const auto composer = surface->locate(app->pid(), AppProfiles::resolve(identity.bundleID, identity.windowTitle,
                                                                            identity.pid));
    ASSERT_TRUE(composer);
    const WriteTarget target{identity.pid, identity.name};

    const auto written = TextWriter::write(kRewrite, *composer, kDraft, target);
    EXPECT_EQ(written.strategy, TextWriter::Strategy::clipboard);
    EXPECT_EQ(fieldValue(), kRewrite);
    EXPECT_TRUE(TextWriter::revert(kDraft, *composer, target));
    EXPECT_EQ(fieldValue(), kDraft);

    EXPECT_TRUE(turnUntil([&] { return !ClipboardScope::hasPending(); }, 30));
    EXPECT_EQ(xclipOut(c.users.target), c.users.bytes);
}

INSTANTIATE_TEST_SUITE_P(Paths, LiveMainThreadWrite,
                         ::testing::Values(Case{AppKind::gtk, true, kText, "clipboard"},
                                           Case{AppKind::qt, true, kImage, "clipboard"}),
                         [](const auto& info) { return std::string(info.param.app == AppKind::gtk ? "gtk" : "qt"); });

}  // namespace
}  // namespace scrivlet::live
