// The accessibility guide: where the card goes beside the desktop's settings window (a pure
// table), which window counts as that settings window, the card's life on the fixture desktop
// and the virtual clock (repeat and swap of variants, re-placement that respects a drag, the fade
// with and without a compositing manager), the switch picture's loop, and both cards rendered in
// light and dark.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QWindow>

#include "../../KitTestSupport.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/DesktopWindows.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/onboarding/AccessibilityGuide.h"
#include "platform/fixture/FixtureDesktop.h"

namespace scrivlet::onboarding {
namespace {

using kit::Appearance;
using kit::testing::countPixels;
using kit::testing::KitTest;
using platform::RunningApp;
using platform::ScreenInfo;
using platform::WindowInfo;
using Variant = AccessibilityGuide::Variant;

const ScreenInfo kPrimary{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
const ScreenInfo kRight{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}};
constexpr Size kTurnOn{316, 194};

TEST(GuidePlacement, BesideTheSettingsWindowElseInTheCornerAndAlwaysInsideTheScreen) {
    struct Case {
        const char* name;
        std::optional<Rect> settings;
        std::vector<ScreenInfo> screens;
        std::optional<ScreenInfo> main;
        Size size;
        Rect expected;
    };
    const Case cases[] = {
        // Room on the right: 14 points to its right, the card's top 60 points below its top.
        {"right", Rect{100, 200, 600, 500}, {kPrimary}, std::nullopt, kTurnOn, {714, 446, 316, 194}},
        // At the right edge of the screen: to its left.
        {"right edge", Rect{900, 200, 520, 600}, {kPrimary}, std::nullopt, kTurnOn, {570, 546, 316, 194}},
        {"right edge, tall card", Rect{900, 200, 520, 600}, {kPrimary}, std::nullopt, {316, 222}, {570, 518, 316, 222}},
        // No room on either side: the visible frame's bottom-right corner, 24 points in.
        {"no room", Rect{100, 100, 1300, 700}, {kPrimary}, std::nullopt, kTurnOn, {1100, 24, 316, 194}},
        {"no settings window", std::nullopt, {kPrimary}, std::nullopt, kTurnOn, {1100, 24, 316, 194}},
        // Held 12 points inside the top and the bottom of the visible frame.
        {"too high", Rect{100, 400, 600, 600}, {kPrimary}, std::nullopt, kTurnOn, {714, 669, 316, 194}},
        {"too low", Rect{100, 0, 600, 220}, {kPrimary}, std::nullopt, kTurnOn, {714, 12, 316, 194}},
        // The screen the settings window is on, not the primary one.
        {"second screen", Rect{2000, 300, 800, 600}, {kPrimary, kRight}, std::nullopt, kTurnOn, {2814, 646, 316, 194}},
        // Without a settings window: the main screen's corner.
        {"main screen", std::nullopt, {kPrimary, kRight}, kRight, kTurnOn, {3360 - 340, 24, 316, 194}},
        // No screen at all: a 1440 × 900 frame at the origin.
        {"no screen", std::nullopt, {}, std::nullopt, kTurnOn, {1100, 24, 316, 194}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccessibilityGuide::placement(c.size, c.settings, c.screens, c.main), c.expected);
    }
}

TEST(GuidePlacement, TheSettingsWindowIsTheLargestOrdinaryWindowOfTheSettingsProgram) {
    auto app = [](std::int32_t pid, std::string identifier) {
        RunningApp a;
        a.pid = pid;
        a.bundleID = std::move(identifier);
        return a;
    };
    const std::vector<RunningApp> apps = {app(300, "com.apple.systempreferences"), app(301, "org.mozilla.firefox")};
    auto window = [](std::int32_t pid, int layer, Rect bounds) {
        WindowInfo w;
        w.number = 1;
        w.ownerPid = pid;
        w.layer = layer;
        w.bounds = bounds;
        return w;
    };
    WindowInfo unbounded = window(300, 0, {});
    unbounded.bounds.reset();
    struct Case {
        const char* name;
        std::vector<WindowInfo> windows;
        std::optional<Rect> expected;  // bottom-left based on the 900-point primary screen
    };
    const Case cases[] = {
        {"one window", {window(300, 0, {100, 50, 600, 500})}, Rect{100, 350, 600, 500}},
        // Of two of equal area the first listed; a 200 × 300 window, another layer and another
        // program's window never count, however large.
        {"ties and misfits",
         {window(300, 0, {0, 0, 200, 300}), window(301, 0, {0, 0, 1400, 800}), window(300, 3, {0, 0, 1000, 800}),
          window(300, 0, {100, 50, 600, 500}), window(300, 0, {10, 10, 500, 600})},
         Rect{100, 350, 600, 500}},
        {"the larger later", {window(300, 0, {100, 50, 300, 300}), window(300, 0, {10, 20, 700, 400})},
         Rect{10, 480, 700, 400}},
        {"only small windows", {window(300, 0, {0, 0, 200, 300}), window(300, 0, {0, 0, 900, 150})}, std::nullopt},
        {"an entry without bounds", {unbounded}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccessibilityGuide::settingsFrameIn(apps, c.windows, {kPrimary}), c.expected);
    }
    const std::vector<WindowInfo> one = {window(300, 0, {100, 50, 600, 500})};
    EXPECT_EQ(AccessibilityGuide::settingsFrameIn({apps[1]}, one, {kPrimary}), std::nullopt) << "no settings program";
    EXPECT_EQ(AccessibilityGuide::settingsFrameIn(apps, one, {}), std::nullopt) << "no screen";
}

class Guide : public KitTest {
protected:
    Guide() : desktop(env.clockPtr()) {
        desktop.install();
        kit::DesktopWindows::install([this](unsigned long w) { everyDesktop.push_back(w); });
    }
    ~Guide() override { kit::DesktopWindows::install(nullptr); }

