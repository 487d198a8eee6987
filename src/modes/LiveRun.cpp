/*
 * Gives the modes a live application on the X display and the means to photograph its windows.
 * setLiveBackend has to come before startLive, because the application's constructor takes the
 * main queue and the Qt connection from that backend. A picture goes from windowPixels through
 * encodePng to writePicture, and a failure comes back as an empty image, an empty optional or a
 * reason, which the caller reports. declareLevel and ownWindows share a widget property that
 * carries each window's level.
 */
#include "modes/LiveRun.h"

#include <cxxabi.h>

#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "core/foundation/CommandLine.h"
#include "desktop/render/RenderHarness.h"
#include "platform/Graphics.h"
#include "platform/Screens.h"

namespace scrivlet::modes {
namespace {

constexpr double kDefaultShotDelay = 1.2;
constexpr const char* kLevelProperty = "scrivletWindowLevel";

LiveBackend& backend() {
    // Created on first use, so it does not depend on the order in which static objects are set up.
    static LiveBackend b;
    return b;
}

}  // namespace

void setLiveBackend(LiveBackend b) { backend() = std::move(b); }

LiveApplication::LiveApplication() {
    // The X server's own pixels are the point: never the offscreen platform, and one pixel per
    // point whatever the environment asks of Qt.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    render::prepareEnvironment();
    // Qt reads its platform and scaling variables while the application is being built, so the
    // environment has to be ready before this.
    app_ = render::newApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Lumeno"));
    if (backend().makeMainQueue) platform::MainQueue::install(backend().makeMainQueue());
    if (backend().connectToQt) backend().connectToQt();
}

LiveApplication::~LiveApplication() = default;

std::unique_ptr<LiveApplication> startLive() {
    // The backend installs its screens only where it can use the desktop; Qt would abort on a
    // display that is not there.
    const char* display = std::getenv("DISPLAY");
    if (!platform::Screens::current() || !display || !*display) {
        std::fputs("✗ no X display to put windows on (DISPLAY is not set, or the session is not X11)\n", stderr);
        return nullptr;
    }
    return std::make_unique<LiveApplication>();
}

double shotDelay(const char* value) {
    if (!value) return kDefaultShotDelay;
    const auto seconds = CommandLine::parseNumber(value);
    if (!seconds) return kDefaultShotDelay;
    // "2.5" gives 2.5 seconds and "-1" gives 0, while a value that is no number has already
    // returned the default of 1.2.
    return *seconds > 0 ? *seconds : 0;
}

double shotDelay() { return shotDelay(std::getenv("SCRIVLET_SHOT_DELAY")); }

platform::Image windowPixels(QWidget& window) {
    auto screens = platform::Screens::current();
    if (!screens) return platform::Image();
    // winId creates the native window if the widget has none yet. X11 window ids fit in 32 bits,
    // so the cast loses nothing.
    return screens->windowImage(static_cast<std::uint32_t>(window.winId()));
}

std::optional<Png> encodePng(const platform::Image& image) {
    auto graphics = platform::Graphics::current();
    if (!graphics || !image) return std::nullopt;
    const auto size = graphics->pixelSize(image);
    auto data = graphics->png(image);
    if (!size || !data) return std::nullopt;
    return Png{std::move(*data), int(size->width), int(size->height)};
}

std::optional<Png> photograph(QWidget& window) { return encodePng(windowPixels(window)); }

std::optional<std::string> writePicture(const Png& png, const std::string& path) {
    return render::writeWhole(std::string_view(reinterpret_cast<const char*>(png.data.data()), png.data.size()), path);
}

std::string couldNotWrite(const std::string& path, const std::string& reason) {
    return "✗ could not write " + path + ": " + reason;
}

std::string className(const QObject& object) {
    // On a reference to a polymorphic object typeid gives the object's actual class, not QObject.
    const char* mangled = typeid(object).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    // __cxa_demangle allocates its result with malloc, so it is released with free, and only after
    // name has copied it. On failure plain is null, which free accepts.
    std::free(plain);
    // Keeps what follows the last "::", so "scrivlet::panel::CaretPopover" becomes "CaretPopover".
    if (const auto colons = name.rfind("::"); colons != std::string::npos) name = name.substr(colons + 2);
    return name;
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
    // Turns a rectangle measured from the bottom edge into Qt's, measured from the top: on a
    // screen 900 high, y 100 and height 200 give a top of 900 - 100 - 200 = 600.
    return QRectF(r.x, height - r.y - r.height, r.width, r.height).toRect();
}

PanelAnchor panelAnchor() {
    const Rect f = visibleFrame();
    const double cx = f.x + f.width / 2, cy = f.y + f.height / 2;
    // A caret-sized spot in the middle of the visible frame. For the fallback of 1440 by 900 it is
    // 2 by 1 points at (719, 450).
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
        // A window counts as on screen only if it also overlaps some screen; one moved wholly
        // outside them does not.
        o.onScreen = w->isVisible() && !w->isMinimized() && std::any_of(screens.begin(), screens.end(), [&](QScreen* s) {
                         return s->geometry().intersects(o.bounds);
                     });
        o.alpha = w->windowOpacity();
        // A window that was never given a level has no such property, and toInt then yields 0.
        o.level = w->property(kLevelProperty).toInt();
        out.push_back(o);
    }
    // Highest level first. The stable sort keeps windows of equal level in the order Qt listed
    // them, which need not be their stacking order.
    std::stable_sort(out.begin(), out.end(), [](const OwnWindow& a, const OwnWindow& b) { return a.level > b.level; });
    return out;
}

}  // namespace scrivlet::modes
