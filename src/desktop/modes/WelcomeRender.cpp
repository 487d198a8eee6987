/*
 * Renders one onboarding page to a PNG in one of two ways. Off screen, the view is drawn straight
 * to the file and the function returns. With "--live" the same view becomes a real window, its
 * page is played, and a delayed task photographs it and ends the event loop. In both, the settings
 * stay pinned until the onboarding window is gone.
 */
#include "desktop/modes/WelcomeRender.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <memory>

#include "desktop/modes/LiveRun.h"
#include "desktop/modes/PinnedSettings.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/onboarding/OnboardingPage.h"
#include "desktop/windows/onboarding/WelcomeWindow.h"
#include "platform/MainQueue.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::modes::WelcomeRender {
namespace {

constexpr int kLiveOrigin = 80;

// Null here means that an application already exists and is used as it is; from startLive, null is
// a failure.
std::unique_ptr<QApplication> offScreenApplication() {
    if (QApplication::instance()) return nullptr;
    render::prepareEnvironment();
    // QApplication keeps a reference to argc and the argv pointers, so they are static and outlive
    // this function.
    static int argc = 1;
    static char name[] = "scrivlet";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

}  // namespace

int run(const CommandLine::Args& args) {
    const auto path = CommandLine::valueAfter(args, "--render-welcome");
    if (!path) return 1;
    const bool live = CommandLine::has(args, "--live");
    // The onboarding window records itself as seen when it closes: never in the user's settings.
    PinnedSettings shielded;
    // Both holders are declared before the welcome window, so its widgets are destroyed while the
    // application still stands.
    std::unique_ptr<LiveApplication> liveApp;
    std::unique_ptr<QApplication> offScreenApp;
    if (live) {
        liveApp = startLive();
        if (!liveApp) return 1;
    } else {
        offScreenApp = offScreenApplication();
    }
    const kit::Appearance look = render::appearance(args);
    render::useAppearance(look);

    onboarding::WelcomeWindow welcome;
    const bool granted = CommandLine::has(args, "--granted");
    welcome.setHasAccessibility([granted] { return granted; });
    const long long requested = render::page(args);
    // Clamped before narrowing: 4294967297 becomes INT_MAX, where a bare cast would wrap round to
    // page 1.
    const int page = int(std::clamp<long long>(requested, INT_MIN, INT_MAX));
    QWidget* view = welcome.renderForReview(page);
    if (!view) return 1;
    if (!live) return render::renderView(*view, look, view->size(), "welcome", *path);

    kit::Theme::set(view, look);
    render::layOut(*view);
    // The content is the window: frameless, floating, out of the taskbar, never taking the focus.
    view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, kit::SystemColor::windowBackground().resolve(look));
    view->setPalette(palette);
    view->move(kLiveOrigin, kLiveOrigin);
    view->show();
    view->raise();
    // Only an index that names a page plays one.
    if (auto* playing = welcome.pageForReview(page)) playing->play();

    // Capturing locals by reference works because exec() below keeps this frame alive until the
    // task calls exit.
    platform::MainQueue::current().postAfter(platform::Seconds(shotDelay()), [&] {
        const auto png = photograph(*view);
        if (!png) {
            tools::printLine("✗ could not photograph the window");
        } else if (const auto failed = writePicture(*png, *path)) {
            tools::printLine(couldNotWrite(*path, *failed));
        } else {
            tools::printLine("✓ " + *path + " (live)");
        }
        QCoreApplication::exit(0);
    });
    QApplication::exec();
    return 0;
}

}  // namespace scrivlet::modes::WelcomeRender
