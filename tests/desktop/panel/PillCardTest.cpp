// The pill's menu card and its flat buttons on the fixture desktop and the virtual clock: the
// texts it is given and its size, the how-to line, the actions, the rise, sink and following, and
// its pictures in both builds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>

#include "../KitTestSupport.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/panel/CardButton.h"
#include "desktop/panel/PillCard.h"
#include "platform/fixture/FixtureDesktop.h"

namespace scrivlet::panel {
namespace {

using kit::testing::KitTest;
using platform::fixture::FixtureDesktop;

const std::string kEmailHeading = "Rewrite this email";
const std::string kEmailDetail = "Questions first, your voice kept, nothing invented.";

class PillCards : public KitTest {
protected:
    // The desktop runs on the clock of env, and install comes before any test body, so each card
    // and button is built with the fixture desktop already in place.
    PillCards() : desktop(env.clockPtr()) { desktop.install(); }
    // Reduced motion is a static switch that outlives the test. Resetting it here, not at the end
    // of a test body, restores it after a failed test too, so later tests still animate.
    ~PillCards() override { kit::Motion::setReduced(false); }

    // The compositor setting goes in first, so the card finds it when it is built. The setting
    // belongs to the shared desktop: a second call with another value also changes it for cards
    // that still exist.
    std::unique_ptr<PillCard> card(bool compositor) {
        desktop.setCompositor(compositor);
        return std::make_unique<PillCard>();
    }
    void openEmail(PillCard& c, Point at) { c.open(kEmailHeading, kEmailDetail, "Hide in Thunderbird", at); }
    // sendEvent delivers at once, so the hover state can be checked right after the call without
    // running an event loop.
    static void enter(QWidget& w) {
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&w, &e);
    }
    static void leave(QWidget& w) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&w, &e);
    }

    FixtureDesktop desktop;
};

