// The mascot view playing motions on the fixture main queue, and the sidebar card.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <set>

#include "KitTestSupport.h"
#include "core/account/Stats.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/SidebarDaily.h"
#include "desktop/render/RenderHarness.h"
#include "platform/Clock.h"
#include "platform/Notifications.h"

namespace scrivlet::kit {
namespace {

using Mascot::Motion;
using Mascot::Pose;
using testing::KitTest;

class MascotViewTest : public KitTest {};

TEST_F(MascotViewTest, PlayingNoneShowsTheRestingPoseWithoutATimer) {
    Pose p = Pose::neutral(true);
    p.tilt = 4;
    MascotView view(40, std::nullopt, Pose::neutral(true));
    view.play(Motion::none, p);
    EXPECT_EQ(view.pose(), p);
    EXPECT_FALSE(view.isPlaying());
    EXPECT_EQ(env.queue().timerCount(), 0u);
}

TEST_F(MascotViewTest, ReducedMotionShowsOnlyTheRestPose) {
    kit::Motion::setReduced(true);
    MascotView view(40, std::nullopt, Pose::neutral(true));
    view.play(Motion::cheer, Pose::neutral(true));
    EXPECT_EQ(view.pose().eyes, Mascot::Eyes::happy);
    EXPECT_EQ(view.pose().mouth, Mascot::Mouth::open);
    EXPECT_FALSE(view.isPlaying());
}

TEST_F(MascotViewTest, AOneShotMotionStopsOnTheFirstTickAfterItsLength) {
    Pose p = Pose::neutral(true);
    p.tilt = 2;
    MascotView view(40, std::nullopt, p);
    view.play(Motion::nudge);
    step(0.2);
    EXPECT_TRUE(view.isPlaying());
    // Near the bottom of the dip the tilt moves less than the loop's pixel step between frames.
    EXPECT_NEAR(view.pose().tilt, 2 - 4 * std::sin(M_PI * 0.2 / 0.4), 0.6) << "mid-dip at the last frame";
    step(0.2 + MascotView::kFrameInterval);
    EXPECT_FALSE(view.isPlaying());
    EXPECT_EQ(view.pose(), p);
    EXPECT_EQ(env.queue().timerCount(), 0u);
}

TEST_F(MascotViewTest, PlayingAgainRestartsFromTimeZero) {
    MascotView view(40, std::nullopt, Pose::neutral(true));
    view.play(Motion::nudge);
    step(0.3);
    view.play(Motion::nudge);
    EXPECT_EQ(env.queue().timerCount(), 1u) << "the first timer is gone";
    EXPECT_NEAR(view.pose().tilt, 0, 1e-12);
    step(0.3);
    EXPECT_TRUE(view.isPlaying()) << "0.3 s into the second play";
}

TEST_F(MascotViewTest, WithoutARestingPoseTheLastOneIsKept) {
    Pose p = Pose::neutral(true);
    p.outfit = Mascot::Outfit::cap;
    MascotView view(40, std::nullopt, Pose::neutral(true));
    view.play(Motion::breathe, p);
    view.play(Motion::wave);
    EXPECT_EQ(view.resting(), p);
    EXPECT_EQ(view.pose().outfit, Mascot::Outfit::cap);
}

TEST_F(MascotViewTest, HidingStopsTheTimerAndShowingReplaysTheMotion) {
    QWidget window;
    auto* view = new MascotView(40, std::nullopt, Pose::neutral(true), &window);
    window.show();
    view->play(Motion::nudge);
    step(1);
    EXPECT_FALSE(view->isPlaying());
    view->hide();
    view->show();
    EXPECT_TRUE(view->isPlaying()) << "even a finished one-shot starts again";
    view->hide();
    EXPECT_FALSE(view->isPlaying());
}

// Alone, the view wakes only for the frames that draw differently from the one on screen, and at
// most every other frame of the grid: a slow breath a few times a second, a lively loop (the run
// of a busy day) twenty times a second, a one-shot thirty, the one-shot still ending at rest on time.
TEST_F(MascotViewTest, AloneTheViewWakesOnlyForChangedFramesAndAtMostThirtyTimesASecond) {
    QWidget window;
    auto* view = new MascotView(40, std::nullopt, Pose::neutral(true), &window);
    window.show();
    struct Case {
        Motion motion;
        double span;  // seconds watched: a breath, or the one-shot's length and a frame
        int atMost;   // wakes over it
        int atLeast;
    } cases[] = {{Motion::breathe, 3.2, 12, 4},
                 {Motion::celebrate, 3.2, 65, 30},
                 {Motion::run, 3.2, 65, 30},
                 {Motion::nodWave, 1.7, 49, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.motion));
        const long stride =
            Mascot::oneShotDuration(c.motion) ? MascotView::kOwnFrameStride : MascotView::kLoopFrameStride;
        view->play(c.motion);
        const auto start = platform::Clock::current().monotonic();
        const auto seconds = [&] {
            return std::chrono::duration_cast<platform::Seconds>(platform::Clock::current().monotonic() - start).count();
        };
        int wakes = 0;
        Pose shown = view->pose();
        double frameTime = 0;
        while (seconds() < c.span && view->isPlaying()) {
            ASSERT_EQ(env.queue().timerCount(), 1u);
            const auto due = env.queue().nextDue();
            ASSERT_TRUE(due);
            const double wake = std::chrono::duration_cast<platform::Seconds>(*due - start).count();
            EXPECT_GE(wake, frameTime + double(stride) * MascotView::kFrameInterval - 1e-6) << "no faster than the stride";
            // Every frame of the grid skipped past the stride draws as the pose on screen does. A
            // lively loop shows the phases of its own grid instead, each period the same.
            const bool phased = Mascot::loopPeriod(c.motion).has_value();
            for (frameTime += double(stride) * MascotView::kFrameInterval; !phased && frameTime < wake - 1e-6;
                 frameTime += MascotView::kFrameInterval)
                ASSERT_EQ(MascotView::drawingKey(Mascot::frame(c.motion, frameTime, view->resting()), 40),
                          MascotView::drawingKey(shown, 40))
                    << frameTime;
            env.advance(platform::Seconds(std::max(0.0, wake - seconds()) + 1e-7));
            ++wakes;
            if (view->isPlaying() && !phased)
                EXPECT_EQ(view->pose(), Mascot::frame(c.motion, wake, view->resting())) << "the exact frame of its time";
            shown = view->pose();
            frameTime = wake;
        }
        EXPECT_LE(wakes, c.atMost);
        EXPECT_GE(wakes, c.atLeast) << "the motion still moves";
        if (const auto length = Mascot::oneShotDuration(c.motion)) {
            EXPECT_FALSE(view->isPlaying());
            EXPECT_EQ(view->pose(), Mascot::rest(c.motion, view->resting()));
            EXPECT_LT(frameTime, *length + MascotView::kFrameInterval) << "it settles on the first frame at its end";
        }
    }
}

// The run's phase counts as far as it moves the drawing: in a view a few pixels high a step of the
// phase that moves nothing by the loop's pixel step draws the same, while the same step is seen in a
// large view.
TEST_F(MascotViewTest, TheRunsFramesDifferByThePixelsTheyMove) {
    const Pose resting = Pose::neutral(true);
    const auto at = [&](double t) { return Mascot::frame(Motion::run, t, resting); };
    const double step = 0.42 / 256;  // a 256th of the cycle
    int changedSmall = 0, changedLarge = 0;
    for (double t = 0; t < 0.42; t += step) {
        changedSmall += MascotView::drawingKey(at(t), 4) != MascotView::drawingKey(at(t + step), 4);
        changedLarge += MascotView::drawingKey(at(t), 400) != MascotView::drawingKey(at(t + step), 400);
    }
    EXPECT_LT(changedSmall, 64) << "a 4-pixel mascot's run changed its drawing " << changedSmall << " times a cycle";
    EXPECT_GT(changedLarge, changedSmall * 4);
}

// Beside other animations (the panel's shimmer, its ring) the view takes its frames from the one
// frame task they share; a loop goes back to waking on its own, and sparsely, once they end.
TEST_F(MascotViewTest, BesideOtherAnimationsTheViewStepsOnTheirFrames) {
    QWidget window;
    auto* view = new MascotView(40, std::nullopt, Pose::neutral(true), &window);
    window.show();
    for (Motion motion : {Motion::nudge, Motion::breathe}) {
        SCOPED_TRACE(int(motion));
        AnimationLayer other;
        other.add("shimmer", Animation::basic("phase", 0, 1, 1.0));
        ASSERT_EQ(env.queue().timerCount(), 1u);
        view->play(motion);
        const auto start = platform::Clock::current().monotonic();
        const auto seconds = [&] {
            return std::chrono::duration_cast<platform::Seconds>(platform::Clock::current().monotonic() - start).count();
        };
        std::set<std::vector<long>> shown;
        const double span = motion == Motion::nudge ? 0.35 : 0.9;  // within the motion and the other animation
        while (seconds() < span) {
            env.advance(platform::Seconds(MascotView::kFrameInterval));
            EXPECT_EQ(env.queue().timerCount(), 1u) << "one frame task for both, at " << seconds();
            EXPECT_TRUE(view->isPlaying());
            shown.insert(MascotView::drawingKey(view->pose(), 40));
        }
        EXPECT_GE(shown.size(), 2u) << "the motion moves on the shared frames";
        if (motion == Motion::nudge) {
            env.advance(platform::Seconds(0.1));
            EXPECT_FALSE(view->isPlaying());
            EXPECT_EQ(view->pose(), view->resting());
            continue;
        }
        // The other animation ends; the breath wakes on its own timer, a few times a second.
        env.advance(platform::Seconds(0.5));
        EXPECT_FALSE(FrameDriver::isRunning());
        ASSERT_TRUE(view->isPlaying());
        int wakes = 0;
        const double from = seconds();
        while (seconds() < from + 3.2) {
            ASSERT_EQ(env.queue().timerCount(), 1u);
            const auto due = env.queue().nextDue();
            ASSERT_TRUE(due);
            env.advance(std::chrono::duration_cast<platform::Seconds>(*due - platform::Clock::current().monotonic()) +
                        platform::Seconds(1e-7));
            ++wakes;
        }
        EXPECT_LE(wakes, 12);
    }
}

TEST_F(MascotViewTest, AHiddenWindowsLoopRunsNoTimer) {
    QWidget window;
    auto* view = new MascotView(40, std::nullopt, Pose::neutral(true), &window);
    window.show();
    view->play(Motion::breathe);
    EXPECT_TRUE(view->isPlaying());
    window.hide();  // minimising hides the window's widgets the same way
    EXPECT_FALSE(view->isPlaying());
    EXPECT_TRUE(view->isOffScreen());
    view->play(Motion::waveHello);
    EXPECT_FALSE(view->isPlaying()) << "a motion played off screen waits";
    EXPECT_EQ(view->motion(), Motion::waveHello);
    EXPECT_EQ(env.queue().timerCount(), 0u);
    window.show();
    EXPECT_TRUE(view->isPlaying()) << "and starts when the window shows again";
    EXPECT_EQ(view->motion(), Motion::waveHello);
}

TEST_F(MascotViewTest, AMotionPlayedAgainCopiesTheFramesItDrewTheFirstTime) {
    QWidget window;
    // The drawn pictures are kept for the whole process: a size no other test draws at makes the
    // first nod draw its frames whichever tests ran before.
    auto* view = new MascotView(37, std::nullopt, Pose::neutral(true), &window);
    window.show();
    const auto playThrough = [&](Motion motion) {
        view->play(motion);
        for (int frame = 0; view->isPlaying() && frame < 200; ++frame) {
            view->grab();
            step(MascotView::kFrameInterval);
        }
    };
    const std::size_t before = MascotView::posesDrawn();
    playThrough(Motion::nodWave);
    const std::size_t drawn = MascotView::posesDrawn();
    EXPECT_GT(drawn, before + 20) << "a nod draws its frames";
    playThrough(Motion::nodWave);
    playThrough(Motion::nodWave);
    EXPECT_EQ(MascotView::posesDrawn(), drawn) << "the fidget's next nods copy them";

    // A busy day's run, played for as long as the window shows: its later periods copy the first's.
    for (Motion loop : {Motion::run, Motion::celebrate}) {
        SCOPED_TRACE(Mascot::name(loop));
        view->play(loop);
        const auto runFor = [&](double seconds) {
            for (double t = 0; t < seconds; t += MascotView::kFrameInterval) {
                view->grab();
                step(MascotView::kFrameInterval);
            }
        };
        runFor(*Mascot::loopPeriod(loop) + 0.1);
        const std::size_t firstPeriod = MascotView::posesDrawn();
        runFor(3 * *Mascot::loopPeriod(loop));
        EXPECT_EQ(MascotView::posesDrawn(), firstPeriod) << "a later period drew anew";
    }
}

TEST_F(MascotViewTest, AKeptPictureLooksAsTheDrawingItself) {
    // Mid-wave, tilted, with the limbs reaching past the body: the copy is neither moved, scaled
    // nor cut where the drawing is not.
    Pose p = Mascot::frame(Motion::nodWave, 0.5, Pose::neutral(true));
    for (Appearance a : {Appearance::light, Appearance::dark})
        for (double width : {40.0, 58.0}) {
            MascotView view(40, width, p);
            const QImage shown = render(view, a, "pose");
            QImage drawn(shown.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.setDevicePixelRatio(render::kPixelRatio);
            drawn.fill(SystemColor::windowBackground().resolve(a));
            {
                QPainter painter(&drawn);
                Mascot::draw(p, QRectF(0, 0, 40, 40), painter);
            }
            drawn = drawn.convertToFormat(QImage::Format_ARGB32);
            int worst = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor s = shown.pixelColor(x, y), d = drawn.pixelColor(x, y);
                    worst = std::max({worst, std::abs(s.red() - d.red()), std::abs(s.green() - d.green()),
                                      std::abs(s.blue() - d.blue())});
                }
            EXPECT_LE(worst, 3) << "width " << width;
        }
}

TEST_F(MascotViewTest, TypingDotsNeedRoomBesideTheMascot) {
    Pose p = Pose::neutral(false);
    p.dots = std::vector<double>{0.5, 0.5, 0.5};
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        MascotView narrow(40, std::nullopt, p);
        const QImage none = render(narrow, a, "narrow");
        MascotView wide(40, 46.1, p);
        EXPECT_EQ(wide.width(), 46);
        wide.setWidthConstant(60);
        const QImage dots = render(wide, a, "dots");
        ASSERT_EQ(dots.size(), QSize(120, 80));
        // The middle dot at phase 0.5: brightest and raised by 0.9 r above the middle line.
        const double r = std::max(0.075 * 40, 1.8), d = 2 * r, gap = ((60 - 40) - 3 * d) / 3;
        const double cx = 40 + 0.6 * gap + (d + gap) + r, cy = (0.5 * 40 - r) - 0.9 * r + r;
        const QColor window = SystemColor::windowBackground().resolve(a);
        const QColor dot = testing::over(SystemColor::secondaryLabel().resolve(a), window);
        EXPECT_TRUE(testing::colorNear(testing::pixelAt(dots, cx, cy), dot, 8));
        EXPECT_TRUE(testing::colorNear(testing::pixelAt(dots, cx, 0.5 * 40 + r + 1), window, 2)) << "below the raised dot";
        (void)none;
    }
}

