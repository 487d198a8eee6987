// The first learnt profile in the running program on a private desktop, started as a user starts it
// against the service stand-in, signed in, with a notification server of the test's own owning
// the desktop's notification name: six rewrites in the GTK 3 entry let the stand-in distil the
// first profile; exactly one notice "Your writing profile is ready" is posted; the one-time reveal
// opens 4.5 s later and its "See the whole profile" opens the main window on "Your writing", whose
// second tab shows the profile; a click on the notice, reported by the server, opens "Your
// writing" again, from another tab and from a closed window.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <chrono>
#include <thread>

#include "LiveApps.h"
#include "NoticeServer.h"
#include "ProgramFixture.h"
#include "backends/x11/SecretServiceStore.h"

namespace scrivlet::live {
namespace {

using proxy::Reply;

// Six drafts and their rewrites: distinct, and long enough to be journalled.
struct Round {
    const char* draft;
    const char* rewrite;
};
constexpr Round kRounds[] = {
    {"can we move the weekly sync to thursday afternoon instead", "Can we move the weekly sync to Thursday afternoon?"},
    {"thanks for the notes, i will fold them into the draft tonight", "Thanks for the notes; I'll fold them in tonight."},
    {"the build is green again, the flaky test was the clock", "The build is green again: the flaky test was the clock."},
    {"could you review the kelp release checklist before noon", "Could you review the kelp release checklist by noon?"},
    {"lunch on friday works for me, the usual place is fine", "Lunch on Friday works for me; the usual place is fine."},
    {"i pushed the kelp fix, it needs one more pair of eyes", "I pushed the kelp fix; it needs one more pair of eyes."},
};

constexpr int kRevealWidth = 460;
constexpr int kMainWidth = 1260;

class LiveProfile : public ProgramFixture {
protected:
    void SetUp() override {
        startFixture("live_profile");
        // The desktop's notification server, before the program looks for one.
        serverBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notices")));
        ASSERT_TRUE(serverBus->isConnected()) << "the live desktop has a session bus";
        server = std::make_unique<NoticeServer>(*serverBus);
        ASSERT_TRUE(serverBus->registerVirtualObject(kNoticesPath, server.get()));
        ASSERT_TRUE(serverBus->registerService(kNoticesName));

        Account::installStore(x11::makeSecretStore());
        const std::string token = Account::ensureRegistered();
        ASSERT_FALSE(token.empty());
        ASSERT_TRUE(signInWithEmailCode(standIn->port(), token, "noor@example.org"));
        markOnboardingSeen();
        startTray();
        program = ProgramRun::start(logPath(), {}, kAtLogin);
        ASSERT_TRUE(program);
        ASSERT_TRUE(turnUntil([&] { return logged("✓ event tap installed — app is armed"); }, 30)) << log();
        // A trigger right after arming is ignored while the listener settles.
        turnUntil([] { return false; }, 2);
    }

    void TearDown() override {
        // The program ends before its test application and the notification server do.
        program.reset();
        app.reset();
        if (serverBus) {
            serverBus->unregisterService(kNoticesName);
            serverBus->unregisterObject(kNoticesPath);
            serverBus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("notices"));
        }
        server.reset();
        ProgramFixture::TearDown();
    }

    std::optional<std::string> value() const { return accessibility()->string(entry, platform::AXAttribute::value); }

    // The draft in the GTK 3 entry rewritten by a double tap of the right Control.
    void rewrite(const Round& round, std::size_t count) {
        ASSERT_TRUE(accessibility()->setValue(entry, round.draft));
        ASSERT_TRUE(turnUntil([&] { return value() == round.draft; }, 5)) << value().value_or("?");
        standIn->scriptRewrite(Reply::answer({round.rewrite}));
        ASSERT_TRUE(doubleTapRightControl());
        ASSERT_TRUE(turnUntil([&] { return standIn->countRequests("v1/rewrite") == count; }, 15))
            << "the double tap did not fire";
        ASSERT_TRUE(turnUntil([&] { return value() == round.rewrite; }, 30)) << value().value_or("?");
        // The rewrite ends after its write is verified: the next draft goes in only then (on a loaded
        // machine a draft put in while the write was checked read as a write that did not land).
        ASSERT_TRUE(turnUntil([&] { return occurrences(log(), "  total ") >= count; }, 30)) << "the rewrite did not end";
    }

