/*
 * Shows the accessibility guide in a live application, waits for the shot delay and saves a
 * picture of its panel. The capture runs from the main queue while the event loop is turning, so
 * the panel can be laid out and painted first. The callback sets status and ends the loop, and run
 * returns that status.
 */
#include "modes/GuideRender.h"

#include <QApplication>
#include <QWidget>

#include "desktop/kit/Appearance.h"
#include "modes/LiveRun.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/onboarding/AccessibilityGuide.h"
#include "platform/MainQueue.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::modes::GuideRender {
namespace {
constexpr int kOrigin = 120;
}  // namespace

int run(const CommandLine::Args& args) {
    const auto path = CommandLine::valueAfter(args, "--render-guide");
    if (!path) return 1;
    auto app = startLive();
    if (!app) return 1;
    render::useAppearance(render::appearance(args));

    using Variant = onboarding::AccessibilityGuide::Variant;
    onboarding::AccessibilityGuide guide;
    guide.show(CommandLine::has(args, "--remove") ? Variant::remove : Variant::turnOn);
    // A fixed place instead of beside the settings program: the guide keeps a card the user
    // moved where it is.
    if (QWidget* panel = guide.panel()) panel->move(kOrigin, kOrigin);

    // Starts as a failure, so a loop that ends before the picture is taken does not report
    // success.
    int status = 1;
    platform::MainQueue::current().postAfter(platform::Seconds(shotDelay()), [&] {
        // Asked for again, because the panel may have gone during the delay; a null one counts as
        // a failed photograph.
        QWidget* panel = guide.panel();
        const auto png = panel ? photograph(*panel) : std::nullopt;
        if (!png) {
            tools::printLine("✗ could not photograph the guide");
            status = 1;
        } else if (const auto failed = writePicture(*png, *path)) {
            tools::printLine(couldNotWrite(*path, *failed));
            status = 1;
        } else {
            tools::printLine("✓ " + *path);
            status = 0;
        }
        QCoreApplication::exit(status);
    });
    QApplication::exec();
    return status;
}

}  // namespace scrivlet::modes::GuideRender
