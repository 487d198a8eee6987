// The caret panel coming and going, on the fixture desktop and the virtual clock: the entrance
// from 90 % or out of the typing pill, the fade and the shrink home with its early hand-back, a
// show during an exit, the visibility check, a stranded exit, and the panel's diagnostics line and
// still review states.
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <iterator>

#include "../KitTestSupport.h"
#include "core/foundation/Log.h"
#include "desktop/kit/Animation.h"
#include "desktop/panel/CaretPopover.h"
#include "platform/fixture/FixtureDesktop.h"

namespace scrivlet::panel {
namespace {

using kit::testing::KitTest;
using platform::fixture::FixtureDesktop;
using Keys = std::vector<std::string>;

std::size_t occurrences(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

// The pill's rectangle, below the middle of the 1440 × 900 screen.
constexpr Rect kPill{660, 300, 120, 28};

class PanelMotion : public KitTest {
protected:
    PanelMotion() : desktop(env.clockPtr()) {
        desktop.install();
        desktop.setCompositor(true);
        setBadgeStyle(BadgeStyle::chevron);
        Log::resetForTesting({.enabled = true, .path = log.string()});
    }
    ~PanelMotion() override {
        panel.reset();
        Log::resetForTesting({});
    }
    // A new panel reads the compositing answer when it is made.
    void makePanel(std::optional<Rect> home) {
        panel = std::make_unique<CaretPopover>();
        panel->homeRect = [home] { return home; };
        panel->onReturned = [this] { ++returned; };
    }
    void show(PanelAnchor anchor = {Rect{700, 420, 2, 16}, Rect{600, 400, 500, 60}}) {
        panel->show(anchor, PanelLayout::register_, PanelPhase::done({}), Formality::neutral);
    }
    std::string logText() const {
        std::ifstream in(log);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Where the body's corners are drawn now, in the desktop's bottom-left points.
    std::pair<Point, Point> drawnCorners() const {
        const Size b = panel->bodySize();
        const Rect body = bodyOf(panel->frame());
        const BodyTransform t = panel->presentedTransform();
        const Point tl = t.apply({0, 0}, b, kCentreAnchor), br = t.apply({b.width, b.height}, b, kCentreAnchor);
        return {{body.x + tl.x, body.maxY() - tl.y}, {body.x + br.x, body.maxY() - br.y}};
    }

    FixtureDesktop desktop;
    std::filesystem::path log = folder() / "panel.log";
    std::unique_ptr<CaretPopover> panel;
    int returned = 0;
};

TEST_F(PanelMotion, OutOfThePillTheBodyStartsExactlyOverItAndSpringsToItsOwnFrame) {
    makePanel(kPill);
    show();
    ASSERT_TRUE(panel->animates());
    EXPECT_EQ(panel->bodyLayer().keys(), (Keys{"materialise", "materialiseFade"}));
    const auto [topLeft, bottomRight] = drawnCorners();
    EXPECT_NEAR(topLeft.x, kPill.x, 1e-6);
    EXPECT_NEAR(topLeft.y, kPill.maxY(), 1e-6);
    EXPECT_NEAR(bottomRight.x, kPill.maxX(), 1e-6);
    EXPECT_NEAR(bottomRight.y, kPill.y, 1e-6);
    EXPECT_NEAR(panel->presentedOpacity(), 0.85, 1e-9);
    step(0.06);
    EXPECT_NEAR(panel->presentedOpacity(), 0.925, 1e-6);
    step(kit::Spring{1, 300, 34.6}.settlingDuration());
    EXPECT_TRUE(panel->presentedTransform().isIdentity());
    EXPECT_EQ(panel->presentedOpacity(), 1);
    EXPECT_TRUE(panel->bodyLayer().keys().empty());
}

// Without a pill the body starts at 90 % about the spot it grows from, held within the body.
TEST_F(PanelMotion, WithoutAPillTheEntranceStartsAtNinetyPercentAboutTheGrowthAnchor) {
    struct Case {
        PanelAnchor anchor;
        const char* what;
    } cases[] = {
        {{Rect{700, 420, 2, 16}, Rect{600, 400, 500, 60}}, "a caret in a field"},
        {{Rect{2, 420, 2, 16}, std::nullopt}, "a caret at the screen's left edge"},
        {{Rect{1436, 420, 2, 16}, std::nullopt}, "a caret at its right edge"},
    };
    for (const auto& c : cases) {
        makePanel(std::nullopt);
        show(c.anchor);
        EXPECT_EQ(panel->bodyLayer().keys(), (Keys{"materialise", "materialiseFade", "materialiseLift"})) << c.what;
        const double w = panel->bodySize().width;
        const double fixedX = std::clamp(panel->growthAnchorX(), 0.0, w);
        const BodyTransform t = panel->presentedTransform();
        EXPECT_DOUBLE_EQ(t.sx, 0.9) << c.what;
        EXPECT_NEAR(t.apply({fixedX, 0}, panel->bodySize(), kCentreAnchor).x, fixedX, 1e-9) << c.what;
        EXPECT_EQ(panel->presentedOpacity(), 0) << c.what;
        step(0.6);
        EXPECT_TRUE(panel->presentedTransform().isIdentity()) << c.what;
        EXPECT_EQ(panel->presentedOpacity(), 1) << c.what;
    }
}

TEST_F(PanelMotion, ShrinkingHomeHandsBackOnceBeforeTheFadeEnds) {
    makePanel(kPill);
    show();
    step(1);
    panel->dismiss();
    EXPECT_TRUE(panel->exitingSince());
    EXPECT_EQ(panel->bodyLayer().keys(), (Keys{"home", "homeFade"}));
    step(0.244);
    EXPECT_EQ(returned, 0);
    step(0.001);
    EXPECT_EQ(returned, 1);
    EXPECT_FALSE(panel->home());
    EXPECT_TRUE(panel->isVisible()) << "still fading";
    EXPECT_LT(panel->presentedOpacity(), 0.85);
    step(0.1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->exitingSince());
    EXPECT_TRUE(panel->bodyLayer().keys().empty());
    EXPECT_EQ(returned, 1);
    // It ended 60 % the pill's size about the pill's centre.
}

TEST_F(PanelMotion, WithoutAHomeTheWindowFadesInAnEighthOfASecond) {
    makePanel(std::nullopt);
    show();
    step(1);
    panel->dismiss();
    EXPECT_EQ(panel->bodyLayer().keys(), (Keys{"dematerialise"}));
    step(0.055);
    EXPECT_GT(panel->windowAlpha(), 0.05);
    EXPECT_LT(panel->windowAlpha(), 0.95);
    EXPECT_LT(panel->presentedTransform().sx, 1);
    step(0.06);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->windowAlpha(), 1);
    EXPECT_TRUE(panel->bodyLayer().keys().empty());
    EXPECT_EQ(returned, 0);
}

// A show during an exit cancels it: the panel comes back whole and the old exit's completion
// and hand-back change nothing.
TEST_F(PanelMotion, AShowDuringTheExitBringsThePanelBackWhole) {
    for (const std::optional<Rect> home : {std::optional<Rect>(kPill), std::optional<Rect>()}) {
        makePanel(home);
        returned = 0;
        show();
        step(1);
        panel->dismiss();
        step(0.05);
        show();
        EXPECT_FALSE(panel->exitingSince());
        step(1);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->windowAlpha(), 1);
        EXPECT_EQ(panel->presentedOpacity(), 1);
        EXPECT_TRUE(panel->presentedTransform().isIdentity());
        EXPECT_EQ(returned, 0);
        EXPECT_EQ(panel->home(), home) << "the home of the new appearance";
    }
}

TEST_F(PanelMotion, AWindowThatSwallowsTheFirstShowIsShownAgainOnce) {
    makePanel(std::nullopt);
    show();
    step(0.3);
    panel->hide();  // the window system took it away
    step(0.19);
    EXPECT_FALSE(panel->isVisible());
    step(0.02);
    EXPECT_TRUE(panel->isVisible());
    const std::string line =
        "panel meant to be shown but not visible (visible=false alpha=1.0) \u2014 resetting and showing again";
    step(0.3);
    panel->hide();
    step(2);
    const std::string text = logText();
    EXPECT_EQ(occurrences(text, line), 1u) << text;
    EXPECT_EQ(occurrences(text, "trail: panel: not visible after show \u2014 shown again"), 1u);
    EXPECT_FALSE(panel->isVisible()) << "a second failure is not retried";
}

// The exit's completion never came (the main loop stalled): the second tap or the health check
// finishes it once it is older than 1.5 s.
TEST_F(PanelMotion, AStrandedExitIsFinishedAfterASecondAndAHalf) {
    makePanel(kPill);
    show();
    step(1);
    panel->dismiss();
    env.clock().advance(platform::Seconds(1.0));
    panel->finishStrandedExit();
    EXPECT_TRUE(panel->exitingSince());
    EXPECT_TRUE(panel->isVisible());
    // A panel on its way out does not move clear of the rewrite.
    const Rect before = panel->frame();
    panel->moveClear(bodyOf(before));
    EXPECT_EQ(panel->frame(), before);
    EXPECT_NE(logText().find("  panel gone before it could move"), std::string::npos);
    env.clock().advance(platform::Seconds(1.0));
    panel->finishStrandedExit();
    EXPECT_FALSE(panel->exitingSince());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(panel->bodyLayer().keys().empty());
    const std::string text = logText();
    EXPECT_NE(text.find("panel exit never finished (2s) \u2014 finishing it"), std::string::npos) << text;
    EXPECT_NE(text.find("trail: panel: stranded exit finished"), std::string::npos);
    env.runPending();  // the late completion and hand-back
    EXPECT_EQ(returned, 1);
    panel->finishStrandedExit();
    EXPECT_EQ(occurrences(logText(), "exit never finished"), 1u);
}

// Reduced motion, and a desktop without a compositor (no partly transparent window), show and
// hide at once; the pill still hears that the panel went home.
TEST_F(PanelMotion, WithoutMotionShowAndHideAreImmediate) {
    struct Case {
        bool compositor, reduced;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        desktop.setCompositor(c.compositor);
        kit::Motion::setReduced(c.reduced);
        makePanel(kPill);
        returned = 0;
        show();
        EXPECT_FALSE(panel->animates());
        EXPECT_TRUE(panel->bodyLayer().keys().empty());
        EXPECT_EQ(panel->windowAlpha(), 1);
        EXPECT_TRUE(panel->presentedTransform().isIdentity());
        panel->dismiss();
        EXPECT_FALSE(panel->isVisible());
        EXPECT_FALSE(panel->exitingSince());
        EXPECT_EQ(returned, 1);
    }
}

// --- diagnostics and the review state

TEST_F(PanelMotion, DiagnosticsDescribeTheWindowAsItIs) {
    desktop.setScreens({{{0, 0, 1440, 900}, {0, 0, 1440, 875}}, {{1440, 100, 1920, 1080}, {1440, 100, 1920, 1080}}});
    makePanel(kPill);
    const std::string screens = " screens=[\"1440x900@0,0\", \"1920x1080@1440,100\"]";
    const Rect f = panel->frame();
    auto frameText = [](const Rect& r) {
        return std::to_string(long(r.x)) + "," + std::to_string(long(r.y)) + " " + std::to_string(long(r.width)) + "x" +
               std::to_string(long(r.height));
    };
    EXPECT_EQ(panel->diagnostics(), "panel: visible=false meant=false alpha=1.00 layer=1.00/1.00 animations=[] "
                                    "exiting=no occluded=true home=false frame=" + frameText(f) + " onScreen=true" + screens);

    show();
    step(0.05);
    // Out of the pill, 0.05 s in: the fade from 0.85 is at 0.91.
    EXPECT_EQ(panel->diagnostics(), "panel: visible=true meant=true alpha=1.00 layer=1.00/0.91 animations=[\"materialise\", "
                                    "\"materialiseFade\"] exiting=no occluded=false home=true frame=" +
                                        frameText(panel->frame()) + " onScreen=true" + screens);

    step(1);
    panel->dismiss();
    env.clock().advance(platform::Seconds(2.4));  // the completion never ran
    EXPECT_NE(panel->diagnostics().find(" animations=[\"home\", \"homeFade\"] exiting=2s "), std::string::npos)
        << panel->diagnostics();
    env.runPending();

    // A frame outside every screen, with fractions cut toward zero.
    desktop.setScreens({{{0, 0, 800, 600}, {0, 0, 800, 575}}});
    makePanel(std::nullopt);
    show({Rect{400, 300, 2, 16}, std::nullopt});
    panel->dismiss();
    desktop.setScreens({{{2000, 0, 800, 600}, {2000, 0, 800, 575}}});
    const std::string off = panel->diagnostics();
    EXPECT_NE(off.find(" onScreen=false screens=[\"800x600@2000,0\"]"), std::string::npos) << off;
    EXPECT_EQ(off.find('\n'), std::string::npos);

    // Where no window reaches a display (the offscreen platform), a panel over a screen is on none.
    desktop.setScreens({{{0, 0, 800, 600}, {0, 0, 800, 575}}});
    desktop.setShowsWindows(false);
    makePanel(std::nullopt);
    show({Rect{400, 300, 2, 16}, std::nullopt});
    const std::string drawnNowhere = panel->diagnostics();
    EXPECT_NE(drawnNowhere.find("panel: visible=true "), std::string::npos) << drawnNowhere;
    EXPECT_TRUE(drawnNowhere.ends_with(" onScreen=false screens=[\"800x600@0,0\"] display=none")) << drawnNowhere;
    const std::string shown = logText().substr(logText().rfind("popover shown at"));
    EXPECT_NE(shown.find(" visible=yes onScreen=NO "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" display=none (Qt platform offscreen)"), std::string::npos) << shown;
}

TEST_F(PanelMotion, ReviewStatesPoseThePanelStill) {
    makePanel(std::nullopt);
    panel->renderForReview({}, false, false, std::nullopt);
    EXPECT_EQ(panel->layout(), PanelLayout::register_);
    EXPECT_TRUE(panel->addedNote().empty());
    EXPECT_EQ(panel->glassEdge().accent(), 0);
    EXPECT_FALSE(panel->glassEdge().isFlashing());
    EXPECT_TRUE(panel->cell(Formality::casual).isSelected());
    EXPECT_FALSE(panel->cell(Formality::neutral).isSelected());

    panel->renderForReview({"named the subject"}, true, false, std::nullopt);
    EXPECT_EQ(panel->layout(), PanelLayout::prompt);
    EXPECT_EQ(panel->addedNote().size(), 1u);
    EXPECT_EQ(panel->glassEdge().accent(), 1);
    EXPECT_FALSE(panel->glassEdge().isFlashing());
    step(2);
    EXPECT_EQ(panel->glassEdge().accent(), 1) << "held, not flashed";

    panel->renderForReview({}, false, true, PanelLayout::prompt);
    EXPECT_EQ(panel->layout(), PanelLayout::prompt);
    EXPECT_EQ(panel->statusText(), QString::fromUtf8("Improving prompt\u2026"));
    EXPECT_NEAR(panel->glowOpacity(), 0.6, 1e-9);
    step(0.7);
    EXPECT_NEAR(panel->glowOpacity(), 0.6, 1e-9) << "a still glow";
}

// Frames of the entrance and the shrink, and the review states, as pictures in both appearances.
TEST_F(PanelMotion, RendersOfTheMotionAndTheReviewStates) {
    for (auto look : {kit::Appearance::light, kit::Appearance::dark}) {
        const std::string name = look == kit::Appearance::light ? "light" : "dark";
        makePanel(kPill);
        show();
        step(0.05);
        const QImage entrance = render(*panel, look, "entrance-" + name, panel->size());
        EXPECT_FALSE(entrance.isNull());
        step(1);
        const QImage rest = render(*panel, look, "rest-" + name, panel->size());
        panel->dismiss();
        step(0.2);
        const QImage shrinking = render(*panel, look, "shrink-" + name, panel->size());
        // The body at rest covers the window's middle; mid-shrink that spot shows less of it.
        EXPECT_NE(rest, shrinking);
        EXPECT_NE(rest, entrance);
        step(1);

        makePanel(std::nullopt);
        panel->renderForReview({"named the subject", "set the aspect ratio"}, true, false, std::nullopt);
        render(*panel, look, "review-prompt-accent-" + name, panel->size());
        panel->renderForReview({}, false, false, std::nullopt);
        render(*panel, look, "review-register-" + name, panel->size());
        panel->renderForReview({}, false, true, std::nullopt);
        render(*panel, look, "review-working-" + name, panel->size());
    }
}

}  // namespace
}  // namespace scrivlet::panel