    // The program's visible windows of that width (the reveal's, the main window's).
    std::vector<WindowBox> windowsOfWidth(int width) {
        std::vector<WindowBox> out;
        for (const auto& w : visibleWindows(program->pid()))
            if (w.width == width) out.push_back(w);
        return out;
    }
    std::string titleOf(const WindowBox& w) { return toolOutput({"xdotool", "getwindowname", w.id}).value_or("?"); }
    // Whether the one main window shows, titled by that tab.
    bool mainWindowOn(const std::string& tab) {
        const auto windows = windowsOfWidth(kMainWidth);
        return windows.size() == 1 && titleOf(windows.front()) == tab + "\n";
    }

    // The program's element whose accessible name is the text (a wrapped label names itself by
    // the lines it shows: any run of white space counts as one space).
    std::optional<platform::AXElement> named(const std::string& text) {
        const platform::AXElement root = accessibility()->application(program->pid());
        if (!root) return std::nullopt;
        return findElement(root, [&](const platform::AXElement& e) {
            const auto name = accessibility()->string(e, platform::AXAttribute::title);
            return name && oneLine(*name) == text;
        });
    }
    static std::string oneLine(const std::string& s) {
        std::string out;
        for (char c : s) {
            const bool space = c == ' ' || c == '\n';
            if (space && (out.empty() || out.back() == ' ')) continue;
            out.push_back(space ? ' ' : c);
        }
        if (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    // The program's accessible names holding the part, for a failure's message.
    std::string namesWith(const std::string& part) {
        std::string out;
        const platform::AXElement root = accessibility()->application(program->pid());
        if (root)
            findElement(root, [&](const platform::AXElement& e) {
                const auto name = accessibility()->string(e, platform::AXAttribute::title);
                if (name && name->find(part) != std::string::npos) out += "\n  '" + *name + "'";
                return false;
            });
        return out;
    }
    // A click in the middle of the element.
    void click(const platform::AXElement& e) {
        const auto at = accessibility()->position(e);
        const auto size = accessibility()->size(e);
        ASSERT_TRUE(at && size);
        ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(int(at->x + size->width / 2)),
                           std::to_string(int(at->y + size->height / 2)), "click", "1"}),
                  0);
    }
    void clickNamed(const std::string& text) {
        std::optional<platform::AXElement> e;
        ASSERT_TRUE(turnUntil([&] { return (e = named(text)).has_value(); }, 10)) << "nothing named " << text;
        ASSERT_NO_FATAL_FAILURE(click(*e));
    }

    // A sidebar tab by a click on its name. A route that has just shown the window places it once
    // more on the next turn, so on a loaded machine the click can land where the tab stood: the
    // name is looked up and clicked again while the window stays off the tab.
    bool goTo(const std::string& tab) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto e = named(tab);
            if (e) {
                click(*e);
                if (turnUntil([&] { return mainWindowOn(tab); }, 4)) return true;
            } else {
                turnUntil([] { return false; }, 1);
            }
        }
        return false;
    }

    std::unique_ptr<QDBusConnection> serverBus;
    std::unique_ptr<NoticeServer> server;
    std::unique_ptr<LiveApp> app;
    platform::AXElement entry;
};

