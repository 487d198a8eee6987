// Every demo page rendered off screen in its review pose, light and dark, through the render
// harness: the miniature's body is drawn (not the window behind it), the emphasised key has its
// marigold border, the learning rows their marigold check marks.
#include <gtest/gtest.h>

#include "../../KitTestSupport.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/windows/onboarding/GesturePage.h"
#include "desktop/windows/onboarding/KeyCapView.h"
#include "desktop/windows/onboarding/KeyboardCloseUp.h"
#include "desktop/windows/onboarding/LearningPage.h"
#include "desktop/windows/onboarding/MiniHUD.h"
#include "desktop/windows/onboarding/PromptPage.h"
#include "desktop/windows/onboarding/SurfacesPage.h"
#include "desktop/windows/onboarding/TabPage.h"
#include "desktop/windows/onboarding/TypingLabel.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureKeyboardLayout.h"

namespace scrivlet::onboarding {
namespace {

using kit::Appearance;
using kit::testing::countPixels;
using kit::testing::KitTest;

// The onboarding window's page area.
const QSize kPage(620, 500);

// Device pixels of a region (in points) that stand out from the colour at its top left corner:
// glyphs drawn over a fill.
int inked(const QImage& image, const QRectF& region) {
    const QColor ground = kit::testing::pixelAt(image, region.left() + 0.5, region.top() + 0.5);
    int n = 0;
    for (double y = region.top(); y < region.bottom(); y += 0.5)
        for (double x = region.left(); x < region.right(); x += 0.5)
            if (std::abs(kit::testing::pixelAt(image, x, y).lightness() - ground.lightness()) > 60) ++n;
    return n;
}

class DemoRenders : public KitTest {
protected:
    DemoRenders() : desktop(env.clockPtr()), layout(platform::fixture::FixtureKeyboardLayout::usANSI()) {
        desktop.install();
    }
    // Renders a posed page and checks that the miniature's body is drawn over most of its area: the
    // panel's light glass, not the window's background.
    QImage renderPosed(StagePage& page, MiniHUD* hud, Appearance a, const std::string& name) {
        page.pause();
        page.poseForReview();
        QImage image = render(page, a, name, kPage);
        if (hud) {
            EXPECT_TRUE(hud->showsLiveContent());
            const QRectF body(hud->mapTo(&page, QPoint(0, 0)), QSizeF(hud->size()));
            EXPECT_GT(body.width(), 40);
            const QRectF inner = body.adjusted(6, 6, -6, -6);
            const int window = countPixels(image, inner, kit::SystemColor::windowBackground().resolve(a), 2);
            const double area = inner.width() * inner.height() * 4;
            EXPECT_LT(window, area * 0.2) << name << ": the miniature shows the window behind it";
            EXPECT_TRUE(body.bottom() <= kPage.height()) << name << ": the miniature is cut off";
        }
        return image;
    }
    platform::fixture::FixtureDesktop desktop;
    platform::fixture::ScopedKeyboardLayout layout;
};

TEST_F(DemoRenders, GesturePage) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        GesturePage page;
        QImage image = renderPosed(page, &page.hud(), a, "gesture");
        KeyCapView* key = page.keyboard().subject();
        ASSERT_TRUE(key);
        const QPointF at = key->mapTo(&page, key->keyRect().topLeft().toPoint());
        // The emphasised key's 2-point marigold border along its top edge.
        const QRectF edge(at.x() + 14, at.y(), key->keyWidth() - 28, 2);
        EXPECT_GT(countPixels(image, edge, kit::Brand::marigold(), 40), int(edge.width() * 2)) << int(a);
    }
}

TEST_F(DemoRenders, PromptPage) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        PromptPage page;
        QImage image = renderPosed(page, &page.hud(), a, "prompt");
        // The prompt's text is drawn in the label colour somewhere in its box.
        const QRectF text(page.draft().mapTo(&page, QPoint(0, 0)), QSizeF(page.draft().size()));
        EXPECT_GT(countPixels(image, text, kit::SystemColor::label().resolve(a), 60), 100) << int(a);
    }
}

TEST_F(DemoRenders, SurfacesPage) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        SurfacesPage page(SurfacesPage::kSignInHeadline, SurfacesPage::kSignInBody);
        QImage image = renderPosed(page, &page.hud(), a, "surfaces");
        EXPECT_EQ(page.chip().name(), "Slack");
        EXPECT_EQ(page.hud().tone(), Formality::casual);
        const QRectF chip(page.chip().mapTo(&page, QPoint(0, 0)), QSizeF(page.chip().size()));
        // Its symbol and name are drawn over its fill, at full strength (no fade left over).
        EXPECT_GT(inked(image, chip.adjusted(2, 2, -2, -2)), 150) << int(a);
    }
}

TEST_F(DemoRenders, TabPage) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        TabPage page;
        QImage image = renderPosed(page, &page.hud(), a, "tab");
        const QRectF text(page.draft().mapTo(&page, QPoint(0, 0)), QSizeF(page.draft().size()));
        EXPECT_GT(countPixels(image, text, kit::SystemColor::label().resolve(a), 60), 100) << int(a);
    }
}

// While it enters, the miniature is a picture of its content, scaled about its centre and faded.
TEST_F(DemoRenders, TheMiniatureEntersAsAFadingPictureOfItsContent) {
    PromptPage page;
    page.pause();
    page.poseForReview();
    page.hud().hideNow();
    page.hud().appear();
    step(0.06);
    ASSERT_FALSE(page.hud().showsLiveContent());
    const double opacity = page.hud().presentedOpacity();
    EXPECT_GT(opacity, 0.2);
    EXPECT_LT(opacity, 0.9);
    QImage image = render(page, Appearance::dark, "entering", kPage);
    const QRectF body(page.hud().mapTo(&page, QPoint(0, 0)), QSizeF(page.hud().size()));
    // The glass shows through at part strength: lighter than the dark window, darker than itself.
    const QColor middle = kit::testing::pixelAt(image, body.left() + 30, body.center().y());
    const QColor window = kit::SystemColor::windowBackground().resolve(Appearance::dark);
    EXPECT_GT(middle.lightness(), window.lightness() + 30) << middle.name().toStdString();
    EXPECT_LT(middle.lightness(), 230) << middle.name().toStdString();
}

TEST_F(DemoRenders, LearningPage) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        LearningPage page;
        QImage image = renderPosed(page, nullptr, a, "learning");
        ASSERT_EQ(page.rowTexts().size(), 4u);
        // Four marigold check marks down the rows' leading edge.
        const QRectF marks(page.stage().mapTo(&page, QPoint(0, 0)), QSizeF(14, page.stage().height()));
        EXPECT_GT(countPixels(image, marks, kit::Brand::marigold(), 40), 4 * 40) << int(a);
    }
}

}  // namespace
}  // namespace scrivlet::onboarding
