// The tests' tray host against a real tray icon: a Qt program's QSystemTrayIcon docks in it,
// whether the tray was there first or came later, and a click on the embedded icon reaches the
// program.
#include <gtest/gtest.h>

#include "LiveApps.h"
#include "TrayHost.h"
#include "support/TempDir.h"

namespace scrivlet::live {
namespace {

std::unique_ptr<BackgroundTool> startIconApp(const std::string& log) {
    return BackgroundTool::start({"env", "QT_QPA_PLATFORM=xcb", LIVE_TRAY_ICON_APP, "--log", log});
}

struct Order {
    const char* name;
    bool trayFirst;
};

class LiveTray : public ::testing::TestWithParam<Order> {
protected:
    scrivlet::testing::TempDir dir;
};

TEST_P(LiveTray, TheIconDocksAndAClickReachesTheProgram) {
    const std::string appLog = (dir.path() / "app.log").string();
    std::unique_ptr<TrayHost> host;
    std::unique_ptr<BackgroundTool> app;
    if (GetParam().trayFirst) {
        host = TrayHost::start(dir.path().string());
        ASSERT_TRUE(host);
        app = startIconApp(appLog);
    } else {
        // The program waits for a tray and docks when the tray's MANAGER message comes.
        app = startIconApp(appLog);
        ASSERT_TRUE(waitUntil([&] { return readWhole(appLog).find("tray missing") != std::string::npos; }, 20))
            << readWhole(appLog);
        host = TrayHost::start(dir.path().string());
        ASSERT_TRUE(host);
    }
    ASSERT_TRUE(app);
    const auto icon = host->waitForIcon(app->pid(), 20);
    ASSERT_TRUE(icon) << host->log();
    const auto docks = host->docks();
    ASSERT_FALSE(docks.empty());
    EXPECT_EQ(docks.back().pid, app->pid());
    EXPECT_LE(docks.back().micros, icon->micros);
    EXPECT_LE(icon->micros, monotonicMicros());

    // A left click is the icon's trigger.
    ASSERT_TRUE(host->click(*icon));
    ASSERT_TRUE(waitUntil([&] { return readWhole(appLog).find("activated trigger") != std::string::npos; }, 10))
        << readWhole(appLog) << host->log();

    // An icon that goes away leaves the tray.
    app.reset();
    EXPECT_TRUE(waitUntil([&] { return !host->icon(docks.back().pid); }, 10)) << host->log();
}

INSTANTIATE_TEST_SUITE_P(Orders, LiveTray, ::testing::Values(Order{"tray_first", true}, Order{"icon_first", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scrivlet::live