TEST_F(LiveProfile, SixRewritesMakeTheFirstProfileWithOneNoticeAndTheRevealAndBothOpenYourWriting) {
    app = LiveApp::start(AppKind::gtk);
    ASSERT_TRUE(app && app->activate(30));
    const auto focused = app->focused();
    ASSERT_TRUE(focused);
    entry = *focused;

    // Five rewrites gather drafts; nothing is distilled and nothing is announced yet.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE("rewrite " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(rewrite(kRounds[i], i + 1));
    }
    turnUntil([] { return false; }, 1);
    EXPECT_EQ(standIn->countRequests("v1/learn"), 0u);
    EXPECT_TRUE(server->calls().empty());

    // The sixth makes the first profile at the stand-in and brings the notice.
    ASSERT_NO_FATAL_FAILURE(rewrite(kRounds[5], 6));
    ASSERT_TRUE(turnUntil([&] { return standIn->countRequests("v1/learn") == 1; }, 30)) << "no distillation";
    ASSERT_TRUE(turnUntil([&] { return logged("memory: profile updated — 6 samples seen"); }, 30));
    ASSERT_TRUE(turnUntil([&] { return !server->calls().empty(); }, 15)) << "no notice was posted";
    const auto noticeAt = server->arrivals().front();
    const QList<QVariant> args = server->calls().front().arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), "Lumeno");
    EXPECT_EQ(args[3].toString(), "Your writing profile is ready");
    EXPECT_EQ(args[4].toString(), "Lumeno now writes in your style. See what it noticed.");

    // The reveal opens 4.5 s after the change that made the profile (the notice went out just
    // after that change), its window of its own, with the drafts it learnt from.
    std::vector<WindowBox> reveal;
    ASSERT_TRUE(turnUntil([&] { return !(reveal = windowsOfWidth(kRevealWidth)).empty(); }, 15)) << "no reveal";
    const double after = std::chrono::duration<double>(NoticeServer::Clock::now() - noticeAt).count();
    EXPECT_GT(after, 4.0) << "the reveal came " << after << " s after the notice";
    EXPECT_LT(after, 9.0) << "the reveal came " << after << " s after the notice";
    EXPECT_EQ(reveal.size(), 1u);
    EXPECT_TRUE(logged("profile reveal shown"));
    EXPECT_TRUE(named("It has learned how you write").has_value());
    EXPECT_TRUE(turnUntil([&] { return named("From 6 of your own drafts. Every rewrite from here on carries this, so the "
                                             "results sound like you rather than like a model.")
                                           .has_value(); },
                          5));

    // "See the whole profile" closes it and opens the main window on "Your writing", whose second
    // tab shows the profile.
    ASSERT_NO_FATAL_FAILURE(clickNamed("See the whole profile"));
    ASSERT_TRUE(turnUntil([&] { return mainWindowOn("Your writing"); }, 15)) << "not on Your writing";
    EXPECT_TRUE(turnUntil([&] { return windowsOfWidth(kRevealWidth).empty(); }, 10)) << "the reveal stayed open";
    ASSERT_NO_FATAL_FAILURE(clickNamed("What Lumeno has learned"));
    EXPECT_TRUE(turnUntil([&] { return named("Learned from 6 of your drafts.").has_value(); }, 10))
        << "the learnt profile is not shown; names with drafts:" << namesWith("drafts");

    // The notice's click, from the server that took it, opens "Your writing" from another tab...
    ASSERT_TRUE(goTo("Overview")) << "the sidebar did not go to Overview";
    const uint id = NoticeServer::kFirstId;
    ASSERT_TRUE(serverBus->send(actionInvoked(id, QStringLiteral("default"))));
    EXPECT_TRUE(turnUntil([&] { return mainWindowOn("Your writing"); }, 10)) << "the click did not open Your writing";

    // ...and with the main window closed, after going to Overview again.
    ASSERT_TRUE(goTo("Overview")) << "the sidebar did not go to Overview";
    ASSERT_TRUE(closeWindow(windowsOfWidth(kMainWidth).front().id));
    ASSERT_TRUE(turnUntil([&] { return windowsOfWidth(kMainWidth).empty(); }, 10)) << "the main window stayed";
    ASSERT_TRUE(serverBus->send(actionInvoked(id, QStringLiteral("default"))));
    EXPECT_TRUE(turnUntil([&] { return mainWindowOn("Your writing"); }, 10)) << "the click did not reopen Your writing";

    // One profile, one notice, one reveal: nothing more comes while the program runs on.
    turnUntil([] { return false; }, 6);
    EXPECT_EQ(server->calls().size(), 1u);
    EXPECT_EQ(standIn->countRequests("v1/learn"), 1u);
    EXPECT_EQ(occurrences(log(), "profile reveal shown"), 1u);
    EXPECT_TRUE(windowsOfWidth(kRevealWidth).empty());
}

}  // namespace
}  // namespace scrivlet::live
