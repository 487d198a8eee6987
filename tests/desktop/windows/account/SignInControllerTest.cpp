// The sign-in window's logic over a fake account on the virtual clock: stages, notes and button
// titles, the busy guard, polling and its limit, late answers, the completion hand-over and the
// check of the page the service names.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "core/account/ServiceAnswers.h"
#include "core/account/SignInTexts.h"
#include "core/formats/LogCapture.h"
#include "desktop/windows/account/SignInController.h"
#include "platform/Pasteboard.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::account {
namespace {

using Stage = SignInController::Stage;
// Held as std::string so that they fit the string and optional fields of the tables and compare
// directly with the column's texts.
const std::string kBrowserButton(SignInTexts::kBrowserButton);
const std::string kOffline(SignInTexts::kOfflineLine);

// Answers the controller from fields a test sets in advance and records what was asked of it. The
// counters run for the life of the object, so a test that signs in twice with one fake must count
// polls from where the first round ended.
class FakeAccount final : public SignInAccount {
public:
    bool up = true;
    Account::BrowserStart start = Account::BrowserStarted{"st-1", "https://example.com/signin/app?s=st-1"};
    int doneAtPoll = -1;  // the poll that reports done (1-based); never when -1
    std::optional<Account::Profile> who;
    std::optional<LoginGate::Era> installEra;

    int starts = 0, polls = 0, stops = 0;
    std::vector<std::string> opened;

    bool reachable() override { return up; }
    Account::BrowserStart startBrowserSignIn() override {
        ++starts;
        return start;
    }
    // Counts first and compares afterwards. With doneAtPoll at 3 the answers are false, false,
    // true, and a fourth poll would be false again; -1 can never match a count that starts at 1.
    bool browserSignInDone(const std::string&) override { return ++polls == doneAtPoll; }
    void stopBrowserSignIn() override { ++stops; }
    // Uses the real check instead of a canned answer, so the test of refused pages exercises the
    // actual rule.
    bool safeToOpen(const std::string& url) override { return Account::safeToOpen(url); }
    std::optional<std::string> openerFailure;  // what the opener says; none: the page opens
    std::optional<std::string> openPage(const std::string& url) override {
        // Recorded before the outcome is known, so a failed attempt counts as well.
        opened.push_back(url);
        return openerFailure;
    }
    std::optional<Account::Profile> profile() override { return who; }
    // Differs from the host in the default start answer, which lets a test tell the configured
    // site from the page that was really opened.
    std::string webHost() override { return "lumeno.example"; }
    std::string webPage(std::string_view path) override { return "https://lumeno.example" + std::string(path); }
    std::optional<LoginGate::Era> era() override { return installEra; }
    bool noKeyring = false;
    bool forgetsAtExit() override { return noKeyring; }
};

class SignInControllerTest : public ::testing::Test {
protected:
    // Declared first and therefore destroyed last, after the controller whose timers and queued
    // answers run on it.
    platform::fixture::FixtureEnvironment env;
    std::shared_ptr<FakeAccount> account = std::make_shared<FakeAccount>();
    std::deque<std::function<void()>> jobs;  // the workers' calls, run when the test says
    int rebuilds = 0, closes = 0, signedIn = 0;
    bool completed = false;
    std::shared_ptr<SignInController> controller;

    // Builds a new controller around the current fake. A test that replaces account must call this
    // again, since the old controller keeps the fake it was created with.
    void make() {
        SignInController::Hooks hooks;
        hooks.rebuild = [this] { ++rebuilds; };
        hooks.closeWindow = [this] {
            ++closes;
            // Plays the window's part: closing it reports back to the controller, so the close
            // hook re-enters the controller that called it.
            controller->closed();
        };
        // Read each time the controller asks, not fixed when the hooks are made.
        hooks.everCompleted = [this] { return completed; };
        hooks.background = [this](std::string, std::function<void()> body) { jobs.push_back(std::move(body)); };
        controller = SignInController::create(account, hooks);
        controller->setOnSignedIn([this] { ++signedIn; });
    }
    void SetUp() override { make(); }

