#include "platform/x11/Install.h"

#include <QGuiApplication>
#include <QScreen>
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "desktop/kit/Workspace.h"
#include "platform/Notifications.h"
#include "platform/PlatformLog.h"
#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/SleepWatch.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Keys.h"
#include "platform/x11/X11Pointer.h"
#include "platform/x11/XkbKeyboardLayout.h"

namespace scrivlet::x11 {
namespace {

struct Installed {
    std::shared_ptr<X11Screens> screens;
    std::shared_ptr<X11Workspace> workspace;
    std::shared_ptr<X11Clipboard> clipboard;
    std::shared_ptr<XInputKeySource> keys;
    std::shared_ptr<XInputPointerMonitor> pointer;
};

Installed& installed() {
    static auto* i = new Installed;  // never destroyed: backends may be used during exit
    return *i;
}

}  // namespace

std::optional<std::string> installDesktop() {
    if (auto reason = desktopSupport(false)) {
        static std::once_flag logged;
        std::call_once(logged, [&] {
            platform::logLine("desktop: keys are not watched or sent and the clipboard is empty: " + *reason);
        });
        return reason;
    }
    static std::once_flag threads;
    std::call_once(threads, [] {
        XInitThreads();
        // What the program owns on the clipboard goes to the clipboard manager as it ends.
        std::atexit(&stopDesktop);
    });
    auto& i = installed();
    i.screens = std::make_shared<X11Screens>();
    i.workspace = std::make_shared<X11Workspace>();
    i.clipboard = std::make_shared<X11Clipboard>();
    i.keys = std::make_shared<XInputKeySource>();
    i.pointer = std::make_shared<XInputPointerMonitor>();
    platform::PointerMonitor::install(i.pointer);
    platform::Pasteboard::install(i.clipboard);
    platform::KeySource::install(i.keys);
    platform::KeyPoster::install(std::make_shared<XTestKeyPoster>());
    platform::Accessibility::install(std::make_shared<AtspiAccessibility>());
    platform::Workspace::install(i.workspace);
    platform::Screens::install(i.screens);
    platform::Graphics::install(std::make_shared<QtGraphics>());
    platform::KeyboardLayout::install(std::make_shared<DesktopKeyboardLayout>());
    return std::nullopt;
}

void stopDesktop() {
    auto& i = installed();
    if (i.keys) i.keys->stop();
    if (i.pointer) i.pointer->stop();
    if (i.clipboard) i.clipboard->stop();
}

kit::Workspace::Lookups iconLookups() {
    kit::Workspace::Lookups lookups;
    lookups.runningApplicationIcon = &runningApplicationIcon;
    lookups.installedApplicationIcon = &installedApplicationIcon;
    lookups.applicationIconForBundleID = &applicationIconForBundleID;
    return lookups;
}

void connectToQt(bool watchSleep) {
    auto& i = installed();
    if (!i.screens || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    auto screens = i.screens;
    screens->refreshFromQt();
    auto changed = [screens] {
        screens->refreshFromQt();
        platform::NotificationCenter::standard().post(std::string(platform::WorkspaceNotification::screensChanged));
    };
    auto* app = qGuiApp;
    QObject::connect(app, &QGuiApplication::screenAdded, app, [changed](QScreen* s) {
        QObject::connect(s, &QScreen::geometryChanged, qGuiApp, changed);
        QObject::connect(s, &QScreen::availableGeometryChanged, qGuiApp, changed);
        changed();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, app, changed);
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, changed);
    for (auto* s : QGuiApplication::screens()) {
        QObject::connect(s, &QScreen::geometryChanged, app, changed);
        QObject::connect(s, &QScreen::availableGeometryChanged, app, changed);
    }
    i.workspace->watch();
    if (watchSleep) startSleepWatch();
}

}  // namespace scrivlet::x11
