#include "modes/WelcomeRender.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <memory>

#include "modes/LiveRun.h"
#include "modes/OffscreenRender.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/onboarding/OnboardingPage.h"
#include "desktop/windows/onboarding/WelcomeWindow.h"
#include "platform/MainQueue.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::modes::WelcomeRender {
namespace {

constexpr int kLiveOrigin = 80;

// The page's view of the welcome window as the arguments pose it; none for no page.
QWidget* pageView(onboarding::WelcomeWindow& welcome, const CommandLine::Args& args, int page) {
    const bool granted = CommandLine::has(args, "--granted");
    welcome.setHasAccessibility([granted] { return granted; });
    return welcome.renderForReview(page);
}

int offScreen(const CommandLine::Args& args, int page) {
    // The onboarding window records itself as seen when it closes: the render's overlay keeps it.
    OffscreenRender render(args, "--render-welcome");
    onboarding::WelcomeWindow welcome;
    QWidget* view = pageView(welcome, args, page);
    if (!view) return 1;
    return render.write(*view, view->size(), "welcome");
}

}  // namespace

int run(const CommandLine::Args& args) {
    const auto path = CommandLine::valueAfter(args, "--render-welcome");
    if (!path) return 1;
    const long long requested = render::page(args);
    const int page = int(std::clamp<long long>(requested, INT_MIN, INT_MAX));
    if (!CommandLine::has(args, "--live")) return offScreen(args, page);

    // The live application shields the user's settings for the run.
    const auto liveApp = startLive();
    if (!liveApp) return 1;
    const kit::Appearance look = render::appearance(args);
    render::useAppearance(look);
    onboarding::WelcomeWindow welcome;
    QWidget* view = pageView(welcome, args, page);
    if (!view) return 1;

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