    // Runs the workers' calls waiting now and applies their answers.
    void work() {
        // A job is taken off the queue before it runs, so it may add others, and those run in this
        // loop too. Calls queued later, by the answers applied in runPending, wait for the next
        // work().
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
        env.runPending();
    }
    // Brings the controller to the point where the start answer has been applied. The first work()
    // settles the reachability check that show() asks for, so its note is in place before the
    // button is pressed; the second carries the start itself.
    void startSignIn() {
        controller->show(false);
        work();
        controller->primary();
        work();
    }
    // One poll: the 2 s wait, the worker's call, its answer.
    void pollOnce() {
        // Moving the clock only makes the poll due and queues its call. Without the work() that
        // follows, the poll stays in flight, which the cancel test uses.
        env.advance(platform::Seconds(2));
        work();
    }
};

TEST_F(SignInControllerTest, StartAnswersGiveStageNoteAndButton) {
    struct Case {
        const char* name;
        Account::BrowserStart answer;
        std::optional<LoginGate::Era> era;
        bool everCompleted;
        Stage stage;
        std::optional<std::string> note;
        std::string title;
        std::string button;
        bool serviceAfresh = false;  // the stand-in lost what its state file held
    };
    // Either an existing era or an earlier completion is enough for "Welcome back", and a service
    // that started afresh overrides both. Only the offline answer changes the button to "Try
    // again"; a failure keeps the usual button and shows the service's message, or the general
    // line when that message is empty.
    const std::vector<Case> cases = {
        {"started, fresh install", Account::BrowserStarted{"s", "https://lumeno.example/signin/app?s=s"}, std::nullopt,
         false, Stage::browser, std::nullopt, "Finish in your browser", ""},
        {"failed, new era", Account::BrowserFailed{"This install is blocked."}, LoginGate::Era::newInstall, false,
         Stage::start, "This install is blocked.", "Let\u2019s get you set up", kBrowserButton},
        {"failed without a message", Account::BrowserFailed{""}, std::nullopt, false, Stage::start,
         std::string(Account::kSignInCouldNotStart), "Let\u2019s get you set up", kBrowserButton},
        {"offline, existing era", Account::BrowserOffline{}, LoginGate::Era::existing, false, Stage::start, kOffline,
         "Welcome back to Lumeno", "Try again"},
        {"offline, onboarded", Account::BrowserOffline{}, LoginGate::Era::newInstall, true, Stage::start, kOffline,
         "Welcome back to Lumeno", "Try again"},
        // Nothing of the person's is waiting at a service that started afresh.
        {"offline, onboarded, the service afresh", Account::BrowserOffline{}, LoginGate::Era::existing, true,
         Stage::start, kOffline, "Let\u2019s get you set up", "Try again", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What the service's headers said is kept outside the controller and the fake, so it would
        // leak from one case into the next. It is cleared again after the loop for the tests that
        // follow.
        Account::testing::resetServiceAnswers();
        if (c.serviceAfresh) {
            Http::Head head;
            head.headers = {{"x-scrivlet-model", "echo"}, {"x-scrivlet-state", "afresh"}};
            // Must come before the controller is asked for its column, as the title depends on it.
            Account::noteServiceHead(head);
        }
        account = std::make_shared<FakeAccount>();
        account->start = c.answer;
        account->installEra = c.era;
        completed = c.everCompleted;
        make();
        startSignIn();
        EXPECT_EQ(controller->stage(), c.stage);
        EXPECT_EQ(controller->note(), c.note);
        EXPECT_FALSE(controller->busy());
        const auto column = controller->column();
        EXPECT_EQ(column.note, c.note);
        if (c.stage == Stage::start) {
            EXPECT_EQ(column.title, c.title);
            EXPECT_EQ(column.button, c.button);
            EXPECT_TRUE(column.buttonEnabled);
            EXPECT_TRUE(column.terms);
            // Only a started answer may open a page; a failed or offline one must leave the
            // browser alone and start no polling.
            EXPECT_TRUE(account->opened.empty());
            EXPECT_FALSE(controller->polling());
        } else {
            EXPECT_EQ(column.title, c.title);
            EXPECT_EQ(column.body, "lumeno.example is open in your browser. Sign in there, and this window will notice by itself.");
            EXPECT_TRUE(column.pageLinks);
            EXPECT_FALSE(column.terms);
            EXPECT_EQ(account->opened, std::vector<std::string>{"https://lumeno.example/signin/app?s=s"});
            EXPECT_TRUE(controller->polling());
        }
    }
    Account::testing::resetServiceAnswers();
}

// The second click lands while the first start still waits in the job queue, so it is the busy
// guard that drops it, not a finished start.
TEST_F(SignInControllerTest, ADoubleClickStartsOnceAndTheButtonWaits) {
    controller->show(false);
    controller->primary();
    EXPECT_TRUE(controller->busy());
    EXPECT_EQ(controller->column().button, "Opening your browser\u2026");
    EXPECT_FALSE(controller->column().buttonEnabled);
    controller->primary();
    work();
    EXPECT_EQ(account->starts, 1);
    EXPECT_EQ(controller->stage(), Stage::browser);
    controller->primary();  // nothing to start in the browser stage
    work();
    EXPECT_EQ(account->starts, 1);
}

TEST_F(SignInControllerTest, FourHundredFiftyUnsuccessfulPollsTimeOut) {
    startSignIn();
    // Stops one short of the limit to show that the window is still waiting there; the next poll
    // is the one that ends it.
    for (int i = 0; i < kMaxPolls - 1; ++i) pollOnce();
    EXPECT_EQ(controller->stage(), Stage::browser);
    EXPECT_EQ(account->polls, kMaxPolls - 1);
    // Only one chain: a poll is due once every 2 s, never more.
    EXPECT_EQ(env.queue().timerCount(), 1u);
    pollOnce();
    EXPECT_EQ(account->polls, kMaxPolls);
    EXPECT_EQ(controller->stage(), Stage::start);
    EXPECT_EQ(controller->note(), std::string(kTookTooLong));
    EXPECT_TRUE(controller->column().buttonEnabled);
    // Timing out also stops the listener, exactly once, just as a cancel does.
    EXPECT_EQ(account->stops, 1);
    EXPECT_FALSE(controller->polling());
    // A leftover timer would have had time for 30 more polls in these 60 s, so an unchanged count
    // shows that the chain has ended.
    env.advance(platform::Seconds(60));
    work();
    EXPECT_EQ(account->polls, kMaxPolls);
}

// Covers answers that arrive after the state they belong to has gone: first a poll that outlives a
// cancel, then a start that outlives the window. Both jobs do run and do report success, so it is
// the controller that has to ignore them.
TEST_F(SignInControllerTest, CancelStopsTheListenerAndLateAnswersChangeNothing) {
    account->doneAtPoll = 1;
    startSignIn();
    env.advance(platform::Seconds(2));  // the first poll's call is now in flight
    ASSERT_EQ(jobs.size(), 1u);
    controller->cancel();
    EXPECT_EQ(account->stops, 1);
    EXPECT_EQ(controller->stage(), Stage::start);
    EXPECT_EQ(controller->note(), std::nullopt);
    work();  // that poll reports done: too late
    EXPECT_EQ(controller->stage(), Stage::start);
    // Well past the 1.4 s hand-over delay, so a completion wrongly accepted from the late poll
    // would have shown up by now.
    env.advance(platform::Seconds(10));
    EXPECT_EQ(signedIn, 0);

    // A start in flight when the window closes: its "started" never moves the window on.
    controller->primary();
    ASSERT_EQ(jobs.size(), 1u);
    // Closing during a start clears the busy state as well; otherwise the later start in this test
    // would be dropped by the guard.
    controller->closed();
    work();
    EXPECT_EQ(controller->stage(), Stage::start);
    EXPECT_FALSE(controller->busy());
    EXPECT_FALSE(controller->polling());
    // The one page is from the first sign-in; the late "started" opened nothing.
    EXPECT_EQ(account->opened.size(), 1u);
    env.advance(platform::Seconds(10));
    work();
    // Still the single poll that was in flight at the cancel.
    EXPECT_EQ(account->polls, 1);

    // A later start opens a new page.
    account->start = Account::BrowserStarted{"st-2", "https://example.com/signin/app?s=st-2"};
    // The same controller is used again after closing, and the page must come from the new answer,
    // not from the abandoned one.
    controller->primary();
    work();
    EXPECT_EQ(controller->stage(), Stage::browser);
    EXPECT_EQ(account->opened.back(), "https://example.com/signin/app?s=st-2");
}

TEST_F(SignInControllerTest, CompletionHandsOverOnceEvenWhenClosedMeanwhile) {
    account->doneAtPoll = 3;
    // The empty name makes the confirmation fall back to the address.
    account->who = Account::Profile{true, "ana@example.com", "", std::nullopt};
    startSignIn();
    for (int i = 0; i < 3; ++i) pollOnce();
    ASSERT_EQ(controller->stage(), Stage::done);
    EXPECT_EQ(controller->column().title, "You\u2019re in");
    EXPECT_EQ(controller->column().body, "Signed in as ana@example.com.");
    EXPECT_FALSE(controller->polling());

    env.advance(platform::Seconds(0.5));
    // Closing is not a cancel once the sign-in is done: the stage stays, the listener is not
    // stopped and the hand-over still comes.
    controller->closed();  // the person closes the window during the 1.4 s
    EXPECT_EQ(controller->stage(), Stage::done);
    EXPECT_EQ(account->stops, 0);
    // 0.5 s and 0.89 s make 1.39 s, just short of the 1.4 s delay; the next 0.02 s takes it to
    // 1.41 s and past it. Closing the window therefore neither shortens nor restarts the wait.
    env.advance(platform::Seconds(0.89));
    EXPECT_EQ(signedIn, 0);
    env.advance(platform::Seconds(0.02));
    EXPECT_EQ(signedIn, 1);
    // After the hand-over the controller is back at the start stage, ready for another sign-in.
    EXPECT_EQ(controller->stage(), Stage::start);
    env.advance(platform::Seconds(30));
    work();
    EXPECT_EQ(signedIn, 1);
    EXPECT_EQ(account->polls, 3);
}

TEST_F(SignInControllerTest, TheShownNameFallsBack) {
    EXPECT_EQ(shownName(Account::Profile{true, "a@b.c", "Ana", std::nullopt}), "Ana");
    // An empty name counts as missing here, so the address is used; with neither one, the neutral
    // wording stands in.
    EXPECT_EQ(shownName(Account::Profile{true, "a@b.c", "", std::nullopt}), "a@b.c");
    EXPECT_EQ(shownName(Account::Profile{true, std::nullopt, std::nullopt, std::nullopt}), "your account");
    EXPECT_EQ(shownName(std::nullopt), "your account");
}

TEST_F(SignInControllerTest, APageTheAccountRefusesIsNotOpened) {
    struct Case {
        std::string url;
        bool opens;
    };
    // Plain http passes for the loopback address but not for another host, and schemes other than
    // http and https are refused.
    const std::vector<Case> cases = {
        {"file:///etc/passwd", false},
        {"http://example.com/signin/app", false},
        {"javascript:alert(1)", false},
        {"http://127.0.0.1:8123/signin/app?s=x", true},
        {"https://lumeno.example/signin/app", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        account = std::make_shared<FakeAccount>();
        account->start = Account::BrowserStarted{"s", c.url};
        make();
        startSignIn();
        if (c.opens) {
            EXPECT_EQ(account->opened, std::vector<std::string>{c.url});
            EXPECT_EQ(controller->stage(), Stage::browser);
            continue;
        }
        EXPECT_TRUE(account->opened.empty());
        // The service had already started the sign-in when its page was refused, so the listener
        // has to be stopped and not merely left unused.
        EXPECT_EQ(account->stops, 1);
        EXPECT_EQ(controller->stage(), Stage::start);
        EXPECT_EQ(controller->note(), std::string(Account::kSignInCouldNotStart));
        EXPECT_TRUE(controller->column().buttonEnabled);
        EXPECT_FALSE(controller->polling());
        // Time enough for five polls, had polling been started.
        env.advance(platform::Seconds(10));
        work();
        EXPECT_EQ(account->polls, 0);
    }
}

// The body names the host and port the browser was given, never the web site's configured name.
TEST_F(SignInControllerTest, TheHostShownIsTheOneOpened) {
    // A port written in the address is part of what is shown, while the path and query are
    // dropped. None of these pages is on the plain configured host, so a body built from webHost()
    // would fail every case.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:58975/signin/app?s=s", "127.0.0.1:58975"},
        {"https://id.lumeno.example/signin/app", "id.lumeno.example"},
        {"https://lumeno.example:8443/x", "lumeno.example:8443"},
    };
    for (const auto& [url, host] : cases) {
        SCOPED_TRACE(url);
        account = std::make_shared<FakeAccount>();
        account->start = Account::BrowserStarted{"s", url};
        make();
        startSignIn();
        EXPECT_EQ(controller->column().body,
                  std::string(host) + " is open in your browser. Sign in there, and this window will notice by itself.");
        // The address to copy is offered only when the opener reports a failure.
        EXPECT_EQ(controller->column().address, std::nullopt);
    }
}

TEST_F(SignInControllerTest, ABrowserThatDoesNotOpenLeavesTheAddressToCopy) {
    platform::fixture::FixtureDesktop desktop(env.clockPtr());
    // Makes this the current desktop, and with it the clipboard that copyAddress() finds; after
    // the uninstall below there is none.
    desktop.install();
    testing::LogCapture log;
    const std::string url = "http://127.0.0.1:58975/signin/app?s=s";
    account->start = Account::BrowserStarted{"s", url};
    // A failed opener is not a failed start. The sign-in is live, so the stage moves on and
    // polling runs, and only the instructions change.
    account->openerFailure = "xdg-open ended with status 4";
    startSignIn();

    auto column = controller->column();
    EXPECT_EQ(controller->stage(), Stage::browser);
    EXPECT_EQ(column.body, kBrowserNotOpened);
    EXPECT_EQ(column.address, url);
    EXPECT_EQ(column.copyButton, "Copy");
    EXPECT_TRUE(column.pageLinks);
    EXPECT_TRUE(controller->polling());  // opened by hand, the sign-in is still noticed
    const auto lines = log.messages();
    // The log line names the host and port but leaves out the rest of the address.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "sign-in page not opened in a browser (127.0.0.1:58975): xdg-open ended with status 4"),
              lines.end());

    controller->copyAddress();
    EXPECT_EQ(desktop.pasteboard()->string(platform::PasteboardType::plainText), url);
    EXPECT_EQ(controller->column().copyButton, "Copied");
    // A successful copy shows on the button alone; the note is kept for a copy that failed.
    EXPECT_EQ(controller->note(), std::nullopt);
    EXPECT_EQ(log.messages().back(), "sign-in address copied to the clipboard");

    // The clipboard refuses the write, then there is none: the user is told to copy by hand.
    desktop.pasteboard()->clear();
    desktop.pasteboard()->seal();
    controller->copyAddress();
    EXPECT_EQ(controller->note(), std::string(kCopyNotTaken));
    EXPECT_EQ(log.messages().back(), "sign-in address not copied: the clipboard did not take it");
    desktop.uninstall();
    controller->copyAddress();
    EXPECT_EQ(log.messages().back(), "sign-in address not copied: no clipboard on this desktop");

    // "Open the page again" with a browser that opens now: the usual stage.
    account->openerFailure.reset();
    // Takes effect within the call, with no worker to run first. The page is the same one, so the
    // fake lists its address twice, once for the failed attempt and once for this one.
    controller->openAgain();
    column = controller->column();
    EXPECT_EQ(column.address, std::nullopt);
    EXPECT_EQ(column.body, "127.0.0.1:58975 is open in your browser. Sign in there, and this window will notice by itself.");
    EXPECT_EQ(account->opened, (std::vector<std::string>{url, url}));
}

TEST_F(SignInControllerTest, ReachabilityTurnsTheNoteOnAndOff) {
    account->up = false;
    // True means the window was not showing yet and has been filled. The call further down passes
    // true for a window already up and gets false.
    EXPECT_TRUE(controller->show(false));
    work();
    EXPECT_EQ(controller->note(), kOffline);
    EXPECT_EQ(controller->column().button, "Try again");
    // Brought forward while showing: the note stays, the column is not refilled.
    const int before = rebuilds;
    EXPECT_FALSE(controller->show(true));
    EXPECT_EQ(rebuilds, before);
    EXPECT_EQ(controller->note(), kOffline);
    // The fake reads this when the job runs, so it is the check queued by the second show() that
    // finds the service reachable and takes the note away.
    account->up = true;
    work();
    EXPECT_EQ(controller->note(), std::nullopt);
    EXPECT_EQ(controller->column().button, kBrowserButton);
}

// Without a keyring the sign-in ends with the program: the window says so where the person decides
// to sign in and where it confirms it, never over the browser's instructions.
TEST_F(SignInControllerTest, ASignInThatEndsWithTheProgramSaysWhy) {
    const std::string line(SignInTexts::kForgottenAtExit);
    for (const bool noKeyring : {false, true}) {
        SCOPED_TRACE(noKeyring ? "no keyring" : "a keyring");
        account->noKeyring = noKeyring;
        // The same fake goes through both rounds and its poll count carries on, so done is set to
        // the next poll: the first in round one, the second in round two.
        account->doneAtPoll = account->polls + 1;
        const std::optional<std::string> expected = noKeyring ? std::optional(line) : std::nullopt;
        controller->show(false);
        work();
        EXPECT_EQ(controller->column().forgotten, expected);
        controller->primary();
        work();
        ASSERT_EQ(controller->stage(), Stage::browser);
        EXPECT_EQ(controller->column().forgotten, std::nullopt);
        pollOnce();
        ASSERT_EQ(controller->stage(), Stage::done);
        EXPECT_EQ(controller->column().forgotten, expected);
        // Lets the hand-over happen, which returns the controller to the start stage. Without it
        // the second round would begin in the done stage.
        env.advance(platform::Seconds(kCloseAfterDone));
    }
    EXPECT_NE(line.find("keyring"), std::string::npos);
    account->noKeyring = false;
    // The pose brings up the line even though the fake now has a keyring, so it does not depend on
    // the account's answer.
    controller->poseForReview("noKeyring");
    EXPECT_EQ(controller->column().forgotten, line);
    controller->poseForReview("start");
    EXPECT_EQ(controller->column().forgotten, std::nullopt);
}

TEST_F(SignInControllerTest, ReviewPoses) {
    controller->poseForReview("browser");
    EXPECT_EQ(controller->stage(), Stage::browser);
    // Built from the fake's webPage(), since no start has supplied an address.
    EXPECT_EQ(controller->pageUrl(), "https://lumeno.example/signin/app");
    controller->poseForReview("notOpened");
    EXPECT_EQ(controller->column().address, controller->pageUrl());
    EXPECT_EQ(controller->column().body, kBrowserNotOpened);
    // Going back from "notOpened" checks that one pose leaves nothing of the previous one behind.
    controller->poseForReview("browser");
    EXPECT_EQ(controller->column().address, std::nullopt);
    controller->poseForReview("offline");
    EXPECT_EQ(controller->column().button, "Try again");
    EXPECT_EQ(controller->note(), kOffline);
    controller->poseForReview("done");
    EXPECT_EQ(controller->stage(), Stage::done);
    // An unknown name ends in the plain start stage, with the offline note from the earlier pose
    // gone.
    controller->poseForReview("anything");
    EXPECT_EQ(controller->stage(), Stage::start);
    EXPECT_EQ(controller->note(), std::nullopt);
    EXPECT_FALSE(controller->polling());
}

// The workers really run on ThreadStarter threads and their answers come back on the main queue.
TEST(SignInControllerThreads, WorkersAnswerOnTheMainQueue) {
    platform::fixture::FixtureEnvironment env;
    auto account = std::make_shared<FakeAccount>();
    account->doneAtPoll = 2;
    account->who = Account::Profile{true, "ana@example.com", "Ana", std::nullopt};
    int signedIn = 0;
    // With no hooks given, the controller falls back on its own background runner, and the hooks
    // left empty must do no harm.
    auto controller = SignInController::create(account, {});
    controller->setOnSignedIn([&] { ++signedIn; });
    controller->show(false);
    controller->primary();
    ASSERT_TRUE(env.runUntil([&] { return controller->stage() == Stage::browser; }, platform::Seconds(1)));
    // Two polls 2 s apart and the 1.4 s hand-over come to about 5.4 s, which leaves room within
    // the 10 s limit.
    ASSERT_TRUE(env.runUntil([&] { return signedIn == 1; }, platform::Seconds(10)));
    // The poll that reports done is the last one; none may follow during the hand-over delay.
    EXPECT_EQ(account->polls, 2);
}

}  // namespace
}  // namespace scrivlet::account
