#include "backends/x11/Install.h"

#include <QGuiApplication>
#include <QScreen>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Notifications.h"
#include "platform/PlatformLog.h"
#include "backends/x11/AtspiAccessibility.h"
#include "backends/x11/DBusNotices.h"
#include "backends/x11/SleepWatch.h"
#include "backends/x11/X11Clipboard.h"
#include "backends/x11/X11Desktop.h"
#include "backends/x11/X11Keys.h"
#include "backends/x11/X11Pointer.h"
#include "backends/x11/X11Props.h"
#include "backends/x11/XkbKeyboardLayout.h"
#include "backends/x11/PrivateOpen.h"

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

int gSignalPipe[2] = {-1, -1};

void onTerminationSignal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    (void)!::write(gSignalPipe[1], &b, 1);
    errno = saved;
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
    std::call_once(threads, [] { XInitThreads(); });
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
    platform::DesktopNotices::install(std::make_shared<DBusNotices>());
    return std::nullopt;
}

void stopDesktop() {
    removePages();
    auto& i = installed();
    if (i.keys) i.keys->stop();
    if (i.pointer) i.pointer->stop();
    if (i.clipboard) i.clipboard->stop();
}

void stopDesktopOnSignals(std::function<void()> first) {
    static std::once_flag once;
    std::call_once(once, [&] {
        if (::pipe2(gSignalPipe, O_CLOEXEC) != 0) return;
        // The handler only wakes a thread: the hand-over takes locks and talks to the X server,
        // which no signal handler may do.
        std::thread([first = std::move(first)] {
            unsigned char sig = 0;
            ssize_t got = 0;
            while ((got = ::read(gSignalPipe[0], &sig, 1)) < 0 && errno == EINTR) {
            }
            if (got != 1) return;
            platform::logLine("desktop: signal " + std::to_string(int(sig)) + " — handing the clipboard over before ending");
            if (first) first();
            stopDesktop();
            // Ends as the signal would have ended it, so whoever sent it sees that.
            ::signal(sig, SIG_DFL);
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, sig);
            ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
            ::raise(sig);
            ::_exit(128 + sig);
        }).detach();
        struct sigaction action {};
        action.sa_handler = &onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            // A program started to outlive its terminal (nohup) goes on ignoring the hang-up.
            struct sigaction was {};
            if (sig == SIGHUP && ::sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
            ::sigaction(sig, &action, nullptr);
        }
    });
}

void keepClipboardAfterExit(std::string executable) {
    if (executable.empty()) return;
    const std::string keeper = executable.substr(0, executable.rfind('/') + 1) + X11Clipboard::kKeeperName;
    if (::access(keeper.c_str(), X_OK) == 0) {
        X11Clipboard::keepWith({keeper});
        return;
    }
    platform::logLine("clipboard: no " + std::string(X11Clipboard::kKeeperName) +
                      " beside the program; the program itself keeps the clipboard after it ends");
    X11Clipboard::keepWith({std::move(executable), std::string(kKeepClipboardFlag)});
}

int keepClipboard() { return X11Clipboard::keep(STDIN_FILENO, X11Clipboard::kKeeperLifetime); }

platform::IconLookups<QImage> iconLookups() {
    platform::IconLookups<QImage> lookups;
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

void showOnEveryDesktop(unsigned long window) {
    Display* d = threadDisplay();
    if (!d || window == 0) return;
    const Window w = static_cast<Window>(window);
    const unsigned long everyDesktop = 0xFFFFFFFFul;
    XChangeProperty(d, w, atom(d, "_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&everyDesktop), 1);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = atom(d, "_NET_WM_DESKTOP");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(everyDesktop);
    event.xclient.data.l[1] = 1;  // the source: an ordinary application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
}

void bringForward(unsigned long window) {
    Display* d = threadDisplay();
    if (!d || window == 0) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = atom(d, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // the source: a pager, acting for the user
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
}

}  // namespace scrivlet::x11
