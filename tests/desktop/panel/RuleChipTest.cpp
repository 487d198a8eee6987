// The rule chip under the caret panel, on the fixture desktop and the virtual clock: its texts,
// taking the offer once by key or by a click on its body, where it stands, how it follows the
// panel, and when it goes away; its celebration, its window's fades and shape; its pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "../KitTestSupport.h"
#include "desktop/kit/Brand.h"
#include "desktop/panel/CaretPopover.h"
#include "desktop/panel/RuleChip.h"
#include "platform/fixture/FixtureDesktop.h"

namespace scrivlet::panel {
namespace {

using kit::testing::KitTest;
using platform::fixture::FixtureDesktop;

class RuleChip : public KitTest {
protected:
    RuleChip() : desktop(env.clockPtr()) { desktop.install(); }
    ~RuleChip() override {
        panel.reset();
        kit::Motion::setReduced(false);
        kit::Transparency::setReduced(false);
    }

    void advance(double s) { env.advance(platform::Seconds(s)); }
    // A new panel, reading whether a compositor runs as it is made.
    void remake(bool compositor) {
        desktop.setCompositor(compositor);
        panel = std::make_unique<CaretPopover>();
    }
    // The panel showing a result beside a field in the middle of the screen, or, without one, at
    // the bottom of the screen.
    void showResult(bool inTheMiddle = true) {
        PanelAnchor anchor;
        if (inTheMiddle) anchor = {Rect{400, 420, 2, 16}, Rect{300, 400, 500, 60}};
        panel->show(anchor, PanelLayout::register_, PanelPhase::done({}), Formality::neutral);
    }
    void offer(const std::string& app, int& accepted) {
        panel->offerRule(app, [&accepted] { ++accepted; });
    }
    RuleChipButton& chip() const { return *panel->ruleChip()->chip(); }
    // The visible chip in the desktop's bottom-left points.
    Rect visibleChip() const {
        const Rect f = panel->ruleChip()->frame();
        return {f.x + kChipMargin, f.y + kChipMargin, f.width - 2 * kChipMargin, f.height - 2 * kChipMargin};
    }
    static void mouse(QWidget& w, QEvent::Type type, QPointF at) {
        QMouseEvent e(type, at, w.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }

    FixtureDesktop desktop;
    std::unique_ptr<CaretPopover> panel = std::make_unique<CaretPopover>();
};

TEST_F(RuleChip, TheTitleNamesTheAppOrEveryAppAndTheOfferIsTakenOnce) {
    struct Case {
        std::string app, offered, saved;
    } cases[] = {
        {"", "Always do this in every app", "Saved as a rule for every app"},
        {"Mousepad", "Always do this in Mousepad", "Saved as a rule for Mousepad"},
    };
    for (const auto& c : cases) {
        int accepted = 0;
        showResult();
        offer(c.app, accepted);
        ASSERT_TRUE(panel->ruleChip());
        EXPECT_EQ(chip().text().toStdString(), c.offered);
        EXPECT_EQ(chip().markSymbol(), "plus.circle.fill");
        const double offeredWidth = panel->ruleChip()->frame().width;
        EXPECT_TRUE(panel->acceptChip());
        EXPECT_FALSE(panel->acceptChip());
        EXPECT_EQ(accepted, 1);
        EXPECT_TRUE(chip().saved());
        EXPECT_EQ(chip().text().toStdString(), c.saved);
        EXPECT_EQ(chip().markSymbol(), "checkmark.circle.fill");
        EXPECT_EQ(chip().textColour(), kit::Brand::onEmber());
        // The window fits the longer text and keeps its lower-left corner.
        EXPECT_GT(panel->ruleChip()->frame().width, offeredWidth);
        EXPECT_EQ(panel->ruleChip()->frame().width, chip().fittingSize().width);
        // A click on the saved chip does nothing more.
        const QPointF centre = chip().bodyRect().center();
        mouse(chip(), QEvent::MouseButtonPress, centre);
        mouse(chip(), QEvent::MouseButtonRelease, centre);
        EXPECT_EQ(accepted, 1);
        panel->dismiss();
        advance(0.5);
    }
    EXPECT_FALSE(panel->acceptChip());
}

TEST_F(RuleChip, OnlyAPressBegunAndReleasedOnTheBodyTakesTheOffer) {
    showResult();
    int accepted = 0;
    offer("Mousepad", accepted);
    const QRectF body = chip().bodyRect();
    const QPointF inBody = body.center();
    const QPointF inMargin(body.left() - 4, body.center().y());
    const QPointF outside(-20, -20);
    struct Case {
        const char* name;
        QPointF press, release;
        bool takes;
    } cases[] = {
        {"margin to margin", inMargin, inMargin, false},
        {"margin to body", inMargin, inBody, false},
        {"body to margin", inBody, inMargin, false},
        {"body to outside", inBody, outside, false},
        {"body to body", inBody, QPointF(body.left() + 1, body.top() + 1), true},
    };
    for (const auto& c : cases) {
        mouse(chip(), QEvent::MouseButtonPress, c.press);
        mouse(chip(), QEvent::MouseButtonRelease, c.release);
        EXPECT_EQ(accepted, c.takes ? 1 : 0) << c.name;
    }
    EXPECT_TRUE(chip().saved());
    // The press on the chip is no press elsewhere for the panel, even where the chip reaches past
    // the panel's window.
    const Point below{visibleChip().midX(), visibleChip().y - 4};
    ASSERT_FALSE(panel->frame().contains(below));
    desktop.pressPointer(below);
    env.runPending();
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(RuleChip, ThePointingHandShowsOverTheBodyOnly) {
    showResult();
    int accepted = 0;
    offer("Mousepad", accepted);
    mouse(chip(), QEvent::MouseMove, chip().bodyRect().center());
    EXPECT_EQ(chip().cursor().shape(), Qt::PointingHandCursor);
    mouse(chip(), QEvent::MouseMove, QPointF(2, 2));
    EXPECT_EQ(chip().cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(panel->ruleChip()->focusPolicy() & Qt::ClickFocus);
    EXPECT_TRUE(panel->ruleChip()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

TEST_F(RuleChip, StandsSixPointsUnderTheBodyOrAboveItNearTheScreensBottom) {
    int accepted = 0;
    showResult(true);
    offer("Mousepad", accepted);
    Rect body = bodyOf(panel->frame());
    EXPECT_EQ(visibleChip().x, body.x);
    EXPECT_EQ(visibleChip().maxY(), body.y - 6);
    panel->dismiss();

    showResult(false);  // at the bottom of the screen
    offer("Mousepad", accepted);
    body = bodyOf(panel->frame());
    ASSERT_LT(body.y - 6 - visibleChip().height, 4);
    EXPECT_EQ(visibleChip().x, body.x);
    EXPECT_EQ(visibleChip().y, body.maxY() + 6);

    // With no screen at all it stays under the body.
    EXPECT_EQ(ruleChipOrigin(body, {100, 40}, {}).y, body.y - 40 - 6 + kChipMargin);
}

TEST_F(RuleChip, FollowsThePanelAsItMovesClearAndGrows) {
    int accepted = 0;
    panel->show({Rect{400, 420, 2, 16}, Rect{300, 400, 500, 60}}, PanelLayout::register_, PanelPhase::working(),
                Formality::neutral);
    offer("Mousepad", accepted);
    panel->update(PanelPhase::done({}), Formality::neutral);
    ASSERT_TRUE(panel->isResizing());
    panel->moveClear({300, 100, 400, 48});
    for (int i = 0; i < 40; ++i) {
        advance(0.01);
        const Rect body = bodyOf(panel->frame());
        ASSERT_EQ(visibleChip().x, body.x) << i;
        ASSERT_EQ(visibleChip().maxY(), body.y - 6) << i;
    }
    EXPECT_FALSE(panel->isResizing());
}

TEST_F(RuleChip, GoesWithThePanelWithinAQuarterSecond) {
    for (bool compositor : {false, true}) {
        remake(compositor);
        int accepted = 0;
        showResult();
        offer("Mousepad", accepted);
        QPointer<RuleChipWindow> window = panel->ruleChip();
        panel->dismiss();
        advance(0.25);
        EXPECT_FALSE(panel->ruleChip()) << compositor;
        EXPECT_FALSE(panel->hasRuleChipWatch());
        if (compositor) {
            ASSERT_TRUE(window);
            EXPECT_TRUE(window->isVisible());
            advance(RuleChipWindow::kFadeOut);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window) << compositor;
        EXPECT_EQ(accepted, 0);
        advance(1);  // the panel's own exit ends too
        EXPECT_EQ(env.queue().timerCount(), 0u);
    }
}

TEST_F(RuleChip, APanelHiddenAtOnceTakesItsChipBeforeItShowsAgain) {
    remake(false);
    int accepted = 0;
    showResult();
    offer("Mousepad", accepted);
    panel->dismiss();
    showResult();  // before the watch's next tick
    EXPECT_FALSE(panel->ruleChip());
    EXPECT_FALSE(panel->acceptChip());
    EXPECT_EQ(accepted, 0);
}

TEST_F(RuleChip, AReleasedPanelTakesItsChipsAlong) {
    remake(true);
    int accepted = 0;
    showResult();
    offer("Mousepad", accepted);
    QPointer<RuleChipWindow> fading = panel->ruleChip();
    offer("Firefox", accepted);  // the first one fades out
    QPointer<RuleChipWindow> offered = panel->ruleChip();
    panel.reset();
    EXPECT_FALSE(fading);
    EXPECT_FALSE(offered);
    advance(1);  // what was left on the queue finds nothing
}

TEST_F(RuleChip, ASecondOfferReplacesTheFirstWhoseAcceptNeverRuns) {
    showResult();
    int first = 0, second = 0;
    offer("Mousepad", first);
    QPointer<RuleChipWindow> old = panel->ruleChip();
    offer("Firefox", second);
    EXPECT_NE(panel->ruleChip(), old.data());
    EXPECT_TRUE(!old || old->leaving());
    EXPECT_TRUE(panel->acceptChip());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(RuleChip, ATakenChipGoesOneNinetySecondsLaterOrWithThePanel) {
    showResult();
    panel->bodyEntered();  // the panel stays up
    int accepted = 0;
    offer("Mousepad", accepted);
    ASSERT_TRUE(panel->acceptChip());
    advance(1.89);
    EXPECT_TRUE(panel->ruleChip());
    advance(0.02);
    EXPECT_FALSE(panel->ruleChip());

    // A new offer made before the taken one's time is up stays.
    offer("Mousepad", accepted);
    ASSERT_TRUE(panel->acceptChip());
    advance(1.0);
    offer("Firefox", accepted);
    advance(1.0);
    EXPECT_TRUE(panel->ruleChip());

    // Taken and then dismissed at once: the watch takes it before the 1.9 s.
    panel->acceptChip();
    panel->dismiss();
    advance(0.25);
    EXPECT_FALSE(panel->ruleChip());
    EXPECT_EQ(accepted, 3);
}

TEST_F(RuleChip, AnOfferOnAHiddenPanelIsDropped) {
    int accepted = 0;
    offer("Mousepad", accepted);
    EXPECT_FALSE(panel->ruleChip());
    EXPECT_FALSE(panel->hasRuleChipWatch());
    EXPECT_FALSE(panel->acceptChip());
    EXPECT_EQ(accepted, 0);
    // Dropping without a chip only stops the watch.
    panel->dropRuleChip();
    EXPECT_FALSE(panel->ruleChip());
}

TEST_F(RuleChip, AnOfferOnAPanelOnItsWayOutIsDropped) {
    int accepted = 0;
    remake(true);
    showResult();
    advance(1);
    panel->dismiss();
    ASSERT_TRUE(panel->exitingSince());
    offer("Mousepad", accepted);
    EXPECT_FALSE(panel->ruleChip());
    EXPECT_FALSE(panel->acceptChip());
    EXPECT_EQ(accepted, 0);
}

TEST_F(RuleChip, FadesInAndOutWithACompositorAndAtOnceWithout) {
    int accepted = 0;
    showResult();
    offer("Mousepad", accepted);
    EXPECT_EQ(panel->ruleChip()->alpha(), 1);
    // Cut to the body: presses in the margin reach the application below.
    EXPECT_EQ(panel->ruleChip()->mask().boundingRect(), chip().bodyRect().toRect());

    remake(true);
    showResult();
    offer("Mousepad", accepted);
    RuleChipWindow& window = *panel->ruleChip();
    EXPECT_TRUE(window.mask().isEmpty());
    EXPECT_EQ(window.alpha(), 0);
    advance(0.1);
    EXPECT_NEAR(window.alpha(), 0.5, 0.01);
    advance(0.1);
    EXPECT_EQ(window.alpha(), 1);
    panel->dropRuleChip();
    advance(0.09);
    EXPECT_NEAR(window.alpha(), 0.5, 0.01);
    EXPECT_TRUE(window.isVisible());
    advance(0.09);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(RuleChip, TheCelebrationAndItsReducedForm) {
    showResult();
    int accepted = 0;
    offer("Mousepad", accepted);
    panel->acceptChip();
    const auto& c = chip();
    EXPECT_EQ(c.markScale(), 0.2);  // the tick waits small
    EXPECT_EQ(c.fillScale(), 0);    // and the ember has not swept in
    advance(0.08);
    EXPECT_NEAR(c.pressScale(), 0.94, 1e-6);
    advance(0.17);
    EXPECT_NEAR(c.pressScale(), 1.05, 1e-6);
    advance(0.14);  // 0.39 s
    EXPECT_NEAR(c.markScale(), 1.35, 0.01);
    EXPECT_GT(c.ringOpacity(), 0.5);
    advance(0.5);  // 0.89 s: all over, deep ember
    EXPECT_EQ(c.pressScale(), 1);
    EXPECT_EQ(c.markScale(), 1);
    EXPECT_EQ(c.ringOpacity(), 0);
    EXPECT_EQ(c.fillScale(), 1);
    EXPECT_EQ(c.fillOpacity(), 1);
    panel->dismiss();
    advance(0.5);

    kit::Motion::setReduced(true);
    showResult();
    offer("Mousepad", accepted);
    panel->acceptChip();
    EXPECT_EQ(chip().motion().keys(), std::vector<std::string>{"in"});
    EXPECT_EQ(chip().markSymbol(), "checkmark.circle.fill");
    advance(0.1);
    EXPECT_NEAR(chip().fillOpacity(), 0.5, 0.01);
    EXPECT_EQ(chip().pressScale(), 1);
    EXPECT_EQ(chip().markScale(), 1);
    EXPECT_EQ(chip().ringOpacity(), 0);
    advance(0.1);
    EXPECT_EQ(chip().fillOpacity(), 1);
}

TEST_F(RuleChip, Renders) {
    struct Case {
        const char* name;
        bool saved;
        bool opaqueVeil;
    } cases[] = {{"offered", false, false}, {"saved", true, false}, {"offered-opaque-veil", false, true}};
    for (const auto& c : cases) {
        kit::Transparency::setReduced(c.opaqueVeil);
        RuleChipButton view("Always do this in Mousepad");
        if (c.saved) {
            view.done("Saved as a rule for Mousepad");
            view.celebrate();
            advance(1);  // at rest in deep ember
        }
        const Size s = view.fittingSize();
        view.resize(int(s.width), int(s.height));
        const QRectF body = view.bodyRect();
        for (auto appearance : {kit::Appearance::light, kit::Appearance::dark}) {
            const QImage image = render(view, appearance, c.name);
            // The chip keeps its light look in either appearance.
            const QColor inside = kit::testing::pixelAt(image, body.right() - 5, body.center().y());
            if (c.saved) {
                EXPECT_TRUE(kit::testing::colorNear(inside, kit::Brand::emberDeep(), 6)) << c.name;
                EXPECT_GT(kit::testing::countPixels(image, body, Qt::white, 30), 30) << c.name;  // text and tick
            } else {
                EXPECT_GT(inside.lightness(), 235) << c.name;
                EXPECT_GT(kit::testing::countPixels(image, body, kit::Brand::marigold(), 20), 20) << c.name;  // mark
                EXPECT_GT(kit::testing::countPixels(image, body, QColor(0, 0, 0), 90), 20) << c.name;          // title
            }
            if (c.opaqueVeil) {
                EXPECT_TRUE(kit::testing::colorNear(inside, QColor(251, 251, 251), 2)) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace scrivlet::panel
