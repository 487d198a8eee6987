// The permission page on the fixture clock: what it shows for each state, the one grant call per
// change, trust checks that never hold up the window, the stuck link's relaunch and the
// attachments setting.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <functional>
#include <optional>
#include <vector>

#include "../../KitTestSupport.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/shell/Install.h"
#include "desktop/shell/OnboardingState.h"
#include "desktop/windows/onboarding/AccessibilityGuide.h"
#include "desktop/windows/onboarding/PermissionPage.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::onboarding {
namespace {

using kit::testing::KitTest;
using Mode = PermissionPage::Mode;

// Builds a page whose hooks are counters and flags, and moves it along a virtual clock with
// step(). The flag trusted is what isGranted answers. The background hook runs a check's job at
// once or, with holdChecks set, parks it in held, so that a test decides when the answer comes.
// Answers return through the main queue, so a test calls env.runPending() or step() before it
// reads the page. The counters belong to the fixture and add up over all the pages a test builds.
class PermissionPageTest : public KitTest {
protected:
    // The fixture desktop runs on the same clock as the environment, and it is installed before a
    // test body can build a page.
    PermissionPageTest() : desktop(env.clockPtr()) { desktop.install(); }

    // A page whose trust checks answer at once (on the main queue, as a worker's would).
    std::unique_ptr<PermissionPage> makePage() {
        PermissionPage::Options options;
        options.openSettings = [this] { ++opened; };
        // holdChecks is read for each job, so a test may switch it while the page lives.
        options.background = [this](std::function<void()> job) {
            if (holdChecks) held.push_back(std::move(job));
            else job();
        };
        auto page = std::make_unique<PermissionPage>(options);
        page->resize(620, 486);
        // Both trusted and the counters are reached through the fixture, so a change made after
        // the page was built is seen at the next check, and a page must not outlive the fixture.
        page->isGranted = [this] { return trusted; };
        page->onGranted = [this] { ++grants; };
        page->onRefresh = [this] { ++refreshes; };
        return page;
    }