TEST_F(PillCards, TheCardIsAsHighAsItsTextsAndKeepsItsWidth) {
    auto c = card(true);
    // Built for "this app" in a chat field.
    EXPECT_EQ(c->heading().text(), QStringLiteral("Rewrite this message"));
    EXPECT_EQ(c->hideHereButton().text(), QStringLiteral("Hide in this app"));
    EXPECT_EQ(c->moveButton().text(), QStringLiteral("Move to top right"));
    EXPECT_EQ(c->turnOffButton().text(), QStringLiteral("Turn off the pill"));
    // The height with the default texts is the baseline for the longer detail below.
    const double shortHeight = c->bodyGeometry().height();

    c->configure(kEmailHeading, kEmailDetail + " " + kEmailDetail + " " + kEmailDetail, "Hide in Thunderbird");
    EXPECT_EQ(c->heading().text().toStdString(), kEmailHeading);
    EXPECT_EQ(c->hideHereButton().text(), QStringLiteral("Hide in Thunderbird"));
    const QRectF body = c->bodyGeometry();
    EXPECT_EQ(body.width(), 264);
    // The body has a margin of 14 on each side, so the frame is 264 + 2 * 14 = 292 wide and 28
    // higher than the body.
    EXPECT_EQ(body.topLeft(), QPointF(14, 14));
    EXPECT_EQ(c->frame().width, 292);
    EXPECT_EQ(c->frame().height, body.height() + 28);
    EXPECT_GT(body.height(), shortHeight + 20);  // two more wrapped lines
    // A whole height matters to Renders, which cuts the frame size to int for its picture.
    EXPECT_EQ(body.height(), std::ceil(body.height()));
    // Everything stands inside the body, the buttons' titles in line with the texts.
    const QRect inside = c->glass().rect();
    // The element type is spelled out because the pointers may differ in type, and a bare braced
    // list needs one common type.
    for (QWidget* w : std::initializer_list<QWidget*>{&c->heading(), &c->detail(), &c->moveButton(), &c->turnOffButton()}) {
        const QRect r(w->mapTo(&c->glass(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(r)) << w->metaObject()->className();
    }
    // The button's left edge stands at 7 and its title 7 further in, which gives the 14 at which
    // the texts begin.
    EXPECT_EQ(c->moveButton().mapTo(&c->glass(), QPoint(0, 0)).x() + 7, 14);
    EXPECT_EQ(c->hideHereButton().mapTo(&c->glass(), QPoint(0, 0)).y() + c->hideHereButton().height(),
              c->moveButton().mapTo(&c->glass(), QPoint(0, 0)).y());
    // 236 is the body width less both text margins, 264 - 2 * 14; up to 7 more is accepted.
    EXPECT_LE(c->detail().width(), 236 + 7);
}

TEST_F(PillCards, TheHowToLineNamesTheSideWhenThereIsOne) {
    auto c = card(true);
    EXPECT_EQ(c->howLine(), (std::vector<std::string>{"Double-tap", "right", "[Ctrl]", "or click"}));
    c->setTrigger(std::string("left"), "Ctrl");
    EXPECT_EQ(c->howLine(), (std::vector<std::string>{"Double-tap", "left", "[Ctrl]", "or click"}));
    // Without a side the entry is dropped, not left empty: the line shrinks from four parts to
    // three.
    c->setTrigger(std::nullopt, "fn");
    EXPECT_EQ(c->howLine(), (std::vector<std::string>{"Double-tap", "[fn]", "or click"}));
}

TEST_F(PillCards, EachButtonRunsItsOwnCallback) {
    auto c = card(true);
    std::vector<std::string> ran;
    c->onHideHere = [&] { ran.push_back("hide"); };
    c->onTurnOff = [&] { ran.push_back("off"); };
    c->onMove = [&] { ran.push_back("move"); };
    c->hideHereButton().click();
    c->turnOffButton().click();
    c->moveButton().click();
    EXPECT_EQ(ran, (std::vector<std::string>{"hide", "off", "move"}));
    c->onMove = nullptr;
    c->moveButton().click();  // nothing set: nothing runs
    EXPECT_EQ(ran.size(), 3u);
    c->setMoveTitle("Move to bottom right");
    EXPECT_EQ(c->moveButton().text(), QStringLiteral("Move to bottom right"));
    // The new title is longer, so the button has to grow with it or the text would be cut.
    EXPECT_GE(c->moveButton().width(), c->moveButton().sizeHint().width());
}

TEST_F(PillCards, TheCardRisesSinksAndComesBackWhenHoveredWhileSinking) {
    auto c = card(true);
    openEmail(*c, Point{400, 330});
    EXPECT_TRUE(c->arriving());
    EXPECT_TRUE(c->shown());
    // Desktop y grows upwards here, unlike the widget coordinates in Renders: the rise starts at
    // 330 - 6 = 324 and ends at 330.
    EXPECT_EQ(c->bodyFrame().y, 324);  // 6 points lower, rising
    step(0.1);
    EXPECT_GT(c->bodyFrame().y, 326);
    EXPECT_GT(c->alpha(), 0.5);
    step(0.2);
    EXPECT_FALSE(c->arriving());
    EXPECT_EQ(c->bodyFrame().x, 400);
    EXPECT_EQ(c->bodyFrame().y, 330);
    EXPECT_EQ(c->alpha(), 1);

    // Following the pill moves the card; within half a point nothing moves.
    c->follow(Point{400.3, 330.2});
    // The offsets of 0.3 and 0.2 are both under half a point, so no animation may start; the next
    // call moves by 20 and 10 and does animate.
    EXPECT_FALSE(c->motion().isAnimating());
    c->follow(Point{420, 340});
    step(0.25);
    EXPECT_EQ(c->bodyFrame().x, 420);
    EXPECT_EQ(c->bodyFrame().y, 340);
    // Opening a showing card only follows.
    openEmail(*c, Point{430, 340});
    EXPECT_FALSE(c->arriving());
    step(0.25);
    EXPECT_EQ(c->bodyFrame().x, 430);

    // A sink interrupted by a new show: the card rises again and stays.
    c->dismiss();
    EXPECT_TRUE(c->leaving());
    step(0.07);
    EXPECT_LT(c->alpha(), 1);
    openEmail(*c, Point{430, 340});
    EXPECT_FALSE(c->leaving());
    EXPECT_TRUE(c->arriving());
    // The sink needs at most 0.15 s, as the end of this test shows. Waiting 0.5 s goes well past
    // that, so a sink that was not cancelled would have hidden the card by now.
    step(0.5);
    EXPECT_TRUE(c->shown());
    EXPECT_EQ(c->alpha(), 1);
    EXPECT_EQ(c->bodyFrame().y, 340);

    // Left alone the sink orders the card out.
    c->dismiss();
    c->dismiss();  // already leaving: nothing
    step(0.15);
    EXPECT_FALSE(c->shown());
    EXPECT_FALSE(c->leaving());
    c->dismiss();  // not visible: nothing
    EXPECT_FALSE(c->leaving());
}

TEST_F(PillCards, WithoutACompositorTheCardRisesByPositionAndWithReducedMotionNotAtAll) {
    auto plain = card(false);
    openEmail(*plain, Point{400, 330});
    // Without a compositor there is no fade: alpha is 1 from the first moment and only the
    // position moves. Dismissing then hides the card at once, with no step of the clock.
    EXPECT_EQ(plain->alpha(), 1);
    EXPECT_TRUE(plain->arriving());
    step(0.3);
    EXPECT_EQ(plain->bodyFrame().y, 330);
    plain->dismiss();
    EXPECT_FALSE(plain->shown());

    // The switch is set before the card opens, so open puts it straight at its final place and
    // alpha.
    kit::Motion::setReduced(true);
    auto still = card(true);
    openEmail(*still, Point{400, 330});
    EXPECT_FALSE(still->arriving());
    EXPECT_EQ(still->alpha(), 1);
    EXPECT_EQ(still->bodyFrame().y, 330);
    still->dismiss();
    EXPECT_FALSE(still->shown());
}

TEST_F(PillCards, TheButtonWashesUnderThePointer) {
    CardButton button(QStringLiteral("Show here"));
    const QSize hint = button.sizeHint();
    EXPECT_EQ(hint.height(), 22);
    // 14 is the padding of 7 on both sides of the title; the title itself must take more than 40.
    EXPECT_GT(hint.width(), 14 + 40);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button.wash().alpha(), 0);
    EXPECT_EQ(button.titleColour(), kit::SystemColor::secondaryLabel().light);
    enter(button);
    EXPECT_TRUE(button.over());
    EXPECT_EQ(button.titleColour(), kit::SystemColor::label().light);
    // After 0.05 s the wash is part way to 0.08; after 0.11 s in all it has arrived.
    step(0.05);
    EXPECT_GT(button.wash().alpha(), 0);
    EXPECT_LT(button.wash().alphaF(), 0.08);
    step(0.06);
    EXPECT_NEAR(button.wash().alphaF(), 0.08, 0.01);
    leave(button);
    step(0.1);
    EXPECT_GT(button.wash().alpha(), 0);  // 0.18 s on the way out
    // 0.1 s into the 0.18 s fade some wash is left, and at 0.2 s it is gone.
    step(0.1);
    EXPECT_EQ(button.wash().alpha(), 0);
    int clicks = 0;
    CardButton acting(QStringLiteral("Add"), [&] { ++clicks; });
    acting.click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(PillCards, Renders) {
    // The expected body colour is the veil laid over the light window background. It serves both
    // appearances, because the body does not turn dark.
    const QColor veil = kit::testing::over(kit::Brand::hudVeil(), kit::SystemColor::windowBackground().light);
    for (bool compositor : {true, false}) {
        auto c = card(compositor);
        c->setMoveTitle("Move to bottom right");
        c->configure(kEmailHeading, kEmailDetail, "Hide in Thunderbird");
        const QRectF body = c->bodyGeometry();
        for (auto appearance : {kit::Appearance::light, kit::Appearance::dark}) {
            const std::string name = std::string("email-") + (compositor ? "composited" : "plain");
            const QImage image = render(*c, appearance, name, QSize(int(c->frame().width), int(c->frame().height)));
            // The sample lies 4 inside the right edge, within the 14 wide text margin, so no glyph
            // can disturb the colour.
            EXPECT_TRUE(kit::testing::colorNear(kit::testing::pixelAt(image, body.right() - 4, body.center().y()), veil, 6))
                << name;
            // Dark heading text near the top, grey text below it.
            EXPECT_GT(kit::testing::countPixels(image, QRectF(body.left() + 14, body.top() + 12, 120, 16), QColor(0, 0, 0), 90),
                      20) << name;
            // The top inset of 30 skips the heading, so its pixels do not count as grey text. A
            // minimum count, not an exact one, leaves room for differences in how fonts are drawn.
            EXPECT_GT(kit::testing::countPixels(image, body.adjusted(10, 30, -10, -10), QColor(120, 120, 120), 70), 40)
                << name;
            if (appearance == kit::Appearance::dark) {
                // The body stays light in a dark appearance; the margin is the dark background.
                EXPECT_LT(kit::testing::pixelAt(image, 3, 3).lightness(), 100) << name;
            }
        }
    }
}

}  // namespace
}  // namespace scrivlet::panel
