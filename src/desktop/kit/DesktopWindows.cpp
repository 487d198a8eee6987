#include "desktop/kit/DesktopWindows.h"

#include <QWidget>

namespace scrivlet::kit::DesktopWindows {

namespace {
EveryDesktop& installed() {
    static EveryDesktop everyDesktop;
    return everyDesktop;
}
}  // namespace

void install(EveryDesktop everyDesktop) { installed() = std::move(everyDesktop); }

void showOnEveryDesktop(QWidget& window) {
    if (!installed() || !window.isWindow()) return;
    installed()(static_cast<unsigned long>(window.winId()));
}

}  // namespace scrivlet::kit::DesktopWindows
