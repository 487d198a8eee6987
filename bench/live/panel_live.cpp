// bench_panel_live: run inside live_desktop (`live_desktop -- bench_panel_live`). Prints what the
// caret panel costs on a real X server: the time from show (working) and from update (done) to
// the window mapped and its body painted, the CPU of one frame of the working phase (ring, glow,
// shimmer, spinner, mascot) and of one size-animation tick, the main thread's CPU share while the
// working phase runs 10 s, the resident memory the panel adds, that a hidden panel draws no
// frame, and one tick of a size animation that moves the panel clear with the rule chip riding
// along (the chip's own window moved each tick), and the panel at rest after a rewrite: the CPU of
// its cycle from show to rest and the process's wake-ups once its animations have ended.
// Percentiles over repeated runs. Measures; asserts nothing, but a show or update that never
// painted, or a figure with no sample, measured nothing: it says so and fails; so does a panel at
// rest that wakes the process more than once a second.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEnterEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <vector>

#include <unistd.h>

#include "LiveApps.h"
#include "WakeUps.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/MascotView.h"
#include "desktop/panel/CaretPopover.h"

using namespace scrivlet;

namespace {

struct PaintCounter final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * 4.0;
}

// Runs the loop as the program does, blocked while nothing is due.
void turn(double ms) {
    QEventLoop loop;
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

bool turnUntil(const std::function<bool()>& condition, double ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// False, with a line on stderr, when there is no sample to report.
bool report(const char* what, std::vector<double> v, const char* unit) {
    if (v.empty()) {
        std::fprintf(stderr, "bench_panel_live: %s: nothing measured\n", what);
        return false;
    }
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))]; };
    std::printf("%-46s p50 %7.3f %s  p95 %7.3f %s  max %7.3f %s  (n=%zu)\n", what, at(0.5), unit, at(0.95), unit,
                v.back(), unit, v.size());
    return true;
}

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Whether nothing of the panel moves any more: no shared frames, no growth, no mascot motion.
bool atRest(const panel::CaretPopover& panel) {
    return !kit::FrameDriver::isRunning() && !panel.isResizing() && !panel.mascot().isPlaying();
}

// The panel at rest after a rewrite: false, with a line on stderr, when it never came to rest,
// measured no span, or woke the process more than once a second.
bool measureAtRest(panel::CaretPopover& panel, const PanelAnchor& anchor) {
    constexpr double kSpan = 5.0;
    constexpr double kGoal = 1.0;
    const double cpu0 = processCpuMs();
    QElapsedTimer cycle;
    cycle.start();
    panel.show(anchor, PanelLayout::prompt, PanelPhase::working(), Formality::neutral);
    turn(600);
    panel.update(PanelPhase::done({"Guessed: a gym nearby"}), Formality::neutral);
    // The pointer comes to rest on the body: the panel stays up past its done delay.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(panel.body(), &enter);
    if (!turnUntil([&] { return atRest(panel); }, 5000)) {
        std::fprintf(stderr, "bench_panel_live: at rest: the panel's animations did not end within 5 s "
                             "(frames %s, growing %s, mascot %s)\n",
                     kit::FrameDriver::isRunning() ? "on" : "off", panel.isResizing() ? "yes" : "no",
                     panel.mascot().isPlaying() ? "playing" : "still");
        return false;
    }
    const double cycleCpu = processCpuMs() - cpu0;
    const double cycleMs = double(cycle.elapsed());
    turn(200);
    const pid_t pid = getpid();
    const auto before = live::procThreadWakeUps(pid);
    QElapsedTimer span;
    span.start();
    turn(kSpan * 1000);
    const double seconds = double(span.elapsed()) / 1000;
    const auto after = live::procThreadWakeUps(pid);
    const bool up = panel.isVisible();
    std::printf("%-46s %.0f ms CPU over %.0f ms from show to rest\n", "a rewrite's cycle of the panel (process)", cycleCpu,
                cycleMs);
    std::printf("panel at rest, %.1f s:\n", seconds);
    const long long woken = live::printThreadWakeUps(before, after, pid, seconds);
    const double rate = seconds > 0 ? double(woken) / seconds : 0;
    std::printf("%-46s %.2f a second (goal <= %.0f a second)\n", "wake-ups of the panel at rest", rate, kGoal);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel.body(), &leave);
    if (after.empty() || seconds <= 0) {
        std::fprintf(stderr, "bench_panel_live: at rest: no thread was read\n");
        return false;
    }
    if (!up) {
        std::fprintf(stderr, "bench_panel_live: at rest: the panel went away during the span\n");
        return false;
    }
    if (rate > kGoal) {
        std::fprintf(stderr, "bench_panel_live: at rest: %.2f wake-ups a second, past the goal of %.0f\n", rate, kGoal);
        return false;
    }
    return true;
}

}  // namespace

