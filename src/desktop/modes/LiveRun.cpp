#include "desktop/modes/LiveRun.h"

#include <cxxabi.h>

#include <QSaveFile>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "core/foundation/CommandLine.h"
#include "platform/Graphics.h"
#include "platform/Screens.h"

namespace scrivlet::modes {
namespace {

constexpr double kDefaultShotDelay = 1.2;

LiveBackend& backend() {
    static LiveBackend b;
    return b;
}

}  // namespace

void setLiveBackend(LiveBackend b) { backend() = std::move(b); }

std::unique_ptr<QApplication> startLive() {
    // The backend installs its screens only where it can use the desktop; Qt would abort on a
    // display that is not there.
    if (!platform::Screens::current() || !std::getenv("DISPLAY")) {
        std::fputs("this mode puts windows on an X11 desktop, and there is none (DISPLAY is not set or the "
                   "session is not X11)\n",
                   stderr);
        return nullptr;
    }
    // Live shots have one pixel per point, whatever the environment asks of Qt.
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR"})
        unsetenv(name);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "scrivlet";
    static char* argv[] = {name, nullptr};
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Lumeno"));
    if (backend().makeMainQueue) platform::MainQueue::install(backend().makeMainQueue());
    if (backend().connectToQt) backend().connectToQt();
    return app;
}

double shotDelay(const char* value) {
    if (!value) return kDefaultShotDelay;
    const auto seconds = CommandLine::parseNumber(value);
    if (!seconds) return kDefaultShotDelay;
    return *seconds > 0 ? *seconds : 0;
}

double shotDelay() { return shotDelay(std::getenv("SCRIVLET_SHOT_DELAY")); }

platform::Image windowPixels(QWidget& window) {
    auto screens = platform::Screens::current();
    if (!screens) return platform::Image();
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

std::optional<std::string> writeFile(const std::vector<std::uint8_t>& data, const std::string& path) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(data.data()), qint64(data.size())) != qint64(data.size()) ||
        !file.commit())
        return file.errorString().toStdString();
    return std::nullopt;
}

std::string couldNotWrite(const std::string& path, const std::string& reason) {
    return "✗ could not write " + path + ": " + reason;
}

std::string className(const QObject& object) {
    const char* mangled = typeid(object).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    if (const auto colons = name.rfind("::"); colons != std::string::npos) name = name.substr(colons + 2);
    return name;
}

}  // namespace scrivlet::modes
