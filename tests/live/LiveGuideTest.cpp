// The accessibility guide on a private desktop, beside a stand-in for the desktop's settings
// program (the Qt test application under the settings program's window class): where the window
// manager really shows it, on every desktop, never the active window, and drawn.
// The test thread is the main thread: it turns Qt's loop whenever it waits.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "LiveApps.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/DesktopWindows.h"
#include "desktop/windows/onboarding/AccessibilityGuide.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "backends/x11/Install.h"
#include "backends/x11/X11Desktop.h"
#include "backends/x11/X11Props.h"

namespace scrivlet::live {
namespace {

using onboarding::AccessibilityGuide;

TEST(LiveGuide, StandsBesideTheSettingsWindowOnEveryDesktopWithoutTakingTheFocus) {
    launchQt("live_guide");
    kit::DesktopWindows::install(&x11::showOnEveryDesktop);
    AppOptions settings;
    settings.extraArgs = {"-name", "gnome-control-center"};
    auto app = LiveApp::start(AppKind::qt, settings);
    ASSERT_TRUE(app);
    const auto screens = platform::Screens::current();
    std::optional<Rect> frame;  // bottom-left
    ASSERT_TRUE(turnUntil(
        [&] {
            frame = AccessibilityGuide::settingsFrameIn(platform::Workspace::current()->running(), screens->windows(),
                                                        screens->screens());
            return frame.has_value();
        },
        90))
        << "the settings stand-in is not found as the settings program";
    // A window small enough to leave room beside it on the test desktop's screen, at its left.
    const auto boxes = visibleWindows(app->pid());
    ASSERT_FALSE(boxes.empty());
    ASSERT_EQ(runTool({"xdotool", "windowsize", boxes.front().id, "420", "420"}), 0);
    ASSERT_EQ(runTool({"xdotool", "windowmove", boxes.front().id, "20", "60"}), 0);
    ASSERT_TRUE(turnUntil(
        [&] {
            frame = AccessibilityGuide::settingsFrameIn(platform::Workspace::current()->running(), screens->windows(),
                                                        screens->screens());
            return frame && frame->width < 500 && frame->x < 100;
        },
        30))
        << (frame ? std::to_string(frame->x) + " " + std::to_string(frame->y) + " " + std::to_string(frame->width) + "×" +
                        std::to_string(frame->height)
                  : std::string("none"));
    ASSERT_TRUE(app->activate());

    AccessibilityGuide guide;
    guide.show(AccessibilityGuide::Variant::turnOn);
    ASSERT_TRUE(guide.panel());
    const auto id = static_cast<std::uint32_t>(guide.panel()->winId());
    // Past both re-placements.
    turnUntil([] { return false; }, 2.2);
    ASSERT_TRUE(guide.isShown());

    const double height = screens->primary()->frame.height;
    const Rect expected = AccessibilityGuide::placement({316, 194}, frame, screens->screens(), std::nullopt);
    EXPECT_TRUE(expected.x == frame->maxX() + 14 || expected.x == frame->x - 14 - 316)
        << "the screen leaves no room beside the stand-in; the test shows nothing";
    const auto shown = screens->window(id);
    ASSERT_TRUE(shown && shown->bounds);
    EXPECT_EQ(*shown->bounds, (Rect{expected.x, height - expected.maxY(), 316, 194}));
    EXPECT_EQ(guide.lastPlaced(), expected) << "the window manager moved the card";

    Display* d = x11::threadDisplay();
    ASSERT_TRUE(d);
    // A 32-bit property, read back sign-extended into a long.
    const auto desktop = x11::firstLong(d, id, "_NET_WM_DESKTOP");
    ASSERT_TRUE(desktop);
    EXPECT_EQ(static_cast<std::uint32_t>(*desktop), 0xFFFFFFFFu);
    EXPECT_NE(x11::activeWindow(d), std::optional<Window>(id)) << "the card took the focus";

    // The card is drawn: its icons in the brand colour, and the window background around them.
    const auto image = x11::qimageOf(screens->windowImage(id));
    ASSERT_TRUE(image);
    if (const char* keep = std::getenv("SCRIVLET_KEEP_RENDERS"); keep && *keep) {
        std::filesystem::create_directories(keep);
        image->save(QString::fromStdString((std::filesystem::path(keep) / "live-guide.png").string()));
        // The whole screen: the card beside the stand-in.
        if (const auto screen = x11::qimageOf(screens->windowImage(static_cast<std::uint32_t>(DefaultRootWindow(d)))))
            screen->save(QString::fromStdString((std::filesystem::path(keep) / "live-guide-screen.png").string()));
    }
    int brand = 0;
    const QColor ember = kit::Brand::action();
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) {
            const QColor c = image->pixelColor(x, y);
            if (std::abs(c.red() - ember.red()) < 30 && std::abs(c.green() - ember.green()) < 30 &&
                std::abs(c.blue() - ember.blue()) < 30)
                ++brand;
        }
    EXPECT_GT(brand, 500);

    guide.close();
    turnUntil([] { return false; }, 0.5);
    EXPECT_FALSE(screens->window(id).has_value() && screens->window(id)->onScreen) << "still shown after closing";
}

}  // namespace
}  // namespace scrivlet::live