    // The last test compares the complete list of keys, which works only if the defaults start out
    // empty.
    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureDesktop desktop;
    bool trusted = false;
    bool holdChecks = false;
    std::vector<std::function<void()>> held;
    int opened = 0;
    int grants = 0;
    int refreshes = 0;
};

TEST_F(PermissionPageTest, WhatEachStateShows) {
    struct Case {
        bool granted;
        Mode mode;
        // Zero differs from none: with 0 the button is tapped and no time passes, without a value
        // it is not tapped at all.
        std::optional<double> askedAgo;  // none: not asked on this page
        // Expected:
        bool lead, steps, stuck, waiting;
        // Compared in every row, also where the waiting line is hidden.
        const char* waitingText;
        bool success;
        // Null skips the comparison of the title, as no success row is showing.
        const char* title;
        bool lookFor;
    };
    const char* W = PermissionPage::kWaiting;
    const char* S = PermissionPage::kStillWaiting;
    // The rows at 15 and 16 seconds pin the limit: at exactly 15 the first waiting text still
    // stands, one second later the second one does. Stale and download both add the lead and drop
    // the stuck link and the switch picture, but only stale shows the waiting line. Once granted,
    // all modes show the same views, and the title depends on whether the page itself had asked.
    const Case cases[] = {
        {false, Mode::normal, std::nullopt, false, true, true, false, W, false, nullptr, true},
        {false, Mode::normal, 5, false, true, true, true, W, false, nullptr, true},
        {false, Mode::normal, 15, false, true, true, true, W, false, nullptr, true},
        {false, Mode::normal, 16, false, true, true, true, S, false, nullptr, true},
        {false, Mode::stale, 0, true, true, false, true, W, false, nullptr, false},
        {false, Mode::download, 0, true, true, false, false, W, false, nullptr, false},
        {true, Mode::normal, std::nullopt, false, false, false, false, W, true, PermissionPage::kAlreadyTitle, true},
        {true, Mode::normal, 3, false, false, false, false, W, true, PermissionPage::kAskedTitle, true},
        {true, Mode::stale, 3, false, false, false, false, W, true, PermissionPage::kAskedTitle, true},
        {true, Mode::download, std::nullopt, false, false, false, false, W, true, PermissionPage::kAlreadyTitle, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.granted << " mode " << int(c.mode) << " asked "
                                          << c.askedAgo.value_or(-1));
        trusted = c.granted;
        auto page = makePage();
        page->setMode(c.mode);
        if (c.askedAgo) {
            page->openTapped();
            step(*c.askedAgo);
        }
        // The page is not played in this test, so the check is asked for by hand and runPending()
        // delivers its answer.
        page->check();
        env.runPending();
        EXPECT_EQ(page->granted(), c.granted);
        // isHidden() tells only whether the view itself was hidden. isVisible() would be false for
        // all of them, because the page is never shown.
        EXPECT_EQ(!page->leadView().isHidden(), c.lead);
        EXPECT_EQ(!page->stepsView().isHidden(), c.steps);
        EXPECT_EQ(!page->actionView().isHidden(), c.steps);
        EXPECT_EQ(!page->stuckLink().isHidden(), c.stuck);
        EXPECT_EQ(!page->waitingView().isHidden(), c.waiting);
        EXPECT_EQ(page->waitingText(), c.waitingText);
        EXPECT_EQ(!page->successView().isHidden(), c.success);
        if (c.title) {
            EXPECT_EQ(page->successTitle(), c.title);
        }
        EXPECT_EQ(!page->lookForView().isHidden(), c.lookFor);
        EXPECT_EQ(page->demo().loops(), !c.granted);
        EXPECT_EQ(page->lookForNote().isHidden(), c.granted);
        EXPECT_EQ(!page->button().isHidden(), c.mode != Mode::download);
        EXPECT_EQ(!page->moveButton().isHidden(), c.mode == Mode::download);
        // The switch picture stands under the success row once granted, else under the steps.
        if (c.lookFor) {
            const int picture = page->columnIndex(page->lookForView());
            // A larger index is further down the column.
            EXPECT_EQ(picture > page->columnIndex(c.granted ? page->successView() : page->stepsView()), true);
            if (!c.granted) {
                EXPECT_LT(picture, page->columnIndex(page->actionView()));
            }
        }
        // A permission that was already there is not reported as a grant; only one that follows a
        // tap on this page is.
        EXPECT_EQ(grants, c.granted && c.askedAgo ? 1 : 0);
        // The counter belongs to the fixture, so without this the next row would start from this
        // row's grant.
        grants = 0;
    }
    // The picture's name (after the icon) ends before its switch starts.
    auto page = makePage();
    const SwitchDemo& demo = page->demo();
    EXPECT_EQ(demo.size(), QSize(200, 40));
    // The name starts after 10 of margin, 22 of icon and 8 of gap, which is 40, and must end at
    // least 8 before the switch.
    const double nameEnd = 10 + 22 + 8 + kit::Fonts::textWidth(kit::Fonts::system(13), demo.name());
    EXPECT_LT(nameEnd + 8, demo.trackRect().left());
}

TEST_F(PermissionPageTest, TheModesSayWhatToDoOnLinux) {
    auto page = makePage();
    EXPECT_EQ(page->mode(), Mode::normal);
    EXPECT_EQ(page->stepTexts(), QStringList({"Click Turn on accessibility below.",
                                              "Lumeno switches on your desktop's accessibility support and opens its settings.",
                                              "Come back here. This page notices by itself."}));
    EXPECT_EQ(page->button().text(), "Turn on accessibility");
    EXPECT_EQ(page->stuckLink().toolTip(), "Restarts Lumeno and comes back to this page");
    page->setMode(Mode::stale);
    EXPECT_EQ(page->stepTexts(), QStringList({"Click Turn on accessibility below.", "Log out of your desktop and log in again.",
                                              "Open Lumeno. This page comes back by itself."}));
    // The cast is unchecked, so the lead has to stay a WrappingLabel.
    EXPECT_EQ(static_cast<kit::WrappingLabel&>(page->leadView()).fullText(),
              "Your desktop's accessibility support is not answering. Restart it like this:");
}

TEST_F(PermissionPageTest, TheGrantIsActedOnOncePerChange) {
    auto page = makePage();
    page->play();
    page->openTapped();
    EXPECT_EQ(opened, 1);
    trusted = true;
    // Ten seconds of granted answers must give one call; a page that reported each answer would
    // count far more.
    for (int i = 0; i < 10; ++i) step(1.0);
    EXPECT_EQ(grants, 1);
    EXPECT_EQ(page->successTitle(), "Done. Lumeno is on.");
    // Losing the permission brings the steps back and arms the call again, so the next grant makes
    // the count 2.
    trusted = false;
    step(1.0);
    EXPECT_FALSE(page->granted());
    EXPECT_FALSE(page->stepsView().isHidden());
    trusted = true;
    for (int i = 0; i < 3; ++i) step(1.0);
    EXPECT_EQ(grants, 2);
    // Paused, nothing more is checked.
    page->pause();
    EXPECT_FALSE(page->isPolling());
    trusted = false;
    step(5);
    // The page keeps its last answer, although trusted is false by now.
    EXPECT_TRUE(page->granted());
}

TEST_F(PermissionPageTest, ATrustCheckThatNeverAnswersHoldsNothingUp) {
    holdChecks = true;
    int asked = 0;
    auto page = makePage();
    // Replaces the fixture's hook to count how often the question is really put. It is put inside
    // the parked job, so the count stays 0 until the job runs.
    page->isGranted = [&] {
        ++asked;
        return true;
    };
    page->play();
    page->openTapped();
    // play() and openTapped() may refresh too, so only what comes after them is counted.
    const int before = refreshes;
    // Sixteen seconds is one past the limit at which the waiting text changes.
    for (int i = 0; i < 16; ++i) step(1.0);
    // Nothing asked the bus on this thread, one ask is out, and the page kept refreshing: the
    // waiting line moved on with the clock.
    EXPECT_EQ(asked, 0);
    // While one check is out no second one is started; otherwise held would grow with the polling.
    EXPECT_TRUE(page->checkInFlight());
    EXPECT_EQ(held.size(), 2u);  // the log line of the showing and the one check
    EXPECT_GE(refreshes - before, 16);
    EXPECT_EQ(page->waitingText(), PermissionPage::kStillWaiting);
    EXPECT_FALSE(page->granted());
    // The answer lands when the worker is done.
    for (auto& job : std::exchange(held, {})) job();
    // Running the job only queues the answer; the page changes when the queue is worked off.
    env.runPending();
    EXPECT_TRUE(page->granted());
    EXPECT_EQ(grants, 1);
    // A page that is gone takes no late answer.
    page->pause();
    trusted = false;
    page->check();
    // The page goes while its check is still parked. Nothing can be read from it afterwards, so
    // the test is that the late job and its answer run without touching it.
    page.reset();
    for (auto& job : std::exchange(held, {})) job();
    env.runPending();
}

TEST_F(PermissionPageTest, TheStuckLinkRelaunchesWithAResumeNote) {
    std::vector<std::vector<std::string>> launched;
    int terminated = 0;
    // Records the command line and starts no process.
    Install::testing::setLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return std::optional<pid_t>(4242);
    });
    Install::setTerminateHook([&] { ++terminated; });
    const auto defaults = platform::Defaults::standard();
    // The order matters: the launches, the terminations and the note carry over between rounds.
    // The one mode that relaunches comes last, or the zeros expected of the others would fail.
    for (Mode mode : {Mode::download, Mode::stale, Mode::normal}) {
        auto page = makePage();
        page->setMode(mode);
        page->stuckTapped();
        const bool relaunches = mode == Mode::normal;
        EXPECT_EQ(launched.size(), relaunches ? 1u : 0u) << int(mode);
        EXPECT_EQ(terminated, relaunches ? 1 : 0) << int(mode);
        EXPECT_EQ(defaults.has(OnboardingState::kResumeKey), relaunches) << int(mode);
    }
    // The new process finds the note and reopens at the permission page.
    EXPECT_TRUE(OnboardingState::consumeResumeNote());
    // Both hooks outlive the test and refer to its local variables, so they are removed before it
    // returns.
    Install::setTerminateHook(nullptr);
    Install::testing::setLauncher(nullptr);
}

