// bench_quiz_sheet: what the rules quiz sheet costs per frame: the frame in which a page changes
// (the next page built and its slide started), the frames of the slide and the progress fill, and
// the writing moment's frames from its start to the recap. Each frame advances the virtual clock
// by 1/60 s, runs the animation step and draws the whole 580 × 660 sheet. Percentiles over
// repeated runs; goal for a frame: p95 under 8 ms. Measures; asserts nothing. On a real display
// (QT_QPA_PLATFORM=xcb inside live_desktop) the sheet is shown and each frame painted into its
// window and flushed to the X server, timed also in wall time.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CpuTimes.h"
#include "OnScreen.h"
#include "desktop/kit/Animation.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/rules/QuizSheet.h"
#include "platform/fixture/FixtureEnvironment.h"

using namespace scrivlet;
using bench::report;
using bench::threadCpuMs;
using bench::wallMs;

int main(int argc, char** argv) {
    render::prepareEnvironment();
    QApplication app(argc, argv);
    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureEnvironment env;
    const bool shown = bench::onScreen();

    std::vector<double> changeMs, slideMs, writingMs, writingWallMs, slideWallMs;
    for (int run = 0; run < 3; ++run) {
        rules::RulesQuiz quiz(true, std::string("Editors"));  // nineteen question pages
        auto& model = quiz.model();
        rules::QuizSheetView view(model);
        view.go(false);
        render::layOut(view);
        if (shown) bench::showOnScreen(view);
        QImage canvas(view.size() * render::kPixelRatio, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(render::kPixelRatio);
        const auto frame = [&](std::vector<double>& cpu, std::vector<double>* wall) {
            const double c = threadCpuMs(), w = wallMs();
            env.advance(platform::Seconds(kit::FrameDriver::kInterval));
            kit::FrameDriver::tick();
            if (shown) {
                bench::paintShown(view);
            } else {
                canvas.fill(Qt::white);
                QPainter painter(&canvas);
                view.render(&painter);
            }
            cpu.push_back(threadCpuMs() - c);
            if (wall) wall->push_back(wallMs() - w);
        };
        while (model.page() == rules::QuizSheetModel::Page::question) {
            const int at = model.index();
            const bool multi = model.questions()[static_cast<std::size_t>(at)].multi;
            model.choose(0);
            if (model.fieldShown()) model.typed("Our own words");
            if (multi || model.fieldShown()) {
                // "Continue": the page changes at once; its first frame is the change.
                const double c = threadCpuMs();
                model.advance();
                kit::FrameDriver::tick();
                if (!shown) {
                    QPainter painter(&canvas);
                    view.render(&painter);
                } else {
                    bench::paintShown(view);
                }
                changeMs.push_back(threadCpuMs() - c);
            }
            // The 0.2 s wait of a one-answer pick, the change and the 0.28 s that follow.
            for (int f = 0; f < 36; ++f) {
                const int before = model.index();
                std::vector<double> one;
                frame(one, nullptr);
                if (model.index() != before) changeMs.push_back(one.front());
                else slideMs.push_back(one.front());
            }
            if (model.index() == at) break;  // nothing moved: stop rather than loop
        }
        // The writing moment from its start to the recap, and the recap's fades.
        for (int f = 0; f < 60 * 6; ++f) frame(writingMs, shown ? &writingWallMs : nullptr);
    }

    std::printf("rules quiz sheet %s (%s)\n", shown ? "on screen" : "off screen", qPrintable(QApplication::platformName()));
    report("frame with a page change: next page built, slide started (CPU)", changeMs, "ms");
    report("frame of a page slide or the progress fill (CPU)", slideMs, "ms");
    report("frame of the writing moment and the recap (CPU)", writingMs, "ms");
    if (shown) report("writing moment frame, painted and flushed to the server (wall)", writingWallMs, "ms");
    return 0;
}
