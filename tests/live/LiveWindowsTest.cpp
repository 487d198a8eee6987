// The main window as it runs, against pictures of the same state in a window made afresh: each pane
// scrolled down and back up in steps, the statistics changed under the Overview, and a live switch
// of the desktop's colour scheme to dark, compared pixel by pixel with a new window (and with a
// program started in dark). The tray item's icon stands out on the tray in either appearance.
// Every tab fits the screen: no label cut and nothing under the scroll bar, at the live desktop's
// size (1280 × 800, and 1366 × 768 and 1024 × 768 in desktops of their own).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "modes/MainWindowShot.h"
#include "PortalSettings.h"
#include "platform/Screens.h"
#include "backends/x11/X11Desktop.h"
#include "support/Pixels.h"

#include <X11/Xlib.h>

namespace scrivlet::live {
namespace {

// The colour schemes the portal speaks.
constexpr uint kDark = 1;
constexpr uint kLight = 2;

const std::vector<std::string> kTabs{"Overview", "Insights", "Your writing", "Settings"};

std::optional<QImage> picture(unsigned long window) {
    return x11::qimageOf(platform::Screens::current()->windowImage(static_cast<std::uint32_t>(window)));
}

// The window's pixels once they stop changing: two pictures a quarter second apart alike (a
// caret that blinks on may keep them from ever agreeing: the last one after 10 s).
std::optional<QImage> settledPicture(const WindowBox& w) {
    const unsigned long id = std::stoul(w.id);
    std::optional<QImage> last;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        auto now = picture(id);
        if (now && last && *now == *last) return now;
        last = std::move(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return last;
}

using scrivlet::testing::contrast;
using scrivlet::testing::differingShare;

class LiveWindows : public LiveMainWindow {
protected:
    void SetUp() override {
        startFixture("live_windows");
        startTray();
    }
    void TearDown() override {
        program.reset();
        LiveMainWindow::TearDown();
        portal.reset();
    }

    // The desktop's portal, motion reduced so that nothing animates.
    void startPortal(uint scheme) {
        portal = PortalSettings::start(scheme, false);
        ASSERT_TRUE(portal) << "the portal's name is taken";
    }

    // The program started again on the same install, armed.
    void relaunch() {
        ASSERT_EQ(kill(program->pid(), SIGTERM), 0);
        ASSERT_TRUE(program->waitForEnd(15));
        const std::size_t armed = occurrences(log(), "✓ event tap installed");
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_TRUE(waitUntil([&] { return occurrences(log(), "✓ event tap installed") > armed; }, 20));
    }

    // The pointer off every window, so that nothing shows a hover.
    static void pointerAway() { runTool({"xdotool", "mousemove", "1", "1"}); }

    // Wheel steps over the pane: down, then as many back up.
    static void scrollDownAndUp(const WindowBox& w, int steps) {
        ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(w.x + 250 + (w.width - 250) / 2),
                           std::to_string(w.y + w.height / 2)}),
                  0);
        for (const char* button : {"5", "4"})
            for (int i = 0; i < steps; ++i) {
                ASSERT_EQ(runTool({"xdotool", "click", button}), 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
        pointerAway();
    }

    // The picture of each tab of the window, its pane at the top.
    std::map<std::string, QImage> tabPictures(const WindowBox& w) {
        std::map<std::string, QImage> out;
        const unsigned long id = std::stoul(w.id);
        for (const auto& tab : kTabs) {
            // The title follows the tab before the pane is painted: on a busy machine the old
            // pane can stand still long enough to pass for settled, so a switch waits for a change.
            const bool switching = toolOutput({"xdotool", "getwindowname", w.id}) != tab + "\n";
            const auto before = switching ? picture(id) : std::nullopt;
            openTab(w, tab);
            if (::testing::Test::HasFatalFailure()) return out;
            pointerAway();
            if (before)
                EXPECT_TRUE(waitUntil([&] { const auto now = picture(id); return now && *now != *before; }, 60))
                    << tab << ": the window still shows the tab before";
            // The caret panel of a rewrite, or any other window of the program, gone from over it:
            // the X server's picture of a window shows what covers it.
            EXPECT_TRUE(waitUntil([&] { return !covered(w); }, 60)) << tab << ": another window of the program covers it";
            const auto shot = settledPicture(w);
            EXPECT_TRUE(shot) << tab;
            if (shot) out[tab] = *shot;
        }
        return out;
    }

    // Whether another visible window of the program overlaps the window (its tray icon, docked in
    // the tray at the screen's corner, aside).
    bool covered(const WindowBox& w) {
        for (const auto& other : visibleWindows(program->pid())) {
            if (other.id == w.id || (other.width <= 32 && other.height <= 32)) continue;
            if (other.x < w.x + w.width && w.x < other.x + other.width && other.y < w.y + w.height && w.y < other.y + other.height)
                return true;
        }
        return false;
    }

    // Each picture against the fresh window's of the same tab: at most 0.5 % of the pixels differ.
    void expectAlike(const std::map<std::string, QImage>& running, const std::map<std::string, QImage>& fresh,
                     const std::string& what) {
        for (const auto& tab : kTabs) {
            const auto a = running.find(tab), b = fresh.find(tab);
            ASSERT_TRUE(a != running.end() && b != fresh.end()) << tab;
            const double share = differingShare(a->second, b->second);
            EXPECT_LE(share, 0.005) << what << ", " << tab << ": " << share * 100 << " % of the pixels differ";
            std::printf("%s, %s: %.3f %% of the pixels differ\n", what.c_str(), tab.c_str(), share * 100);
            // Kept for a look when asked, and always when they differ.
            const char* keep = std::getenv("SCRIVLET_KEEP_RENDERS");
            const std::filesystem::path folder = keep && *keep ? std::filesystem::path(keep) : dir.path();
            if (share > 0.005 || (keep && *keep)) {
                a->second.save(QString::fromStdString((folder / (what + " " + tab + " running.png")).string()));
                b->second.save(QString::fromStdString((folder / (what + " " + tab + " fresh.png")).string()));
            }
        }
    }

    // The share of the icon's pixels that stand at 3:1 or more against the tray around it.
    double trayIconContrast() {
        const auto current = tray->icon(program->pid());
        if (!current) return 0;
        const auto icon = picture(current->window);
        if (!icon || icon->isNull()) return 0;
        // The tray's own background, in the slot's margin beside the icon.
        Display* d = XOpenDisplay(nullptr);
        if (!d) return 0;
        const unsigned long root = DefaultRootWindow(d);
        XCloseDisplay(d);
        const auto screen = picture(root);
        if (!screen) return 0;
        const QColor tray = screen->pixelColor(current->x - 14, current->y - 14);
        int standing = 0;
        for (int y = 0; y < icon->height(); ++y)
            for (int x = 0; x < icon->width(); ++x) standing += contrast(icon->pixelColor(x, y), tray) >= 3;
        return double(standing) / (icon->width() * icon->height());
    }

    std::unique_ptr<PortalSettings> portal;
};

// Each pane scrolled down and up in steps, the statistics changed under the Overview: what the
// window shows is what a window made afresh on the same state shows.
TEST_F(LiveWindows, ScrollingAndAStatisticsChangeLeaveWhatAFreshWindowShows) {
    ASSERT_NO_FATAL_FAILURE(startPortal(kLight));
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));