class SidebarDailyTest : public KitTest {
protected:
    ~SidebarDailyTest() override {
        SidebarDaily::setTodayCount({});
        Stats::setPreview(std::nullopt);
    }
};

TEST_F(SidebarDailyTest, ReadsTheAccountsFiguresUnlessAnotherSourceIsSet) {
    {
        SidebarDaily card;
        EXPECT_EQ(card.line().fullText(), "Nothing rewritten yet today.");
        EXPECT_EQ(card.loop().pose.eyes, Mascot::Eyes::sleep);
        EXPECT_EQ(card.character().motion(), Motion::breathe);
    }
    Stats::Snapshot figures;
    figures.rewrites = 3;
    figures.days[Stats::key(platform::Clock::current().now())] = 3;
    Stats::setPreview(figures);
    SidebarDaily card;
    EXPECT_EQ(card.line().fullText(), "3 rewrites today.");
    SidebarDaily::setTodayCount([] { return std::optional<int>(5); });
    card.refresh();
    EXPECT_EQ(card.line().fullText(), "5 rewrites today.");
    SidebarDaily::setTodayCount({});
    card.refresh();
    EXPECT_EQ(card.line().fullText(), "3 rewrites today.");
}

TEST_F(SidebarDailyTest, RefreshesWhenARewriteFinishesOrStatisticsChange) {
    int today = 0;
    SidebarDaily::setTodayCount([&] { return std::optional<int>(today); });
    SidebarDaily card;
    today = 4;
    platform::NotificationCenter::standard().post(SidebarDaily::kRewriteDidFinish);
    env.runPending();
    EXPECT_EQ(card.line().fullText(), "4 rewrites today.");
    EXPECT_EQ(card.character().motion(), Motion::waveHello);
    today = 12;
    platform::NotificationCenter::standard().post(SidebarDaily::kAccountDataChanged);
    env.runPending();
    EXPECT_EQ(card.line().fullText(), "12 rewrites today. On a roll!");
}

