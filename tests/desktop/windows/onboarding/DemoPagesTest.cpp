// The demo pages' scripts on the virtual clock: what each shows when, what pause() stops at once,
// that a paused page schedules nothing, and a restart that keeps one timer.
#include <gtest/gtest.h>

#include <cmath>

#include "../../KitTestSupport.h"
#include "desktop/panel/CaretPopover.h"
#include "desktop/windows/onboarding/BeforeLine.h"
#include "desktop/windows/onboarding/GesturePage.h"
#include "desktop/windows/onboarding/KeyCapView.h"
#include "desktop/windows/onboarding/KeyboardCloseUp.h"
#include "desktop/windows/onboarding/LearningPage.h"
#include "desktop/windows/onboarding/MiniHUD.h"
#include "desktop/windows/onboarding/PromptPage.h"
#include "desktop/windows/onboarding/SurfacesPage.h"
#include "desktop/windows/onboarding/TabPage.h"
#include "desktop/windows/onboarding/TypingLabel.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureKeyboardLayout.h"

namespace scrivlet::onboarding {
namespace {

using kit::testing::KitTest;
using Rows = std::vector<std::string>;

// Fixture for whole pages. Page scripts are timed from play(), while until() takes times from the
// start of the test, so after a later play() the expected times are shifted by the moment of that
// call.
class DemoPages : public KitTest {
protected:
    // A fixed US layout keeps the labels read from the keymap independent of the machine running
    // the test.
    DemoPages() : desktop(env.clockPtr()), layout(platform::fixture::FixtureKeyboardLayout::usANSI()) {
        desktop.install();
    }
    // Moves the clock to `t` seconds after the test's start in small steps, running frames.
    void until(double t) {
        // The small margin absorbs the rounding error of adding up many steps of 0.01, which could
        // otherwise cause one more, tiny step. A time already reached does nothing.
        while (now + 1e-9 < t) {
            // The last step is shortened to land on t, so checks close to a boundary, such as 9.49
            // and 9.51, stay on their own side of it.
            const double dt = std::min(0.01, t - now);
            step(dt);
            now += dt;
        }
    }
    // A running total kept by until() alone. Calling step() directly in a test would leave it
    // behind the real clock.
    double now = 0;
    platform::fixture::FixtureDesktop desktop;
    platform::fixture::ScopedKeyboardLayout layout;
};

TEST_F(DemoPages, ThePromptPageEndsItsCycleDoneWithTwoNotesAndTheWholePromptBy2_7s) {
    PromptPage page;
    page.play();
    until(0.3);
    EXPECT_TRUE(page.draft().isTyping());
    EXPECT_EQ(page.hud().alpha(), 0);
    until(1.2);
    EXPECT_EQ(page.hud().phase(), PanelPhase::working());
    EXPECT_EQ(page.hud().alpha(), 1);
    // Late enough for the whole script: the draft is typed, the result is in and the request line
    // has finished fading in.
    until(2.7);
    EXPECT_EQ(page.draft().shown(), PromptPage::kPrompt);
    EXPECT_FALSE(page.draft().isTyping());
    // Phases compare with their notes, so this checks their wording and order too.
    EXPECT_EQ(page.hud().phase(), PanelPhase::done({"named the deliverable", "set a size floor"}));
    EXPECT_EQ(page.hud().tone(), Formality::neutral);
    EXPECT_EQ(page.hud().panelLayout(), PanelLayout::prompt);
    EXPECT_EQ(page.before().text(), PromptPage::kRequest);
    EXPECT_EQ(page.before().presentedOpacity(), 1);
    // The next cycle starts hidden and empty 11 s after play().
    until(11.1);
    EXPECT_EQ(page.hud().alpha(), 0);
    EXPECT_EQ(page.before().alpha(), 0);
    EXPECT_TRUE(page.draft().isTyping());
}

TEST_F(DemoPages, APromptPagePausedBeforeItsFirstCycleChangesNothingFor30s) {
    PromptPage page;
    page.play();
    // Earlier than the first cycle's changes, so the pause has to withdraw steps that are still
    // waiting.
    until(0.1);
    page.pause();
    EXPECT_FALSE(page.isPlaying());
    EXPECT_FALSE(page.hasPendingStep());
    // Almost three cycles of 11 s, enough for a step left behind to show itself.
    until(30);
    EXPECT_EQ(page.draft().shown(), "");
    EXPECT_EQ(page.hud().alpha(), 0);
    EXPECT_EQ(page.before().alpha(), 0);
    EXPECT_EQ(env.queue().timerCount(), 0u);
}

TEST_F(DemoPages, TheSurfacesPageTurnsItsChipsAndPicksEachAppsToneOnlyAtItsResult) {
    SurfacesPage page(SurfacesPage::kOnboardingHeadline, SurfacesPage::kOnboardingBody);
    page.play();
    until(0.26);
    EXPECT_EQ(page.chip().name(), "Slack");
    EXPECT_EQ(page.chip().symbol(), "message.fill");
    // The examples change every 9.5 s, at 9.5, 19 and 28.5 s. The checks stand just before and
    // after these moments.
    until(9.49);
    EXPECT_EQ(page.hud().tone(), Formality::casual);
    EXPECT_EQ(page.chip().name(), "Slack");
    until(9.51);
    EXPECT_EQ(page.chip().name(), "Mail");
    EXPECT_EQ(page.hud().alpha(), 0);
    // While Mail's draft is rewritten the panel still marks the tone Slack ended on.
    bool sawMailWorking = false;
    // Polls every 0.05 s because the moment the panel starts working is not fixed here. The flag
    // makes sure it was seen at least once, as the check inside the loop would otherwise pass
    // without running.
    while (now < 18.9) {
        until(now + 0.05);
        if (page.hud().phase() == PanelPhase::working() && page.hud().alpha() > 0) {
            sawMailWorking = true;
            EXPECT_EQ(page.hud().tone(), Formality::casual) << now;
        }
    }
    EXPECT_TRUE(sawMailWorking);
    EXPECT_EQ(page.hud().phase(), PanelPhase::done({}));
    EXPECT_EQ(page.hud().tone(), Formality::formal);
    // The second case is Mail's, and its text must be complete before the chip turns at 19 s.
    EXPECT_EQ(page.draft().shown(), SurfacesPage::kCases[1].polished);
    until(19.01);
    EXPECT_EQ(page.chip().name(), "Notion");
    until(28.4);
    EXPECT_EQ(page.hud().tone(), Formality::neutral);
    // The notes type as plain text under a heading, their markers gone.
    EXPECT_EQ(page.draft().shown(),
              "Publishing call notes\n\n70/30 split - signed off, legal has cleared termination\n\nMarketing budget - "
              "still open\n\nNext call - the 14th");
    until(28.6);
    EXPECT_EQ(page.chip().name(), "Slack");

    // Paused mid-example: nothing of it runs afterwards, and nothing is scheduled.
    page.play();
    until(now + 1.0);
    // Makes sure the pause below really has something to stop.
    ASSERT_TRUE(page.draft().isTyping() || page.hasPendingStep());
    const std::string shown = page.draft().shown();
    page.pause();
    // Checked before the clock moves: pause() hides the panel itself and does not wait for an exit
    // animation.
    EXPECT_EQ(page.hud().alpha(), 0);
    until(now + 20);
    EXPECT_EQ(page.draft().shown(), shown);
    EXPECT_EQ(page.hud().alpha(), 0);
    EXPECT_EQ(page.chip().name(), "Slack") << "the chip keeps its app";
    EXPECT_EQ(env.queue().timerCount(), 0u);
}

TEST_F(DemoPages, TheTabPageRestartsWithOneTimerAndItsThirteenStepsAndPausesAtOnce) {
    TabPage page;
    page.play();
    // Taken after the first play() as the measure for the second, which has to replace the running
    // script, not add another beside it.
    const std::size_t timers = env.queue().timerCount();
    page.play();
    EXPECT_TRUE(page.isPlaying());
    EXPECT_EQ(page.stepCount(), 13u);
    EXPECT_EQ(env.queue().timerCount(), timers);
    // The draft is there in full at once; on this page only its rewrite is typed.
    EXPECT_EQ(page.draft().shown(), TabPage::kDraft);
    EXPECT_EQ(page.hud().phase(), PanelPhase::done({}));

    until(1.05);
    EXPECT_TRUE(page.tabKey().emphasised());
    until(1.35);
    EXPECT_TRUE(page.tabKey().pressed());
    EXPECT_EQ(page.hud().phase(), PanelPhase::asking(""));
    // The instruction is typed into the panel's phase piece by piece, so a moment in the middle
    // shows part of the word.
    until(2.2);
    EXPECT_EQ(page.hud().phase(), PanelPhase::asking("sho"));
    until(2.6);
    EXPECT_EQ(page.hud().phase(), PanelPhase::asking("shorter"));
    EXPECT_FALSE(page.tabKey().emphasised());
    until(3.2);
    EXPECT_EQ(page.hud().phase(), PanelPhase::working());
    EXPECT_EQ(page.stepCount(), 13u) << "the run's steps stay listed once they have run";

    until(3.9);
    const std::string typed = page.draft().shown();
    // These two checks prove that 3.9 s falls in the middle of the rewrite, so the pause cuts off
    // real typing.
    EXPECT_FALSE(typed.empty());
    EXPECT_NE(typed, TabPage::kRewrite);
    page.pause();
    EXPECT_EQ(page.hud().alpha(), 0);
    // The panel is gone without passing through an exit.
    EXPECT_FALSE(page.hud().isLeaving());
    EXPECT_EQ(page.before().alpha(), 0);
    // pause() empties the list of steps, whereas steps that have simply run stay in it.
    EXPECT_EQ(page.stepCount(), 0u);
    until(20);
    EXPECT_EQ(page.draft().shown(), typed);
    EXPECT_EQ(page.hud().alpha(), 0);
    EXPECT_EQ(env.queue().timerCount(), 0u);

    // The next play starts again from the draft in full.
    page.play();
    EXPECT_EQ(page.draft().shown(), TabPage::kDraft);
}

TEST_F(DemoPages, TheTabPageLabelsItsKeysFromTheKeyboard) {
    TabPage us;
    EXPECT_EQ(us.tabKey().title(), "tab");
    EXPECT_EQ(us.aboveKey().title(), "`");
    EXPECT_EQ(us.rightKey().title(), "Q");
    EXPECT_EQ(us.aboveKey().alpha(), 0.35);
    // Each scoped layout takes over from the one before until the test ends. A new page is built
    // under each, so its labels are read from the layout then in force.
    platform::fixture::ScopedKeyboardLayout de(platform::fixture::FixtureKeyboardLayout::germanISO());
    TabPage german;
    EXPECT_EQ(german.tabKey().title(), "\u21E5");
    EXPECT_EQ(german.aboveKey().title(), "^");
    platform::fixture::ScopedKeyboardLayout none(
        std::make_shared<platform::fixture::FixtureKeyboardLayout>(std::map<std::uint16_t, std::string>{}, false));
    // With no entry in the keymap the key falls back to the US letter.
    EXPECT_EQ(TabPage().rightKey().title(), "Q");
}

TEST_F(DemoPages, TheLearningPageAddsItsRowsInOrderAndAPauseWithdrawsThem) {
    const Rows all{"You write in lower case.", "Your sentences are short.", "You never use emoji.",
                   "You spell things the American way."};
    LearningPage page;
    page.play();
    // Still before the first row appears, so the pause must stop the rows to come and not just
    // remove those present.
    until(0.25);
    page.pause();
    until(5);
    EXPECT_TRUE(page.rowTexts().empty());

    page.play();  // at 5 s
    until(5.35);
    // 0.35 s after this play() only the first row has been added.
    EXPECT_EQ(page.rowTexts(), Rows(all.begin(), all.begin() + 1));
    until(5.5);
    page.pause();
    // The row is withdrawn by pause() itself, with no time passing.
    EXPECT_TRUE(page.rowTexts().empty());
    until(5.6);
    page.play();
    for (double t = 5.6; t < 10; t += 0.05) {
        until(t);
        const Rows rows = page.rowTexts();
        // Must stop the test on failure: the next check moves an iterator by this count, and going
        // past the four entries would be undefined.
        ASSERT_LE(rows.size(), 4u) << t;
        // Whatever the count, the rows have to be the first ones of the list, so a wrong order or
        // a repeated row fails at any moment.
        EXPECT_EQ(rows, Rows(all.begin(), all.begin() + std::ptrdiff_t(rows.size()))) << t;
    }
    EXPECT_EQ(page.rowTexts(), all);
    EXPECT_EQ(env.queue().timerCount(), 0u) << "a complete page schedules nothing";

    // Posing a page that is already complete must not add the rows a second time.
    page.poseForReview();
    EXPECT_EQ(page.rowTexts(), all);
}

TEST_F(DemoPages, AGesturePagePausedRightAwayHidesItsPanelWhileItsCycleStillPlaysOnTheHiddenPage) {
    GesturePage page;
    page.play();
    page.pause();
    EXPECT_FALSE(page.isPlaying());
    EXPECT_EQ(page.hud().alpha(), 0);
    KeyCapView* key = page.keyboard().subject();
    ASSERT_TRUE(key);
    // The presses fall at about 0.35 and 0.61 s. The checks hit the first press, the gap between
    // them and the second press.
    until(0.37);
    EXPECT_TRUE(key->pressed()) << "the taps are not withdrawn";
    until(0.5);
    EXPECT_FALSE(key->pressed());
    until(0.63);
    EXPECT_TRUE(key->pressed());
    until(1.0);
    EXPECT_EQ(page.hud().alpha(), 1) << "the step at 0.9 s still runs";
    EXPECT_EQ(page.hud().phase(), PanelPhase::working());
    // The cycle that was under way goes on to its result, although the page has been paused since
    // the start.
    until(2.2);
    EXPECT_EQ(page.hud().phase(), PanelPhase::done({}));
    EXPECT_EQ(page.hud().tone(), Formality::neutral);
    page.play();
    EXPECT_EQ(page.hud().alpha(), 0) << "the next play hides it again";
    page.pause();
    // A page that still looped would have begun another cycle by now and would hold a timer. The
    // hidden panel and the empty queue show that pausing stops the repetition.
    until(12);
    EXPECT_EQ(page.hud().alpha(), 0);
    EXPECT_EQ(env.queue().timerCount(), 0u);
}

TEST_F(DemoPages, AGesturePageLoopsEvery4_6sWithOneTimer) {
    GesturePage page;
    page.play();
    // The second call must replace the first loop; two loops side by side would disturb the count
    // of entrances.
    page.play();
    int entrances = 0;
    // Neither 0 nor a real alpha, so the first sample cannot be taken for an entrance whatever it
    // shows.
    double last = -1;
    for (double t = 0.05; t < 10.3; t += 0.05) {
        until(t);
        // An entrance is a change from exactly 0 to visible between two samples. Later samples of
        // the same showing do not count again.
        if (page.hud().alpha() > 0 && last == 0) ++entrances;
        last = page.hud().alpha();
    }
    EXPECT_EQ(entrances, 3);  // at 0.9, 5.5 and 10.1 - 0.9 s into each cycle
}

}  // namespace
}  // namespace scrivlet::onboarding
