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

    // A quarter of a turn later, the whole arc has turned a quarter clockwise.
    spinner.start();
    step(MiniSpinner::secondsPerTurn() / 4);
    const QImage turned = render(spinner, Appearance::dark, "arc-turned");
    EXPECT_TRUE(colorNear(pixelAt(turned, 13, 24), Brand::ember(), 10)) << "the arc starts at six o'clock";
    EXPECT_TRUE(colorNear(pixelAt(turned, 24, 13), Brand::ember(), 10)) << "and passes three";
    EXPECT_TRUE(colorNear(pixelAt(turned, 5.5, 22), SystemColor::windowBackground().dark, 3)) << "the gap before it";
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

// What a reader hears of widgets shown and hidden. A window coming or going whole says nothing of
// the widgets in it; once on screen, it tells of each widget that shows otherwise than readers were
// last told. Alerts and the changes of a window on screen are heard as before.
using Heard = std::vector<std::pair<const QObject*, QAccessible::Event>>;
Heard* heard = nullptr;
void hear(QAccessibleEvent* event) {
    if (heard) heard->emplace_back(event->object(), event->type());
}

// Hands its show or hide to the handler when the toolkit would: just after its own show or hide
// event, a hide only when it was shown.
class Probe : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void showEvent(QShowEvent*) override {
        shown_ = true;
        say(QAccessible::ObjectShow);
    }
    void hideEvent(QHideEvent*) override {
        if (std::exchange(shown_, false)) say(QAccessible::ObjectHide);
    }

private:
    void say(QAccessible::Event type) {
        QAccessibleEvent event(this, type);
        Accessibility::sayWithWindowsWhole(&event);
    }
    bool shown_ = false;
};

TEST(WindowsWhole, AWindowShownOrHiddenWholeTellsOnlyWhatChangedOfItsWidgets) {
    Heard events;
    heard = &events;
    QAccessible::installUpdateHandler(hear);
    Accessibility::sayWindowsWhole();

    QWidget window;
    window.resize(200, 100);
    auto* row = new Probe(&window);
    auto* inRow = new Probe(row);
    auto* alert = new Probe(&window);
    Accessibility::expose(alert, QAccessible::AlertMessage, QStringLiteral("Rewritten"));
    // The window's own show and hide come as the toolkit sends them: after it is on screen, and
    // after its widgets have gone with it.
    const auto show = [&] {
        window.show();
        QAccessibleEvent event(&window, QAccessible::ObjectShow);
        Accessibility::sayWithWindowsWhole(&event);
    };
    const auto hide = [&] {
        window.hide();
        QAccessibleEvent event(&window, QAccessible::ObjectHide);
        Accessibility::sayWithWindowsWhole(&event);
    };
    constexpr auto kShow = QAccessible::ObjectShow;
    constexpr auto kHide = QAccessible::ObjectHide;

    show();
    EXPECT_EQ(events, (Heard{{alert, kShow}, {&window, kShow}, {row, kShow}, {inRow, kShow}}))
        << "the alert speaks as it comes; the rest are told once the window is on screen";
    events.clear();
    hide();
    EXPECT_EQ(events, (Heard{{alert, kHide}, {&window, kHide}}));
    events.clear();
    inRow->hide();  // while the window is away
    show();
    EXPECT_EQ(events, (Heard{{alert, kShow}, {&window, kShow}, {inRow, kHide}})) << "only what changed meanwhile";
    events.clear();
    inRow->show();
    EXPECT_EQ(events, (Heard{{inRow, kShow}})) << "a window on screen tells each change";
    events.clear();
    hide();
    show();
    EXPECT_EQ(events, (Heard{{alert, kHide}, {&window, kHide}, {alert, kShow}, {&window, kShow}}));

    // Events other than a show or hide go out as they come, the window away or not.
    window.hide();
    events.clear();
    QAccessibleEvent renamed(inRow, QAccessible::NameChanged);
    Accessibility::sayWithWindowsWhole(&renamed);
    EXPECT_EQ(events, (Heard{{inRow, QAccessible::NameChanged}}));
    heard = nullptr;
    QAccessible::installUpdateHandler(nullptr);
}

}  // namespace
}  // namespace scrivlet::kit
