#include "desktop/kit/DesktopWindows.h"

#include <QWidget>

namespace scrivlet::kit::DesktopWindows {

namespace {
EveryDesktop& installed() {
    static EveryDesktop everyDesktop;
    return everyDesktop;
}
BringForward& installedForward() {
    static BringForward bringForward;
    return bringForward;
}
}  // namespace

void install(EveryDesktop everyDesktop) { installed() = std::move(everyDesktop); }
void installBringForward(BringForward bringForward) { installedForward() = std::move(bringForward); }

void showOnEveryDesktop(QWidget& window) {
    if (!installed() || !window.isWindow()) return;
    installed()(static_cast<unsigned long>(window.winId()));
}

void bringForward(QWidget& window) {
    if (!window.isWindow() || !window.isVisible()) return;
    window.raise();
    window.activateWindow();
    if (installedForward()) installedForward()(static_cast<unsigned long>(window.winId()));
}

}  // namespace scrivlet::kit::DesktopWindows
