// The writing moment drawn on the virtual clock: it starts once it stands in a window, the ring
// fills on its cubic curve, rows fade in and rise and are ticked with springs, the end pops the
// check mark in; reduced motion keeps the fades and the symbol changes but drops the springs.
#include "desktop/windows/rules/WritingMomentView.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "desktop/KitTestSupport.h"

namespace scrivlet::rules {
namespace {

std::vector<std::string> sevenSteps() {
    std::vector<std::string> steps;
    for (int i = 0; i < 7; ++i) steps.push_back("Step " + std::to_string(i + 1));
    return steps;
}

class WritingMomentViewTest : public kit::testing::KitTest {};

TEST_F(WritingMomentViewTest, PlaysOnceInAWindowOnItsTimeline) {
    WritingMoment moment(sevenSteps());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new WritingMomentView(moment, 516);
    layout->addWidget(view);
    env.runPending();
    EXPECT_FALSE(moment.playing()) << "nothing starts outside a window";
    EXPECT_EQ(view->strokeEnd(), 0);
    EXPECT_EQ(view->heading(), QString::fromUtf8("Writing your rules…"));
    EXPECT_EQ(view->centerSymbol(), "wand.and.stars");

    window.show();
    step(0);  // the next turn: time 0 of the timeline
    EXPECT_TRUE(moment.playing());
    step(2.4);
    EXPECT_NEAR(view->strokeEnd(), WritingMomentView::kFillTiming(0.5), 1e-3);
    EXPECT_GT(view->strokeEnd(), 0.5) << "the curve is ahead at mid-time";

    // Row 3 arrives at 0.25 + 3 × 0.6 = 2.05 s (passed) and row 4 at 2.65 s.
    EXPECT_DOUBLE_EQ(view->rowOpacity(3), 1);
    EXPECT_EQ(view->bullet(3), "checkmark.circle.fill");  // ticked at 2.40 s
    EXPECT_EQ(view->rowOpacity(4), 0);
    step(0.25 + 0.1);
    EXPECT_GT(view->rowOpacity(4), 0);
    EXPECT_LT(view->rowOpacity(4), 1);
    EXPECT_TRUE(view->animations().has("rise.4"));
    EXPECT_EQ(view->bullet(4), "circle");
    step(0.35);
    EXPECT_EQ(view->bullet(4), "checkmark.circle.fill");
    EXPECT_TRUE(view->animations().has("tick.4"));

    // Leaving the window and coming back replays nothing.
    window.hide();
    window.show();
    step(4.8 - 3.1 - 0.001);
    EXPECT_EQ(view->heading(), QString::fromUtf8("Writing your rules…"));
    step(0.001);
    EXPECT_EQ(view->heading(), "Done.");
    EXPECT_EQ(view->centerSymbol(), "checkmark");
    EXPECT_TRUE(view->animations().has("done"));
    EXPECT_EQ(moment.arrived(), 7);
    step(2);
    EXPECT_EQ(view->strokeEnd(), 1) << "the ring stays full";
    EXPECT_FALSE(view->animations().isAnimating());
    for (int i = 0; i < 7; ++i) EXPECT_EQ(view->rowOpacity(i), 1);
}

TEST_F(WritingMomentViewTest, ReducedMotionFadesWithoutSprings) {
    kit::Motion::setReduced(true);
    WritingMoment moment({"One step"});
    QWidget window;
    auto* view = new WritingMomentView(moment, 516, &window);
    window.show();
    step(0.25);
    ASSERT_TRUE(view->animations().has("arrive.0"));
    EXPECT_DOUBLE_EQ(view->animations().animation("arrive.0")->duration, 0.3);
    EXPECT_FALSE(view->animations().has("rise.0"));
    step(0.35);
    EXPECT_EQ(view->bullet(0), "checkmark.circle.fill");
    EXPECT_FALSE(view->animations().has("tick.0"));
    step(4.3);
    EXPECT_EQ(view->heading(), "Done.");
    EXPECT_FALSE(view->animations().has("done"));
}

// A view dropped halfway leaves the rest of the timeline with nothing to do; a later view of the
// same moment shows where it stands.
TEST_F(WritingMomentViewTest, ADroppedViewLeavesTheTimelineHarmless) {
    WritingMoment moment(sevenSteps());
    auto window = std::make_unique<QWidget>();
    new WritingMomentView(moment, 516, window.get());
    window->show();
    step(2);
    window.reset();
    step(3);
    EXPECT_TRUE(moment.done());
    WritingMomentView later(moment, 516);
    EXPECT_EQ(later.heading(), "Done.");
    EXPECT_EQ(later.strokeEnd(), 1);
    EXPECT_EQ(later.rowOpacity(6), 1);
    // Long steps wrap inside the column.
    std::string words;
    for (int i = 0; i < 40; ++i) words += "wrapping ";
    WritingMoment wordy({words});
    WritingMomentView wrapped(wordy, 516);
    WritingMoment single({"x"});
    WritingMomentView one(single, 516);
    EXPECT_GT(wrapped.sizeHint().height(), one.sizeHint().height());
}

}  // namespace
}  // namespace scrivlet::rules
