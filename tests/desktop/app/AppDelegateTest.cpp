/*
 * Launches an AppDelegate on fakes and checks what it asks of them, in which order and when. The
 * fakes share one list of calls, each adding a name as it is used, and most tests clear that list
 * after the launch and compare what comes next. Time belongs to the fixture environment: nothing
 * delayed or queued happens until a test calls advance or runPending, so a delay can be checked
 * just before and just at its end. Events from outside are played by running the observers and
 * callbacks that the delegate registered during its launch, which is why a launch comes first. The
 * quit test is the exception and measures real time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/account/ServiceAnswers.h"
#include "core/formats/LogCapture.h"
#include "desktop/app/AppDelegate.h"
#include "desktop/app/FakeParts.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::app {
namespace {

using platform::Seconds;
using testing::Calls;
using testing::FakeParts;

// One set of fakes serves the whole test, even where a loop launches several delegates. Flags,
// notices and calls left by one round are therefore still there in the next, and each loop resets
// those it reads.
class AppDelegateTest : public ::testing::Test {
protected:
    AppDelegateTest()
        : calls(std::make_shared<Calls>()),
          parts(std::make_shared<FakeParts>(calls)),
          signIn(std::make_shared<testing::FakeSignIn>(calls)),
          onboarding(std::make_shared<testing::FakeOnboarding>(calls)),
          mainWindow(std::make_shared<testing::FakeMain>(calls)),
          panes(std::make_shared<testing::FakePanes>(calls)),
          rules(std::make_shared<testing::FakeRules>(calls)),
          pill(std::make_shared<testing::FakePill>(calls)),
          welcomeBack(std::make_shared<testing::FakeWelcomeBack>(calls)) {}

    // Returned by value, so a test can take a single window out, as the one without the main
    // window does, and leave the fixture's own set whole.
    Seams allSeams() const { return Seams{signIn, onboarding, mainWindow, panes, rules, pill, welcomeBack}; }

    // The default facts mean a launch that is neither at login nor just after an install. Callers
    // keep the returned pointer while they move the clock, so that the delegate is still there
    // when its timers come due.
    std::shared_ptr<AppDelegate> launch(Seams seams, AppDelegate::LaunchFacts facts = {}) {
        auto d = AppDelegate::create(parts, std::move(seams), facts);
        d->launch();
        return d;
    }
    // The calls recorded from `from` on (from the start when empty).
    Calls since(const std::string& from) const {
        // The first match itself is part of the result. A name that was never recorded gives an
        // empty list.
        auto it = std::find(calls->begin(), calls->end(), from);
        return Calls(it, calls->end());
    }
    bool called(const std::string& what) const { return std::count(calls->begin(), calls->end(), what) > 0; }
    long count(const std::string& what) const { return std::count(calls->begin(), calls->end(), what); }
    // Matches whole lines, over everything logged since the fixture was made. Loops that launch
    // repeatedly count from a mark or allow for the earlier rounds.
    long logged(const std::string& line) const {
        auto m = log.messages();
        return std::count(m.begin(), m.end(), line);
    }
    static std::string greeting(HotkeyMonitor::Trigger t = HotkeyMonitor::Trigger::doubleRightCommand) {
        return "Lumeno is running  ·  " + std::string(HotkeyMonitor::label(t)) + " in any text field";
    }

    // Declared first, so that the fixture's clock and queue are in place before the fakes are made
    // and go away after them.
    platform::fixture::FixtureEnvironment env;
    scrivlet::testing::LogCapture log;
    // Must stay above the fakes: members are initialised in the order of their declaration, and
    // each fake is handed this pointer.
    std::shared_ptr<Calls> calls;
    std::shared_ptr<FakeParts> parts;
    std::shared_ptr<testing::FakeSignIn> signIn;
    std::shared_ptr<testing::FakeOnboarding> onboarding;
    std::shared_ptr<testing::FakeMain> mainWindow;
    std::shared_ptr<testing::FakePanes> panes;
    std::shared_ptr<testing::FakeRules> rules;
    std::shared_ptr<testing::FakePill> pill;
    std::shared_ptr<testing::FakeWelcomeBack> welcomeBack;
};

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrder) {
    auto d = launch(allSeams());
    // Up to the routing of the last step; the crash upload (5) and the signal flush (28) are
    // timers, checked below.
    Calls upToRouting(calls->begin(), std::find(calls->begin(), calls->end(), "askLogin"));
    // The whole list is compared, so a new step in the launch, or two steps changing places, fails
    // here until the list is changed with it. Work given to the background appears under the name
    // of its task.
    const Calls expected{
        "panes.noticeOpen", "panes.startNotice",                   // 1
        "observe LumenoRewriteDidFinish",                          // 2
        "originalURL",                                             // 3
        "claimSingleInstance",                                     // 4
        "offerToMove",                                             // 6
        "installSecretStore", "installHooks", "migrateSettings",   // 7-9
        "decideLoginGate", "createRewriter", "logPanelGeometry",   // 10-12
        "buildStatusItem", "background guard warm-up",             // 13, then the patterns
        "connectPanel", "panes.reveal",                            // 14, 15
        "observe ScrivletMemoryDidChange",                         // 16
        "observe io.harborkit.scrivlet.accountChanged",            // 17
        "observe io.harborkit.scrivlet.modelStateChanged",         // the service's model
        "observe io.harborkit.scrivlet.installForgotten",          // the service forgot the token
        "observe io.harborkit.scrivlet.tokenMissing",              // the keyring lost the token
        "observe io.harborkit.scrivlet.serviceNotSaved",           // the service kept no change
        "observe io.harborkit.scrivlet.settingsSaveChanged",       // nor did the disk
        "observe io.harborkit.scrivlet.signOutPendingChanged",     // nor did the service a sign-out
        "createMonitor",                                           // 18
        "observe platform.workspace.didActivateApplication",       // 19
        "observe platform.workspace.didWake", "observe platform.workspace.screensDidWake",
        "observe platform.workspace.screensChanged",               // 20
        "listenForRelaunch",                                       // 21
        "setOnLogInNeeded", "main.whenSignedOut", "signIn.onSignedIn", "rules.handToMain",
        "panes.handToMain",                                        // 22
        "panes.settings",                                          // 23
        "onboarding.hasAccessibility", "setStandIn", "onboarding.practiceField",  // 24-26
        "background account", "ensureRegistered", "refreshAccount",              // 27
    };
    EXPECT_EQ(upToRouting, expected);
    // Tag 1 marks the line that names the trigger. With nothing wrong to report it is the first in
    // the menu.
    EXPECT_EQ(parts->lastMenu.front().tag, 1);

    // The account task's second half runs on the main queue.
    env.runPending();
    // The launch above stopped at the gate's first question. Once the queue has run, the account
    // is known, the gate is asked again, and only then do the account's data start.
    auto after = since("askLogin known");
    EXPECT_EQ((Calls{after.begin(), after.begin() + 3}), (Calls{"askLogin known", "startAccountData", "background signal flush"}));

    EXPECT_FALSE(called("background crash reports"));
    env.advance(Seconds(19.9));
    EXPECT_FALSE(called("background crash reports"));
    // This tenth brings the clock to 20 s exactly, when the crash reports are due.
    env.advance(Seconds(0.1));
    EXPECT_TRUE(called("sendCrashReports"));
    const auto flushes = parts->flushes;
    // Twenty seconds have gone already, so this reaches 1800 s after the launch, the half hour at
    // which one more flush is due.
    env.advance(Seconds(1800 - 20));
    EXPECT_EQ(parts->flushes, flushes + 1);
}

TEST_F(AppDelegateTest, ASecondCopyHandsTheGreetingOverAndEnds) {
    for (bool bus : {true, false}) {
        SCOPED_TRACE(bus);
        calls->clear();
        // A refused claim ends the launch at step 4. The steps after it, from the move offer on,
        // must not run, since the first copy is using the same settings and status item.
        parts->claim = false;
        parts->bus = bus;
        auto d = launch(allSeams());
        const Calls expected{"panes.noticeOpen", "panes.startNotice", "observe LumenoRewriteDidFinish", "originalURL",
                             "claimSingleInstance", "sendRelaunchSignal", "terminate"};
        EXPECT_EQ(*calls, expected);
        // Well past the 20 s of the crash upload, to show that the copy that ended has left no
        // timer behind.
        env.advance(Seconds(30));
        EXPECT_FALSE(called("sendCrashReports"));
        EXPECT_GE(logged("✗ another instance is already running — handing the greeting to it"), 1);
        // The log is not cleared between rounds, so the round with a bus has to come first: the
        // line it must not find is written by the round without one.
        EXPECT_EQ(logged("no session bus — the running copy cannot be told"), bus ? 0 : 1);
    }
}

TEST_F(AppDelegateTest, TheRunningCopyGreetsOnlyWhileThePanelIsFree) {
    auto d = launch(allSeams());
    env.advance(Seconds(1));  // past the launch's own routing
    calls->clear();
    struct Case {
        bool visible, busy, greets;
    };
    // Either a panel on screen or a rewrite under way is enough to drop the greeting. The window
    // is brought back in all three cases.
    for (auto c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        parts->notices.clear();
        parts->visible = c.visible;
        parts->busy = c.busy;
        // Plays the signal of a second copy, by way of the listener that the launch registered.
        parts->relaunch();
        env.advance(Seconds(1));  // nothing is queued for later either
        if (c.greets) EXPECT_EQ(parts->notices, (std::vector<std::pair<std::string, bool>>{{greeting(), false}}));
        else EXPECT_TRUE(parts->notices.empty());
        // and the program reopens on the window it showed
        EXPECT_EQ(since("main.restore"), (Calls{"main.restore", "main.overview"}));
        calls->clear();
    }
    // The greeting names the trigger chosen since.
    parts->visible = parts->busy = false;
    parts->notices.clear();
    // The greeting is put together when the signal comes, not at launch, so the newly picked
    // trigger is in it without a restart.
    panes->pickTrigger(HotkeyMonitor::Trigger::doubleRightOption);
    parts->relaunch();
    EXPECT_EQ(parts->notices.at(0).first, greeting(HotkeyMonitor::Trigger::doubleRightOption));
}

TEST_F(AppDelegateTest, LaunchRoutesToOneWindowThroughItsSeam) {
    using Ask = LoginGate::Ask;
    struct Case {
        const char* name;
        Ask ask;
        bool trusted, installed, seen, loginItem;
        std::optional<double> noteAge;  // seconds since the permission page relaunched the program
        const char* shown;              // the window call, or "" for none
        bool delayed = false;           // after 0.6 s
    };
    // The gate comes first. Once it lets the launch pass, a missing permission, a fresh install or
    // an unseen onboarding is each enough for the onboarding window; with none of them the main
    // window follows after 0.6 s, or nothing at login. A permission page's note less than 300 s
    // old resumes the onboarding, and at 300 s it no longer counts, so that row ends as an
    // ordinary launch.
    const Case cases[] = {
        {"sign in now", Ask::show, true, false, true, false, {}, "signIn.show"},
        // The account task, which the fakes finish at once, then routes.
        {"waits for the account", Ask::wait, true, false, true, false, {}, "main.overview"},
        {"untrusted", Ask::skip, false, false, true, false, {}, "onboarding.show"},
        {"just installed", Ask::skip, true, true, true, false, {}, "onboarding.show"},
        {"not seen", Ask::skip, true, false, false, false, {}, "onboarding.show"},
        {"all set", Ask::skip, true, false, true, false, {}, "main.overview", true},
        {"at login", Ask::skip, true, false, true, true, {}, ""},
        {"resumed 299 s on", Ask::skip, false, false, true, false, 299, "onboarding.resume"},
        {"resumed 300 s on", Ask::skip, true, false, true, false, 300, "main.overview", true},
    };
    const std::vector<std::string> windows{"signIn.show", "onboarding.show", "onboarding.resume", "main.overview"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool withSeams : {true, false}) {
            SCOPED_TRACE(withSeams);
            calls->clear();
            // The log runs on through all the rounds, so the lines of this one are those after the
            // mark.
            const auto mark = log.messages().size();
            parts->ask = c.ask;
            parts->asked = c.ask == Ask::show;
            parts->trusted = c.trusted;
            onboarding->seen = c.seen;
            if (c.noteAge) {
                // The note is stamped and the clock moved on before the launch, so the delegate
                // finds a note of exactly the age in the table.
                onboarding->resumeNoteAt = platform::Clock::current().monotonic();
                env.clock().advance(Seconds(*c.noteAge));
            }
            auto d = launch(withSeams ? allSeams() : Seams{}, {c.loginItem, c.installed});
            // Stays true after the answer has come: it tells that the launch had to wait, not that
            // it is still waiting.
            EXPECT_EQ(d->launchWaited(), c.ask == Ask::wait);  // until the account task's answer
            auto shownNow = [&] {
                std::vector<std::string> out;
                for (const auto& call : *calls)
                    if (std::find(windows.begin(), windows.end(), call) != windows.end()) out.push_back(call);
                return out;
            };
            // Just short of 0.6 s. The undelayed windows must be there by now and the delayed ones
            // not yet; the next hundredth brings those.
            env.advance(Seconds(0.59));
            const std::vector<std::string> none;
            const std::vector<std::string> expected = *c.shown ? std::vector<std::string>{c.shown} : none;
            if (withSeams) { EXPECT_EQ(shownNow(), c.delayed ? none : expected); }
            env.advance(Seconds(0.01));
            if (withSeams) {
                EXPECT_EQ(shownNow(), expected);
            } else {
                // Without the seams the onboarding flags read "never seen": a launch that is not
                // held by the gate routes to onboarding, which logs its one line.
                std::string window = c.ask == Ask::show ? "sign-in window" : "onboarding window";
                auto m = log.messages();
                m.erase(m.begin(), m.begin() + mark);
                EXPECT_EQ(std::count(m.begin(), m.end(), window + ": not built yet — nothing shown"), 1);
                EXPECT_EQ(std::count(m.begin(), m.end(), "main window: not built yet — nothing shown"), 0);
            }
            // The announcements and the listener start on every route.
            EXPECT_TRUE(called("startAnnouncements"));
            // The keyboard listener needs the permission, so an untrusted launch leaves it to the
            // permission poll.
            EXPECT_EQ(called("startMonitor"), c.trusted);
            // The next row may have no note of its own and would otherwise resume the onboarding
            // on this one.
            onboarding->resumeNoteAt.reset();
        }
    }
}

TEST_F(AppDelegateTest, WithoutTheMainWindowItsStepLogsOneLine) {
    Seams seams = allSeams();
    seams.main = nullptr;
    auto d = launch(seams);
    // The launch is an ordinary one, so its window step comes at 0.6 s, and a second is enough to
    // see it log its line once.
    env.advance(Seconds(1));
    EXPECT_EQ(logged("main window: not built yet — nothing shown"), 1);
}

TEST_F(AppDelegateTest, ASignInLeadsOnAsTheGateAnswers) {
    using After = LoginGate::AfterSignIn;
    struct Case {
        After next;
        // The first two lists both count from the sign-in, so the second repeats the first and
        // adds what came within 0.35 s. The third starts afresh when the onboarding finishes.
        Calls atOnce, after035, onFinish;  // onFinish: as onboarding finishes
    };
    const Case cases[] = {
        {After::welcomeBack, {"main.overview"}, {"main.overview", "welcomeBack.present"}, {}},
        {After::permissions, {"onboarding.show", "onboarding.permissionPage"}, {"onboarding.show", "onboarding.permissionPage"},
         {"notice"}},
        {After::onboarding, {"onboarding.show"}, {"onboarding.show"}, {"notice", "main.overview"}},
    };
    for (const auto& c : cases) {
        parts->trusted = false;  // no window at launch
        auto d = launch(allSeams());
        env.advance(Seconds(1));
        calls->clear();
        // The launch may have set this callback itself. Cleared here, it can only be the one that
        // the sign-in sets.
        onboarding->finished = nullptr;
        parts->next = c.next;
        d->afterSignIn();
        EXPECT_TRUE(d->lastSignedIn());
        EXPECT_EQ(*calls, c.atOnce);
        env.advance(Seconds(0.35));
        EXPECT_EQ(*calls, c.after035);
        // The welcome back opens no onboarding, so there is no finish to play.
        if (!onboarding->finished) continue;
        calls->clear();
        onboarding->finished();
        EXPECT_EQ(*calls, c.onFinish) << "at once";
        // Checked again a second later, to show that a finish after the permission page leads to
        // the notice alone and to no late window.
        env.advance(Seconds(1));
        EXPECT_EQ(*calls, c.onFinish);
    }
}

TEST_F(AppDelegateTest, ThePermissionPollInstallsTheListenerAfterTheGrant) {
    for (bool recovers : {true, false}) {
        SCOPED_TRACE(recovers);
        calls->clear();
        parts->startTimes.clear();
        const auto mark = log.messages().size();
        parts->trusted = false;
        // The answers to the attempts at starting the listener, in order: four from the poll and a
        // fifth from the listener's own start. In the second row that last one fails too.
        parts->starts = recovers ? std::deque<bool>{false, false, false, true, true}
                                 : std::deque<bool>{false, false, false, false, false};
        auto d = launch(allSeams());
        const double t0 = std::chrono::duration<double>(env.clock().monotonic().time_since_epoch()).count();
        const auto wall0 = env.clock().now();
        env.advance(Seconds(10));
        // While the permission is missing the poll only asks for it; no attempt at the listener is
        // made.
        EXPECT_TRUE(parts->startTimes.empty());
        parts->trusted = true;
        env.advance(Seconds(10));
        std::vector<double> at;
        for (double t : parts->startTimes) at.push_back(t - t0);
        // Ticks every 1.5 s: the first after the grant at 10.5 s; the fourth attempt hands over to
        // the listener's start, which tries once more.
        const std::vector<double> expected{10.5, 12, 13.5, 15, 15};
        ASSERT_EQ(at.size(), expected.size());
        for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], expected[i], 1e-6);
        auto m = log.messages();
                m.erase(m.begin(), m.begin() + mark);
        // The log folds the repeats into one line and its count.
        auto retry = std::find(m.begin(), m.end(), "event tap not available yet after the grant — retrying");
        ASSERT_NE(retry, m.end());
        ASSERT_NE(retry + 1, m.end());
        // Three refused attempts give one line and two repeats. The fourth writes no such line
        // even when it is refused, because it hands over whichever way it ends.
        EXPECT_EQ(*(retry + 1), "  ⤷ the line above repeated 2 more times");
        // The poll ends in both rounds. A listener that cannot be started is reported once and not
        // tried forever.
        EXPECT_FALSE(d->isPolling());
        if (recovers) {
            EXPECT_EQ(std::count(m.begin(), m.end(), "✓ event tap installed — app is armed"), 1);
            ASSERT_TRUE(parts->armedAt);
            // One second after the successful start at 15 s, counted by the wall clock from the
            // launch.
            EXPECT_NEAR(std::chrono::duration<double>(*parts->armedAt - wall0).count(), 16, 1e-6);
            EXPECT_TRUE(called("pill.start"));
            EXPECT_TRUE(d->hasHealthTimer());
        } else {
            EXPECT_TRUE(called("failure Could not install the keyboard listener."));
            EXPECT_EQ(std::count(m.begin(), m.end(), "✗ CGEvent.tapCreate returned nil — missing Accessibility/Input Monitoring"), 1);
            EXPECT_FALSE(parts->armedAt);
            EXPECT_FALSE(d->hasHealthTimer());
            EXPECT_FALSE(called("pill.start"));
        }
        // Left set, the first round's time would make the second look armed.
        parts->armedAt.reset();
    }
}

TEST_F(AppDelegateTest, TheHealthCheckRunsEveryFiveSeconds) {
    auto d = launch(allSeams());  // trusted: the listener starts at once
    EXPECT_EQ(count("checkTap"), 0);
    env.advance(Seconds(4.9));
    EXPECT_EQ(count("checkTap"), 0);
    env.advance(Seconds(0.1));
    EXPECT_EQ(count("checkTap"), 1);
    // This brings the clock to 15 s, so the checks at 10 s and 15 s join the one at 5 s.
    env.advance(Seconds(10));
    EXPECT_EQ(count("checkTap"), 3);
    // A wake checks at once too.
    parts->observers.at("platform.workspace.didWake")();
    EXPECT_EQ(count("checkTap"), 4);
    // The same wake drops the remembered place of the panel, as the screens may have changed
    // during the sleep.
    EXPECT_TRUE(called("forgetPanelPosition"));
}

TEST_F(AppDelegateTest, TheDoubleTapWaitsForThePillsHandOffOnlyWhereThePanelSpringsOutOfIt) {
    // Put in place before the launch, so that the delegate finds this desktop and its compositor
    // switch from the start.
    platform::fixture::FixtureDesktop desktop(env.clockPtr());
    desktop.install();
    auto d = launch(allSeams());
    struct Case {
        bool consumed, pillShown, compositor;
        double fireAfter;  // < 0: no fire
    };
    // The pause of 0.16 s needs both the pill on screen and a compositor; without either the
    // rewrite starts at once. An onboarding window that takes the double tap comes before both,
    // and then nothing starts at all.
    for (auto c : {Case{false, false, true, 0}, Case{false, true, true, 0.16}, Case{false, true, false, 0},
                   Case{false, false, false, 0}, Case{true, true, true, -1}, Case{true, true, false, -1}}) {
        SCOPED_TRACE(::testing::Message() << "consumed " << c.consumed << " pill " << c.pillShown << " compositor "
                                          << c.compositor);
        calls->clear();
        onboarding->takesTrigger = c.consumed;
        pill->shown = c.pillShown;
        desktop.setCompositor(c.compositor);
        // Hides the fixture's log of the same name, so that the counts below are those of this one
        // case.
        scrivlet::testing::LogCapture log;
        parts->handOff();
        const auto lines = log.messages();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "double tap taken by the onboarding window \u2014 no rewrite"),
                  c.consumed ? 1 : 0);
        // The pause is in the log, so a measured delay can be told apart from it.
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "double tap while the typing pill shows \u2014 the rewrite starts after its hand-off pause"),
                  c.fireAfter > 0 ? 1 : 0);
        if (c.fireAfter == 0) {
            EXPECT_TRUE(called("fire"));
        } else {
            EXPECT_FALSE(called("fire"));
            // A taken double tap goes through the same wait, which shows that its rewrite is
            // dropped and not merely late.
            env.advance(Seconds(0.159));
            EXPECT_FALSE(called("fire"));
            env.advance(Seconds(0.001));
            EXPECT_EQ(called("fire"), c.fireAfter > 0);
        }
    }
}

TEST_F(AppDelegateTest, ACelebrationWaitsUpToTwentySecondsForAFreePanel) {
    // The panel is freed a millisecond before these times. At 19.499 s one more look at it is
    // still to come and the celebration is shown; at 19.599 s the last look is over, although
    // twenty seconds have not quite passed.
    for (double freeAt : {19.5, 19.6}) {
        SCOPED_TRACE(freeAt);
        parts->notices.clear();
        auto d = launch(allSeams());
        env.runPending();
        parts->visible = true;
        parts->celebration = "🔥 3-day streak!";
        parts->observers.at("LumenoRewriteDidFinish")();
        env.advance(Seconds(freeAt - 0.001));
        EXPECT_TRUE(parts->notices.empty());
        parts->visible = false;
        env.advance(Seconds(5));
        // The second value is true for a celebration, where the launch greeting has false.
        if (freeAt <= 19.5) EXPECT_EQ(parts->notices, (std::vector<std::pair<std::string, bool>>{{"🔥 3-day streak!", true}}));
        else EXPECT_TRUE(parts->notices.empty());
    }
}

TEST_F(AppDelegateTest, ATriggerChangeRenamesTheFirstItemAtOnce) {
    auto d = launch(allSeams());
    EXPECT_EQ(parts->lastMenu.front().title, HotkeyMonitor::label(HotkeyMonitor::Trigger::doubleRightCommand));
    panes->pickTrigger(HotkeyMonitor::Trigger::doubleLeftCommand);
    // Neither the clock nor the queue has moved since the pick: the menu, the listener and the
    // pill have all been told before the pick returns.
    EXPECT_EQ(parts->lastMenu.front().title, HotkeyMonitor::label(HotkeyMonitor::Trigger::doubleLeftCommand));
    EXPECT_EQ(since("setTrigger"), (Calls{"setTrigger", "pill.setTrigger"}));
}

TEST_F(AppDelegateTest, TheSettingsPaneReadsTheTriggerInForceAndAChangeRebuildsClientAndMenu) {
    auto d = launch(allSeams());
    EXPECT_EQ(panes->readTrigger(), HotkeyMonitor::Trigger::doubleRightCommand);
    panes->pickTrigger(HotkeyMonitor::Trigger::doubleRightOption);
    EXPECT_EQ(panes->readTrigger(), HotkeyMonitor::Trigger::doubleRightOption);
    // Emptied so that a filled menu afterwards can only come from a rebuild.
    parts->lastMenu.clear();
    calls->clear();
    panes->changed();
    EXPECT_EQ(count("rebuildClient"), 1);
    EXPECT_FALSE(parts->lastMenu.empty());
}

TEST_F(AppDelegateTest, ASignOutOpensTheSignInWindowOnce) {
    auto d = launch(allSeams());
    env.runPending();
    calls->clear();
    parts->asked = true;
    // What the delegate will find when it loads the account again: a profile that is signed out.
    parts->loaded = Account::Profile{.signedIn = false};
    parts->observers.at(Account::kAccountChanged)();
    EXPECT_EQ(count("signIn.show"), 1);
    EXPECT_EQ(logged("signed out — back to the sign-in window"), 1);
    // The same notice again with the account still signed out. It is the change from signed in
    // that opens the window, not each notice.
    parts->observers.at(Account::kAccountChanged)();
    EXPECT_EQ(count("signIn.show"), 1);
}

// The menu's first line says what is wrong with the rewrite service, above the trigger's name;
// with a model behind it, or an operator's service that says nothing, there is no such line.
TEST_F(AppDelegateTest, TheMenusFirstLineSaysWhenNoServiceOrNoModelRuns) {
    struct Case {
        std::optional<std::string> modelHeader;
        std::optional<std::string> trouble;
        std::optional<std::string> firstLine;
    };
    const std::string couldNot = "The rewrite service could not start: it stopped twice while Lumeno ran";
    // The fourth row has both an echo answer and a service that could not start, and the trouble
    // wins the line. A missing header is not taken as a missing model, so the first row adds
    // nothing.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {"model", std::nullopt, std::nullopt},
        {"echo", std::nullopt, Account::kEchoMenuLine},
        {"echo", couldNot, couldNot},
        {std::nullopt, couldNot, couldNot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modelHeader.value_or("no header") + " / " + c.trouble.value_or("running"));
        // The service's answers are kept for the whole process and not by the delegate, so one
        // row's header would reach into the next.
        Account::testing::resetServiceAnswers();
        auto d = launch(allSeams());
        if (c.modelHeader) {
            Http::Head head;
            head.headers.push_back({"x-scrivlet-model", *c.modelHeader});
            Account::noteServiceHead(head);
            // Taking in the answer and announcing it are two steps here: the test runs the
            // observer by hand, and the delegate then reads what was noted.
            parts->observers.at(Account::kModelStateChanged)();
        }
        calls->clear();
        if (c.trouble) d->serviceTrouble(*c.trouble);
        // A row without trouble looks for a name that is never recorded and so expects none.
        EXPECT_EQ(count("failure " + c.trouble.value_or("-")), c.trouble ? 1 : 0) << "the panel says it at once";
        const auto& menu = parts->lastMenu;
        ASSERT_GE(menu.size(), 2u);
        if (c.firstLine) {
            EXPECT_EQ(menu[0].title, *c.firstLine);
            // The line is there to be read: it is disabled and has no action, and the trigger's
            // line keeps its tag one place further down.
            EXPECT_FALSE(menu[0].enabled);
            EXPECT_EQ(menu[0].action, shell::MenuAction::none);
            EXPECT_EQ(menu[1].tag, 1) << "the trigger's line follows";
        } else {
            EXPECT_EQ(menu[0].tag, 1);
        }
    }
    Account::testing::resetServiceAnswers();
}

// A change the service answered as not saved (its disk is full): the panel says so at once, in the
// service's words, and the menu's first line keeps saying it. A change of the rules is still kept
// on this computer and sent again, and that is said too.
TEST_F(AppDelegateTest, AChangeTheServiceCouldNotSaveIsSaidInThePanelAndTheMenu) {
    Account::testing::resetServiceAnswers();
    auto d = launch(allSeams());
    calls->clear();
    Http::Request request;
    request.url = "http://127.0.0.1:9/v1/rules/personal";
    // The body is a raw string, so the \n near its end is JSON's own escape for a line break. The
    // message shown has lost it: the text ends at "full", and the note about the rules kept here
    // follows directly.
    Account::noteServiceRefusal(request, 507,
                                R"({"type":"error","error":{"type":"storage_error","message":"the change could not be )"
                                R"(saved, so nothing of it was kept: database or disk is full\n"}})");
    parts->observers.at(Account::kServiceNotSaved)();
    const std::string said = "Lumeno\u2019s service: the change could not be saved, so nothing of it was kept: database "
                             "or disk is full" + std::string(Account::kKeptHere);
    EXPECT_EQ(count("failure " + said), 1);
    ASSERT_FALSE(parts->lastMenu.empty());
    EXPECT_EQ(parts->lastMenu[0].title, said);
    parts->observers.at(Account::kServiceNotSaved)();  // the same refusal of a retried sync
    // The same words are not said twice in the panel, or a retried sync would bring it up at each
    // refusal.
    EXPECT_EQ(count("failure " + said), 1);
    Account::testing::resetServiceAnswers();
}

// A setting the disk would not take (here its folder cannot be made) is said in the panel and the
// menu's first line, and saved by the half-minute retry once the disk takes it.
TEST_F(AppDelegateTest, ASettingTheDiskWouldNotTakeIsSaidAndSavedLater) {
    scrivlet::testing::TempDir dir;
    const auto folder = dir / "config" / "Lumeno";
    // A plain file takes the name that the settings folder needs for its parent, so making the
    // folder fails whatever rights the test runs with.
    std::ofstream((dir / "config").string()) << "a file where the folder goes";
    auto store = std::make_shared<platform::FileDefaultsStore>(folder.string());
    // The installed store is shared by the process; the one found here is put back at the end.
    const auto was = platform::Defaults::installedStore();
    platform::Defaults::installStore(store);
    auto d = launch(allSeams());
    env.runPending();
    calls->clear();
    platform::Defaults::standard().setBool("showPill", false);
    parts->observers.at(platform::kSettingsSaveChanged)();
    // Only the start is compared, as the rest of the line depends on the folder, which differs
    // from run to run.
    EXPECT_EQ(std::count_if(calls->begin(), calls->end(),
                            [](const std::string& c) { return c.starts_with("failure Lumeno couldn\u2019t save your settings: the file cannot be written (no settings folder"); }),
              1) << ::testing::PrintToString(*calls);
    ASSERT_FALSE(parts->lastMenu.empty());
    EXPECT_TRUE(parts->lastMenu[0].title.starts_with("Lumeno couldn\u2019t save your settings")) << parts->lastMenu[0].title;

    // With the file gone the folder can be made. The 31 s take the clock past the half-minute
    // retry, and nothing is set again in between, so it is the earlier change that gets saved.
    std::filesystem::remove(dir / "config");
    env.advance(Seconds(31));
    EXPECT_EQ(platform::unsavedSettings(), std::nullopt);
    // A file that is missing or cannot be read counts as empty text, so this fails just as a file
    // without the setting does.
    EXPECT_NE(platform::readFile((folder / "io.harborkit.scrivlet.json").string(), 4096).value_or("").find("showPill"),
              std::string::npos);
    // The notice comes for a save that worked as well, and the rebuilt menu then has to be without
    // the line.
    parts->observers.at(platform::kSettingsSaveChanged)();
    ASSERT_FALSE(parts->lastMenu.empty());
    EXPECT_FALSE(parts->lastMenu[0].title.starts_with("Lumeno couldn\u2019t save")) << parts->lastMenu[0].title;
    platform::Defaults::installStore(was);
}

// A sign-out the service has not taken is said once in a panel and stays the menu's first line
// until the service takes it (or the person signs in again).
TEST_F(AppDelegateTest, ASignOutTheServiceHasNotTakenIsSaidUntilItIs) {
    auto d = launch(allSeams());
    env.runPending();
    calls->clear();
    // Sets the stored mark directly, in place of a real sign-out that the service refused.
    platform::Defaults::standard().setBool(Account::kPendingSignOutKey, true);
    const auto note = Account::pendingSignOutNote();
    ASSERT_TRUE(note);
    parts->observers.at(Account::kSignOutPendingChanged)();
    // The second notice finds the same sign-out still pending and must not open the panel again.
    parts->observers.at(Account::kSignOutPendingChanged)();
    EXPECT_EQ(count("failure " + *note), 1) << ::testing::PrintToString(*calls);
    ASSERT_FALSE(parts->lastMenu.empty());
    EXPECT_EQ(parts->lastMenu[0].title, *note);
    // Told again while it lasts: no token here, so it stays pending.
    env.advance(Seconds(31));
    EXPECT_EQ(parts->lastMenu[0].title, *note);

    Account::dropPendingSignOut();
    parts->observers.at(Account::kSignOutPendingChanged)();
    ASSERT_FALSE(parts->lastMenu.empty());
    EXPECT_NE(parts->lastMenu[0].title, *note);
    // Still one: the end of the trouble clears the menu's line and says nothing in the panel.
    EXPECT_EQ(count("failure " + *note), 1);
}

TEST_F(AppDelegateTest, AServiceThatForgotThisComputerOpensTheSignInWindowWithTheReason) {
    auto d = launch(allSeams());
    env.runPending();
    calls->clear();
    parts->asked = false;  // asked for whatever the gate says
    parts->observers.at(Account::kInstallForgotten)();
    // The fake records a call with a reason under a longer name, so the two counts together show
    // that the window was opened once and not also without its reason.
    EXPECT_EQ(count("signIn.show: " + std::string(Account::kServiceForgotInstall)), 1);
    EXPECT_EQ(count("signIn.show"), 0);

    // A service that could not read its state file says where it kept it: the sign-in window and
    // the menu's first line both say so.
    Http::Head head;
    // The path comes percent-encoded. %C3%B6 is the UTF-8 form of ö and is shown as that letter,
    // while %1B[2J, a terminal's escape sequence, is left out whole, so the path shown ends at
    // 2026.
    head.headers = {{"x-scrivlet-model", "echo"},
                    {"x-scrivlet-state", "afresh"},
                    {"x-scrivlet-state-kept", "/home/b%C3%B6/service.sqlite3.unreadable-2026%1B[2J"}};
    Account::noteServiceHead(head);
    calls->clear();
    parts->observers.at(Account::kInstallForgotten)();
    const std::string said = "Lumeno\u2019s service could not read its state file and started afresh; the file is kept as "
                             "/home/b\u00F6/service.sqlite3.unreadable-2026. Sign in again to carry on; the rules on "
                             "this computer are kept.";
    EXPECT_EQ(count("signIn.show: " + said), 1);
    ASSERT_FALSE(parts->lastMenu.empty());
    EXPECT_EQ(parts->lastMenu[0].title, said);
    Account::testing::resetServiceAnswers();
}

TEST_F(AppDelegateTest, QuitWaitsForTheLastFlushAtMostTwoSeconds) {
    auto d = launch(allSeams());
    // The flush has to run on a thread of its own here, because the quit blocks its caller and the
    // fixture's clock stands still meanwhile. That is why this test measures with the steady
    // clock.
    parts->threads = true;
    // A flush that answers returns the wait at once.
    auto start = std::chrono::steady_clock::now();
    d->willTerminate();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));

    // One that never answers is left behind after the bound.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Both flags are shared pointers copied into the body, which goes on after willTerminate has
    // returned. The test lets it go at the end and waits for this flag, so that the thread is not
    // left running into the next test.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    parts->flushBody = [release, finished] {
        while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        *finished = true;
    };
    start = std::chrono::steady_clock::now();
    d->willTerminate();
    const auto took = std::chrono::steady_clock::now() - start;
    // A little under the two seconds, for the grain of the timers. The upper bound is wide for a
    // busy machine, yet still proves the wait ended by itself, as the flush is not released until
    // later.
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::milliseconds(6000));  // never the flush's own end, whatever the load
    *release = true;
    while (!*finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(AppDelegateTest, MenuActions) {
    auto d = launch(allSeams());
    env.runPending();
    calls->clear();
    d->menuAction(shell::MenuAction::copyFieldReport);
    d->menuAction(shell::MenuAction::quit);
    EXPECT_EQ(*calls, (Calls{"copyToClipboard", "terminate"}));
    // Whether the copy took is the copy's to say (the fake's takes nothing): the delegate claims nothing.
    EXPECT_EQ(logged("field report copied to the clipboard"), 0);

    // The desktop's switch at once; its settings half a second later, only when the switch's
    // write was refused (a switch the program turned on leaves the settings nothing to show).
    for (const bool switchedOn : {false, true}) {
        SCOPED_TRACE(switchedOn);
        // Decides whether the fake's switch takes. The delegate looks at the result half a second
        // later and not at the time of the request.
        parts->trustOnRequest = switchedOn;
        calls->clear();
        d->menuAction(shell::MenuAction::openAccessibility);
        EXPECT_EQ(*calls, Calls{"requestTrust"});
        env.advance(Seconds(0.499));
        EXPECT_EQ(*calls, Calls{"requestTrust"});
        env.advance(Seconds(0.001));
        EXPECT_EQ(*calls, (switchedOn ? Calls{"requestTrust"} : Calls{"requestTrust", "openAccessibilitySettings"}));
        env.advance(Seconds(5));
        // Five seconds on the settings have still been opened once at most, so the delayed look is
        // not repeated.
        EXPECT_EQ(std::count(calls->begin(), calls->end(), "openAccessibilitySettings"), switchedOn ? 0 : 1);
    }

    // Opening the menu flushes the signals.
    const auto flushes = parts->flushes;
    d->menuWillOpen();
    EXPECT_EQ(parts->flushes, flushes + 1);
}

}  // namespace
}  // namespace scrivlet::app
