// The controls: segment picker, underline tabs, check box, pill buttons and the model picker.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include "KitTestSupport.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/CheckBox.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/ModelPicker.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/SegmentPicker.h"
#include "desktop/kit/UnderlineTabs.h"
#include "desktop/render/RenderHarness.h"

namespace scrivlet::kit {
namespace {

using testing::colorNear;
using testing::KitTest;
using testing::pixelAt;

class Controls : public KitTest {};

void mouse(QWidget* w, QEvent::Type type, QPoint at = QPoint(5, 5)) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void press(QWidget* w) { mouse(w, QEvent::MouseButtonPress); }

void click(QAbstractButton* b) { b->click(); }

TEST_F(Controls, SegmentPickerClampsTheSelection) {
    const QStringList three{"One", "Two", "Three"};
    EXPECT_EQ(SegmentPicker(three, 7).selected(), 2);
    EXPECT_EQ(SegmentPicker(three, -2).selected(), 0);
    SegmentPicker none({}, 3);
    EXPECT_EQ(none.selected(), 0);
    EXPECT_TRUE(none.buttons().empty());
    EXPECT_FALSE(none.thumbRect().has_value()) << "with no segments the thumb is never placed";
}

TEST_F(Controls, PickingTheSelectedSegmentReportsItAgain) {
    std::vector<int> picks;
    SegmentPicker picker({"Quick", "Deep"}, 0, [&](int i) { picks.push_back(i); });
    click(picker.buttons()[1]);
    click(picker.buttons()[1]);
    EXPECT_EQ(picks, (std::vector<int>{1, 1}));
    EXPECT_EQ(picker.selected(), 1);
}

TEST_F(Controls, SegmentTitlesAreStyledBySelection) {
    SegmentPicker picker({"Quick", "Deep"}, 1);
    EXPECT_EQ(picker.buttons()[1]->titleColor(), Brand::onEmber());
    EXPECT_EQ(picker.buttons()[1]->font().weight(), QFont::DemiBold);
    EXPECT_EQ(picker.buttons()[0]->titleColor(), SystemColor::secondaryLabel().resolve(Appearance::light));
    EXPECT_EQ(picker.buttons()[0]->font().weight(), QFont::Medium);
    for (TextButton* b : picker.buttons()) EXPECT_EQ(b->height(), 28);
}

TEST_F(Controls, TheThumbSlidesOnTheKitCurveAndJumpsWithReducedMotion) {
    QWidget window;
    auto* picker = new SegmentPicker({"Quick", "Deep", "Slowest"}, 0, {}, &window);
    window.show();
    render::layOut(window);
    picker->adjustSize();
    render::layOut(*picker);
    const double from = picker->thumbRect()->x();
    click(picker->buttons()[2]);
    // The chosen title turns semibold, which can widen its segment: the thumb heads for where the
    // segment stands now.
    const double to = picker->buttons()[2]->geometry().x();
    ASSERT_GT(to, from);
    EXPECT_NEAR(picker->thumbRect()->x(), from, 1e-9) << "the slide starts where the thumb was";
    step(SegmentPicker::kSlideDuration / 2);
    EXPECT_NEAR(picker->thumbRect()->x(), from + (to - from) * kKitEase(0.5), 1e-6);
    step(SegmentPicker::kSlideDuration / 2);
    EXPECT_NEAR(picker->thumbRect()->x(), to, 1e-9);
    EXPECT_FALSE(picker->thumbAnimations().isAnimating());

    Motion::setReduced(true);
    click(picker->buttons()[0]);
    EXPECT_NEAR(picker->thumbRect()->x(), from, 1e-9) << "reduced motion: the thumb jumps";
}

TEST_F(Controls, APickerInNoWindowJumps) {
    SegmentPicker picker({"A", "B"}, 0);
    render::layOut(picker);
    click(picker.buttons()[1]);
    EXPECT_FALSE(picker.thumbAnimations().isAnimating());
}

TEST_F(Controls, TheTrackFollowsAnAppearanceChange) {
    SegmentPicker picker({"A", "B"}, 0);
    EXPECT_EQ(picker.trackColor(), withAlpha(SystemColor::label().resolve(Appearance::light), 0.07));
    Theme::set(&picker, Appearance::dark);
    EXPECT_EQ(picker.trackColor(), withAlpha(SystemColor::label().resolve(Appearance::dark), 0.07));
    EXPECT_EQ(picker.buttons()[1]->titleColor(), SystemColor::secondaryLabel().resolve(Appearance::dark))
        << "titles repaint for the new appearance";
}

TEST_F(Controls, UnderlineTabsPickOnlyANewTab) {
    std::vector<int> picks;
    UnderlineTabs tabs({"Profile", "Rules"}, 0, [&](int i) { picks.push_back(i); });
    click(tabs.buttons()[0]);
    EXPECT_TRUE(picks.empty()) << "the selected tab calls nothing";
    click(tabs.buttons()[1]);
    EXPECT_EQ(picks, std::vector<int>{1});
    EXPECT_EQ(tabs.buttons()[1]->font().weight(), QFont::DemiBold);
    EXPECT_EQ(tabs.buttons()[0]->font().weight(), QFont::Normal);
}

TEST_F(Controls, UnderlineTabsFollowANewAppearance) {
    UnderlineTabs tabs({"Profile", "Rules"}, 0, [](int) {});
    Theme::set(&tabs, Appearance::light);
    Theme::set(&tabs, Appearance::dark);
    EXPECT_EQ(tabs.buttons()[0]->titleColor(), SystemColor::label().resolve(Appearance::dark));
    EXPECT_EQ(tabs.buttons()[1]->titleColor(), SystemColor::secondaryLabel().resolve(Appearance::dark));
    EXPECT_EQ(tabs.buttons()[0]->font().weight(), QFont::DemiBold) << "the selection stays";
}

TEST_F(Controls, UnderlineTabsWithAnIndexBeyondTheTitlesStayUnplaced) {
    UnderlineTabs tabs({"A", "B"}, 5, [](int) {});
    EXPECT_EQ(tabs.selected(), 5) << "no clamping";
    for (TextButton* b : tabs.buttons()) EXPECT_EQ(b->font().weight(), QFont::Normal);
    EXPECT_FALSE(tabs.underlineRect().has_value());
    render::layOut(tabs);
    tabs.resize(tabs.sizeHint());
    click(tabs.buttons()[1]);
    ASSERT_TRUE(tabs.underlineRect().has_value());
    EXPECT_NEAR(tabs.underlineRect()->x(), tabs.buttons()[1]->geometry().x(), 1e-9) << "the first placement does not slide";
}

TEST_F(Controls, UnderlineSlidesBetweenTabs) {
    UnderlineTabs tabs({"Profile", "Rules", "Habits"}, 0, [](int) {});
    tabs.resize(tabs.sizeHint());
    const double from = tabs.underlineRect()->x();
    click(tabs.buttons()[2]);
    const double to = tabs.buttons()[2]->geometry().x();
    step(UnderlineTabs::kSlideDuration / 4);
    const double quarter = tabs.underlineRect()->x();
    EXPECT_GT(quarter, from);
    EXPECT_LT(quarter, to);
    step(UnderlineTabs::kSlideDuration);
    EXPECT_NEAR(tabs.underlineRect()->x(), to, 1e-9);
    EXPECT_NEAR(tabs.underlineRect()->width(), tabs.buttons()[2]->width(), 1e-9);
    EXPECT_EQ(tabs.underlineRect()->bottom(), tabs.ruleRect().bottom()) << "the underline sits on the rule's bottom edge";
}

TEST_F(Controls, CheckBoxFlipsOnMouseDown) {
    int actions = 0;
    bool seen = false;
    CheckBox box("Learn from my writing", false, true, [&](CheckBox& b) {
        ++actions;
        seen = b.isOn();
    });
    press(&box);
    EXPECT_TRUE(box.isOn());
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(seen) << "the owner reads the new state in its action";
    EXPECT_EQ(box.boxStyle().fill, Brand::marigold());

    CheckBox silent("No action", true, true);
    press(&silent);
    EXPECT_FALSE(silent.isOn()) << "a check box without an action still toggles";
}

TEST_F(Controls, ADisabledCheckBoxIgnoresTheMouse) {
    int actions = 0;
    CheckBox box("Off", false, false, [&](CheckBox&) { ++actions; });
    press(&box);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&box, &enter);
    EXPECT_FALSE(box.isOn());
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(box.isHovered());
    EXPECT_NEAR(box.boxStyle().border.alphaF(), 0.14, 0.003);
    box.setOn(true);
    EXPECT_NEAR(box.boxStyle().fill.alphaF(), 0.4, 0.003) << "on but disabled: the fill fades";
}

TEST_F(Controls, HoveringRaisesTheBorder) {
    CheckBox box("Hover", false, true);
    EXPECT_NEAR(box.boxStyle().border.alphaF(), 0.28, 0.003);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&box, &enter);
    EXPECT_NEAR(box.boxStyle().border.alphaF(), 0.45, 0.003);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&box, &leave);
    EXPECT_NEAR(box.boxStyle().border.alphaF(), 0.28, 0.003);
}

