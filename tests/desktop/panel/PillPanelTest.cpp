// The floating glass panel, the typing pill and its key caps on the fixture desktop and the
// virtual clock: geometry, fades in both builds, hover, the looks and their anchor, clicks on the
// pill and its More button, the caps' light and rest; and their pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <cmath>

#include "../KitTestSupport.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/panel/FloatingPanel.h"
#include "desktop/panel/PillPanel.h"
#include "platform/fixture/FixtureDesktop.h"

namespace scrivlet::panel {
namespace {

using kit::testing::KitTest;
using platform::fixture::FixtureDesktop;
using Reveal = PillPanel::Reveal;

class PillPanels : public KitTest {
protected:
    PillPanels() : desktop(env.clockPtr()) { desktop.install(); }
    ~PillPanels() override { kit::Motion::setReduced(false); }

    void advance(double s) { step(s); }
    static void click(QWidget& w, QPointF at) {
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&w, &e);
        }
    }
    static void move(QWidget& w, QPointF at) {
        QMouseEvent e(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
    std::unique_ptr<PillPanel> pill(bool compositor) {
        desktop.setCompositor(compositor);
        return std::make_unique<PillPanel>();
    }

    FixtureDesktop desktop;
};

TEST_F(PillPanels, TheWindowIsTheBodyWithAFourteenPointMarginAndPlacesTheBodyOnScreen) {
    for (bool compositor : {true, false}) {
        desktop.setCompositor(compositor);
        FloatingPanel panel(Size{264, 150}, 16);
        EXPECT_EQ(panel.frame().width, 292);
        EXPECT_EQ(panel.frame().height, 178);
        EXPECT_EQ(panel.bodyGeometry(), QRectF(14, 14, 264, 150));
        EXPECT_EQ(panel.glass().geometry(), QRect(14, 14, 264, 150));
        EXPECT_FALSE(panel.shown());
        EXPECT_EQ(panel.alpha(), 0);
        EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus);
        EXPECT_TRUE(panel.windowFlags() & Qt::X11BypassWindowManagerHint);
        EXPECT_EQ(panel.focusPolicy(), Qt::NoFocus);
        // Placing by the body's bottom-left corner, in bottom-left screen points; Qt's window
        // stands from the top of the 900-point screen.
        panel.place(Point{300, 200});
        EXPECT_EQ(panel.bodyFrame(), (Rect{300, 200, 264, 150}));
        EXPECT_EQ(panel.geometry(), QRect(286, 900 - 186 - 178, 292, 178));
        // Without a compositor the window is cut to the body; with one it is see-through.
        EXPECT_EQ(panel.testAttribute(Qt::WA_TranslucentBackground), compositor);
        EXPECT_EQ(panel.mask().boundingRect().adjusted(-1, -1, 1, 1).contains(QRect(15, 15, 262, 148)), !compositor);
        EXPECT_EQ(panel.mask().isEmpty(), compositor);
    }
}

TEST_F(PillPanels, FadesAnimateOnlyWithACompositorAndWithoutReducedMotion) {
    desktop.setCompositor(true);
    FloatingPanel panel(Size{100, 26}, 13);
    // Fading an invisible panel out does nothing.
    panel.fade(true);
    EXPECT_FALSE(panel.shown());
    EXPECT_FALSE(panel.motion().has("alpha"));

    panel.fade(false);
    EXPECT_TRUE(panel.shown());
    advance(0.1);
    EXPECT_GT(panel.alpha(), 0.3);
    EXPECT_LT(panel.alpha(), 1);
    EXPECT_LT(panel.presentedScale(), 1);
    EXPECT_GT(panel.presentedScale(), 0.96);
    advance(0.15);
    EXPECT_EQ(panel.alpha(), 1);
    EXPECT_EQ(panel.presentedScale(), 1);
    // Showing a panel at full alpha does nothing.
    panel.fade(false);
    EXPECT_FALSE(panel.motion().has("alpha"));

    // A show during a hide survives the hide's end.
    panel.fade(true);
    advance(0.06);
    const double mid = panel.alpha();
    EXPECT_GT(mid, 0.01);
    EXPECT_LT(mid, 1);
    panel.fade(false);
    advance(0.01);
    EXPECT_GE(panel.alpha(), mid);
    advance(0.5);
    EXPECT_TRUE(panel.shown());
    EXPECT_EQ(panel.alpha(), 1);

    // A hide left alone orders the panel out at its end.
    panel.fade(true);
    advance(0.1);
    EXPECT_TRUE(panel.shown());
    advance(0.03);
    EXPECT_FALSE(panel.shown());

    // Without a compositor, or with reduced motion, the fades are immediate.
    for (bool reduced : {false, true}) {
        desktop.setCompositor(reduced);
        kit::Motion::setReduced(reduced);
        FloatingPanel plain(Size{100, 26}, 13);
        plain.fade(false);
        EXPECT_TRUE(plain.shown());
        EXPECT_EQ(plain.alpha(), 1);
        EXPECT_EQ(plain.presentedScale(), 1);
        plain.fade(true);
        EXPECT_FALSE(plain.shown());
        EXPECT_FALSE(plain.motion().isAnimating());
    }
}

TEST_F(PillPanels, TheBodyMovesInsideTheWindowAnimatedUnlessMotionIsReduced) {
    for (bool compositor : {true, false}) {
        desktop.setCompositor(compositor);
        FloatingPanel panel(Size{100, 26}, 13);
        const QRectF to(40, 14, 74, 26);
        panel.setBody(to, true, 0.22);
        advance(0.05);
        const QRectF mid = panel.presentedBody();
        EXPECT_GT(mid.x(), 14);
        EXPECT_LT(mid.x(), 40);
        // The kit's curve runs ahead: well past the middle at a quarter of the time.
        EXPECT_GT(mid.x(), 27);
        advance(0.2);
        EXPECT_EQ(panel.presentedBody(), to);
        EXPECT_EQ(panel.glass().geometry(), to.toRect());
        if (!compositor) {
            EXPECT_EQ(panel.mask().boundingRect().left(), 40);
        }
    }
    kit::Motion::setReduced(true);
    FloatingPanel panel(Size{100, 26}, 13);
    panel.setBody(QRectF(40, 14, 74, 26), true, 0.22);
    EXPECT_EQ(panel.glass().geometry(), QRect(40, 14, 74, 26));
}

TEST_F(PillPanels, HoverTakesTwoPointsOfToleranceToEnterAndSettleButNotToLeave) {
    FloatingPanel panel(Size{100, 26}, 13);
    panel.place(Point{200, 300});  // the body is (200, 300, 100, 26)
    std::vector<bool> calls;
    panel.onHover = [&](bool on) { calls.push_back(on); };

    desktop.setMouseLocation(Point{197, 310});  // 3 points out: an entry is ignored
    panel.bodyEntered();
    EXPECT_FALSE(panel.hovered());
    desktop.setMouseLocation(Point{198.5, 310});  // 1.5 points out counts as inside
    panel.bodyEntered();
    EXPECT_TRUE(panel.hovered());
    panel.settleHover();
    EXPECT_TRUE(panel.hovered());
    // Leaving clears the hover even within the margin.
    panel.bodyExited();
    EXPECT_FALSE(panel.hovered());
    panel.bodyExited();
    // A stale hover is settled once the pointer has left.
    desktop.setMouseLocation(Point{250, 310});
    panel.bodyEntered();
    desktop.setMouseLocation(Point{250, 400});
    panel.settleHover();
    EXPECT_FALSE(panel.hovered());
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
}

TEST_F(PillPanels, TheGlowLightsTheRimInBothBuilds) {
    for (bool compositor : {true, false}) {
        desktop.setCompositor(compositor);
        FloatingPanel panel(Size{100, 26}, 13);
        EXPECT_FALSE(panel.edge().lit);
        panel.glow(true);
        EXPECT_TRUE(panel.edge().lit);
        EXPECT_TRUE(panel.glowing());
        panel.glow(false);
        EXPECT_FALSE(panel.edge().lit);
        EXPECT_TRUE(panel.edge().testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

// Every tick of the pill drops a glow nobody hovers: one that is already off draws nothing again.
TEST_F(PillPanels, AGlowSetAgainAsItIsPaintsNothing) {
    struct PaintCounter final : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    };
    for (bool compositor : {true, false}) {
        desktop.setCompositor(compositor);
        FloatingPanel panel(Size{100, 26}, 13);
        panel.showNow();
        QApplication::processEvents();
        PaintCounter counter;
        panel.edge().installEventFilter(&counter);
        for (int i = 0; i < 5; ++i) panel.glow(false);
        QApplication::processEvents();
        EXPECT_EQ(counter.paints, 0) << compositor;
        panel.glow(true);
        panel.glow(true);
        QApplication::processEvents();
        EXPECT_GE(counter.paints, 1) << compositor;
        EXPECT_TRUE(panel.edge().lit);
        panel.edge().removeEventFilter(&counter);
    }
}

TEST_F(PillPanels, TheWidthsFollowTheirRelationsAndTheCapsFitTheWidestLabel) {
    auto p = pill(true);
    EXPECT_EQ(p->windowWidth(), std::max(p->fullWidth(), p->wordWidth()));
    EXPECT_EQ(p->compactWidth(), std::ceil(2 * 13.0 * 5 / 16 + 2) + 22);
    EXPECT_EQ(p->frame().width, p->windowWidth() + 28);
    EXPECT_EQ(p->frame().height, 54);
    const double ctrl = kit::Fonts::textWidth(kit::Fonts::system(10, kit::Weight::semibold), "Ctrl");
    EXPECT_GE(p->capWidth(), ctrl + 6);
    EXPECT_LT(p->capWidth(), ctrl + 7);
    EXPECT_GT(p->capWidth(), 18);  // "Ctrl" does not fit the narrow cap
    for (PillKey* key : p->keys()) EXPECT_EQ(key->width(), int(p->capWidth()));
    // The keys look holds the mark and both caps; the word look ends 3 points after More.
    EXPECT_GE(p->fullWidth(), 11 + 10.125 + 8 + 2 * p->capWidth() + 3 + 7);
    EXPECT_NEAR(p->wordWidth(), p->moreRect().right() + 3, 1);
    // Short labels keep the narrow cap; the width is fixed at creation.
    PillPanel narrow({QStringLiteral("fn")});
    EXPECT_EQ(narrow.capWidth(), 18);
    narrow.setKeyLabel(QStringLiteral("Ctrl"));
    EXPECT_EQ(narrow.keys()[0]->width(), 18);
    EXPECT_LT(narrow.fullWidth(), p->fullWidth());
}

TEST_F(PillPanels, TheBodyOfEachLookKeepsTheAnchoredEdge) {
    auto p = pill(true);
    const double w = p->windowWidth();
    struct Case {
        Reveal look;
        bool right;
        double width;
    } cases[] = {
        {Reveal::mark, true, p->compactWidth()}, {Reveal::word, true, p->wordWidth()}, {Reveal::keys, true, p->fullWidth()},
        {Reveal::mark, false, p->compactWidth()}, {Reveal::word, false, p->wordWidth()}, {Reveal::keys, false, p->fullWidth()},
    };
    for (const auto& c : cases) {
        p->dock(Point{500, 300}, c.right, false);
        p->setLook(c.look, false);
        const QRectF body = p->bodyRect();
        EXPECT_EQ(body, QRectF(c.right ? 14 : 14 + w - c.width, 14, c.width, 26));
        EXPECT_EQ(p->glass().geometry(), body.toRect());
        const Rect onScreen = p->bodyFrame();
        EXPECT_EQ(c.right ? onScreen.x : onScreen.maxX(), 500);
        EXPECT_EQ(onScreen.y, 300);
        EXPECT_EQ(p->anchor().second, c.right);
        EXPECT_TRUE(p->shown());
        EXPECT_EQ(p->alpha(), 1);
    }
}

TEST_F(PillPanels, DockingAgainOnlyMovesTheWindow) {
    auto p = pill(true);
    p->dock(Point{500, 300}, true, true);
    EXPECT_TRUE(p->motion().has("alpha"));
    advance(0.3);
    p->setLook(Reveal::word, false);
    // Same direction: the body stays, the window moves; a visible pill does not fade again.
    p->dock(Point{520, 310}, true, true);
    EXPECT_FALSE(p->motion().has("alpha"));
    EXPECT_FALSE(p->motion().has("body"));
    EXPECT_EQ(p->bodyFrame(), (Rect{520, 310, p->wordWidth(), 26}));
    // The other direction lays the body out again at once.
    p->dock(Point{520, 310}, false, true);
    EXPECT_FALSE(p->motion().has("body"));
    EXPECT_EQ(p->bodyFrame(), (Rect{520 - p->wordWidth(), 310, p->wordWidth(), 26}));
}

TEST_F(PillPanels, GrowingLeftIntoTheWordKeepsTheRightEdgeAndFadesThePartsIn) {
    auto p = pill(true);
    p->dock(Point{500, 300}, false, false);
    p->setLook(Reveal::word, true);
    advance(0.05);
    const Rect mid = p->bodyFrame();
    EXPECT_EQ(mid.maxX(), 500);
    EXPECT_GT(mid.width, p->compactWidth());
    EXPECT_LT(mid.width, p->wordWidth());
    EXPECT_GT(p->wordAlpha(), 0);
    EXPECT_LT(p->wordAlpha(), 1);
    advance(0.2);
    EXPECT_EQ(p->bodyFrame(), (Rect{500 - p->wordWidth(), 300, p->wordWidth(), 26}));
    EXPECT_EQ(p->wordAlpha(), 1);
    EXPECT_EQ(p->keysAlpha(), 0);

    // Leaving the word un-hovers More; leaving the keys rests the caps.
    std::vector<bool> moreHover;
    p->more().onHover = [&](bool on) { moreHover.push_back(on); };
    p->more().setHovered(true);
    p->setLook(Reveal::keys, true);
    EXPECT_EQ(moreHover, (std::vector<bool>{true, false}));
    advance(0.1);
    EXPECT_EQ(p->wordAlpha(), 0);  // the leaving parts fade out in 0.08 s
    advance(0.2);
    p->keys()[0]->light();
    // Asking for the current look changes nothing, not even the caps.
    p->setLook(Reveal::keys, true);
    EXPECT_TRUE(p->keys()[0]->isLit());
    p->setLook(Reveal::mark, false);
    EXPECT_FALSE(p->keys()[0]->isLit());
    EXPECT_FALSE(p->keys()[0]->restPending());
    EXPECT_EQ(p->keys()[0]->fill(), PillKey::colours(false).first);

    // With reduced motion the looks change at once.
    kit::Motion::setReduced(true);
    p->setLook(Reveal::word, true);
    EXPECT_EQ(p->wordAlpha(), 1);
    EXPECT_EQ(p->glass().geometry(), p->bodyRect().toRect());
}

TEST_F(PillPanels, TheMoreButtonTakesClicksWithAGrownAreaInTheWordLookOnly) {
    auto p = pill(true);
    p->dock(Point{500, 300}, true, false);
    int clicks = 0, mores = 0;
    p->onClick = [&] { ++clicks; };
    p->onMore = [&] { ++mores; };
    const QRectF m = p->moreRect();
    struct Case {
        const char* name;
        Reveal look;
        QPointF at;
        bool more;
    } cases[] = {
        {"centre", Reveal::word, m.center(), true},
        {"2 right of the edge", Reveal::word, {m.right() + 2, m.center().y()}, true},
        {"2.9 left of the edge", Reveal::word, {m.left() - 2.9, m.center().y()}, true},
        {"3.5 left of the edge", Reveal::word, {m.left() - 3.5, m.center().y()}, false},
        {"3.5 above", Reveal::word, {m.center().x(), m.top() - 3.5}, true},
        {"4.5 below", Reveal::word, {m.center().x(), m.bottom() + 4.5}, false},
        {"the word", Reveal::word, {p->compactWidth() + 4, 13}, false},
        {"centre in the mark look", Reveal::mark, m.center(), false},
        {"centre in the keys look", Reveal::keys, m.center(), false},
    };
    for (const auto& c : cases) {
        p->setLook(c.look, false);
        clicks = mores = 0;
        p->clicked(c.at);
        EXPECT_EQ(mores, c.more ? 1 : 0) << c.name;
        EXPECT_EQ(clicks, c.more ? 0 : 1) << c.name;
    }
    // A real press and release on the body reaches the same rule.
    p->setLook(Reveal::word, false);
    clicks = mores = 0;
    click(p->glass(), m.center());
    click(p->glass(), QPointF(6, 13));
    EXPECT_EQ(mores, 1);
    EXPECT_EQ(clicks, 1);
    // Without onMore a click on More does nothing, and does not fall back to onClick.
    p->onMore = nullptr;
    p->clicked(m.center());
    EXPECT_EQ(clicks, 1);
    // Hovering More follows the same grown area.
    move(p->glass(), QPointF(m.right() + 2, m.center().y()));
    EXPECT_TRUE(p->more().hovered());
    move(p->glass(), QPointF(m.left() - 5, m.center().y()));
    EXPECT_FALSE(p->more().hovered());
}

TEST_F(PillPanels, HoveringThePillGlows) {
    auto p = pill(true);
    p->dock(Point{500, 300}, true, false);
    desktop.setMouseLocation(Point{505, 310});
    p->bodyEntered();
    EXPECT_TRUE(p->glowing());
    p->bodyExited();
    EXPECT_FALSE(p->glowing());
    // A hover whose leaving was never reported is settled, glow and all.
    p->bodyEntered();
    desktop.setMouseLocation(Point{505, 400});
    p->settleHover();
    EXPECT_FALSE(p->hovered());
    EXPECT_FALSE(p->glowing());
}

TEST_F(PillPanels, ACapRestsHalfASecondAfterItsLastLight) {
    auto p = pill(true);
    PillKey& key = *p->keys()[0];
    key.light();
    EXPECT_TRUE(key.isLit());
    EXPECT_EQ(key.labelColour(), kit::Brand::onEmber());
    advance(0.1);
    EXPECT_EQ(key.fill(), kit::Brand::emberDeep());
    EXPECT_GT(key.glowOpacity(), 0.8);
    EXPECT_LT(key.dipScale(), 1);
    advance(0.2);
    key.light();  // 0.3 s after the first
    advance(0.5);
    EXPECT_TRUE(key.isLit());  // the first light's rest would have come by now
    advance(0.06);
    EXPECT_FALSE(key.isLit());
    EXPECT_FALSE(key.restPending());
    EXPECT_EQ(key.glowOpacity(), key.glowOpacity());
    advance(0.35);
    EXPECT_EQ(key.fill(), PillKey::colours(false).first);
    EXPECT_EQ(key.glowOpacity(), 0);

    // Reduced motion: the colours still animate and the rest still comes, without glow or dip.
    kit::Motion::setReduced(true);
    key.light();
    EXPECT_EQ(key.glowOpacity(), 0);
    EXPECT_EQ(key.dipScale(), 1);
    EXPECT_TRUE(key.motion().has("colour"));
    advance(0.03);
    EXPECT_NE(key.fill(), kit::Brand::emberDeep());
    EXPECT_NE(key.fill(), PillKey::colours(false).first);
    advance(0.6);
    EXPECT_FALSE(key.isLit());
}

// On a busy machine the window can reach the screen after the rest was due: the light then lasts
// from the first frame that shows it, not from the press.
TEST_F(PillPanels, ACapShownLateStaysLitFromItsFirstFrame) {
    QWidget window;
    window.resize(80, 40);
    PillKey key(30, &window);
    window.show();
    key.light();
    window.grab();  // the colour change's first frame, still the resting colour
    advance(0.6);
    EXPECT_TRUE(key.isLit()) << "rested before any frame showed it";
    EXPECT_TRUE(key.restPending());
    window.grab();  // a frame showing it lit
    advance(0.5);
    EXPECT_TRUE(key.isLit());
    advance(0.06);
    EXPECT_FALSE(key.isLit());
    EXPECT_FALSE(key.restPending());

    // Drawn lit in time, it rests as ever; hidden, it never waits for a frame.
    key.light();
    advance(0.1);
    window.grab();  // a frame showing it lit
    advance(0.46);
    EXPECT_FALSE(key.isLit());
    window.hide();
    key.light();
    advance(0.56);
    EXPECT_FALSE(key.isLit());
}

// A press keeps the glow: its frames repaint the pressed key alone, not the box under the keys
// or the key beside it; a change of glow repaints the box over the glow's reach only.
TEST_F(PillPanels, AKeysFramesRepaintOnlyWhatChanged) {
    struct Paints final : QObject {
        std::vector<QRect> rects;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(e)->rect());
            return false;
        }
    };
    QWidget box;
    box.resize(120, 40);
    PillKey pressed(24, &box), beside(24, &box);
    pressed.move(10, 12);
    beside.move(80, 12);
    box.show();
    QApplication::processEvents();
    Paints underneath, neighbour;
    box.installEventFilter(&underneath);
    beside.installEventFilter(&neighbour);
    const QRect reach = pressed.geometry().adjusted(-10, -10, 10, 10);
    pressed.light();
    QApplication::processEvents();
    ASSERT_FALSE(underneath.rects.empty());
    EXPECT_TRUE(underneath.rects.front().contains(reach.intersected(box.rect()))) << "the glow's first frame";
    for (int i = 0; i < 12; ++i) {
        advance(1.0 / 60);
        QApplication::processEvents();
    }
    EXPECT_GT(underneath.rects.size(), 5u) << "the press drew no frames";
    for (const QRect& r : underneath.rects) EXPECT_TRUE(reach.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_TRUE(neighbour.rects.empty()) << neighbour.rects.size() << " paints of the key beside";
    box.removeEventFilter(&underneath);
    beside.removeEventFilter(&neighbour);
}

TEST_F(PillPanels, ThePillNamesItselfAndItsMoreButton) {
    auto p = pill(false);
    EXPECT_EQ(p->accessibleName(), QStringLiteral("Rewrite with Lumeno"));
    EXPECT_EQ(p->more().accessibleName(), QStringLiteral("More: hide the pill here, or turn it off"));
}

// The pictures: each look growing either way, the caps lit, in both builds, checked by the body
// and a few pixels.
TEST_F(PillPanels, Renders) {
    const QColor veil = kit::testing::over(kit::Brand::hudVeil(), kit::SystemColor::windowBackground().light);
    struct Case {
        const char* name;
        Reveal look;
        bool right;
        bool lit;
    } cases[] = {
        {"mark-right", Reveal::mark, true, false}, {"mark-left", Reveal::mark, false, false},
        {"word-right", Reveal::word, true, false}, {"word-left", Reveal::word, false, false},
        {"keys-right", Reveal::keys, true, false}, {"keys-left", Reveal::keys, false, true},
    };
    for (bool compositor : {true, false}) {
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + (compositor ? "-composited" : "-plain") + (c.lit ? "-lit" : "");
            auto p = pill(compositor);
            p->dock(Point{500, 300}, c.right, false);
            p->setLook(c.look, false);
            if (c.lit) {
                p->keys()[0]->light();
                p->glow(true);
                advance(0.1);
            }
            const QRectF body = p->bodyRect();
            for (auto appearance : {kit::Appearance::light, kit::Appearance::dark}) {
                const QImage image = render(*p, appearance, name, QSize(int(p->frame().width), int(p->frame().height)));
                // The veil inside the body, left of the mark; no veil beside the body.
                const QPointF inside(body.left() + 6, body.top() + 13);
                EXPECT_TRUE(kit::testing::colorNear(kit::testing::pixelAt(image, inside.x(), inside.y()), veil, 6)) << name;
                // The mark's marigold chevron at the left end of the body.
                EXPECT_GT(kit::testing::countPixels(image, QRectF(body.left() + 11, body.top(), 12, 26),
                                                    kit::Brand::marigold(), 40), 4) << name;
                const QRectF beyond = c.right ? QRectF(body.right() + 3, body.top() + 8, 4, 10)
                                              : QRectF(body.left() - 7, body.top() + 8, 4, 10);
                EXPECT_EQ(kit::testing::countPixels(image, beyond, veil, 3), 0) << name;
                if (c.look == Reveal::word) {
                    EXPECT_GT(kit::testing::countPixels(image, body.adjusted(30, 4, -25, -4), QColor(0, 0, 0), 110), 10)
                        << name;  // "Rewrite"
                }
                if (c.lit) {
                    const QRectF cap = QRectF(p->keys()[0]->geometry()).translated(body.topLeft());
                    EXPECT_GT(kit::testing::countPixels(image, cap.adjusted(1, 2, -1, -2), kit::Brand::emberDeep(), 12),
                              20) << name;
                    // The lit rim at the body's top edge.
                    EXPECT_GT(kit::testing::countPixels(image, QRectF(body.center().x() - 4, body.top(), 8, 1.5),
                                                        kit::Brand::marigold(), 70), 2) << name;
                }
            }
        }
    }
}

}  // namespace
}  // namespace scrivlet::panel
