// bench_onboarding_window: what the onboarding window costs off screen: one frame of the page
// slide (the animation step and the whole window drawn) over many page changes, and the
// permission page's main-thread time per once-a-second tick (the trust check itself runs on a
// worker and is left out, as it is in the program). On a real display (QT_QPA_PLATFORM=xcb inside
// live_desktop) also the frames of the slide as the shown window draws them, paging forward
// through every page and back. Percentiles over repeated runs. Measures; asserts nothing.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <functional>
#include <vector>

#include "CpuTimes.h"
#include "OnScreen.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/Appearance.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/onboarding/PermissionPage.h"
#include "desktop/windows/onboarding/WelcomeWindow.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "platform/fixture/FixtureKeyboardLayout.h"

using namespace scrivlet;
using bench::report;
using bench::threadCpuMs;

namespace {

// Counts the paint events widgets receive.
class PaintCounter final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return QObject::eventFilter(watched, e);
    }
};

}  // namespace

int main(int argc, char** argv) {
    render::prepareEnvironment();
    QApplication app(argc, argv);
    platform::fixture::FixtureEnvironment env;
    platform::fixture::FixtureDesktop desktop(env.clockPtr());
    desktop.install();
    platform::fixture::ScopedKeyboardLayout layout(platform::fixture::FixtureKeyboardLayout::usANSI());
    std::vector<std::function<void()>> jobs;
    kit::Motion::setReduced(false);

    // The slide: page after page, every frame stepped and drawn until the slide has settled.
    {
        onboarding::WelcomeWindow::Options options;
        options.isSignedIn = [] { return false; };
        options.background = [&](std::function<void()> job) { jobs.push_back(std::move(job)); };
        onboarding::WelcomeWindow window(options);
        window.setHasAccessibility([] { return true; });
        QWidget* root = window.renderForReview(0);
        root->resize(onboarding::WelcomeWindow::kWidth, onboarding::WelcomeWindow::kHeight);
        render::layOut(*root);
        QImage image(root->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        std::vector<double> frameMs;
        for (int round = 0; round < 12; ++round) {
            for (int page = 1; page < onboarding::WelcomeWindow::kPageCount; ++page) {
                window.go(page, true);
                for (int frame = 0; frame < 90 && window.isSliding(); ++frame) {
                    const double start = threadCpuMs();
                    env.advance(platform::Seconds(kit::FrameDriver::kInterval));
                    kit::FrameDriver::tick();
                    QPainter p(&image);
                    root->render(&p);
                    p.end();
                    frameMs.push_back(threadCpuMs() - start);
                }
            }
            window.go(0, false);
        }
        report("slide frame (step + whole window drawn, 2x)", frameMs, "ms");
    }

    // On a real display: the window shown, paging forward through every page and back, each frame
    // of each slide as the window draws it: the step, the paint of what changed into the window's
    // backing store and its flush, and the X server done with it, in wall time.
    if (bench::onScreen()) {
        onboarding::WelcomeWindow::Options options;
        options.isSignedIn = [] { return false; };
        options.background = [&](std::function<void()> job) { jobs.push_back(std::move(job)); };
        onboarding::WelcomeWindow window(options);
        window.setHasAccessibility([] { return true; });
        window.show();
        bench::showOnScreen(*window.window());
        std::vector<double> startMs, stepMs, paintMs, wholeMs, widgetsPainted;
        PaintCounter paints;
        QCoreApplication::instance()->installEventFilter(&paints);
        std::vector<int> order;
        for (int page = 1; page < onboarding::WelcomeWindow::kPageCount; ++page) order.push_back(page);
        for (int page = onboarding::WelcomeWindow::kPageCount - 2; page >= 0; --page) order.push_back(page);
        for (int round = 0; round < 8; ++round) {
            for (int page : order) {
                // The slide's start: the page change with its two pictures, drawn once.
                const double begin = bench::wallMs();
                window.go(page, true);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                QGuiApplication::sync();
                startMs.push_back(bench::wallMs() - begin);
                for (int frame = 0; frame < 90 && window.isSliding(); ++frame) {
                    const double start = bench::wallMs();
                    env.advance(platform::Seconds(kit::FrameDriver::kInterval));
                    kit::FrameDriver::tick();
                    const double stepped = bench::wallMs();
                    paints.count = 0;
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                    const double painted = bench::wallMs();
                    QGuiApplication::sync();
                    stepMs.push_back(stepped - start);
                    paintMs.push_back(painted - stepped);
                    wholeMs.push_back(bench::wallMs() - start);
                    widgetsPainted.push_back(double(paints.count));
                }
                // What the slide left to draw at its end, outside the figures.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                QGuiApplication::sync();
            }
        }
        std::printf("on screen (%s, %g pixel per point)\n", qPrintable(QGuiApplication::platformName()),
                    window.window()->devicePixelRatioF());
        report("shown slide start: page change, two pictures, drawn (wall)", startMs, "ms");
        report("shown slide frame: the step (wall)", stepMs, "ms");
        report("shown slide frame: paint and flush (wall)", paintMs, "ms");
        report("shown slide frame: step, paint, flush, server done (wall)", wholeMs, "ms");
        report("shown slide frame: widgets painted", widgetsPainted, "");
        QCoreApplication::instance()->removeEventFilter(&paints);
        window.close();
    }

    // The permission page's tick while the switch is off and a check is out.
    {
        onboarding::PermissionPage::Options options;
        options.background = [&](std::function<void()> job) { jobs.push_back(std::move(job)); };
        onboarding::PermissionPage page(options);
        page.resize(620, 486);
        page.isGranted = [] { return false; };
        page.play();
        page.openTapped();
        std::vector<double> tickMs;
        for (int i = 0; i < 300; ++i) {
            const double start = threadCpuMs();
            env.advance(platform::Seconds(1.0));
            tickMs.push_back(threadCpuMs() - start);
            // Every fifth second the worker answers, as a live bus would.
            if (i % 5 == 4) {
                for (auto& job : std::exchange(jobs, {})) job();
            }
        }
        page.pause();
        report("permission page tick (main thread)", tickMs, "ms");
    }
    return 0;
}
