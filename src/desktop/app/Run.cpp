#include "desktop/app/Run.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/account/Companion.h"
#include "core/account/ServiceOrigin.h"
#include "core/foundation/FieldLog.h"
#include "core/foundation/Log.h"
#include "core/foundation/ProcessArgs.h"
#include "desktop/app/AppDelegate.h"
#include "desktop/app/LiveParts.h"
#include "desktop/app/MainWindowSeam.h"
#include "desktop/app/OnboardingSeam.h"
#include "desktop/app/PanesSeam.h"
#include "desktop/app/PillSeam.h"
#include "desktop/app/PresenceWatcher.h"
#include "desktop/app/RelaunchSignal.h"
#include "desktop/app/RulesSeam.h"
#include "desktop/app/SignInSeam.h"
#include "desktop/app/StatusItem.h"
#include "desktop/app/WelcomeBackSeam.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/DesktopSettings.h"
#include "desktop/kit/Keyboard.h"
#include "desktop/shell/Install.h"
#include "desktop/shell/SingleInstance.h"

namespace scrivlet::app {

namespace {

int gQuitPipe[2] = {-1, -1};
volatile std::sig_atomic_t gQuitAsked = 0;
// How long the quit a signal asks for may take (the last flush, the clipboard's hand-over) before
// the process ends without it: a main loop stuck in a call that never returns must not make the
// program deaf to SIGTERM.
constexpr unsigned kQuitDeadlineSeconds = 15;

void onQuitDeadline(int) { ::_exit(128 + SIGTERM); }

void onQuitSignal(int sig) {
    if (gQuitAsked) ::_exit(128 + sig);  // asked again: the user or the session will not wait
    gQuitAsked = 1;
    ::alarm(kQuitDeadlineSeconds);
    const unsigned char byte = 1;
    [[maybe_unused]] auto written = ::write(gQuitPipe[1], &byte, 1);
}

// The steps of the end, each logged with the time since the quit began (the signal, or the
// menu's Quit reaching the application), so a slow end names the step that held it.
class QuitSteps {
public:
    void begin() {
        if (!started_) started_ = std::chrono::steady_clock::now();
    }
    void step(const std::string& what) {
        begin();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *started_);
        Log::line("quit: " + what + " (+" + std::to_string(ms.count()) + " ms)");
    }

private:
    std::optional<std::chrono::steady_clock::time_point> started_;
};

bool hasArgument(const char* flag) {
    const auto& a = args();
    return std::find(a.begin(), a.end(), flag) != a.end();
}

// The single-instance lock, before anything else starts (the companion above all: a second one
// would wait on the first one's state file and fail in front of the user). A second copy greets
// the first and ends; where no place can hold the lock the program says so and ends with a
// failure, since it could not tell whether it is a second copy. Answers the status to end with.
std::optional<int> claimOrHandOver() {
    const auto places = shell::singleInstanceLockPlaces();
    switch (shell::claimSingleInstance(places)) {
    case shell::InstanceClaim::held:
        return std::nullopt;
    case shell::InstanceClaim::heldByAnother:
        Log::line("✗ another instance is already running — handing the greeting to it");
        if (!sendRelaunchSignal()) Log::line("no session bus — the running copy cannot be told");
        return 0;
    case shell::InstanceClaim::unusable:
        break;
    }
    QString where;
    for (const auto& place : places) where += QStringLiteral("\n") + QString::fromStdString(place);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Lumeno can't start"),
                    QStringLiteral("Lumeno can't start: it keeps a lock file so that only one copy runs, and none of "
                                   "these places can hold it:%1\n\nMake one of them a folder of yours that you can "
                                   "write in, then open Lumeno again.")
                        .arg(where));
    box.exec();
    return 1;
}

}  // namespace