TEST_F(Controls, PillButtonLooks) {
    PillButton primary("Continue", PillButton::Style::primary);
    EXPECT_EQ(primary.look().fill, Brand::action());
    EXPECT_EQ(primary.look().title, Brand::onAction());
    EXPECT_EQ(primary.look().borderWidth, 1);
    EXPECT_NEAR(primary.look().shadowOpacity, 0.28, 1e-9);
    EXPECT_EQ(primary.sizeHint().height(), 36);
    EXPECT_EQ(primary.sizeHint().width(),
              static_cast<int>(std::ceil(Fonts::textWidth(Fonts::system(15, Weight::semibold), "Continue")) + 30));

    primary.setEnabled(false);
    const PillButton::Look off = primary.look();
    EXPECT_EQ(off.borderWidth, 0);
    EXPECT_EQ(off.shadowOpacity, 0);
    EXPECT_EQ(off.opacity, 1) << "a disabled primary keeps full opacity";
    EXPECT_NEAR(off.fill.alphaF(), 0.07, 0.003);
    EXPECT_EQ(off.title, SystemColor::tertiaryLabel().resolve(Appearance::light));

    PillButton quiet("Not now", PillButton::Style::secondary);
    EXPECT_EQ(quiet.sizeHint().height(), 34);
    quiet.setEnabled(false);
    EXPECT_EQ(quiet.look().opacity, 0.45);
    Theme::set(&quiet, Appearance::dark);
    quiet.setEnabled(true);
    EXPECT_NEAR(quiet.look().fill.alphaF(), 0.11, 0.003);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&quiet, &enter);
    EXPECT_NEAR(quiet.look().fill.alphaF(), 0.16, 0.003);
}