    // The settings program with its window at top-left bounds.
    void openSettings(Rect bounds) {
        platform::fixture::FixtureDesktop::AppSpec app;
        app.pid = 300;
        app.bundleID = "com.apple.systempreferences";
        app.name = "Settings";
        platform::fixture::FixtureDesktop::WindowSpec window;
        window.title = "Accessibility";
        window.frame = bounds;
        desktop.addWindow(desktop.addApp(app), window);
    }
    static Rect frame(const AccessibilityGuide& guide) { return AccessibilityGuide::frameOf(*guide.panel()); }

    platform::fixture::FixtureDesktop desktop;
    std::vector<unsigned long> everyDesktop;
};

TEST_F(Guide, ShowsANeverFocusedCardBesideTheSettingsWindowOnEveryDesktop) {
    openSettings({1000, 100, 420, 600});  // at the right edge: the card goes to its left
    AccessibilityGuide guide;
    guide.show(Variant::turnOn);
    ASSERT_TRUE(guide.isShown());
    QWidget* panel = guide.panel();
    EXPECT_TRUE(panel->isVisible());
    const Qt::WindowFlags flags = panel->windowFlags();
    for (Qt::WindowType f : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowDoesNotAcceptFocus, Qt::WindowStaysOnTopHint})
        EXPECT_TRUE(flags.testFlag(f)) << f;
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(everyDesktop, std::vector<unsigned long>{static_cast<unsigned long>(panel->winId())});
    // Top-left bounds (1000, 100)–(1420, 700) are bottom-left (1000, 200)–(1420, 800).
    const Rect expected{1000 - 14 - 316, 800 - 60 - 194, 316, 194};
    EXPECT_EQ(frame(guide), expected);
    EXPECT_EQ(guide.lastPlaced(), expected);
    EXPECT_EQ(guide.pendingPlacements(), 2u);

