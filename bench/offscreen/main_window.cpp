// bench_main_window: what the main window costs off screen on the fixture desktop, around stand-in
// panes (a column of labels each): the CPU of the first show (content and window built) and of a
// show after a close (a new window around the kept pane views), and of one frame of the arrival
// (the animation step and the window drawn whole). On a real display (QT_QPA_PLATFORM=xcb inside
// live_desktop) also a frame of the arrival as the shown window draws it: the step, the picture
// painted into the window and flushed, and the X server done with it, in wall time. Percentiles
// over repeated runs. Measures; asserts nothing.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "FixtureApp.h"
#include "desktop/kit/Animation.h"
#include "OnScreen.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/MainChrome.h"
#include "desktop/windows/MainWindow.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

using namespace scrivlet;

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void report(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))]; };
    std::printf("%-44s p50 %8.3f ms  p95 %8.3f ms  max %8.3f ms  (n=%zu)\n", what, at(0.5), at(0.95), v.back(), v.size());
}

class LabelsPane final : public windows::Pane {
public:
    ~LabelsPane() override { delete view_.data(); }
    QWidget* view() override {
        if (view_) return view_;
        view_ = new QWidget;
        auto* column = new QVBoxLayout(view_);
        for (int i = 0; i < 40; ++i) column->addWidget(new QLabel(QStringLiteral("A line of the pane, number %1").arg(i)));
        return view_;
    }
    bool isBuilt() const override { return !view_.isNull(); }

private:
    QPointer<QWidget> view_;
};

}  // namespace

int main(int argc, char** argv) {
    bench::FixtureApp fixture(argc, argv);
    auto& env = fixture.env;

    std::vector<double> cold, reopen, frames, shownFrames;
    for (int run = 0; run < 20; ++run) {
        auto window = windows::MainWindow::create();
        for (windows::Tab t : windows::kAllTabs) window->setPane(t, std::make_shared<LabelsPane>());
        double c = threadCpuMs();
        window->show(windows::Tab::overview);
        cold.push_back(threadCpuMs() - c);
        for (int again = 0; again < 5; ++again) {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            c = threadCpuMs();
            window->show(windows::Tab::overview);
            reopen.push_back(threadCpuMs() - c);
        }
        QImage canvas(window->window()->size() * 2, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(2);
        for (int f = 0; f < 13; ++f) {  // the 0.22 s fade at 60 frames a second
            env.advance(platform::Seconds(1.0 / 60));
            c = threadCpuMs();
            kit::FrameDriver::tick();
            QPainter painter(&canvas);
            window->window()->render(&painter);
            painter.end();
            frames.push_back(threadCpuMs() - c);
        }
        if (bench::onScreen()) {
            // The arrival again on the shown window, each frame drawn as the window draws it.
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            window->show(windows::Tab::overview);
            bench::showOnScreen(*window->window());
            window->show(windows::Tab::overview);
            auto* picture = window->window()->findChild<windows::ArrivalPicture*>();
            for (int f = 0; f < 13 && picture; ++f) {
                env.advance(platform::Seconds(1.0 / 60));
                const double w = bench::wallMs();
                kit::FrameDriver::tick();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                QGuiApplication::sync();
                shownFrames.push_back(bench::wallMs() - w);
            }
        }
    }
    report("first show (content and window built), CPU", cold);
    report("show after a close (kept pane views), CPU", reopen);
    report("one arrival frame (step and whole window), CPU", frames);
    if (!shownFrames.empty()) report("one arrival frame on the shown window, wall", shownFrames);
    return 0;
}