TEST_F(SidebarDailyTest, TheDayChangeRefreshesAtMidnight) {
    // The fixture clock starts at midnight UTC; the next local midnight is at most a day away.
    // (Reduced motion keeps the mascot from ticking sixty times a second through the whole day.)
    kit::Motion::setReduced(true);
    int today = 2;
    SidebarDaily::setTodayCount([&] { return std::optional<int>(today); });
    SidebarDaily card;
    EXPECT_EQ(card.line().fullText(), "2 rewrites today.");
    today = 0;
    step(24 * 3600 + 1);
    EXPECT_EQ(card.line().fullText(), "Nothing rewritten yet today.");
}

TEST_F(SidebarDailyTest, PointerInterludesReturnToTheDailyLoop) {
    SidebarDaily::setTodayCount([] { return std::optional<int>(7); });
    SidebarDaily card;
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_EQ(card.character().motion(), Motion::nodWave);
    step(1.6 + 0.04);
    EXPECT_EQ(card.character().motion(), Motion::nodWave);
    step(0.02);
    EXPECT_EQ(card.character().motion(), Motion::hopLight) << "back to the loop 0.05 s after the nod";

    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&card, &click);
    EXPECT_EQ(card.character().motion(), Motion::cheer);
    EXPECT_EQ(card.character().cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(SidebarDailyTest, FidgetsEveryNineSecondsOnScreenAndSkipsInterludesWithReducedMotion) {
    SidebarDaily::setTodayCount([] { return std::optional<int>(0); });
    QWidget window;
    auto* card = new SidebarDaily(&window);
    window.show();
    EXPECT_EQ(card->character().motion(), Motion::nodWave) << "a greeting when it appears";
    step(SidebarDaily::kFidgetInterval);
    EXPECT_EQ(card->character().motion(), Motion::nudge) << "no rewrites today: a nudge";
    kit::Motion::setReduced(true);
    step(1);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(card, &enter);
    EXPECT_EQ(card->character().motion(), Motion::breathe) << "no interlude with reduced motion";
    card->hide();
    const auto timers = env.queue().timerCount();
    card->show();
    card->hide();
    EXPECT_LE(env.queue().timerCount(), timers + 1) << "hiding stops the fidget timer";
}

TEST_F(SidebarDailyTest, ACardInAHiddenWindowRunsNoTimerAfterARewrite) {
    int today = 1;
    SidebarDaily::setTodayCount([&] { return std::optional<int>(today); });
    QWidget window;
    auto* card = new SidebarDaily(&window);
    window.show();
    step(2);  // past the greeting's return to the loop
    EXPECT_TRUE(card->character().isPlaying());
    const auto shown = env.queue().timerCount();
    window.hide();
    env.runPending();
    EXPECT_FALSE(card->character().isPlaying());
    EXPECT_EQ(env.queue().timerCount(), shown - 2) << "neither the frames nor the fidget";
    today = 3;
    platform::NotificationCenter::standard().post(SidebarDaily::kRewriteDidFinish);
    env.runPending();
    EXPECT_EQ(card->line().fullText(), "3 rewrites today.");
    EXPECT_FALSE(card->character().isPlaying());
    EXPECT_EQ(env.queue().timerCount(), shown - 2);
}

// A window in the background keeps its card still: no frames and no fidgets until it is the
// active window again, which plays the loop anew.
TEST_F(SidebarDailyTest, ACardInAWindowInTheBackgroundWaitsUntilItIsActiveAgain) {
    SidebarDaily::setTodayCount([] { return std::optional<int>(1); });
    const auto activate = [](QWidget& w) {
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
    };
    QWidget window;
    auto* card = new SidebarDaily(&window);
    activate(window);
    step(2);  // past the greeting's return to the loop
    EXPECT_TRUE(card->character().isPlaying());
    const auto active = env.queue().timerCount();

    QWidget other;
    activate(other);
    ASSERT_FALSE(window.isActiveWindow());
    EXPECT_FALSE(card->character().isPlaying());
    EXPECT_EQ(env.queue().timerCount(), active - 2) << "neither the frames nor the fidget";
    step(SidebarDaily::kFidgetInterval * 2);
    EXPECT_FALSE(card->character().isPlaying());

    activate(window);
    EXPECT_TRUE(card->character().isPlaying());
    EXPECT_EQ(card->character().motion(), card->loop().motion);
    EXPECT_EQ(env.queue().timerCount(), active);
}

TEST_F(SidebarDailyTest, RendersTheCardInBothAppearances) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        SidebarDaily card;
        const QImage img = render(card, a, "card");
        ASSERT_FALSE(img.isNull());
        // The card's fill is the control background at 0.7 over the window.
        const QColor fill = testing::over(withAlpha(SystemColor::controlBackground().resolve(a), 0.7),
                                          SystemColor::windowBackground().resolve(a));
        EXPECT_TRUE(testing::colorNear(testing::pixelAt(img, card.width() - 4, card.height() / 2.0), fill, 3));
        // The mascot's body sits in the 40-point square at the left: design point (35, 75) is on
        // the body, clear of the face.
        const QPoint m = card.character().mapTo(&card, QPoint(0, 0));
        EXPECT_TRUE(testing::colorNear(testing::pixelAt(img, m.x() + 35 / 3.0, m.y() + 75 / 3.0), Mascot::Colors::body(), 24));
        EXPECT_EQ(card.line().lineCount(), 2) << "the line wraps to two lines at 110 points";
    }
}

}  // namespace
}  // namespace scrivlet::kit
