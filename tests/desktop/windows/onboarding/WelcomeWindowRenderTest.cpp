// The onboarding window rendered off screen on every page, and its permission page in each of its
// situations, light and dark: the current dot is marigold, the others are not, and the page's
// texts are drawn (not the bare window background).
#include <gtest/gtest.h>

#include <QLabel>
#include <functional>
#include <vector>

#include "../../KitTestSupport.h"
#include "core/foundation/ProcessArgs.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/PillButton.h"
#include "desktop/windows/onboarding/PermissionPage.h"
#include "desktop/windows/onboarding/WelcomeWindow.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "platform/fixture/FixtureKeyboardLayout.h"

namespace scrivlet::onboarding {
namespace {

using kit::Appearance;
using kit::testing::countPixels;
using kit::testing::KitTest;

// Device pixels of a region (in points) whose lightness is far from the window background's.
int ink(const QImage& image, const QRectF& region, Appearance a) {
    // The difference in lightness is taken as an absolute value, so dark text on a light ground
    // and light text on a dark one both count. A change of hue at equal lightness does not.
    const QColor ground = kit::SystemColor::windowBackground().resolve(a);
    int n = 0;
    // Half-point steps take one sample per device pixel at two pixels per point: a region of 10 by
    // 10 points gives 400 samples.
    for (double y = region.top(); y < region.bottom(); y += 0.5)
        for (double x = region.left(); x < region.right(); x += 0.5)
            if (std::abs(kit::testing::pixelAt(image, x, y).lightness() - ground.lightness()) > 60) ++n;
    return n;
}

// A widget's own geometry is relative to its direct parent, so the origin is mapped up to the
// root, whose coordinates match the rendered image. The root must be an ancestor of the widget.
QRectF areaOf(const QWidget& w, const QWidget& root) { return {w.mapTo(&root, QPoint(0, 0)), QSizeF(w.size())}; }

// Keeps the process arguments, the keyboard layout and the desktop under the test's control, so
// that a page's look depends on the case's flags and grant alone.
class WelcomeRenders : public KitTest {
protected:
    WelcomeRenders() : desktop(env.clockPtr()), layout(platform::fixture::FixtureKeyboardLayout::usANSI()) {
        desktop.install();
        saved = args();
    }
    // The arguments are shared by the whole process, so flags such as "--stale" would otherwise
    // carry over into later tests.
    ~WelcomeRenders() override { setArgs(saved); }

    std::unique_ptr<WelcomeWindow> makeWindow(bool granted) {
        WelcomeWindow::Options options;
        options.isSignedIn = [] { return false; };
        // Background jobs are only collected and these tests do not run them, so no late answer
        // can change a page between its rendering and the checks.
        options.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        auto window = std::make_unique<WelcomeWindow>(options);
        // The flag is captured by value because the window keeps the callback after this function
        // has returned.
        window->setHasAccessibility([granted] { return granted; });
        return window;
    }

    // The bar's dots: the current one marigold, the others not.
    void checkDots(const WelcomeWindow& window, const QImage& image, const QWidget& root, int current,
                   const std::string& name) {
        // Comparing the colour match with i == current checks both directions: a current dot that
        // is not marigold fails, and so does any other dot that is.
        for (int i = 0; i < int(window.dots().size()); ++i) {
            const QPointF centre = areaOf(*window.dots()[i], root).center();
            const QColor c = kit::testing::pixelAt(image, centre.x(), centre.y());
            EXPECT_EQ(kit::testing::near(c, kit::Brand::marigold(), 24), i == current)
                << name << " dot " << i << " " << c.name().toStdString();
        }
    }