int run(int& argc, char** argv, Backend backend) {
    // Shared-memory images make every flush to the X server a round of three wake-ups (the put,
    // the server's completion event read by Qt's event thread, the main thread woken to take it):
    // a small animation at rest (the sidebar's mascot, the caret panel's ring) then wakes the
    // program three times a frame. Plain image requests cost one, its own box's pixels; a whole
    // window's repaint costs a little more CPU. Read when the connection opens; not passed on to
    // what the program starts.
    const bool chosen = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!chosen) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication application(argc, argv);
    if (!chosen) qunsetenv("QT_XCB_NO_MITSHM");
    // Closing the last window leaves the tray item running.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's raster engine hands an anti-aliased fill of more than about a hundred spans (the
    // caret panel's ring, the pill's edge: every animation frame) to the global thread pool in
    // pieces, one woken thread per piece, and waits for them: for drawings this small the wake-ups
    // cost more than the work. One pooled thread takes the pieces in turn; nothing of ours uses
    // the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The caret panel comes and goes with every rewrite: its widgets go without a message each.
    kit::Accessibility::sayWindowsWhole();
    QApplication::setApplicationName(QStringLiteral("Lumeno"));
    QApplication::setDesktopFileName(QStringLiteral("io.harborkit.scrivlet"));
    if (const auto status = claimOrHandOver()) return *status;

    // The tray item is what tells the person the program started, so it shows before the rest is
    // built (the windows, the panel, the desktop's settings, the service): the dock request goes
    // out now rather than with the first turn of the loop. Its menu is filled at launch, in the
    // loop's first turn, before any click on it is read.
    std::weak_ptr<AppDelegate> weak;
    LiveParts::Hooks hooks;
    hooks.makeSecretStore = backend.makeSecretStore;
    hooks.menuAction = [&weak](shell::MenuAction action) {
        if (auto d = weak.lock()) d->menuAction(action);
    };
    hooks.menuWillOpen = [&weak] {
        if (auto d = weak.lock()) d->menuWillOpen();
    };
    hooks.trayClicked = [&weak] {
        if (auto d = weak.lock()) d->reopen();
    };
    auto tray = std::make_unique<StatusItem>(StatusItem::Handlers{hooks.menuAction, hooks.menuWillOpen, hooks.trayClicked});
    tray->show();
    QGuiApplication::sync();
    kit::Keyboard::install();

    if (backend.makeMainQueue) platform::MainQueue::install(backend.makeMainQueue());
    // The live desktop's tests leave the machine's system bus alone.
    if (backend.connectToQt) backend.connectToQt(std::getenv("SCRIVLET_LIVE_DESKTOP") == nullptr);

    // Without a configured origin the program runs its own service: the stand-in beside its
    // executable, started here on the main thread (which lives as long as the program, so the
    // kernel's parent-death signal comes only at the program's end) and before any service call.
    std::unique_ptr<Account::Companion> companion;
    std::optional<std::string> companionTrouble;
    if (!Account::originConfigured()) {
        const std::string self = Install::bundleURL();
        const std::string folder = self.substr(0, self.rfind('/') + 1);
        companion = std::make_unique<Account::Companion>(
            folder + Account::kCompanionName,
            [](std::function<void()> fn) { platform::MainQueue::current().post(std::move(fn)); },
            [&weak](const std::string& message) {
                if (auto d = weak.lock(); d && d->running()) d->serviceTrouble(message);
            });
        companionTrouble = companion->start();
    }

    kit::DesktopSettings::Watcher desktopSettings;
    desktopSettings.start();

    auto parts = std::make_shared<LiveParts>(hooks, std::move(tray));
    AppDelegate::LaunchFacts facts;
    facts.launchedAtLogin = hasArgument("--login-item");
    facts.installed = hasArgument("--installed");
    Seams seams;
    // The permission page's button is the tray menu's "turn accessibility on"; the pages name the
    // trigger the monitor listens for.
    auto onboarding = std::make_shared<OnboardingSeam>(
        [&weak] {
            if (auto d = weak.lock()) d->menuAction(shell::MenuAction::openAccessibility);
        },
        [weakParts = std::weak_ptr<LiveParts>(parts)] {
            auto p = weakParts.lock();
            return p ? p->trigger() : std::nullopt;
        });
    seams.onboarding = onboarding;
    seams.pill = makePillSeam([window = std::weak_ptr<OnboardingSeam>(onboarding)]() -> std::optional<pill::LocalField> {
        auto o = window.lock();
        return o ? o->practiceField() : std::nullopt;
    });
    seams.signIn = makeSignInWindow([&seams] { return seams.onboarding && seams.onboarding->everCompleted(); });
    // The sidebar's "Log in" shows the sign-in window itself: the main window stays open behind it.
    auto main = makeMainWindow([signIn = std::weak_ptr<SignInWindow>(seams.signIn)] {
        if (auto window = signIn.lock()) window->show();
    });
    seams.panes = makePanes(main->window().shared_from_this());
    // One rules editor for the run; the delegate hands it to the main window at launch.
    seams.rules = makeRulesEditor(main->window().shared_from_this());
    seams.main = main;
    seams.welcomeBack = makeWelcomeBack([weakMain = std::weak_ptr<MainWindowSeam>(main)]() -> QWidget* {
        const auto seam = weakMain.lock();
        return seam && seam->exists() ? seam->window().window() : nullptr;
    });
    auto delegate = AppDelegate::create(parts, seams, facts);
    weak = delegate;

    // Ctrl+, is where a person looks for the settings: their own tab, not the overview.
    PresenceWatcher presence({[&weak] {
                                  if (auto d = weak.lock()) d->showSettingsPage();
                              },
                              [&weak] {
                                  if (auto d = weak.lock()) d->menuAction(shell::MenuAction::quit);
                              }});
    presence.begin();

    // SIGTERM, SIGINT and SIGHUP (a closed terminal, the session's end) are the menu's quit: the
    // last flush, then the desktop's hand-over.
    QuitSteps quit;
    std::unique_ptr<QSocketNotifier> quitNotifier;
    // A program started to outlive its terminal (nohup) goes on ignoring the hang-up.
    std::vector<int> quitSignals{SIGTERM, SIGINT};
    if (struct sigaction was {}; ::sigaction(SIGHUP, nullptr, &was) != 0 || was.sa_handler != SIG_IGN)
        quitSignals.push_back(SIGHUP);
    if (::pipe2(gQuitPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        quitNotifier = std::make_unique<QSocketNotifier>(gQuitPipe[0], QSocketNotifier::Read);
        QObject::connect(quitNotifier.get(), &QSocketNotifier::activated, &application, [&weak, &quit] {
            unsigned char byte = 0;
            while (::read(gQuitPipe[0], &byte, 1) > 0) {
            }
            quit.begin();
            Log::line("signal — quitting as the menu's Quit does");
            if (auto d = weak.lock()) d->menuAction(shell::MenuAction::quit);
            else QCoreApplication::quit();
        });
        struct sigaction action {};
        action.sa_handler = &onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : quitSignals) ::sigaction(sig, &action, nullptr);
        struct sigaction deadline {};
        deadline.sa_handler = &onQuitDeadline;
        sigemptyset(&deadline.sa_mask);
        ::sigaction(SIGALRM, &deadline, nullptr);
    }

    // A relaunch after a permission grant quits through the application, flush and hand-over included.
    Install::setTerminateHook(
        [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); });

    QObject::connect(&application, &QCoreApplication::aboutToQuit, &application, [&] {
        quit.step("the loop ends");
        delegate->willTerminate();
        quit.step("the last signals flushed");
        FieldLog::flush();
        quit.step("the field log flushed");
        if (backend.stopDesktop) backend.stopDesktop();
        quit.step("the clipboard put back and handed over, the desktop stopped");
    });
    // Launching finishes once the loop turns, as a desktop application's does.
    QTimer::singleShot(0, &application, [delegate, companionTrouble] {
        delegate->launch();
        if (companionTrouble && delegate->running()) delegate->serviceTrouble(*companionTrouble);
    });
    const int status = QApplication::exec();
    for (int sig : quitSignals) ::signal(sig, SIG_DFL);
    Install::setTerminateHook(nullptr);
    quitNotifier.reset();
    weak.reset();
    delegate.reset();
    quit.step("the windows closed");
    parts->shutDown();
    quit.step("the rewriter, panel and tray item gone, waiting saves written");
    if (companion) {
        companion->stop();
        quit.step("the rewrite service stopped");
    }
    return status;
}

}  // namespace scrivlet::app