int main() {
    live::launchQt("bench_panel_live");
    const PanelAnchor anchor{Rect{400, 420, 2, 16}, Rect{300, 400, 500, 60}};

    const double before = residentKiB();
    auto panel = std::make_unique<panel::CaretPopover>();
    panel->dismissesOnOutsideClick = true;
    const double built = residentKiB();
    PaintCounter counter;
    panel->body()->installEventFilter(&counter);

    // Show (working) and update (done) to mapped and painted.
    // A show or update that did not paint within the wait is left out: its time is the wait's.
    std::vector<double> showMs, updateMs;
    int unpainted = 0;
    for (int i = 0; i < 40; ++i) {
        const auto layout = i % 2 ? PanelLayout::prompt : PanelLayout::register_;
        counter.paints = 0;
        QElapsedTimer t;
        t.start();
        panel->show(anchor, layout, PanelPhase::working(), Formality::neutral);
        if (turnUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed() && counter.paints > 0; }))
            showMs.push_back(double(t.nsecsElapsed()) / 1e6);
        else ++unpainted;
        turn(30);
        counter.paints = 0;
        t.restart();
        panel->update(PanelPhase::done({"Guessed: a gym nearby"}), Formality::neutral);
        if (turnUntil([&] { return counter.paints > 0; })) updateMs.push_back(double(t.nsecsElapsed()) / 1e6);
        else ++unpainted;
        turn(400);
        panel->dismiss();
        turn(30);
    }
    const double afterShows = residentKiB();

    // One frame of the working phase: the animations step and the body repaints.
    panel->show(anchor, PanelLayout::prompt, PanelPhase::working(), Formality::neutral);
    turn(200);
    std::vector<double> frameMs;
    for (int i = 0; i < 300; ++i) {
        const double c = threadCpuMs();
        kit::FrameDriver::tick();
        panel->body()->repaint();
        frameMs.push_back(threadCpuMs() - c);
    }

    // Ten seconds of the working phase with the loop running as the program runs it.
    const double cpu0 = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    counter.paints = 0;
    turn(10000);
    const double share = (threadCpuMs() - cpu0) / double(wall.elapsed()) * 100;
    const int workingPaints = counter.paints;

    // One size-animation tick, register layout working → done.
    std::vector<double> tickMs;
    for (int i = 0; i < 20; ++i) {
        panel->show(anchor, PanelLayout::register_, PanelPhase::working(), Formality::neutral);
        turn(20);
        panel->update(PanelPhase::done({}), Formality::neutral);
        while (panel->isResizing()) {
            turn(8);
            if (!panel->isResizing()) break;
            const double c = threadCpuMs();
            panel->lerpTick();
            tickMs.push_back(threadCpuMs() - c);
        }
        panel->dismiss();
    }

    // The same tick with the rule chip offered and the panel moving clear as it grows: the chip's
    // window moves with the panel on every tick.
    std::vector<double> chipTickMs;
    for (int i = 0; i < 20; ++i) {
        panel->show(anchor, PanelLayout::register_, PanelPhase::working(), Formality::neutral);
        turn(20);
        panel->offerRule("Mousepad", [] {});
        panel->update(PanelPhase::done({}), Formality::neutral);
        panel->moveClear(i % 2 ? Rect{300, 100, 400, 48} : Rect{300, 600, 400, 48});
        while (panel->isResizing()) {
            turn(8);
            if (!panel->isResizing()) break;
            const double c = threadCpuMs();
            panel->lerpTick();
            chipTickMs.push_back(threadCpuMs() - c);
        }
        panel->dismiss();
        turn(300);
    }

    // At rest: a finished rewrite's panel held up by the pointer resting on it, its animations
    // over; the process's wake-ups over five seconds, thread by thread, and the CPU of the whole
    // cycle from show to rest.
    const bool atRestMeasured = measureAtRest(*panel, anchor);

    // Hidden: no frame and no driven layer.
    panel->dismiss();
    turn(600);
    counter.paints = 0;
    turn(2000);

    std::printf("caret panel on %s, compositor: %s\n", qgetenv("DISPLAY").constData(), panel->compositing() ? "yes" : "no");
    bool measured = report("show (working) to mapped and painted", showMs, "ms") &
                    report("update (done) to painted", updateMs, "ms") & report("one working frame (CPU)", frameMs, "ms") &
                    report("one size-animation tick (CPU)", tickMs, "ms") &
                    report("one tick moving the rule chip along (CPU)", chipTickMs, "ms");
    if (unpainted > 0) {
        std::fprintf(stderr, "bench_panel_live: %d of 80 shows and updates did not paint within 3 s\n", unpainted);
        measured = false;
    }
    if (workingPaints == 0) {
        std::fprintf(stderr, "bench_panel_live: the working phase drew no frame in 10 s\n");
        measured = false;
    }
    std::printf("%-46s %.1f %% of one core (%d paints of the body)\n", "main thread while working 10 s", share,
                workingPaints);
    std::printf("%-46s %.0f KiB built, %.0f KiB after 40 shows\n", "resident memory added by the panel", built - before,
                afterShows - before);
    std::printf("%-46s %d paints, %zu driven layers\n", "hidden 2 s", counter.paints, kit::FrameDriver::activeLayers());
    return measured && atRestMeasured ? 0 : 1;
}
