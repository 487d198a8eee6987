// bench_onboarding_window: what the onboarding window costs off screen: one frame of the page
// slide (the animation step and the whole window drawn) over many page changes, and the
// permission page's main-thread time per once-a-second tick (the trust check itself runs on a
// worker and is left out, as it is in the program). Percentiles over repeated runs. Measures;
// asserts nothing.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <functional>
#include <vector>

#include "CpuTimes.h"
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
