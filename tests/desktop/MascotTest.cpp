// The mascot's model: poses for registers, rest poses, motion frames at given times, the
// one-shot lengths and the sidebar's line of the day.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/kit/Mascot.h"

namespace scrivlet::kit {
namespace {

using Mascot::Arm;
using Mascot::Eyes;
using Mascot::Motion;
using Mascot::Mouth;
using Mascot::Pose;

constexpr Motion kAllMotions[] = {Motion::none,     Motion::breathe,   Motion::wave,     Motion::think,     Motion::nodWave,
                                  Motion::cheer,    Motion::hopLight,  Motion::run,      Motion::waveHello, Motion::pointing,
                                  Motion::celebrate, Motion::raisePoint, Motion::nudge};

Pose tilted() {
    Pose p = Pose::neutral(true);
    p.tilt = 7;
    p.lookX = 1;
    p.lookY = -2;
    p.armReach = 0.6;
    return p;
}

TEST(Mascot, RegistersWearTheirOutfitsWithoutShadowOrLimbs) {
    const std::pair<Formality, Mascot::Outfit> table[] = {
        {Formality::casual, Mascot::Outfit::cap}, {Formality::neutral, Mascot::Outfit::none}, {Formality::formal, Mascot::Outfit::bowtie}};
    for (const auto& [f, outfit] : table) {
        const Pose p = Mascot::pose(f);
        EXPECT_EQ(p.outfit, outfit);
        EXPECT_FALSE(p.shadow);
        EXPECT_FALSE(p.limbs);
        Pose expected = Pose::neutral(false);
        expected.outfit = outfit;
        EXPECT_EQ(p, expected);
    }
}

TEST(Mascot, OneShotLengths) {
    for (Motion m : kAllMotions) {
        const auto length = Mascot::oneShotDuration(m);
        switch (m) {
            case Motion::nodWave: EXPECT_EQ(length, 1.6); break;
            case Motion::cheer: EXPECT_EQ(length, 1.5); break;
            case Motion::raisePoint: EXPECT_EQ(length, 0.45); break;
            case Motion::nudge: EXPECT_EQ(length, 0.4); break;
            default: EXPECT_FALSE(length.has_value()) << Mascot::name(m);
        }
    }
}

TEST(Mascot, RestPosesChangeOnlyTheirFields) {
    const Pose P = tilted();
    for (Motion m : {Motion::none, Motion::breathe, Motion::hopLight, Motion::pointing, Motion::raisePoint, Motion::nudge})
        EXPECT_EQ(Mascot::rest(m, P), P) << Mascot::name(m);

    Pose think = P;
    think.eyes = Eyes::focus;
    think.mouth = Mouth::flat;
    think.left = think.right = Arm::hold;
    EXPECT_EQ(Mascot::rest(Motion::think, P), think);

    Pose run = P;
    run.eyes = Eyes::focus;
    run.mouth = Mouth::open;
    run.left = run.right = Arm::out;
    run.run = 0.25;
    EXPECT_EQ(Mascot::rest(Motion::run, P), run);

    Pose limbless = Pose::neutral(false);
    EXPECT_EQ(Mascot::rest(Motion::nodWave, limbless).armReach, 0);
    EXPECT_EQ(Mascot::rest(Motion::nodWave, P).right, Arm::wave);
    EXPECT_EQ(Mascot::rest(Motion::nodWave, P).armReach, 0.6);
}

TEST(Mascot, NoneIsTheRestingPoseAtEveryTime) {
    const Pose P = tilted();
    for (double t : {0.0, 0.3, 5.0, 100.0}) EXPECT_EQ(Mascot::frame(Motion::none, t, P), P);
}

struct FrameCase {
    const char* name;
    Motion motion;
    double t;
    bool limbs;
    std::function<void(const Pose&)> check;
};

class MascotFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(MascotFrames, GiveTheSpecifiedValues) {
    const FrameCase& c = GetParam();
    Pose P = c.limbs ? tilted() : Pose::neutral(false);
    c.check(Mascot::frame(c.motion, c.t, P));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MascotFrames,
    ::testing::Values(
        FrameCase{"NudgeStarts", Motion::nudge, 0, true, [](const Pose& p) { EXPECT_NEAR(p.tilt, 7, 1e-12); }},
        FrameCase{"NudgeDips", Motion::nudge, 0.2, true, [](const Pose& p) { EXPECT_NEAR(p.tilt, 3, 1e-12); }},
        FrameCase{"NudgeBack", Motion::nudge, 0.4, true, [](const Pose& p) { EXPECT_NEAR(p.tilt, 7, 1e-9); }},
        FrameCase{"NudgeStaysBack", Motion::nudge, 2, true, [](const Pose& p) { EXPECT_NEAR(p.tilt, 7, 1e-9); }},
        FrameCase{"CheerArmBeforeTurn", Motion::cheer, 1.0, true,
                  [](const Pose& p) {
                      EXPECT_EQ(p.swing, 0);
                      EXPECT_EQ(p.armReach, 1);
                      EXPECT_EQ(p.right, Arm::up);
                  }},
        FrameCase{"CheerArmTurned", Motion::cheer, 1.48, true,
                  [](const Pose& p) {
                      EXPECT_NEAR(p.swing, 112.5, 1e-9);
                      EXPECT_NEAR(p.armReach, 0.85, 1e-9);
                  }},
        FrameCase{"CheerJumpPeak", Motion::cheer, 0.275, true,
                  [](const Pose& p) {
                      EXPECT_NEAR(p.lift, 12, 1e-9);
                      EXPECT_NEAR(p.squash, -0.04, 1e-9);
                      EXPECT_NEAR(p.twinkle, 0.125, 1e-9);
                  }},
        FrameCase{"CheerCrouch", Motion::cheer, 0.05, true, [](const Pose& p) { EXPECT_EQ(p.squash, 0.08); }},
        FrameCase{"CheerLanding", Motion::cheer, 0.65, true,
                  [](const Pose& p) {
                      EXPECT_EQ(p.lift, 0);
                      EXPECT_NEAR(p.squash, 0.07, 1e-9);
                      EXPECT_NEAR(p.twinkle, 1, 1e-9);
                  }},
        FrameCase{"CheerStarsGone", Motion::cheer, 1.1, true, [](const Pose& p) { EXPECT_NEAR(p.twinkle, 0, 1e-9); }},
        FrameCase{"RaisePointStartsTurnedBack", Motion::raisePoint, 0, true, [](const Pose& p) { EXPECT_EQ(p.leftSwing, -87); }},
        FrameCase{"RaisePointRaised", Motion::raisePoint, 0.45, true, [](const Pose& p) { EXPECT_NEAR(p.leftSwing, 0, 1e-12); }},
        FrameCase{"NodWaveLimblessHiddenArm", Motion::nodWave, 0, false, [](const Pose& p) { EXPECT_EQ(p.armReach, 0); }},
        FrameCase{"NodWaveLimblessArmOut", Motion::nodWave, 0.28, false, [](const Pose& p) { EXPECT_NEAR(p.armReach, 1, 1e-12); }},
        FrameCase{"NodWaveLimblessArmStillOut", Motion::nodWave, 1.25, false, [](const Pose& p) { EXPECT_NEAR(p.armReach, 1, 1e-12); }},
        FrameCase{"NodWaveLimblessArmBack", Motion::nodWave, 1.57, false, [](const Pose& p) { EXPECT_NEAR(p.armReach, 0, 1e-12); }},
        FrameCase{"NodWaveWithLimbsFullReach", Motion::nodWave, 0.7, true,
                  [](const Pose& p) {
                      EXPECT_EQ(p.armReach, 1);
                      EXPECT_EQ(p.right, Arm::wave);
                  }},
        FrameCase{"NodWaveNodded", Motion::nodWave, 0.25, true, [](const Pose& p) { EXPECT_NEAR(p.tilt, -6, 1e-12); }},
        FrameCase{"NodWaveStraight", Motion::nodWave, 1.6, true,
                  [](const Pose& p) {
                      EXPECT_NEAR(p.tilt, 0, 1e-12);
                      EXPECT_EQ(p.swing, 0);
                  }},
        FrameCase{"ThinkFirstStep", Motion::think, 0.5, true,
                  [](const Pose& p) {
                      EXPECT_DOUBLE_EQ(p.lookY, -1.5);
                      EXPECT_EQ(p.tilt, -3);
                      EXPECT_EQ(p.eyes, Eyes::focus);
                  }},
        FrameCase{"ThinkSecondStep", Motion::think, 1.3 + 0.5, true, [](const Pose& p) { EXPECT_NEAR(p.lookY, 0, 1e-12); }},
        FrameCase{"ThinkThirdStep", Motion::think, 2.6 + 0.5, true, [](const Pose& p) { EXPECT_NEAR(p.lookY, 1.5, 1e-12); }},
        FrameCase{"ThinkFourthStepWraps", Motion::think, 3.9 + 0.5, true, [](const Pose& p) { EXPECT_NEAR(p.lookY, -1.5, 1e-12); }},
        FrameCase{"ThinkSweepsLeftToRight", Motion::think, 0, true, [](const Pose& p) { EXPECT_NEAR(p.lookX, -5, 1e-12); }},
        FrameCase{"RunHalfStride", Motion::run, 0.21, true,
                  [](const Pose& p) {
                      ASSERT_TRUE(p.run.has_value());
                      EXPECT_NEAR(*p.run, 0.5, 1e-9);
                      EXPECT_NEAR(p.lift, 0, 1e-9);
                      EXPECT_EQ(p.tilt, 5);
                  }},
        FrameCase{"WaveHelloBlinksAt305", Motion::waveHello, 3.05, true, [](const Pose& p) { EXPECT_EQ(p.eyes, Eyes::focus); }},
        FrameCase{"WaveHelloBlinksAt725", Motion::waveHello, 7.25, true, [](const Pose& p) { EXPECT_EQ(p.eyes, Eyes::focus); }},
        FrameCase{"WaveHelloOpenAt300", Motion::waveHello, 3.0, true, [](const Pose& p) { EXPECT_EQ(p.eyes, Eyes::chevrons); }},
        FrameCase{"WaveHelloOpenAt313", Motion::waveHello, 3.13, true, [](const Pose& p) { EXPECT_EQ(p.eyes, Eyes::chevrons); }},
        FrameCase{"HopLightUp", Motion::hopLight, 0.186, true, [](const Pose& p) { EXPECT_NEAR(p.lift, 7, 1e-9); }},
        FrameCase{"CelebrateArms", Motion::celebrate, 0.1125, true,
                  [](const Pose& p) {
                      EXPECT_NEAR(p.swing, -14, 1e-9);
                      EXPECT_NEAR(p.leftSwing, 14, 1e-9);
                      EXPECT_EQ(p.left, Arm::up);
                  }},
        FrameCase{"BreatheQuarter", Motion::breathe, 0.8, true, [](const Pose& p) { EXPECT_NEAR(p.squash, 0.022, 1e-12); }},
        FrameCase{"WaveHalf", Motion::wave, 0.7, true, [](const Pose& p) { EXPECT_NEAR(p.swing, -22, 1e-12); }},
        FrameCase{"PointingWiggle", Motion::pointing, 0.225, true, [](const Pose& p) { EXPECT_NEAR(p.leftSwing, 9, 1e-9); }}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST(Mascot, WaveHelloNeverNarrowsEyesThatAreNotChevrons) {
    Pose P = Pose::neutral(true);
    P.eyes = Eyes::happy;
    for (double t = 0; t < 9; t += 0.01) ASSERT_EQ(Mascot::frame(Motion::waveHello, t, P).eyes, Eyes::happy) << t;
}

TEST(Mascot, CheerEndsOnARestingArmThatHangsDown) {
    // The turned and shortened raised arm lands on the hanging arm's vector within a tenth of a unit.
    const Pose last = Mascot::frame(Motion::cheer, 1.5, Pose::neutral(true));
    const double a = last.swing * M_PI / 180;
    const double x = 18 * last.armReach, y = -24 * last.armReach;
    EXPECT_NEAR(x * std::cos(a) - y * std::sin(a), 13, 0.1);
    EXPECT_NEAR(x * std::sin(a) + y * std::cos(a), 22, 0.1);
}

TEST(Mascot, DailyNotes) {
    struct Row {
        int n;
        const char* line;
        Eyes eyes;
        Mouth mouth;
        Motion motion;
    };
    const Row table[] = {
        {0, "Nothing rewritten yet today.", Eyes::sleep, Mouth::smile, Motion::breathe},
        {1, "1 rewrite today.", Eyes::chevrons, Mouth::smile, Motion::breathe},
        {2, "2 rewrites today.", Eyes::chevrons, Mouth::smile, Motion::breathe},
        {3, "3 rewrites today.", Eyes::chevrons, Mouth::smile, Motion::waveHello},
        {5, "5 rewrites today.", Eyes::chevrons, Mouth::smile, Motion::waveHello},
        {6, "6 rewrites today. Nice.", Eyes::happy, Mouth::smile, Motion::hopLight},
        {9, "9 rewrites today. Nice.", Eyes::happy, Mouth::smile, Motion::hopLight},
        {10, "10 rewrites today. On a roll!", Eyes::happy, Mouth::open, Motion::celebrate},
        {19, "19 rewrites today. On a roll!", Eyes::happy, Mouth::open, Motion::celebrate},
        {20, "20 rewrites today. Unstoppable.", Eyes::chevrons, Mouth::smile, Motion::run},
        {1234, "1234 rewrites today. Unstoppable.", Eyes::chevrons, Mouth::smile, Motion::run},
    };
    for (const Row& r : table) {
        const Mascot::DailyNote note = Mascot::dailyNote(r.n);
        EXPECT_EQ(note.line, r.line);
        EXPECT_EQ(note.pose.eyes, r.eyes) << r.n;
        EXPECT_EQ(note.pose.mouth, r.mouth) << r.n;
        EXPECT_EQ(note.motion, r.motion) << r.n;
        EXPECT_TRUE(note.pose.shadow && note.pose.limbs) << r.n;
    }
}

}  // namespace
}  // namespace scrivlet::kit