    // Every tab scrolled, the Overview last, and a rewrite counted while it shows.
    for (auto tab = kTabs.rbegin(); tab != kTabs.rend(); ++tab) {
        ASSERT_NO_FATAL_FAILURE(openTab(w, *tab));
        ASSERT_NO_FATAL_FAILURE(scrollDownAndUp(w, 6));
    }
    ASSERT_NO_FATAL_FAILURE(rewriteInGtk());
    ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", w.id}), 0);
    ASSERT_NO_FATAL_FAILURE(scrollDownAndUp(w, 4));
    const auto running = tabPictures(w);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(closeWindow(w.id));
    ASSERT_TRUE(waitUntil([&] { return bigWindows(program->pid()).empty(); }, 10)) << "the window stayed";
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    const auto fresh = tabPictures(w);
    ASSERT_FALSE(HasFatalFailure());
    expectAlike(running, fresh, "scrolled");
}

// The desktop turns dark while the window shows every tab: each tab then shows what a program
// started in dark shows, and the tray icon stands out on the tray before and after.
TEST_F(LiveWindows, ALiveSwitchToDarkShowsWhatAProgramStartedInDarkShows) {
    ASSERT_NO_FATAL_FAILURE(startPortal(kLight));
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    EXPECT_GE(trayIconContrast(), 0.25) << "light";
    for (const auto& tab : kTabs) ASSERT_NO_FATAL_FAILURE(openTab(w, tab));

    pointerAway();
    const auto light = settledPicture(w);
    ASSERT_TRUE(light);
    portal->setColorScheme(kDark);
    // Heard once the window has turned (its sidebar and sheet at least).
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = picture(std::stoul(w.id));
            return now && differingShare(*now, *light) > 0.3;
        },
        10))
        << "the program did not hear the change";
    EXPECT_TRUE(logged("desktop appearance: dark"));
    EXPECT_GE(trayIconContrast(), 0.25) << "after the switch to dark";
    const auto switched = tabPictures(w);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_NO_FATAL_FAILURE(relaunch());
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    EXPECT_GE(trayIconContrast(), 0.25) << "started in dark";
    const auto started = tabPictures(w);
    ASSERT_FALSE(HasFatalFailure());
    expectAlike(switched, started, "dark");
}