TEST_F(Controls, PillButtonTitleSizeIsTheLargerOfBaseAndFont) {
    PillButton b("Go", PillButton::Style::primary);
    EXPECT_EQ(b.look().titleSize, 15);
    b.setFont(Fonts::system(20));
    EXPECT_NEAR(b.look().titleSize, 20, 1e-6);
    b.setFont(Fonts::system(11));
    EXPECT_EQ(b.look().titleSize, 15);
}

TEST_F(Controls, PillButtonPressAndHover) {
    PillButton b("Go", PillButton::Style::primary);
    b.resize(b.sizeHint());
    int clicks = 0;
    QObject::connect(&b, &QAbstractButton::clicked, [&] { ++clicks; });
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.look().fill, Brand::actionHover());
    mouse(&b, QEvent::MouseButtonPress);
    EXPECT_TRUE(b.isPressing());
    EXPECT_EQ(b.look().fill, Brand::actionPressed());
    mouse(&b, QEvent::MouseButtonRelease);
    EXPECT_FALSE(b.isPressing());
    EXPECT_EQ(clicks, 1);
}

TEST_F(Controls, ModelPickerOffersQuickAndDeep) {
    ButtonHandlers handlers;
    std::vector<ModelChoice> picked;
    std::unique_ptr<SegmentPicker> picker(ModelPicker::control(ModelChoice::opus5, true, handlers, [&](ModelChoice m) { picked.push_back(m); }));
    ASSERT_EQ(picker->buttons().size(), 2u);
    EXPECT_EQ(picker->buttons()[0]->text(), "Quick");
    EXPECT_EQ(picker->buttons()[1]->text(), "Deep");
    EXPECT_EQ(picker->selected(), 0) << "a model that is not offered shows Quick";
    click(picker->buttons()[1]);
    click(picker->buttons()[0]);
    EXPECT_EQ(picked, (std::vector<ModelChoice>{ModelChoice::sonnet5, ModelChoice::haiku45}));
    EXPECT_TRUE(handlers.empty());

    std::unique_ptr<SegmentPicker> off(ModelPicker::control(ModelChoice::sonnet5, false, handlers, {}));
    EXPECT_EQ(off->selected(), 1);
    for (TextButton* b : off->buttons()) EXPECT_FALSE(b->isEnabled());
}

TEST_F(Controls, RenderInBothAppearances) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        Theme::setApplication(a);
        SegmentPicker picker({"Quick", "Deep", "Slowest"}, 1);
        const QImage img = render(picker, a, "segments");
        ASSERT_FALSE(img.isNull());
        // The thumb under the middle segment is the deep ember, away from its title.
        const QRectF thumb = *picker.thumbRect();
        EXPECT_TRUE(colorNear(pixelAt(img, thumb.left() + 6, thumb.center().y()), Brand::emberDeep(), 6));
        // The track beside the thumb is a faint tint of the window background.
        const QColor track = pixelAt(img, 4, picker.height() / 2.0);
        EXPECT_TRUE(colorNear(track, testing::over(picker.trackColor(), SystemColor::windowBackground().resolve(a)), 4));

        PillButton button("Continue", PillButton::Style::primary);
        const QImage b = render(button, a, "pill");
        EXPECT_EQ(b.size(), button.sizeHint() * 2);
        EXPECT_TRUE(colorNear(pixelAt(b, 6, button.height() / 2.0), Brand::action(), 6));

        CheckBox box("Learn from my writing", true, true);
        const QImage c = render(box, a, "checkbox");
        EXPECT_TRUE(colorNear(pixelAt(c, 2.5, 4), Brand::marigold(), 8)) << "the box is filled when on";
    }
}

}  // namespace
}  // namespace scrivlet::kit
