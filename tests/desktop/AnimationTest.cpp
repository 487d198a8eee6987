// The animation engine: timing curves, springs with a settling time, and keyed animations read
// off the fixture clock frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <QWidget>

#include "KitTestSupport.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/MiniSpinner.h"
#include "platform/MainQueue.h"

namespace scrivlet::kit {
namespace {

using testing::KitTest;

TEST(CubicTiming, MeetsItsEndsAndRisesMonotonically) {
    for (const CubicTiming& curve : {kLinear, kEaseInEaseOut, kKitEase}) {
        EXPECT_DOUBLE_EQ(curve(0), 0);
        EXPECT_NEAR(curve(1), 1, 1e-9);
        EXPECT_DOUBLE_EQ(curve(-1), 0) << "progress before the start clamps";
        EXPECT_NEAR(curve(2), 1, 1e-9) << "progress after the end clamps";
        double last = 0;
        for (int i = 1; i <= 100; ++i) {
            const double v = curve(i / 100.0);
            EXPECT_GE(v, last - 1e-9);
            last = v;
        }
    }
    EXPECT_DOUBLE_EQ(kLinear(0.3), 0.3);
    EXPECT_NEAR(kEaseInEaseOut(0.5), 0.5, 1e-6) << "a symmetric curve passes through its middle";
}

TEST(CubicTiming, KitEaseFrontLoadsTheMovement) {
    // The shared curve (0.2, 0.9, 0.25, 1.0) covers most of the distance early.
    EXPECT_GT(kKitEase(0.25), 0.75);
    EXPECT_GT(kKitEase(0.5), 0.95);
    EXPECT_LT(kKitEase(0.5), 1.0);
}

TEST(Animation, AReversingAnimationRunsThereAndBackEachCycle) {
    auto breathe = Animation::basic("opacity", 0.18, 0.5, 1.05);
    breathe.autoreverses = true;
    breathe.repeatForever = true;
    struct Case {
        double t, value;
    } cases[] = {{0, 0.18}, {0.525, 0.34}, {1.05, 0.5}, {1.575, 0.34}, {2.1, 0.18}, {3.15, 0.5}};
    for (const auto& c : cases) EXPECT_NEAR(breathe.valueAt(c.t), c.value, 1e-9) << c.t;
    EXPECT_EQ(breathe.cycle(), 2.1);

    // Once through: it ends where it began.
    breathe.repeatForever = false;
    EXPECT_EQ(breathe.valueAt(5), 0.18);
}

TEST(Spring, ResponseAndDampingFractionGiveTheStiffnessAndDamping) {
    const Spring s = Spring::withResponse(0.35, 0.75);
    EXPECT_NEAR(s.stiffness, 322.27279677026473, 1e-9);
    EXPECT_NEAR(s.damping, 26.927937030769655, 1e-9);
    EXPECT_EQ(s.mass, 1);
}

TEST(Spring, SettlesWithinATenthOfAPercentAtItsSettlingDurationAndStaysThere) {
    const double w = 2 * std::numbers::pi / 0.45;
    const Spring springs[] = {
        Spring::withResponse(0.35, 0.75),         // underdamped: overshoots a little
        Spring{1, w * w, 4 * std::numbers::pi / 0.45},  // critically damped
        Spring{1, 100, 40},                       // overdamped
    };
    for (const Spring& s : springs) {
        const double d = s.settlingDuration();
        EXPECT_GT(d, 0.1);
        EXPECT_LT(d, 5);
        EXPECT_NEAR(s.progress(0), 0, 1e-12);
        for (double t = d; t < d + 2; t += 0.01) EXPECT_NEAR(s.progress(t), 1, 0.001 + 1e-12) << "t=" << t;
        // Before the settling time it was still moving by more than the tolerance at some point.
        EXPECT_GT(std::abs(1 - s.progress(d * 0.5)), 0.001);
    }
}

TEST(Spring, ACriticallyDampedSpringFollowsItsClosedForm) {
    // Damping ratio exactly 1 up to rounding: the closed form (1 + ωt)e^(−ωt) must be used, not
    // the underdamped one that divides by a vanishing frequency.
    const double w = 2 * std::numbers::pi / 0.45;
    const Spring s{1, w * w, 4 * std::numbers::pi / 0.45};
    for (double t : {0.05, 0.1, 0.2, 0.4}) EXPECT_NEAR(s.progress(t), 1 - (1 + w * t) * std::exp(-w * t), 1e-9);
    EXPECT_NEAR(s.settlingDuration(), 0.6615, 0.002);
}

TEST(Animation, ValueFollowsTheCurveAndEndsAtItsTarget) {
    const Animation a = Animation::basic("x", 10, 20, 2, kLinear);
    EXPECT_DOUBLE_EQ(a.valueAt(0), 10);
    EXPECT_DOUBLE_EQ(a.valueAt(1), 15);
    EXPECT_DOUBLE_EQ(a.valueAt(2), 20);
    EXPECT_DOUBLE_EQ(a.valueAt(5), 20);
    Animation loop = a;
    loop.repeatForever = true;
    EXPECT_DOUBLE_EQ(loop.valueAt(3), 15) << "a repeating animation starts over every duration";
}

// Straight lines between values at key times, the timing curve applied to the whole run.
TEST(Animation, KeyframesRunStraightBetweenTheirValues) {
    const Animation fade = Animation::keyframed("opacity", {1, 0.85, 0}, {0, 0.3, 1}, 0.5);
    struct Case {
        double t, value;
    } cases[] = {{0, 1}, {0.075, 0.925}, {0.15, 0.85}, {0.325, 0.425}, {0.5, 0}, {2, 0}};
    for (const auto& c : cases) EXPECT_NEAR(fade.valueAt(c.t), c.value, 1e-12) << c.t;
    const Animation even = Animation::keyframed("opacity", {0.85, 1}, {}, 0.12);
    EXPECT_NEAR(even.valueAt(0.06), 0.925, 1e-12) << "without key times the values are evenly timed";
    Animation eased = Animation::keyframed("x", {0, 10, 20}, {}, 1);
    eased.timing = kEaseInEaseOut;
    EXPECT_NEAR(eased.valueAt(0.5), 10, 1e-9);
    EXPECT_LT(eased.valueAt(0.25), 5);
}

class AnimationLayerTest : public KitTest {};

// Which animation gives a property its value: the latest one in effect, else none (the model).
TEST_F(AnimationLayerTest, TheAnimationInEffectIsNamedWithItsValue) {
    AnimationLayer layer;
    EXPECT_FALSE(layer.inEffect("t"));
    layer.add("enter", Animation::basic("t", 0, 1, 1));
    Animation leave = Animation::basic("t", 0, 1, 0.2);
    leave.removedOnCompletion = false;
    step(0.5);
    EXPECT_EQ(layer.inEffect("t")->key, "enter");
    layer.add("leave", leave);
    step(0.1);
    EXPECT_EQ(layer.inEffect("t")->key, "leave");
    EXPECT_NEAR(layer.inEffect("t")->value, 0.5, 1e-9);
    step(1);
    EXPECT_EQ(layer.inEffect("t")->key, "leave") << "held after it ended";
    layer.remove("leave");
    EXPECT_FALSE(layer.inEffect("t")) << "the finished entrance no longer counts";
}

TEST_F(AnimationLayerTest, StepsFrameByFrameOnTheFixtureClock) {
    int frames = 0;
    AnimationLayer layer([&] { ++frames; });
    layer.add("move", Animation::basic("position.x", 0, 60, 1.0));
    EXPECT_DOUBLE_EQ(layer.value("position.x", 100), 0) << "the animation shows from its start";
    EXPECT_EQ(FrameDriver::activeLayers(), 1u);

    env.advance(platform::Seconds(0.25));
    EXPECT_NEAR(layer.value("position.x", 100), 15, 1e-9);
    EXPECT_GE(frames, 14) << "the frame timer runs at 60 frames a second on the main queue";

    env.advance(platform::Seconds(0.75));
    EXPECT_DOUBLE_EQ(layer.value("position.x", 100), 100) << "once finished, the model value shows";
    EXPECT_FALSE(layer.has("move"));
    env.advance(platform::Seconds(0.1));
    EXPECT_EQ(FrameDriver::activeLayers(), 0u) << "no frame timer runs without animations";
    EXPECT_EQ(env.queue().timerCount(), 0u);
}

TEST_F(AnimationLayerTest, ADelayedAnimationFillsBackwardsOnlyWhenAskedTo) {
    AnimationLayer layer;
    Animation waits = Animation::basic("h", 0, 10, 0.5);
    waits.delay = 0.2;
    waits.fillBackwards = true;
    Animation plain = Animation::basic("w", 0, 10, 0.5);
    plain.delay = 0.2;
    layer.add("grow", waits);
    layer.add("widen", plain);
    EXPECT_DOUBLE_EQ(layer.value("h", 7), 0) << "waits at its start value";
    EXPECT_DOUBLE_EQ(layer.value("w", 7), 7) << "shows the model until it begins";
    step(0.45);
    EXPECT_NEAR(layer.value("h", 7), 5, 1e-9);
    EXPECT_NEAR(layer.value("w", 7), 5, 1e-9);
}

TEST_F(AnimationLayerTest, AddingUnderAKeyInUseReplacesInsteadOfStacking) {
    AnimationLayer layer;
    layer.add("spin", Animation::basic("r", 0, 1, 1));
    step(0.5);
    layer.add("spin", Animation::basic("r", 0, 1, 1));
    EXPECT_EQ(layer.keys().size(), 1u);
    EXPECT_DOUBLE_EQ(layer.value("r", 9), 0) << "the new animation starts from its beginning";
}

TEST_F(AnimationLayerTest, AnAnimationKeptAfterCompletionHoldsItsEndValue) {
    AnimationLayer layer;
    Animation keep = Animation::basic("o", 0, 1, 0.3);
    keep.removedOnCompletion = false;
    layer.add("fade", keep);
    step(1);
    EXPECT_TRUE(layer.has("fade"));
    EXPECT_DOUBLE_EQ(layer.value("o", 0.5), 1);
}

TEST_F(AnimationLayerTest, ADestroyedLayerLeavesTheDriver) {
    {
        AnimationLayer layer;
        layer.add("a", Animation::basic("x", 0, 1, 10));
        EXPECT_EQ(FrameDriver::activeLayers(), 1u);
    }
    EXPECT_EQ(FrameDriver::activeLayers(), 0u);
    step(0.1);  // the frame timer must not touch the dead layer
}


TEST_F(AnimationLayerTest, ALayerOffScreenAsksForNoFrames) {
    QWidget window;
    auto* host = new QWidget(&window);
    int frames = 0;
    AnimationLayer layer([&] { ++frames; });
    layer.setHost(host);
    Animation turning = Animation::basic("r", 0, 1, 0.85);
    turning.repeatForever = true;
    layer.add("spin", turning);
    EXPECT_EQ(FrameDriver::activeLayers(), 1u) << "the animation runs";
    EXPECT_FALSE(FrameDriver::isRunning()) << "but its host was never shown";
    env.advance(platform::Seconds(1));
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(env.queue().timerCount(), 0u);

    window.show();
    EXPECT_TRUE(layer.onScreen());
    EXPECT_TRUE(FrameDriver::isRunning());
    env.advance(platform::Seconds(0.5));
    EXPECT_GE(frames, 29) << "sixty frames a second on screen";
    EXPECT_NEAR(layer.value("r", 0), std::fmod(1.5, 0.85) / 0.85, 1e-9) << "its time went on while hidden";

    // Hidden itself, or with its window (a minimised window's widgets are hidden the same way).
    for (QWidget* hidden : {host, static_cast<QWidget*>(&window)}) {
        hidden->hide();
        EXPECT_FALSE(FrameDriver::isRunning());
        frames = 0;
        env.advance(platform::Seconds(2));
        EXPECT_EQ(frames, 0);
        hidden->show();
        EXPECT_TRUE(FrameDriver::isRunning());
    }
    // A layer without a host keeps the driver going whatever else is off screen.
    AnimationLayer plain;
    plain.add("move", Animation::basic("x", 0, 1, 0.5));
    host->hide();
    EXPECT_TRUE(FrameDriver::isRunning());
    step(0.6);
    EXPECT_FALSE(FrameDriver::isRunning()) << "once the plain layer finished";
}

TEST_F(AnimationLayerTest, AHiddenSpinnerTurnsWithoutFrames) {
    QWidget window;
    auto* spinner = new MiniSpinner(13, 1.7, &window);
    spinner->start();
    EXPECT_TRUE(spinner->arc().has(MiniSpinner::kSpinKey));
    EXPECT_FALSE(FrameDriver::isRunning()) << "in a window never shown";
    window.show();
    EXPECT_TRUE(FrameDriver::isRunning());
    window.hide();
    EXPECT_FALSE(FrameDriver::isRunning()) << "in a window hidden again";
    EXPECT_EQ(env.queue().timerCount(), 0u);
}

}  // namespace
}  // namespace scrivlet::kit