    platform::fixture::FixtureDesktop desktop;
    platform::fixture::ScopedKeyboardLayout layout;
    std::vector<std::string> saved;
    std::vector<std::function<void()>> jobs;
};

TEST_F(WelcomeRenders, EveryPage) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        for (int page = 0; page < WelcomeWindow::kPageCount; ++page) {
            const std::string name = std::string(a == Appearance::dark ? "dark" : "light") + "-page" + std::to_string(page);
            // With access granted the permission page does not hold Continue disabled, so the same
            // button check fits each page.
            auto window = makeWindow(true);
            QWidget* root = window->renderForReview(page);
            ASSERT_TRUE(root);
            const QImage image = render(*root, a, name, QSize(WelcomeWindow::kWidth, WelcomeWindow::kHeight));
            // Twice the window's 620 by 560 points.
            ASSERT_EQ(image.size(), QSize(1240, 1120)) << name;
            checkDots(*window, image, *root, page, name);
            // The page's texts are drawn in its area above the bar.
            EXPECT_GT(ink(image, QRectF(40, 20, 540, 440), a), 400) << name;
            // Continue is drawn in the bar, Done on the last page.
            const QRectF next = areaOf(*window->nextButton(), *root);
            EXPECT_GT(ink(image, next.adjusted(4, 4, -4, -4), a), 40) << name;
            EXPECT_EQ(window->nextButton()->text(), page == 6 ? "Done" : "Continue") << name;
            // The terms line on the first page only.
            EXPECT_EQ(!window->termsLine()->isHidden(), page == 0) << name;
            if (page == 0) {
                EXPECT_GT(ink(image, areaOf(*window->termsLine(), *root), a), 80) << name;
            }
        }
    }
}

TEST_F(WelcomeRenders, ThePermissionPageInEachSituation) {
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        bool granted;
        PermissionPage::Mode mode;
    };
    // "stuck" stays in normal mode and differs only in its waiting text. "--stale" alone gives the
    // stale mode, and "--download" beside it turns that into the download mode. In the last case
    // the grant leaves the mode normal even though "--asked" is set.
    const Case cases[] = {
        {"normal", {}, false, PermissionPage::Mode::normal},
        {"stuck", {"--stuck"}, false, PermissionPage::Mode::normal},
        {"stale", {"--stale", "--asked"}, false, PermissionPage::Mode::stale},
        {"download", {"--stale", "--download"}, false, PermissionPage::Mode::download},
        {"granted", {"--asked"}, true, PermissionPage::Mode::normal},
    };
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        for (const auto& c : cases) {
            const std::string name = std::string(a == Appearance::dark ? "dark-" : "light-") + c.name;
            std::vector<std::string> argv{"scrivlet", "--render-welcome", "5"};
            argv.insert(argv.end(), c.flags.begin(), c.flags.end());
            // The flags have to be in place before the window is made and rendered, since the mode
            // checked below follows from them.
            setArgs(argv);
            auto window = makeWindow(c.granted);
            QWidget* root = window->renderForReview(5);
            const QImage image = render(*root, a, name, QSize(WelcomeWindow::kWidth, WelcomeWindow::kHeight));
            auto* page = window->permissionPage();
            ASSERT_TRUE(page);
            EXPECT_EQ(page->mode(), c.mode) << name;
            EXPECT_EQ(page->granted(), c.granted) << name;
            checkDots(*window, image, *root, 5, name);
            // Continue and "Set up later" are opposites here: the grant enables the first and
            // hides the second.
            EXPECT_EQ(window->nextButton()->isEnabled(), c.granted) << name;
            EXPECT_EQ(!window->laterButton()->isHidden(), !c.granted) << name;
            if (c.granted) {
                // The marigold check mark beside "Done. Lumeno is on."
                EXPECT_EQ(page->successTitle(), "Done. Lumeno is on.");
                EXPECT_GT(countPixels(image, areaOf(page->successView(), *root), kit::Brand::marigold(), 30), 400)
                    << name;
                EXPECT_GT(ink(image, areaOf(page->successView(), *root), a), 600) << name;
            } else {
                // The three numbered ember badges of the steps, and their texts.
                const QRectF steps = areaOf(page->stepsView(), *root);
                // The minimum of 1200 pixels is for the three badges together, not for each one.
                EXPECT_GT(countPixels(image, steps, kit::Brand::emberDeep(), 30), 3 * 400) << name;
                EXPECT_GT(ink(image, steps, a), 1500) << name;
                // The download mode offers the move button in place of the page's usual one, so
                // the visible button has to be picked by mode.
                auto& button = c.mode == PermissionPage::Mode::download ? page->moveButton() : page->button();
                EXPECT_FALSE(button.isHidden()) << name;
                EXPECT_GT(ink(image, areaOf(button, *root).adjusted(6, 4, -6, -4), a), 100) << name;
            }
            // The name is a C string; without the conversion, == would compare addresses instead
            // of text.
            if (std::string(c.name) == "stuck") {
                EXPECT_EQ(page->waitingText(), PermissionPage::kStillWaiting);
            }
        }
    }
}

}  // namespace
}  // namespace scrivlet::onboarding
