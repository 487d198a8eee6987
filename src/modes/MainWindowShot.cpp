// "--shoot-window": the real main window on the desktop, after it has settled, as one PNG of its
// own area (the window manager's frame is not the program's).
#include "modes/MainWindowShot.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "desktop/kit/Animation.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/UnderlineTabs.h"
#include "modes/DashboardSample.h"
#include "modes/LiveRun.h"
#include "desktop/render/RenderCheck.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/MainWindow.h"
#include "platform/MainQueue.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::modes::MainWindowShot {
namespace {

// The shot waits for the window to settle rather than for a time, which a loaded machine
// outlasts: the first look once the window manager has had a moment to map and place it, then a
// look every little while until no layer of the window animates and two pictures in a row are
// the same (a figure counting up changes between them) but for the mascots, which may breathe for
// as long as they show. A window that never settles is photographed as it is after the longest wait.
constexpr double kFirstLook = 0.4;
constexpr double kLookEvery = 0.15;
constexpr double kLongestWait = 40;

// Every scroll area of the panes at its end; the sidebar's list is no scroll area of a pane.
void scrollToEnds(QWidget& frame) {
    for (QScrollArea* scroll : scrolls(&frame))
        if (QScrollBar* bar = scroll->verticalScrollBar()) bar->setValue(bar->maximum());
    render::layOut(frame);
}

// The picture with every mascot of the window painted over.
QImage withoutMascots(const Png& png, QWidget& frame) {
    QImage image = QImage::fromData(png.data.data(), int(png.data.size())).convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    for (const kit::MascotView* mascot : frame.findChildren<kit::MascotView*>())
        if (mascot->isVisible()) p.fillRect(QRect(mascot->mapTo(&frame, QPoint(0, 0)), mascot->size()), Qt::black);
    return image;
}

// Where each label drawn in the secondary label colour shows whole in the window (not cut by its
// scroll area or the window's edge), in the picture's pixels (`scale` of them a point).
std::string secondaryLabels(QWidget& frame, double scale) {
    std::string out;
    for (QLabel* label : frame.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty()) continue;
        if (label->palette().color(QPalette::WindowText) != kit::SystemColor::secondaryLabel().resolve(label)) continue;
        if (label->visibleRegion().boundingRect() != label->rect()) continue;
        const QRect at(label->mapTo(&frame, QPoint(0, 0)), label->size());
        if (!frame.rect().contains(at)) continue;
        out += std::to_string(std::lround(at.x() * scale)) + " " + std::to_string(std::lround(at.y() * scale)) + " " +
               std::to_string(std::lround(at.width() * scale)) + " " + std::to_string(std::lround(at.height() * scale)) + "\n";
    }
    return out;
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
    // "learned": the second tab of "Your writing", what Lumeno has learned.
    const bool learned = tab == "learned";
    main.show(learned ? windows::Tab::writing : tabNamed(tab).value_or(windows::Tab::overview));
    if (learned && main.window())
        for (QWidget* w : main.window()->findChildren<QWidget*>())  // the tabs' class has no meta-object of its own
            if (auto* tabs = dynamic_cast<kit::UnderlineTabs*>(w); tabs && tabs->buttons().size() > 1) {
                tabs->tap(tabs->buttons()[1]);
                break;
            }
    if (QWidget* window = main.window()) window->activateWindow();

    const auto started = std::chrono::steady_clock::now();
    bool laidOut = false;
    std::optional<Png> last;
    std::function<void()> look = [&] {
        QWidget* frame = main.window();
        if (!frame) return end("✗ no frame view");
        if (!laidOut) {
            laidOut = true;
            render::layOut(*frame);
            if (CommandLine::has(args, "--bottom")) scrollToEnds(*frame);
        }
        const bool overdue = std::chrono::steady_clock::now() - started > std::chrono::duration<double>(kLongestWait);
        const auto again = [&] { platform::MainQueue::current().postAfter(platform::Seconds(kLookEvery), look); };
        if (kit::FrameDriver::activeLayers() > 0 && !overdue) return again();
        const platform::Image pixels = windowPixels(*frame);
        if (!pixels) return end("✗ could not make a bitmap rep");
        auto png = encodePng(pixels);
        if (!png) return end("✗ could not encode PNG");
        const bool settled = last && withoutMascots(*last, *frame) == withoutMascots(*png, *frame);
        last = std::move(png);
        if (!settled && !overdue) return again();
        // The render check's clipped test on the window as it shows: a label cut, or run under the
        // scroll bar, by the room this screen leaves the window.
        for (const std::string& fault : render::RenderCheck::widgetFaults(*frame)) tools::printLine("clipped: " + fault);
        if (const char* list = std::getenv(kSecondaryTextVariable); list && *list)
            render::writeWhole(secondaryLabels(*frame, double(last->width) / std::max(1, frame->width())), list);
        if (const auto failed = writePicture(*last, *path)) return end(couldNotWrite(*path, *failed));
        end("✓ " + *path + "  " + std::to_string(last->width) + "x" + std::to_string(last->height) + "  tab " + tab);
    };
    platform::MainQueue::current().postAfter(platform::Seconds(kFirstLook), look);
    QApplication::exec();
    return 0;
}

}  // namespace scrivlet::modes::MainWindowShot