TEST_F(PermissionPageTest, TheGuideWaitsASecondAndOnlyForACurrentPage) {
    for (bool leave : {false, true}) {
        auto page = makePage();
        page->play();
        page->openTapped();
        ASSERT_TRUE(page->guide());
        // Leaves within the second the guide waits, so the step below passes that moment on a
        // paused page.
        if (leave) page->pause();
        step(1.0);
        EXPECT_EQ(page->isPolling(), !leave);
    }
    // In the stale mode the trips are counted (the first one shows the removal steps).
    auto page = makePage();
    page->setMode(Mode::stale);
    page->openTapped();
    page->openTapped();
    EXPECT_EQ(page->staleTrips(), 2);
    // One tap on each of the two pages in the loop and two in the stale mode make 4.
    EXPECT_EQ(opened, 4);
}

TEST_F(PermissionPageTest, AskingForWindowImagesWritesOnlyTheSetting) {
    PermissionPage::askForScreenRecording();
    const auto defaults = platform::Defaults::standard();
    // The exact list shows that nothing else was written, not even a resume note.
    EXPECT_EQ(defaults.keys(), std::vector<std::string>{"readAttachments"});
    EXPECT_TRUE(defaults.boolValue("readAttachments"));
}

}  // namespace
}  // namespace scrivlet::onboarding
