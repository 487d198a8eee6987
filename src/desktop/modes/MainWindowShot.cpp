// "--shoot-window": the real main window on the desktop, after it has settled, as one PNG of its
// own area (the window manager's frame is not the program's).
#include "desktop/modes/MainWindowShot.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <memory>

#include "desktop/modes/DashboardSample.h"
#include "desktop/modes/LiveRun.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/MainWindow.h"
#include "platform/MainQueue.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::modes::MainWindowShot {
namespace {

constexpr double kSettleDelay = 1.6;

// Every scroll area of the panes at its end; the sidebar's list is no scroll area of a pane.
void scrollToEnds(QWidget& frame) {
    for (QScrollArea* scroll : scrolls(&frame))
        if (QScrollBar* bar = scroll->verticalScrollBar()) bar->setValue(bar->maximum());
    render::layOut(frame);
}

}  // namespace

int run(const CommandLine::Args& args) {
    const auto path = CommandLine::valueAfter(args, "--shoot-window");
    if (!path) return 1;
    auto app = startLive();
    if (!app) return 1;
    render::useAppearance(render::appearance(args));
    // Without "--state" the window shows this machine's own figures.
    std::unique_ptr<DashboardSample::Pose> pose;
    if (DashboardSample::stateArgument(args)) pose = DashboardSample::pose(DashboardSample::defaultState(args));
    auto end = [&pose](const std::string& line) {
        tools::printLine(line);
        if (pose) pose->restore();
        QCoreApplication::exit(0);
    };

    Assembly assembly;
    windows::MainWindow& main = assembly.window();
    const std::string tab = render::option(args, "--tab", "settings");
    main.show(tabNamed(tab).value_or(windows::Tab::overview));
    if (QWidget* window = main.window()) window->activateWindow();

    platform::MainQueue::current().postAfter(platform::Seconds(kSettleDelay), [&] {
        QWidget* frame = main.window();
        if (!frame) return end("✗ no frame view");
        render::layOut(*frame);
        if (CommandLine::has(args, "--bottom")) scrollToEnds(*frame);
        const platform::Image pixels = windowPixels(*frame);
        if (!pixels) return end("✗ could not make a bitmap rep");
        const auto png = encodePng(pixels);
        if (!png) return end("✗ could not encode PNG");
        if (const auto failed = writePicture(*png, *path)) return end(couldNotWrite(*path, *failed));
        end("✓ " + *path + "  " + std::to_string(png->width) + "x" + std::to_string(png->height) + "  tab " + tab);
    });
    QApplication::exec();
    return 0;
}

}  // namespace scrivlet::modes::MainWindowShot
