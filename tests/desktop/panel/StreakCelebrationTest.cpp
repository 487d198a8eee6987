// The streak burst of the caret panel: its strip after a celebration on the fixture clock, the
// cases that show the final state at once, its measures, and renders checked by pixels.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <memory>

#include "desktop/KitTestSupport.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/Fonts.h"
#include "desktop/panel/StreakCelebration.h"

namespace scrivlet::panel {
namespace {

using kit::testing::colorNear;
using kit::testing::countPixels;
using kit::testing::KitTest;
using kit::testing::pixelAt;

// A week from a picture of it: '#' a filled day, '.' an empty one; the last is today.
std::vector<Streak::Day> weekOf(const std::string& strip) {
    // The letters follow the position in the strip, not a date, and repeat (two T, two S), so a
    // letter alone does not tell the day. The strips here are seven long or empty, and an empty
    // one gives an empty vector.
    static const char* letters[] = {"M", "T", "W", "T", "F", "S", "S"};
    std::vector<Streak::Day> out;
    for (std::size_t i = 0; i < strip.size(); ++i)
        out.push_back({Streak::TimePoint{}, letters[i % 7], strip[i] == '#', i + 1 == strip.size()});
    return out;
}

// Takes the expected headline from the same message the streak produces, so a change of wording
// moves both sides; the literal headlines in the cases below pin the wording itself.
std::string headOf(int streak) { return Streak::parts(Streak::message(streak)).head; }

// The look of a finished day: a filled day hides its track, except today after a celebration,
// whose track stays under the disc.
StreakBurst::Look finalLook(bool filled, bool today, bool celebrated) {
    // The scales and the tick are left alone here, because expectLook holds them to 1 whatever the
    // expected look says.
    StreakBurst::Look look;
    // The conditional binds last: an earlier filled day gives 0, a filled today after a
    // celebration gives 1, and an empty day gives 1 because its track is what shows.
    look.track = filled && !(today && celebrated) ? 0 : 1;
    look.fill = filled ? 1 : 0;
    // Ring and halo belong to today, and go to 0 when today is unfilled. Other days keep the
    // defaults of Look.
    if (today) {
        look.ring = look.ringOpacity = look.halo = filled ? 1 : 0;
    }
    return look;
}

// The tolerance leaves room for springs that approach their end value without landing exactly on
// it. fillScale, tick and haloScale must rest at 1 even on an empty day, where no disc shows them.
void expectLook(const StreakBurst::Look& actual, const StreakBurst::Look& expected) {
    EXPECT_NEAR(actual.track, expected.track, 1e-6);
    EXPECT_NEAR(actual.fill, expected.fill, 1e-6);
    EXPECT_NEAR(actual.fillScale, 1, 1e-6);
    EXPECT_NEAR(actual.tick, 1, 1e-6);
    EXPECT_NEAR(actual.ring, expected.ring, 1e-6);
    EXPECT_NEAR(actual.ringOpacity, expected.ringOpacity, 1e-6);
    EXPECT_NEAR(actual.halo, expected.halo, 1e-6);
    EXPECT_NEAR(actual.haloScale, 1, 1e-6);
}

class StreakBurstTest : public KitTest {};

// Played through on the clock, every strip ends in its final state and leaves nothing running;
// only a filled today celebrates, and only a streak of 2 or more rolls its headline.
TEST_F(StreakBurstTest, PlayedStripsEndInTheirFinalState) {
    // rollsFrom is yesterday's headline, shown until the swap. With nullopt the headline must read
    // as today's from the start, and no "tick" may run on it.
    struct Case {
        const char* name;
        std::string strip;
        int streak;
        bool reduced;
        bool celebrates;
        std::optional<std::string> rollsFrom;
    };
    // The streak is given apart from the strip and may exceed it: 12 with seven filled days. A
    // streak of 1 celebrates, but has no earlier count to roll from.
    const Case cases[] = {
        {"a streak of 1", "......#", 1, false, true, std::nullopt},
        {"a streak of 2", ".....##", 2, false, true, "1-day streak!"},
        {"a streak of 12", "#######", 12, false, true, "11-day streak!"},
        {"the last day unfilled", "...###.", 3, false, false, std::nullopt},
        {"an empty week", "", 1, false, false, std::nullopt},
        {"reduced motion", ".....##", 2, true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This is a static setting, so each case writes its own value, false included, before its
        // burst plays.
        kit::Motion::setReduced(c.reduced);
        StreakBurst burst;
        burst.set(weekOf(c.strip), c.streak, headOf(c.streak));
        burst.play(StreakBurst::kPlayDelay);
        // For the empty week n is 0 and n - 1 would wrap round to a huge index. The uses of n - 1
        // below stay behind celebrates, which is false for that case.
        const std::size_t n = c.strip.size();
        if (c.celebrates) {
            // Before it begins, today looks as it did before this rewrite.
            const auto before = burst.look(n - 1);
            EXPECT_EQ(before.fill, 0);
            EXPECT_EQ(before.ring, 0);
            EXPECT_EQ(before.track, 1);
            // The animation is attached as soon as play() returns, with the wait as its delay, so
            // it is present while the ring still reads 0.
            EXPECT_TRUE(burst.ringAnimations(n - 1)->has("draw"));
            EXPECT_EQ(burst.headline(), c.rollsFrom.value_or(headOf(c.streak)));
            // Half of the ring's 0.3 s has passed. The bounds are wide because the ring need not
            // advance evenly with time.
            step(StreakBurst::kPlayDelay + 0.15);
            EXPECT_GT(burst.look(n - 1).ring, 0.2);
            EXPECT_LT(burst.look(n - 1).ring, 1);
            EXPECT_EQ(burst.look(n - 1).fill, 0) << "the disc waits for the ring";
            // Now 0.35 s after the start: the ring is complete, the headline has been swapped and
            // the disc has started. A roll of 0.24 s cannot have ended yet, so its animation must
            // still be there.
            step(0.2);
            EXPECT_EQ(burst.headline(), headOf(c.streak));
            EXPECT_EQ(burst.headlineAnimations().has("tick"), c.rollsFrom.has_value());
            EXPECT_TRUE(burst.flameAnimations().has("jump"));
            EXPECT_TRUE(burst.fillAnimations(n - 1).has("pop"));
            EXPECT_TRUE(burst.haloAnimations(n - 1)->has("halo"));
        } else {
            EXPECT_TRUE(kit::FrameDriver::activeLayers() == 0) << "nothing animates";
        }
        // 150 frames of a sixtieth make 2.5 s, long enough for the springs to settle within the
        // tolerance of expectLook.
        for (int i = 0; i < 150; ++i) step(1.0 / 60);
        EXPECT_EQ(burst.headline(), headOf(c.streak));
        // Only a celebrated today keeps its track, so the flag matters for the last index alone.
        // The empty week skips this loop and is judged by its headline and the idle checks.
        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            expectLook(burst.look(i), finalLook(c.strip[i] == '#', i + 1 == n, c.celebrates));
        }
        EXPECT_EQ(kit::FrameDriver::activeLayers(), 0u);
        EXPECT_TRUE(env.queue().idle()) << "no timer is left behind";
    }
}

// The delays are chained from the one given to play(): 0.22 + 0.3 for the ring puts the pop at
// 0.52, the 0.08 of the fade puts the tick at 0.6, and the halo follows the pop by 0.1, at 0.62.
TEST_F(StreakBurstTest, TheCelebrationFollowsItsTimings) {
    StreakBurst burst;
    burst.set(weekOf("..#####"), 5, headOf(5));
    burst.play(0.22);
    // These five are attached by play() itself, so they are read before the clock moves.
    const auto* ring = burst.ringAnimations(6)->animation("draw");
    const auto* pop = burst.fillAnimations(6).animation("pop");
    const auto* appear = burst.fillAnimations(6).animation("appear");
    const auto* tick = burst.tickAnimations(6).animation("draw");
    const auto* halo = burst.haloAnimations(6)->animation("halo");
    ASSERT_TRUE(ring && pop && appear && tick && halo);
    EXPECT_NEAR(ring->delay, 0.22, 1e-9);
    EXPECT_NEAR(ring->duration, 0.3, 1e-9);
    EXPECT_NEAR(pop->delay, 0.52, 1e-9);
    // The assertion guards the dereferences below; a pop without a spring would otherwise crash
    // the test instead of failing it.
    ASSERT_TRUE(pop->spring);
    EXPECT_NEAR(pop->spring->stiffness, 246.74011002723395, 1e-9);
    EXPECT_NEAR(pop->spring->damping, 19.477874452256717, 1e-9);
    EXPECT_EQ(pop->from, 0.35);
    EXPECT_NEAR(appear->duration, 0.08, 1e-9);
    EXPECT_NEAR(tick->delay, 0.6, 1e-9);
    EXPECT_NEAR(halo->delay, 0.62, 1e-9);
    // The flame's jump and the headline's roll come with the swap at 0.52, so the clock goes just
    // past it before they are read.
    step(0.53);
    const auto* jump = burst.flameAnimations().animation("jump");
    ASSERT_TRUE(jump && jump->spring);
    EXPECT_NEAR(jump->spring->stiffness, 322.27279677026473, 1e-9);
    EXPECT_NEAR(jump->spring->damping, 17.951958020513104, 1e-9);
    EXPECT_EQ(jump->from, 1.35);
    EXPECT_NEAR(burst.headlineAnimations().animation("tick")->duration, 0.24, 1e-9);
}

// A new strip, finishing or hiding drops the celebration in flight: the headline swap never lands.
TEST_F(StreakBurstTest, SettingAgainFinishingOrHidingDropsTheCelebration) {
    enum class Way { setAgain, finish, hide };
    for (Way way : {Way::setAgain, Way::finish, Way::hide}) {
        SCOPED_TRACE(static_cast<int>(way));
        StreakBurst burst;
        burst.set(weekOf("....###"), 3, headOf(3));
        // Qt sends no hide event to a widget that was never shown, so the burst is shown first to
        // make hide() a real change.
        burst.show();
        burst.play(0.22);
        // Still inside the delay of 0.22, with the swap pending for 0.52.
        step(0.1);
        if (way == Way::setAgain) burst.set(weekOf("......#"), 1, headOf(1));
        else if (way == Way::finish) burst.finish();
        else burst.hide();
        // The look is final at once, without a step, and with the track hidden as on a day that
        // was not celebrated. One expectation serves all three ways because the new strip's today
        // is filled too.
        expectLook(burst.look(6), finalLook(true, true, false));
        // Goes to 1.1 s, well past 0.52, so a swap that was still scheduled would show in the
        // checks below.
        step(1);
        EXPECT_FALSE(burst.flameAnimations().has("jump"));
        EXPECT_EQ(burst.headline(), headOf(way == Way::setAgain ? 1 : 3));
        EXPECT_EQ(kit::FrameDriver::activeLayers(), 0u);
        EXPECT_TRUE(env.queue().idle());
    }
    // Held by pointer so that the burst can be destroyed in mid-celebration while the clock runs
    // on.
    auto burst = std::make_unique<StreakBurst>();
    burst->set(weekOf("....###"), 3, headOf(3));
    burst->play(0.22);
    burst.reset();
    step(1);  // the swap scheduled for a view that is gone does nothing
    EXPECT_TRUE(env.queue().idle());
}

TEST_F(StreakBurstTest, TheHeadlineBoxFitsTheWiderHeadline) {
    const QFont font = kit::Fonts::monospacedDigits(11.5, kit::Weight::semibold);
    // Rounded up to a whole point, plus 4 of slack, as the burst is expected to measure its own
    // headline.
    const auto width = [&](const char* text) { return std::ceil(kit::Fonts::textWidth(font, text)) + 4; };
    struct Case {
        int streak;
        std::string headline;
        double headWidth;
    };
    // The digits are monospaced, so "10-day streak!" is wider than the "9-day streak!" it rolls
    // from. An empty headline takes 0, without even the slack of 4.
    const Case cases[] = {
        {1, "Day 1 of your streak", width("Day 1 of your streak")},
        {10, "10-day streak!", width("10-day streak!")},
        {100, "Go!", width("99-day streak!")},  // the headline it rolls from is the wider
        {1, "", 0},
    };
    for (const auto& c : cases) {
        StreakBurst burst;
        burst.set(weekOf("......#"), c.streak, c.headline);
        EXPECT_DOUBLE_EQ(burst.headWidth(), c.headWidth) << c.headline;
        // Seven day columns of 16 and the six gaps of 5 between them add 112 + 30 = 142, whatever
        // the headline's width.
        EXPECT_DOUBLE_EQ(burst.intrinsicContentSize().width(), c.headWidth + 27 + 16 * 7 + 5 * 6);
        EXPECT_DOUBLE_EQ(burst.intrinsicContentSize().height(), 27);
    }
    StreakBurst empty;
    empty.set({}, 1, "Day 1 of your streak");
    // Without days both the columns and their gaps drop out, leaving the headline and the fixed
    // 27.
    EXPECT_DOUBLE_EQ(empty.intrinsicContentSize().width(), width("Day 1 of your streak") + 27);
    // The widget is larger than its design box by 3 on each side: 27 + 6 = 33 high.
    EXPECT_EQ(empty.sizeHint(), QSize(static_cast<int>(std::ceil(empty.intrinsicContentSize().width() + 6)), 33));
}

// The burst reports its frames in design box coordinates, while a render covers the whole widget
// with its bleed. Each frame must therefore be shifted before its pixels are read; at({}) is that
// shift alone.
class StreakBurstRender : public KitTest {
protected:
    // A point of the design box in the render.
    static QPointF at(QPointF p) { return p + QPointF(StreakBurst::kBleed, StreakBurst::kBleed); }
};

TEST_F(StreakBurstRender, TheFinalStripInBothAppearances) {
    for (kit::Appearance a : {kit::Appearance::light, kit::Appearance::dark}) {
        StreakBurst burst;
        burst.set(weekOf("#.#####"), 5, headOf(5));
        // Set before play(), since no step follows: the render must show the end state straight
        // away.
        kit::Charts::setStill(true);
        burst.play(StreakBurst::kPlayDelay);
        const QImage img = render(burst, a, "final");
        // Renders have two pixels to the point. This is an assertion because the probes below mean
        // nothing in a picture of another size.
        ASSERT_EQ(img.size(), burst.sizeHint() * 2);
        const QColor background = kit::SystemColor::windowBackground().resolve(a);
        // System colours may be translucent, so they are flattened over the background to get the
        // colour a pixel really has.
        const QColor label = kit::testing::over(kit::SystemColor::label().resolve(a), background);

        // Shapes and text are counted rather than probed at one point, which tolerates soft edges
        // and small differences in outline.
        EXPECT_GT(countPixels(img, StreakBurst::flameFrame().translated(at({})), kit::Brand::marigold(), 8), 60) << "the flame";
        EXPECT_GT(countPixels(img, burst.headFrame().translated(at({})), label, 40), 40) << "the headline";
        const QRectF today = burst.dayFrame(6).translated(at({}));
        EXPECT_TRUE(colorNear(pixelAt(img, today.left() + 3, today.center().y()), kit::Brand::marigold(), 6)) << "today's disc";
        // The tick's middle stroke, white on the disc.
        EXPECT_TRUE(colorNear(pixelAt(img, today.left() + 9.3, today.top() + 8.2), Qt::white, 40)) << "the tick";
        // The halo stands round today's dot, inside the picture even at the right edge.
        const QColor halo = kit::testing::over(kit::withAlpha(kit::Brand::marigold(), 0.35), background);
        EXPECT_TRUE(colorNear(pixelAt(img, today.right() + 1.8, today.center().y()), halo, 24)) << "the halo";
        // The empty day shows its track, and no disc.
        const QRectF empty = burst.dayFrame(1).translated(at({}));
        const QColor track = kit::testing::over(kit::withAlpha(kit::SystemColor::label().resolve(a), 0.24), background);
        EXPECT_TRUE(colorNear(pixelAt(img, empty.left() + 1.2, empty.center().y()), track, 24)) << "the track";
        EXPECT_TRUE(colorNear(pixelAt(img, empty.center().x(), empty.center().y()), background, 2)) << "no disc";
        // Every day has its letter under it.
        for (std::size_t i = 0; i < 7; ++i) {
            // Today's letter is in the full label colour, the other six in the secondary one.
            const QColor ink = i == 6 ? label : kit::testing::over(kit::SystemColor::secondaryLabel().resolve(a), background);
            EXPECT_GT(countPixels(img, burst.letterFrame(i).translated(at({})), ink, 60), 4) << "letter " << i;
        }
    }
}

// In a row the burst takes the room of its design box (and none while hidden); the widget stands
// round the box, so today's halo beside the next view is drawn whole.
TEST_F(StreakBurstRender, InARowItTakesTheRoomOfItsDesignBox) {
    for (bool hidden : {false, true}) {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        layout->setContentsMargins(10, 6, 6, 6);
        layout->setSpacing(6);
        auto* before = new QLabel("a");
        layout->addWidget(before);
        // Created without a parent; addTo() must hand it to the row, which then deletes it along
        // with the labels.
        auto* burst = new StreakBurst;
        burst->set(weekOf("...####"), 4, headOf(4));
        // Hidden explicitly before it joins the layout, so showing the row does not bring it back.
        if (hidden) burst->hide();
        burst->addTo(*layout, Qt::AlignVCenter);
        auto* after = new QLabel("b");
        layout->addWidget(after);
        EXPECT_EQ(burst->parentWidget(), &row);
        const QImage img = render(row, kit::Appearance::light, hidden ? "hidden" : "row");
        if (hidden) {
            EXPECT_TRUE(burst->isHidden());
            // QRect::right() is the last column inside, hence the + 1. The 6 is a single spacing:
            // a hidden burst must not leave a second one.
            EXPECT_EQ(after->geometry().left(), before->geometry().right() + 1 + 6) << "a hidden burst takes no room";
            continue;
        }
        const QSize box = burst->intrinsicContentSize().toSize();
        // Taking the bleed of 3 off each side gives the design box. The widget itself reaches 3
        // into the spacing of 6 next to it, which is where the halo is drawn.
        const QRect boxRect = burst->geometry().adjusted(3, 3, -3, -3);
        EXPECT_EQ(boxRect.size(), box);
        EXPECT_EQ(boxRect.left(), before->geometry().right() + 1 + 6);
        EXPECT_EQ(after->geometry().left(), boxRect.right() + 1 + 6);
        // The sum of left margin, label, spacing, box, spacing, label and right margin; the bleed
        // must not appear in it.
        EXPECT_EQ(row.width(), 10 + before->width() + 6 + box.width() + 6 + after->width() + 6);

        const QRectF today = burst->dayFrame(6).translated(boxRect.topLeft());
        const QColor background = kit::SystemColor::windowBackground().resolve(kit::Appearance::light);
        const QColor halo = kit::testing::over(kit::withAlpha(kit::Brand::marigold(), 0.35), background);
        EXPECT_TRUE(colorNear(pixelAt(img, today.right() + 1.8, today.center().y()), halo, 24)) << "right of today";
        EXPECT_TRUE(colorNear(pixelAt(img, today.center().x(), today.top() - 1.8), halo, 24)) << "above today";
    }
}

// Halfway through the ring, its right half is drawn (clockwise from twelve o'clock) and the
// headline still shows yesterday's count.
TEST_F(StreakBurstRender, MidwayThroughTheRing) {
    StreakBurst burst;
    burst.set(weekOf(".....##"), 2, headOf(2));
    burst.play(StreakBurst::kPlayDelay);
    step(StreakBurst::kPlayDelay + 0.12);
    const double drawn = burst.look(6).ring;
    // The pixel checks rest on this range: past 0.5 the stroke has gone by three and six o'clock,
    // and below 0.75 it has not reached nine.
    ASSERT_GT(drawn, 0.5);
    ASSERT_LT(drawn, 0.75);
    EXPECT_EQ(burst.headline(), "1-day streak!");
    const QImage img = render(burst, kit::Appearance::light, "ring");
    const QRectF today = burst.dayFrame(6).translated(at({}));
    const QPointF c = today.center();
    EXPECT_TRUE(colorNear(pixelAt(img, c.x() + 7.25, c.y()), kit::Brand::marigold(), 30)) << "three o'clock";
    EXPECT_TRUE(colorNear(pixelAt(img, c.x(), c.y() + 7.25), kit::Brand::marigold(), 30)) << "six o'clock";
    // The tolerance is wider than for the drawn side, which makes this check stricter: even a
    // faint marigold here fails.
    EXPECT_FALSE(colorNear(pixelAt(img, c.x() - 7.25, c.y()), kit::Brand::marigold(), 60)) << "nine o'clock not yet";
    EXPECT_TRUE(colorNear(pixelAt(img, c.x(), c.y()), kit::SystemColor::windowBackground().resolve(kit::Appearance::light), 2))
        << "the disc has not popped in";
}

// Mid-roll, yesterday's headline slides out below and today's in from above, both cut at the
// headline's box.
TEST_F(StreakBurstRender, TheHeadlineRollsInsideItsBox) {
    StreakBurst burst;
    burst.set(weekOf("..#####"), 5, headOf(5));
    burst.play(StreakBurst::kPlayDelay);
    // The ring's 0.3 s are over and the roll of 0.24 s has just begun, so both headlines are
    // partly in the box.
    step(StreakBurst::kPlayDelay + 0.34);
    ASSERT_TRUE(burst.headlineAnimations().has("tick"));
    const QImage img = render(burst, kit::Appearance::light, "roll");
    const QColor ink = kit::testing::over(kit::SystemColor::label().resolve(kit::Appearance::light),
                                          kit::SystemColor::windowBackground().resolve(kit::Appearance::light));
    const QRectF box = burst.headFrame().translated(at({}));
    // Each half of the box is counted by itself, so one headline standing still in the middle of a
    // half cannot pass for two.
    EXPECT_GT(countPixels(img, box.adjusted(0, 0, 0, -box.height() / 2), ink, 60), 20) << "the new one, coming in";
    EXPECT_GT(countPixels(img, box.adjusted(0, box.height() / 2, 0, 0), ink, 60), 20) << "the old one, going out";
    EXPECT_EQ(countPixels(img, QRectF(box.left(), 0, box.width(), box.top()), ink, 60), 0) << "nothing above the box";
    // QRectF::bottom() is the true edge, with no + 1 needed as for QRect, so this band starts
    // exactly where the box ends.
    EXPECT_EQ(countPixels(img, QRectF(box.left(), box.bottom(), box.width(), 4), ink, 60), 0) << "nothing below it";
}

}  // namespace
}  // namespace scrivlet::panel
