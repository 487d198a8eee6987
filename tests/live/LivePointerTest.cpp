// The pointer monitor's gestures on a private desktop: left presses with their click counts,
// releases where a drag ends, key presses other than modifiers, and the left button's state, as
// the server's raw events bring them in from another application's window.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "LiveApps.h"
#include "backends/x11/X11Keys.h"
#include "backends/x11/X11Pointer.h"
#include "platform/Pointer.h"
#include "platform/Screens.h"

namespace scrivlet::live {
namespace {

using Kind = platform::PointerGesture::Kind;

class LivePointer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        launchQt("live_pointer");
        gtk_ = LiveApp::start(AppKind::gtk);
        ASSERT_TRUE(gtk_ && gtk_->activate(60));
        ASSERT_TRUE(waitUntil([] { return !visibleWindows(gtk_->pid()).empty(); }, 60));
    }
    static void TearDownTestSuite() { gtk_.reset(); }

    void SetUp() override {
        const auto windows = visibleWindows(gtk_->pid());
        ASSERT_FALSE(windows.empty());
        // The middle of the application's window, in the server's top-left pixels.
        x_ = windows.front().x + windows.front().width / 2;
        y_ = windows.front().y + windows.front().height / 2;
        const auto primary = platform::Screens::current()->primary();
        ASSERT_TRUE(primary);
        height_ = primary->frame.height;
        watch_ = platform::PointerMonitor::current()->watchGestures(
            [this](const platform::PointerGesture& g) { seen_.push_back(g); });
        // The monitor's connection selects its events before anything is pressed; what the last
        // test left on its way is dropped.
        turnUntil([] { return false; }, 0.3);
        seen_.clear();
    }
    void TearDown() override {
        if (watch_) watch_->cancel();
        if (platform::PointerMonitor::current()->isLeftButtonDown()) runTool({"xdotool", "mouseup", "1"});
    }

    static std::string xs(int v) { return std::to_string(v); }
    // The gestures seen once `n` have arrived (or 10 s passed); cleared for the next step.
    std::vector<platform::PointerGesture> take(std::size_t n) {
        turnUntil([&] { return seen_.size() >= n; }, 10);
        turnUntil([] { return false; }, 0.2);  // nothing more comes in
        return std::exchange(seen_, {});
    }
    static std::string describe(const std::vector<platform::PointerGesture>& gs) {
        std::string out;
        for (const auto& g : gs)
            out += std::string(g.kind == Kind::leftDown ? "down" : g.kind == Kind::leftUp ? "up" : "key") + "/" +
                   std::to_string(g.clickCount) + " at " + std::to_string(int(g.bottomLeft.x)) + "," +
                   std::to_string(int(g.bottomLeft.y)) + "; ";
        return out;
    }
    bool at(const platform::PointerGesture& g, int x, int y) const {
        return std::abs(g.bottomLeft.x - x) < 1 && std::abs(g.bottomLeft.y - (height_ - y)) < 1;
    }

    static std::unique_ptr<LiveApp> gtk_;
    int x_ = 0, y_ = 0;
    double height_ = 0;
    platform::CancelHandle watch_;
    std::vector<platform::PointerGesture> seen_;
};
std::unique_ptr<LiveApp> LivePointer::gtk_;

TEST_F(LivePointer, ClicksCountAndAReleaseEndsWhereTheDragWent) {
    ASSERT_EQ(runTool({"xdotool", "mousemove", xs(x_), xs(y_), "click", "1"}), 0);
    auto g = take(2);
    ASSERT_EQ(g.size(), 2u) << describe(g);
    EXPECT_EQ(g[0].kind, Kind::leftDown);
    EXPECT_EQ(g[1].kind, Kind::leftUp);
    EXPECT_EQ(g[0].clickCount, 1);
    EXPECT_TRUE(at(g[0], x_, y_) && at(g[1], x_, y_));

    // Well outside the desktop's double-click interval: a double click counts 1 then 2, and the
    // release carries the count of the press it ends.
    turnUntil([] { return false; }, 1);
    ASSERT_EQ(runTool({"xdotool", "click", "--repeat", "2", "--delay", "60", "1"}), 0);
    g = take(4);
    ASSERT_EQ(g.size(), 4u) << describe(g);
    EXPECT_EQ(g[2].kind, Kind::leftDown);
    EXPECT_EQ(g[2].clickCount, 2);
    EXPECT_EQ(g[3].kind, Kind::leftUp);
    EXPECT_EQ(g[3].clickCount, 2);

    // A drag: held down (the layer sees the button), moved, let go 80 pixels to the right.
    turnUntil([] { return false; }, 1);
    ASSERT_EQ(runTool({"xdotool", "mousedown", "1"}), 0);
    EXPECT_TRUE(waitUntil([] { return platform::PointerMonitor::current()->isLeftButtonDown(); }, 5));
    ASSERT_EQ(runTool({"xdotool", "mousemove", xs(x_ + 80), xs(y_), "mouseup", "1"}), 0);
    g = take(2);
    ASSERT_EQ(g.size(), 2u) << describe(g);
    EXPECT_TRUE(at(g[0], x_, y_));
    EXPECT_EQ(g[1].kind, Kind::leftUp);
    EXPECT_TRUE(at(g[1], x_ + 80, y_));
    EXPECT_FALSE(platform::PointerMonitor::current()->isLeftButtonDown());
}

TEST_F(LivePointer, KeysArriveButModifiersDoNot) {
    ASSERT_TRUE(gtk_->activate(10));
    // The trigger's own taps (the right Control) and Shift are modifiers: not typing.
    ASSERT_EQ(runTool({"xdotool", "key", "--delay", "60", "Control_R", "Shift_L", "a", "Control_R"}), 0);
    const auto g = take(1);
    ASSERT_EQ(g.size(), 1u) << describe(g);
    EXPECT_EQ(g[0].kind, Kind::keyDown);
    EXPECT_EQ(g[0].clickCount, 0);
}

TEST_F(LivePointer, AHandleCancelledSeesNothingMore) {
    watch_->cancel();
    watch_.reset();
    ASSERT_EQ(runTool({"xdotool", "mousemove", xs(x_), xs(y_), "click", "1"}), 0);
    const auto g = take(1);
    EXPECT_TRUE(g.empty()) << describe(g);
}

// The key source and the pointer monitor each open an XInput connection on a thread of their own.
// One ending while the other starts (a quit right after a start does it) must not crash the program.
TEST(LiveXInputConnections, KeysAndPointerStartAndStopSideBySide) {
    std::atomic<int> keysStarted = 0, pointerStarted = 0;
    std::thread keys([&] {
        for (int i = 0; i < 150; ++i) {
            x11::XInputKeySource source;
            if (source.start([](const platform::KeyEvent&) { return false; })) ++keysStarted;
            source.stop();
        }
    });
    std::thread pointer([&] {
        for (int i = 0; i < 150; ++i) {
            x11::XInputPointerMonitor monitor;
            auto handle = monitor.watch([](Point) {});
            ++pointerStarted;
            monitor.stop();
            handle->cancel();
        }
    });
    keys.join();
    pointer.join();
    EXPECT_EQ(keysStarted, 150);
    EXPECT_EQ(pointerStarted, 150);
}

}  // namespace
}  // namespace scrivlet::live
