// The spinner, the button handler and appearance switching.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <numbers>

#include "KitTestSupport.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/ButtonHandler.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/LayerView.h"
#include "desktop/kit/MiniSpinner.h"
#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::kit {
namespace {

using testing::colorNear;
using testing::KitTest;
using testing::pixelAt;

class Spinner : public KitTest {};

TEST_F(Spinner, StartingTwiceAddsTheTurnOnce) {
    MiniSpinner spinner(13, 1.7);
    spinner.hide();
    spinner.start();
    EXPECT_TRUE(spinner.isAnimating());
    EXPECT_FALSE(spinner.isHidden());
    step(0.3);
    const double angle = spinner.rotation();
    spinner.start();
    EXPECT_EQ(spinner.arc().keys(), std::vector<std::string>{MiniSpinner::kSpinKey});
    EXPECT_DOUBLE_EQ(spinner.rotation(), angle) << "the turn is not restarted";
    EXPECT_EQ(Accessibility::role(&spinner), QAccessible::ProgressBar);
    EXPECT_EQ(spinner.accessibleName(), "Working");
}

TEST_F(Spinner, TurnsClockwiseOnceEveryTurnLength) {
    for (bool reduced : {false, true}) {
        Motion::setReduced(reduced);
        MiniSpinner spinner(9, 1.5);
        spinner.start();
        const double turn = reduced ? 2.4 : 0.85;
        EXPECT_DOUBLE_EQ(MiniSpinner::secondsPerTurn(), turn);
        step(turn / 4);
        EXPECT_NEAR(spinner.rotation(), -std::numbers::pi / 2, 1e-9);
        step(turn);
        EXPECT_NEAR(spinner.rotation(), -std::numbers::pi / 2, 1e-9) << "repeats forever";
        spinner.stop();
        EXPECT_FALSE(spinner.isAnimating());
        EXPECT_TRUE(spinner.isHidden());
        EXPECT_FALSE(spinner.arc().has(MiniSpinner::kSpinKey));
    }
}

TEST_F(Spinner, DrawsItsArcInItsTint) {
    MiniSpinner spinner(26, 4);
    spinner.setTint(Brand::ember());
    const QImage img = render(spinner, Appearance::dark, "arc");
    EXPECT_TRUE(colorNear(pixelAt(img, 24, 13), Brand::ember(), 10)) << "the arc starts at three o'clock";
    EXPECT_TRUE(colorNear(pixelAt(img, 13, 2), Brand::ember(), 10)) << "and passes twelve";
    EXPECT_TRUE(colorNear(pixelAt(img, 22, 20.5), SystemColor::windowBackground().dark, 3)) << "the gap before it";
}

TEST(ButtonHandlerTest, RunsItsClosureForButtonsAndMenuItems) {
    int pressed = 0, chosen = 0;
    ButtonHandlers handlers;
    QPushButton button;
    QAction item(nullptr);
    connectHandler(&button, handlers, [&] { ++pressed; });
    connectHandler(&item, handlers, [&] { ++chosen; });
    button.click();
    item.trigger();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(handlers.size(), 2u);
    handlers.clear();
    button.click();
    EXPECT_EQ(pressed, 1) << "a control does not keep its handler alive";
}

class AppearanceSwitch : public KitTest {};

TEST_F(AppearanceSwitch, BoundTextColoursAndDynamicFillsFollowTheAppearance) {
    QWidget root;
    auto* label = new QLabel("Hi", &root);
    Theme::bindTextColor(label, SystemColor::secondaryLabel());
    auto* raised = new LayerView(&root);
    raised->setFill(Brand::hudRaised());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), SystemColor::secondaryLabel().light);
    EXPECT_NEAR(raised->fillColor().alphaF(), 0.97, 0.003);
    Theme::setApplication(Appearance::dark);
    EXPECT_EQ(root.palette().color(QPalette::Window), SystemColor::windowBackground().dark) << "root";
    EXPECT_EQ(label->palette().color(QPalette::Window), SystemColor::windowBackground().dark) << "label window";
    EXPECT_EQ(label->palette().color(QPalette::WindowText), SystemColor::secondaryLabel().dark);
    EXPECT_NEAR(raised->fillColor().alphaF(), 0.16, 0.003);
    Theme::set(&root, Appearance::light);
    EXPECT_EQ(Theme::effective(label), Appearance::light) << "a widget's own appearance covers its subtree";
    EXPECT_EQ(label->palette().color(QPalette::WindowText), SystemColor::secondaryLabel().light);
}

class WrappingLabelSize : public KitTest {};

// A label that loses lines, to a wider width or a shorter text, takes the height of the lines it
// has now, and one that gains lines grows.
TEST_F(WrappingLabelSize, FollowsItsLinesBothWays) {
    WrappingLabel label("Rewrite without selecting, in tools that run inside a terminal", 200);
    label.setFont(Fonts::system(12.5));
    ASSERT_GT(label.lineCount(), 1);
    const int wrapped = label.height();
    label.setPreferredMaxLayoutWidth(900);
    EXPECT_EQ(label.lineCount(), 1);
    EXPECT_LT(label.height(), wrapped);
    const int oneLine = label.height();
    label.setPreferredMaxLayoutWidth(200);
    EXPECT_EQ(label.height(), wrapped);
    label.setFullText("Short");
    EXPECT_EQ(label.height(), oneLine);
}

// Each paragraph of the text, blank ones included, is one line unless it wraps; the cap holds.
TEST(WrappingLabelLines, BlankParagraphsAreOneLineAndTheCapHolds) {
    struct Case {
        const char* text;
        int maxLines;
        QStringList lines;
    };
    const Case cases[] = {
        {"a\n\nb", 0, {"a", "", "b"}},
        {"", 0, {""}},
        {"one\n", 0, {"one", ""}},
        {"\nabc", 2, {"", "abc"}},
        {"a\n\nb\nc", 2, {"a", "b c"}},
    };
    QFont font;
    font.setPixelSize(12);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QStringList lines = WrappingLabel::wrap(QString::fromUtf8(c.text), font, 400, c.maxLines);
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
}  // namespace scrivlet::kit
