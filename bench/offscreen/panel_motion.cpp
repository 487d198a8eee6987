// bench_panel_motion: what the caret panel's entrance and exit cost off screen, with the
// compositing answer set (so the body is drawn through its transform and opacity): the CPU of one
// frame (the animation step and the whole window drawn) along the spring out of the typing pill and
// along the shrink back into it, and the wall time of "--render-panel" from the process's start to
// its PNG written. Percentiles over repeated runs. Measures; asserts nothing.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "CpuTimes.h"
#include "desktop/kit/Animation.h"
#include "desktop/panel/CaretPopover.h"
#include "desktop/render/RenderHarness.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

using namespace scrivlet;
using bench::report;
using bench::threadCpuMs;

namespace {

// One frame as the frame driver makes it: the layers step, then the window is drawn whole.
double frameCpu(panel::CaretPopover& panel, QImage& canvas) {
    const double c = threadCpuMs();
    kit::FrameDriver::tick();
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    panel.render(&painter);
    painter.end();
    return threadCpuMs() - c;
}

double renderPanelSeconds(const std::string& program, const std::filesystem::path& out) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), "--render-panel", out.c_str(), "--added", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::exists(out)) {
        std::fprintf(stderr, "--render-panel failed (status %d)\n", status);
        return -1;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // The render program first, before this process starts Qt or any thread.
    std::vector<double> renderS;
    const auto folder = std::filesystem::temp_directory_path() / "bench_panel_motion";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 20; ++i) {
        const auto out = folder / ("panel-" + std::to_string(i) + ".png");
        std::filesystem::remove(out);
        if (const double s = renderPanelSeconds(SCRIVLET_PROGRAM, out); s >= 0) renderS.push_back(s * 1000);
    }
    std::filesystem::remove_all(folder);

    render::prepareEnvironment();
    QApplication app(argc, argv);
    platform::fixture::FixtureEnvironment env;
    platform::fixture::FixtureDesktop desktop(env.clockPtr());
    desktop.install();
    desktop.setCompositor(true);

    const Rect pill{660, 300, 120, 28};
    const PanelAnchor anchor{Rect{700, 420, 2, 16}, Rect{600, 400, 500, 60}};
    std::vector<double> entranceMs, shrinkMs, restMs;
    for (int run = 0; run < 30; ++run) {
        panel::CaretPopover panel;
        panel.homeRect = [pill] { return std::optional<Rect>(pill); };
        QImage canvas(panel.size() * render::kPixelRatio, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(render::kPixelRatio);
        panel.show(anchor, PanelLayout::register_, PanelPhase::done({}), Formality::neutral);
        // Every frame of the spring, 60 a second.
        for (int f = 0; f < 30; ++f) {
            env.clock().advance(platform::Seconds(kit::FrameDriver::kInterval));
            entranceMs.push_back(frameCpu(panel, canvas));
        }
        env.advance(platform::Seconds(1));
        // For comparison: the same window drawn at rest, the body straight.
        for (int f = 0; f < 10; ++f) {
            env.clock().advance(platform::Seconds(kit::FrameDriver::kInterval));
            restMs.push_back(frameCpu(panel, canvas));
        }
        panel.dismiss();
        for (int f = 0; f < 20; ++f) {
            env.clock().advance(platform::Seconds(kit::FrameDriver::kInterval));
            shrinkMs.push_back(frameCpu(panel, canvas));
        }
        env.advance(platform::Seconds(1));
    }
    std::printf("caret panel motion off screen (%s), compositing answer set\n", qPrintable(QApplication::platformName()));
    report("one entrance frame out of the pill (CPU)", entranceMs, "ms");
    report("one shrink frame into the pill (CPU)", shrinkMs, "ms");
    report("the same window at rest (CPU, for comparison)", restMs, "ms");
    report("--render-panel start to PNG written (wall)", renderS, "ms");
    return 0;
}
