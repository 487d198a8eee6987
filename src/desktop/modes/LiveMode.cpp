#include "desktop/modes/LiveMode.h"

#include <QApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "desktop/render/RenderHarness.h"
#include "platform/Screens.h"

namespace scrivlet::modes::LiveMode {
namespace {

std::function<std::shared_ptr<platform::MainQueue>()>& queueMaker() {
    static std::function<std::shared_ptr<platform::MainQueue>()> make;
    return make;
}

constexpr const char* kLevelProperty = "scrivletWindowLevel";

}  // namespace

void setQueueMaker(std::function<std::shared_ptr<platform::MainQueue>()> make) { queueMaker() = std::move(make); }

std::unique_ptr<QApplication> start() {
    // Qt aborts the process when the display does not open; without one there is nothing to show.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fputs("✗ no X display to show the panel on (DISPLAY is not set)\n", stderr);
        return nullptr;
    }
    // The X server's own pixels are the point: never the offscreen platform, and one pixel per point.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    render::prepareEnvironment();
    static int argc = 1;
    static char name[] = "scrivlet";
    static char* argv[] = {name, nullptr};
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Lumeno"));
    if (queueMaker()) platform::MainQueue::install(queueMaker()());
    return app;
}

void declareLevel(QWidget& window, int level) { window.setProperty(kLevelProperty, level); }

Rect visibleFrame() {
    if (auto screens = platform::Screens::current())
        if (auto main = screens->primary()) return main->visibleFrame;
    return {0, 0, 1440, 900};
}

QRect topLeft(const Rect& r) {
    double height = 900;
    if (auto screens = platform::Screens::current())
        if (auto main = screens->primary()) height = main->frame.height;
    return QRectF(r.x, height - r.y - r.height, r.width, r.height).toRect();
}

PanelAnchor anchor() {
    const Rect f = visibleFrame();
    const double cx = f.x + f.width / 2, cy = f.y + f.height / 2;
    return {std::nullopt, Rect{cx - 1, cy, 2, 1}};
}

std::vector<OwnWindow> ownWindows() {
    std::vector<OwnWindow> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A widget that never had a window of its own is not on the display at all.
        if (!w->testAttribute(Qt::WA_WState_Created) || !w->isWindow()) continue;
        OwnWindow o;
        o.number = static_cast<unsigned long>(w->winId());
        o.bounds = w->frameGeometry();
        const auto screens = QGuiApplication::screens();
        o.onScreen = w->isVisible() && !w->isMinimized() && std::any_of(screens.begin(), screens.end(), [&](QScreen* s) {
                         return s->geometry().intersects(o.bounds);
                     });
        o.alpha = w->windowOpacity();
        o.level = w->property(kLevelProperty).toInt();
        out.push_back(o);
    }
    std::stable_sort(out.begin(), out.end(), [](const OwnWindow& a, const OwnWindow& b) { return a.level > b.level; });
    return out;
}

}  // namespace scrivlet::modes::LiveMode