// Every tab of the window at this desktop's size, light and dark: no label cut, nothing under the
// scroll bar, and every label in the secondary label colour at 4.5:1 or more against what it
// stands on in the window's picture.
TEST(LiveWindowsFit, EveryTabFitsTheScreen) {
    launchQt("live_windows");
    const std::string folder = ::testing::TempDir();
    for (const bool dark : {false, true})
        for (const char* tab : {"overview", "insights", "writing", "learned", "team", "settings"}) {
            const std::string name = std::string(tab) + (dark ? "-dark" : "-light");
            const std::string path = folder + "/fit-" + name + ".png", labels = folder + "/secondary-" + name + ".txt";
            std::vector<std::string> command{"env", std::string(modes::MainWindowShot::kSecondaryTextVariable) + "=" + labels,
                                             SCRIVLET_EXE, "--shoot-window", path, "--tab", tab, "--state", "counted"};
            if (dark) command.push_back("--dark");
            const auto out = toolOutput(command, {}, 90);
            ASSERT_TRUE(out) << name;
            EXPECT_EQ(out->find("clipped"), std::string::npos) << name << ":\n" << *out;
            EXPECT_NE(out->find("✓ " + path), std::string::npos) << name << ":\n" << *out;

            const QImage shot(QString::fromStdString(path));
            ASSERT_FALSE(shot.isNull()) << name;
            std::istringstream rects(readWhole(labels));
            double lowest = 21;
            int measured = 0;
            for (int x, y, w, h; rects >> x >> y >> w >> h; ++measured) {
                const double ratio = scrivlet::testing::inkContrast(shot, QRect(x, y, w, h));
                EXPECT_GE(ratio, 4.5) << name << ": a secondary label at " << x << "," << y << " " << w << "x" << h;
                lowest = std::min(lowest, ratio);
            }
            std::printf("secondary text, %s: %d labels, lowest %.2f:1\n", name.c_str(), measured, lowest);
        }
}

}  // namespace
}  // namespace scrivlet::live
