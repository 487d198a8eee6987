// The onboarding demos' pieces on the virtual clock: the typing label's typewriter, markup and
// highlight; a key cap's press; the miniature panel's phases, entrance and exit; reduce motion.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>

#include "../../KitTestSupport.h"
#include "core/text/Unicode.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/panel/CaretPopover.h"
#include "desktop/windows/onboarding/BeforeLine.h"
#include "desktop/windows/onboarding/KeyCapView.h"
#include "desktop/windows/onboarding/MiniHUD.h"
#include "desktop/windows/onboarding/StagePage.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/onboarding/TypingLabel.h"
#include "platform/fixture/FixtureDesktop.h"

namespace scrivlet::onboarding {
namespace {

using kit::testing::KitTest;

// Each typing tick types up to two grapheme clusters, so the tick counts in these tests are about
// half the cluster counts.
constexpr double kTick = TypingLabel::kTypeInterval;

// Fixture for the pieces tested singly. Tests move time in two ways: env.advance() for timer
// ticks, as in ticks(), and step() where animated values such as presentedScale() are read
// afterwards.
class OnboardingPieces : public KitTest {
protected:
    // The desktop runs on the environment's virtual clock, so its time moves only when a test
    // moves it. It is installed here, before a test body builds its first widget.
    OnboardingPieces() : desktop(env.clockPtr()) { desktop.install(); }
    // One typing tick of the virtual clock (a hair over, so the timer is surely due).
    void ticks(int n) {
        // The clock moves in n separate steps, not one jump, so one typing timer comes due per
        // step. The excess stays negligible: 60 ticks add up to 6 microseconds, far too little to
        // bring on an extra tick.
        for (int i = 0; i < n; ++i) env.advance(platform::Seconds(kTick + 1e-7));
    }
    platform::fixture::FixtureDesktop desktop;
};

// --- typing

TEST_F(OnboardingPieces, TypingFinishesAfterHalfTheClustersRoundedUpPlusOneTickAndFinishesOnce) {
    // The cluster count is written by hand and checked against graphemeCount() first, because the
    // expected tick count is worked out from it.
    struct Case {
        const char* text;
        std::size_t clusters;
    };
    // An accent written as a combining mark and an emoji each count as one cluster.
    const Case cases[] = {{"", 0},
                          {"a", 1},
                          {"ab", 2},
                          {"e\u0301t\U0001F600x", 4},
                          {"caf\u00E9 \U0001F44D\U0001F3FD!", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(text::graphemeCount(c.text), c.clusters);
        TypingLabel label(kit::Fonts::system(12.5));
        int finished = 0;
        label.onFinish = [&] { ++finished; };
        label.type(c.text);
        // Two clusters are typed per tick, an odd one out takes a tick of its own, and one more
        // tick ends the run. Seven clusters need 8 / 2 + 1 = 5 ticks, two need 3 / 2 + 1 = 2 in
        // whole numbers, and the empty text still needs 1.
        const int expected = int((c.clusters + 1) / 2) + 1;
        // One tick before the end the whole text is typed, yet the label still counts as typing
        // and onFinish has not run.
        ticks(expected - 1);
        EXPECT_EQ(finished, 0);
        EXPECT_TRUE(label.isTyping());
        if (c.clusters > 0) {
            // While typing, the caret follows what is typed.
            EXPECT_TRUE(label.displayed().text().endsWith(QString::fromUtf8(TypingLabel::kCaret)));
        }
        ticks(1);
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(label.isTyping());
        EXPECT_EQ(label.shown(), c.text);
        EXPECT_EQ(label.displayed().text(), QString::fromUtf8(c.text));
        // Twenty further ticks would show a timer that went on running and reported the end again.
        ticks(20);
        EXPECT_EQ(finished, 1);
    }
}

// type() may be called while a run is in progress: it drops that run, including its pending
// onFinish, and begins afresh.
TEST_F(OnboardingPieces, ASecondTypeMidRunRestartsFromEmptyAndTheFirstRunNeverFinishes) {
    TypingLabel label(kit::Fonts::system(12.5));
    // Storing the text at each finish, rather than a count, shows which run ended as well as how
    // many did.
    std::vector<std::string> finishedWith;
    label.onFinish = [&] { finishedWith.push_back(label.shown()); };
    label.type("the first text, long enough to be cut short");
    ticks(3);
    // Three ticks of two clusters each give the six characters typed so far.
    EXPECT_EQ(label.shown(), "the fi");
    label.type("second");
    // The old text is cleared inside type() itself, before any tick of the new run.
    EXPECT_EQ(label.shown(), "");
    EXPECT_EQ(label.displayed().text(), "");
    // Long enough for either run: the first text has 43 clusters and would end after 23 ticks, the
    // second after 4. A single entry therefore means the first was cancelled and not merely late.
    ticks(60);
    EXPECT_EQ(finishedWith, std::vector<std::string>{"second"});
}

TEST_F(OnboardingPieces, MarkupIsStyledOnlyOverTheTypedPrefixWithRangesInUtf16Units) {
    TypingLabel label(kit::Fonts::system(12.5));
    const QFont base = kit::Fonts::system(12.5);
    const QFont heading = kit::Fonts::system(14, kit::Weight::bold);
    const QFont bold = kit::Fonts::bold(base);
    // The index is a QString position, so it counts UTF-16 units and includes the caret while the
    // label is typing.
    auto fontAt = [&](int i) { return label.displayed().fontAt(i); };

    // Halfway through the notes' first lines: the heading font reaches only as far as typed.
    label.type("## Publishing call notes\n**70/30 split** - signed off");
    ASSERT_TRUE(label.markup());
    // The markers are gone from the wanted text before typing starts, so the cluster counts below
    // leave them out.
    EXPECT_EQ(label.wanted(), "Publishing call notes\n70/30 split - signed off");
    ticks(5);  // ten clusters: "Publishing"
    EXPECT_EQ(label.shown(), "Publishing");
    EXPECT_EQ(label.displayed().text(), QString::fromUtf8("Publishing\u258F"));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(fontAt(i), heading) << i;
    EXPECT_EQ(fontAt(10), base) << "the caret is never styled";
    ticks(8);  // 26 clusters: the heading line, the line feed and "7000"
    EXPECT_EQ(label.shown(), "Publishing call notes\n70/3");
    // The heading line has 21 characters at indices 0 to 20, which puts the line feed at 21 and
    // the first bold character at 22. Of the 26 clusters typed, 21 are the heading, one is the
    // line feed and four are "70/3".
    const int lf = 21;
    EXPECT_EQ(fontAt(lf - 1), heading);
    EXPECT_EQ(fontAt(lf + 1), bold);
    // The last unit is the caret at index 26. In the finished text the bold range covers 22 to 32,
    // so styling has to be cut at the typed length or the caret would turn bold.
    EXPECT_EQ(fontAt(int(label.displayed().text().size()) - 1), base);

    // After an emoji the ranges count UTF-16 units, not clusters or bytes.
    label.type("## Hi \U0001F600\n**70/30** x");
    ASSERT_TRUE(label.markup());
    // A range is a start and a length. The emoji is one cluster but two UTF-16 units, so the
    // heading is 2 + 1 + 2 = 5 units long, the line feed sits at 5 and the bold part starts at 6.
    EXPECT_EQ(label.markup()->heading, (std::vector<Range16>{{0, 5}}));
    EXPECT_EQ(label.markup()->bold, (std::vector<Range16>{{6, 5}}));
    ticks(4);  // eight clusters: "Hi 😀", the line feed and "70/"
    EXPECT_EQ(label.shown(), "Hi \U0001F600\n70/");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fontAt(i), heading) << i;
    EXPECT_EQ(fontAt(5), base) << "the line feed is in no range";
    for (int i = 6; i < 9; ++i) EXPECT_EQ(fontAt(i), bold) << i;
    // Eight clusters are nine units here because of the emoji, so the caret is at index 9 although
    // the bold range runs on to 10.
    EXPECT_EQ(fontAt(9), base) << "the caret after the typed part";
    // The text has 12 clusters and needs 7 ticks; with the 4 already spent these 10 are more than
    // enough, and the caret is gone.
    ticks(10);
    EXPECT_EQ(label.displayed().text(), QString::fromUtf8("Hi \U0001F600\n70/30 x"));
    for (int i = 6; i < 11; ++i) EXPECT_EQ(fontAt(i), bold) << i;
    EXPECT_EQ(fontAt(12), base);
}

TEST_F(OnboardingPieces, TheHighlightHoldsAThirdOfASecondThenFadesOutOverTheShownTextOnly) {
    TypingLabel label(kit::Fonts::system(12.5));
    label.setInstantly("all of it");
    label.flashHighlight();
    EXPECT_EQ(label.wash(), 1);
    // The range covers the nine UTF-16 units shown.
    EXPECT_EQ(label.highlight(), (Range16{0, 9}));
    // The colour's own alpha at full wash. The tolerance allows for QColor storing its channels as
    // integers.
    EXPECT_NEAR(label.highlightColor().alphaF(), 0.34, 0.01);
    auto flashTicks = [&](int n) {
        for (int i = 0; i < n; ++i) env.advance(platform::Seconds(TypingLabel::kFlashInterval + 1e-7));
    };
    // The wash stays at 1 for ten flash ticks and then falls to 0 over the next twenty, so ten
    // ticks into the fade it is at one half.
    flashTicks(10);
    EXPECT_EQ(label.wash(), 1);
    flashTicks(10);
    EXPECT_NEAR(label.wash(), 0.5, 1e-9);
    flashTicks(10);
    EXPECT_EQ(label.wash(), 0);
    EXPECT_FALSE(label.isFlashing());
    // The flash has to end its own timer when the wash reaches 0, or an idle label would keep
    // waking the queue.
    EXPECT_EQ(env.queue().timerCount(), 0u);

    // stop() ends it without drawing; the next draw has no highlight.
    label.flashHighlight();
    label.stop();
    EXPECT_FALSE(label.isFlashing());
    EXPECT_EQ(label.wash(), 0);
    label.setInstantly("next");
    // The range itself is empty after stop(), so new text does not inherit the highlight of the
    // old.
    EXPECT_EQ(label.highlight(), (Range16{0, 0}));
}

// --- key caps

TEST_F(OnboardingPieces, ATapPressesAfterItsDelayForElevenHundredthsAndTheEmphasisComesBack) {
    KeyCapView key("Ctrl", 60, 52);
    key.setEmphasised(true);
    EXPECT_EQ(key.borderWidth(), 2);
    EXPECT_EQ(key.labelPointSize(), 17);
    EXPECT_EQ(KeyCapView("tab", 76, 38).labelPointSize(), 15);
    // Both taps are queued up front with delays counted from now; the second adds to the first and
    // does not replace it.
    key.tap(0.35);
    key.tap(0.61);
    // Just short of the first delay. The following step passes it, at 0.36 s.
    step(0.34);
    EXPECT_FALSE(key.pressed());
    step(0.02);
    EXPECT_TRUE(key.pressed());
    EXPECT_EQ(key.faceColor(), kit::Brand::marigold());
    EXPECT_EQ(key.borderWidth(), 1) << "a pressed key is never drawn emphasised";
    EXPECT_EQ(key.labelColor(), kit::Brand::onEmber());
    // At 0.41 s the key is still within its first press, which runs from 0.35 to 0.46 s, and the
    // scale has had time to get close to its pressed value.
    step(0.05);
    EXPECT_NEAR(key.presentedScale(), 0.94, 0.01);
    step(0.06);  // 0.47 s: sprung back
    EXPECT_FALSE(key.pressed());
    EXPECT_EQ(key.borderWidth(), 2);
    step(0.15);  // 0.62 s: the second press
    EXPECT_TRUE(key.pressed());
    // Well past the second press, so the spring has settled and the scale is back to 1 within the
    // tolerance.
    step(1);
    EXPECT_FALSE(key.pressed());
    EXPECT_NEAR(key.presentedScale(), 1, 1e-3);
}

TEST_F(OnboardingPieces, KeysTakeTheColoursOfTheAppearanceTheyAreDrawnIn) {
    QWidget window;
    // The window is the key's Qt parent and deletes it, so the bare pointer is valid for the rest
    // of the test.
    auto* key = new KeyCapView("Alt", 64, 52, &window);
    // The appearance is set on the window alone. The key looks it up through its parent when asked
    // for a colour, so a later change takes effect without telling the key.
    kit::Theme::set(&window, kit::Appearance::light);
    EXPECT_EQ(key->faceColor(), QColor(Qt::white));
    EXPECT_NEAR(key->borderColor().alphaF(), 0.14, 0.01);
    kit::Theme::set(&window, kit::Appearance::dark);
    EXPECT_NEAR(key->faceColor().alphaF(), 0.10, 0.01);
    EXPECT_NEAR(key->borderColor().alphaF(), 0.18, 0.01);
    EXPECT_EQ(key->labelColor(), kit::SystemColor::label().dark);
}

// --- the stage frame

TEST_F(OnboardingPieces, TheStageFrameWrapsItsHeadlineBesideACompanionAndKeepsClearOfTheTop) {
    StagePage alone("A headline", "A body");
    StagePage beside("A headline", "A body", new QWidget);
    // A companion widget takes room beside the headline, so the headline wraps at 330 points
    // instead of 500.
    EXPECT_EQ(alone.headlineWidth(), 500);
    EXPECT_EQ(beside.headlineWidth(), 330);
    EXPECT_EQ(alone.stage().width(), 470);
    // Lets show() run the real layout without putting a window on the screen.
    alone.setAttribute(Qt::WA_DontShowOnScreen);
    alone.resize(620, 560);
    alone.show();
    EXPECT_EQ(alone.column().x(), 48);
    // The column sits 10 points above the exact centre: one 300 points tall would start at (560 -
    // 300) / 2 - 10 = 120.
    const int centred = (560 - alone.column().height()) / 2 - 10;
    EXPECT_NEAR(alone.column().y(), centred, 1);
    // Taller than the 400-point page set below, where centring would give a negative position, at
    // most (400 - 600) / 2 - 10 = -110, so the lower limit of 40 applies.
    alone.stage().setMinimumHeight(600);
    // Qt posts layout requests instead of handling them at once. Delivering them here makes the
    // new minimum height count before the resize.
    QCoreApplication::sendPostedEvents();
    alone.resize(620, 400);
    EXPECT_EQ(alone.column().y(), 40) << "a tall page keeps its column 40 points below the top";
}

// --- the miniature

TEST_F(OnboardingPieces, DoneSelectsANamedToneAndKeepsItForOtherNames) {
    MiniHUD hud(PanelLayout::register_, Formality::neutral);
    // Collects every selected cell, so a tone left selected beside the new one fails the
    // comparison too.
    auto selected = [&] {
        std::vector<Formality> out;
        for (Formality f : {Formality::casual, Formality::neutral, Formality::formal})
            if (hud.panel().cell(f).isSelected()) out.push_back(f);
        return out;
    };
    EXPECT_EQ(selected(), std::vector<Formality>{Formality::neutral});
    hud.done("formal", {});
    EXPECT_EQ(hud.tone(), Formality::formal);
    EXPECT_EQ(selected(), std::vector<Formality>{Formality::formal});
    // "formally" begins with a tone's name but must not match: the whole word counts, though its
    // case does not, as "CASUAL" shows below.
    for (const char* other : {"Done", "", "formally"}) {
        hud.done(other, {});
        EXPECT_EQ(hud.tone(), Formality::formal) << other;
        EXPECT_EQ(selected(), std::vector<Formality>{Formality::formal}) << other;
    }
    hud.done("CASUAL", {});
    EXPECT_EQ(selected(), std::vector<Formality>{Formality::casual});
    // The change of phase leaves the tone alone, so the selected cell survives the rewrite.
    hud.working();
    EXPECT_EQ(hud.phase(), PanelPhase::working());
    EXPECT_EQ(selected(), std::vector<Formality>{Formality::casual});
    // The view is the panel's body: its size follows the phase.
    EXPECT_EQ(hud.size(), hud.panel().body()->size());
}

TEST_F(OnboardingPieces, AnEntranceDuringAnExitKeepsTheMiniatureVisible) {
    MiniHUD hud(PanelLayout::register_, Formality::neutral);
    // leave() on a miniature that is already hidden must return without animating, or it would
    // flash up just to fade out.
    hud.hideNow();
    hud.leave();
    EXPECT_TRUE(hud.layer().keys().empty()) << "leaving a hidden miniature adds nothing";

    hud.appear();
    // alpha() is the value the entrance ends on and is set at once; the presented values are what
    // is drawn on the way there.
    EXPECT_EQ(hud.alpha(), 1);
    step(0.01);
    EXPECT_LT(hud.presentedOpacity(), 0.5);
    EXPECT_LT(hud.presentedScale(), 0.95);
    EXPECT_FALSE(hud.showsLiveContent()) << "a picture of it animates";
    step(1);
    EXPECT_TRUE(hud.showsLiveContent());

    hud.leave();
    step(0.15);
    EXPECT_TRUE(hud.isLeaving());
    EXPECT_LT(hud.presentedOpacity(), 1);
    // The exit is only half done here. appear() has to cancel its ending as well as its motion, or
    // that ending would hide the miniature after the new entrance.
    hud.appear();
    step(1);
    EXPECT_EQ(hud.alpha(), 1);
    EXPECT_NEAR(hud.presentedOpacity(), 1, 1e-6);
    EXPECT_TRUE(hud.showsLiveContent());

    // A plain exit ends hidden, and the content keeps still while hidden.
    hud.working();
    hud.leave();
    // The exit is over by 0.31 s, so leaving is finished and not merely near its end.
    step(0.31);
    EXPECT_EQ(hud.alpha(), 0);
    EXPECT_FALSE(hud.isLeaving());
    EXPECT_EQ(hud.panel().glowOpacity(), 0);
    step(1);
    EXPECT_EQ(env.queue().timerCount(), 0u) << "nothing moves on a hidden miniature";

    // Nor in the prompt layout, whose result waves the mascot.
    MiniHUD prompt(PanelLayout::prompt, Formality::neutral);
    prompt.done("", {"named the deliverable"});
    prompt.hideNow();
    step(0.02);
    EXPECT_EQ(env.queue().timerCount(), 0u);
}

TEST_F(OnboardingPieces, ReduceMotionMakesTapsAndFlashesNothingAndEntrancesAndExitsInstant) {
    kit::Motion::setReduced(true);
    KeyCapView key("Ctrl", 60, 52);
    // Without reduced motion this tap would be under way at 0.05 s, when it is checked, as a press
    // lasts 0.11 s.
    key.tap(0);
    TypingLabel label(kit::Fonts::system(12.5));
    label.setInstantly("text");
    label.flashHighlight();
    EXPECT_EQ(label.wash(), 0);
    EXPECT_EQ(label.highlight(), (Range16{0, 0}));
    step(0.05);
    EXPECT_FALSE(key.pressed());
    EXPECT_EQ(key.presentedScale(), 1);

    MiniHUD hud(PanelLayout::register_, Formality::neutral);
    hud.hideNow();
    hud.appear();
    EXPECT_EQ(hud.alpha(), 1);
    EXPECT_EQ(hud.presentedOpacity(), 1);
    // No animation keys were added, so the values above are final and not the start of a very
    // short animation.
    EXPECT_TRUE(hud.layer().keys().empty());
    hud.leave();
    EXPECT_EQ(hud.alpha(), 0);
    EXPECT_TRUE(hud.layer().keys().empty());

    BeforeLine before;
    // Animation is asked for, yet the line is fully opaque straight away: the reduced motion
    // setting overrides the argument.
    before.show("draft", true);
    EXPECT_EQ(before.presentedOpacity(), 1);

    // The typewriter types all the same.
    label.type("abcd");
    // Two ticks type the four clusters and the third ends the run.
    ticks(3);
    EXPECT_EQ(label.shown(), "abcd");
}

TEST_F(OnboardingPieces, TheBeforeLineFadesInWhenAnimatedAndShowsAtOnceOtherwise) {
    BeforeLine before;
    EXPECT_EQ(before.alpha(), 0);
    before.show("make me a logo", false);
    EXPECT_EQ(before.presentedOpacity(), 1);
    // Hides the line again so that the animated show() starts from nothing.
    before.setAlpha(0);
    before.show("make me a logo", true);
    // A third of the way to the last check. The wide bounds prove that a fade is running without
    // fixing its curve.
    step(0.1);
    EXPECT_GT(before.presentedOpacity(), 0.2);
    EXPECT_LT(before.presentedOpacity(), 0.6);
    step(0.2);
    EXPECT_EQ(before.presentedOpacity(), 1);
}

}  // namespace
}  // namespace scrivlet::onboarding