    // The same variant again only raises the card: same window, same place, no new timers.
    guide.show(Variant::turnOn);
    EXPECT_EQ(guide.panel(), panel);
    EXPECT_EQ(guide.pendingPlacements(), 2u);

    // The other variant replaces it at once with a taller card, placed anew.
    QPointer<QWidget> old = panel;
    guide.show(Variant::remove);
    EXPECT_NE(guide.panel(), nullptr);
    EXPECT_FALSE(old->isVisible()) << "taken off the screen at once";
    EXPECT_EQ(guide.variant(), Variant::remove);
    EXPECT_EQ(frame(guide), (Rect{670, 800 - 60 - 222, 316, 222}));
    EXPECT_EQ(guide.pendingPlacements(), 4u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()) << "the old card is gone";
}

TEST_F(Guide, FollowsASettingsWindowThatAppearsLateUnlessTheUserMovedTheCard) {
    for (bool dragged : {true, false}) {
        SCOPED_TRACE(dragged);
        AccessibilityGuide guide;
        guide.show(Variant::turnOn);
        EXPECT_EQ(frame(guide), (Rect{1100, 24, 316, 194})) << "no settings window yet: the corner";
        if (dragged) guide.panel()->move(40, 50);
        const Rect before = frame(guide);
        if (!dragged) openSettings({100, 100, 600, 500});
        step(0.5);
        EXPECT_EQ(frame(guide), before);
        step(0.4);  // 0.9 s: the first re-placement has run
        EXPECT_EQ(frame(guide), (dragged ? before : Rect{714, 800 - 60 - 194, 316, 194}));
        step(1.0);
        EXPECT_EQ(guide.pendingPlacements(), 2u);
        guide.close();
        EXPECT_EQ(guide.pendingPlacements(), 0u);
        step(0.3);
    }
}

TEST_F(Guide, FadesOnlyWhereACompositorDrawsAndClosesFromItsButton) {
    for (bool compositor : {false, true}) {
        SCOPED_TRACE(compositor);
        desktop.setCompositor(compositor);
        AccessibilityGuide guide;
        guide.close();  // nothing shown: nothing happens
        guide.show(Variant::turnOn);
        QPointer<QWidget> panel = guide.panel();
        EXPECT_EQ(panel->testAttribute(Qt::WA_TranslucentBackground), compositor);
        step(0.1);
        if (compositor) {
            EXPECT_GT(panel->windowOpacity(), 0.1);
            EXPECT_LT(panel->windowOpacity(), 0.95);
        }
        step(0.3);
        EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);

        auto* close = panel->findChild<QAbstractButton*>(QStringLiteral("close"));
        ASSERT_TRUE(close);
        EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
        close->click();
        EXPECT_FALSE(guide.isShown());
        EXPECT_FALSE(guide.lastPlaced());
        EXPECT_EQ(guide.pendingPlacements(), 0u);
        if (compositor) {
            EXPECT_TRUE(panel->isVisible()) << "fading out";
            step(0.1);
            EXPECT_LT(panel->windowOpacity(), 0.9);
            EXPECT_TRUE(panel->isVisible());
        } else {
            EXPECT_FALSE(panel->isVisible()) << "gone at once";
        }
        step(0.2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(panel.isNull());
    }
}

TEST_F(Guide, AGuideLetGoLeavesNothingBehind) {
    openSettings({100, 100, 600, 500});
    QPointer<QWidget> panel;
    {
        AccessibilityGuide guide;
        guide.show(Variant::remove);
        panel = guide.panel();
    }
    EXPECT_TRUE(panel.isNull());
    step(2.0);  // its timers do nothing
}

TEST_F(Guide, TheSwitchPictureLoopsWhileShownAndStandsOnWhenFrozen) {
    SwitchDemo demo;
    demo.resize(284, 44);
    EXPECT_DOUBLE_EQ(demo.knobProgress(), 1) << "not shown: still, on";
    demo.show();
    ASSERT_TRUE(demo.isLooping());
    // Off until 32 % of 2.6 s, on from 42 % to 90 %.
    struct Sample {
        double at;
        double progress;
    };
    double now = 0;
    for (const auto& s : std::vector<Sample>{{0.2, 0}, {0.8, 0}, {1.2, 1}, {2.3, 1}, {2.6 + 0.5, 0}}) {
        step(s.at - now);
        now = s.at;
        EXPECT_NEAR(demo.knobProgress(), s.progress, 1e-6) << s.at;
    }
    step(0.9 - 0.5);  // halfway through the slide on
    EXPECT_GT(demo.knobProgress(), 0.05);
    EXPECT_LT(demo.knobProgress(), 0.95);

    demo.setLoops(false);
    EXPECT_FALSE(demo.isLooping());
    EXPECT_DOUBLE_EQ(demo.knobProgress(), 1);
    demo.setLoops(true);
    EXPECT_TRUE(demo.isLooping());
    demo.hide();
    EXPECT_FALSE(demo.isLooping()) << "no frames while hidden";

    kit::Motion::setReduced(true);
    demo.show();
    EXPECT_FALSE(demo.isLooping());
    EXPECT_DOUBLE_EQ(demo.knobProgress(), 1);
}

TEST_F(Guide, BothCardsRenderInLightAndDark) {
    for (Variant v : {Variant::turnOn, Variant::remove}) {
        for (Appearance a : {Appearance::light, Appearance::dark}) {
            SCOPED_TRACE(std::to_string(int(v)) + "/" + std::to_string(int(a)));
            std::unique_ptr<QWidget> card(AccessibilityGuide::content(v, {}));
            const QSize size(316, static_cast<int>(AccessibilityGuide::height(v)));
            EXPECT_EQ(card->size(), size);
            const QImage image = render(*card, a, v == Variant::turnOn ? "turnOn" : "remove");
            ASSERT_EQ(image.size(), size * 2);

            auto* title = static_cast<kit::WrappingLabel*>(card->findChild<QLabel*>(QStringLiteral("title")));
            auto* detail = static_cast<kit::WrappingLabel*>(card->findChild<QLabel*>(QStringLiteral("detail")));
            auto* demo = static_cast<SwitchDemo*>(card->findChild<QWidget*>(QStringLiteral("demo")));
            ASSERT_TRUE(title && detail && demo);
            EXPECT_EQ(title->fullText().toStdString(), AccessibilityGuide::title(v));
            EXPECT_EQ(detail->fullText().toStdString(), AccessibilityGuide::detail(v));
            // Everything inside the card, nothing cut off at its bottom.
            for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(detail), static_cast<QWidget*>(demo)})
                EXPECT_TRUE(QRect(QPoint(0, 0), size).adjusted(8, 8, -8, -8).contains(w->geometry())) << w->objectName().toStdString();

            const QColor label = kit::SystemColor::label().resolve(a);
            const QColor secondary = kit::testing::over(kit::SystemColor::secondaryLabel().resolve(a),
                                                        kit::SystemColor::windowBackground().resolve(a));
            EXPECT_GT(countPixels(image, QRectF(title->geometry()), label, 60), 80) << "the title is drawn";
            EXPECT_GT(countPixels(image, QRectF(detail->geometry()), secondary, 60), 60) << "the detail is drawn";
            // The switch stands on: its track in the accent colour.
            const QRectF track = demo->trackRect().translated(demo->pos());
            EXPECT_GT(countPixels(image, track.adjusted(2, 4, -24, -4), kit::Brand::action(), 30), 40);
            // The 1-point border along the top edge, between the corners.
            const QColor edge = kit::testing::over(kit::Brand::hudRaisedEdge().resolve(a),
                                                   kit::SystemColor::windowBackground().resolve(a));
            EXPECT_GT(countPixels(image, QRectF(40, 0, 230, 1), edge, 12), 300);
        }
    }
}

}  // namespace
}  // namespace scrivlet::onboarding
