/*
 * Drives a Subject from a repeating main-queue tick: even ticks open it and walk its pages, odd
 * ticks close it, and the tick after the last close reports and ends the event loop. The tick
 * callback keeps its state in locals of run(), which stay alive because exec() blocks inside
 * run(). A detached thread counts down beside it and ends the whole process if time runs out.
 */
#include "modes/WelcomeLifecycle.h"

#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "modes/LiveRun.h"
#include "desktop/windows/onboarding/WelcomeWindow.h"
#include "platform/MainQueue.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::modes::WelcomeLifecycle {
namespace {

class Onboarding final : public Subject {
public:
    Onboarding() {
        // Accessibility is answered as granted, so the walk does not depend on the machine's own
        // permission.
        window_.setHasAccessibility([] { return true; });
    }
    void show() override { window_.show(); }
    void close() override { window_.close(); }
    int pageCount() const override { return int(window_.pages().size()); }
    int index() const override { return window_.index(); }
    void go(int page, bool animated) override { window_.go(page, animated); }
    void finish() override { window_.advance(); }

private:
    onboarding::WelcomeWindow window_;
};

// The live tests' stand-ins: pages that turn as asked, or a page change that never comes back.
class StandIn final : public Subject {
public:
    StandIn(int pages, bool stuck) : pages_(pages), stuck_(stuck) {}
    void show() override { index_ = 0; }
    void close() override {}
    int pageCount() const override { return pages_; }
    int index() const override { return index_; }
    void go(int page, bool) override {
        while (stuck_) std::this_thread::sleep_for(std::chrono::hours(1));
        // A page out of range is ignored and the index stays, which the walk then sees as not
        // landing.
        if (page >= 0 && page < pages_) index_ = page;
    }
    void finish() override {}

private:
    int pages_;
    bool stuck_;
    int index_ = 0;
};

// An unset variable or any other value selects the real window.
std::unique_ptr<Subject> subject() {
    const char* standIn = std::getenv(kStandInVariable);
    if (standIn && std::string_view(standIn) == "five-pages") return std::make_unique<StandIn>(5, false);
    if (standIn && std::string_view(standIn) == "stuck") return std::make_unique<StandIn>(7, true);
    return std::make_unique<Onboarding>();
}

// Its own thread, so that a main thread stuck in a page change is caught too.
void startWatchdog() {
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::duration<double>(kWatchdog));
        static constexpr std::string_view line = "❌ lifecycle test timed out\n";
        // Written straight to the descriptor, without stdio, whose lock a hung main thread could
        // hold; _Exit then skips destructors and exit handlers, which could wait on that thread.
        [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
        std::_Exit(1);
    }).detach();
}

// Carried from tick to tick. Once failed is set it stays set, and passes counts every opening,
// landed or not.
struct Walk {
    int tick = 0;
    bool failed = false;
    int passes = 0;
    int pages = 0;
};

// One opening: forward to the last page, back to the first; whether both walks landed.
bool walkThrough(Subject& s, int n) {
    if (n < 1) return false;
    bool landed = true;
    // With n = 7 and a start at 0, six steps end on index 6; finish() is called only when the last
    // page is reached with steps to spare.
    for (int step = 0; step < n - 1; ++step) {
        if (s.index() == n - 1) s.finish();
        else s.go(s.index() + 1, true);
    }
    if (s.index() != n - 1) landed = false;
    for (int step = 0; step < n - 1; ++step)
        if (s.index() > 0) s.go(s.index() - 1, true);
    if (s.index() != 0) {
        landed = false;
        // One more step back, which does not undo the failure already recorded.
        if (s.index() > 0) s.go(s.index() - 1, true);
    }
    return landed;
}

}  // namespace

int run(const CommandLine::Args&) {
    auto app = startLive();
    if (!app) return 1;
    auto s = subject();
    // Started after the subject is built, so the countdown covers the ticks but not the
    // construction.
    startWatchdog();

    Walk walk;
    // Stays a failure unless the report sets it to 0, so an event loop that ends early does not
    // count as a pass.
    int status = 1;
    platform::CancelHandle ticks;
    ticks = platform::MainQueue::current().repeating(platform::Seconds(kTick), [&] {
        // With kCycles = 5, ticks 0 to 9 are five openings and five closings; the eleventh call
        // finds tick at 10 and reports.
        if (walk.tick >= 2 * kCycles) {
            ticks->cancel();
            if (!walk.failed) {
                tools::printLine("✅ onboarding survived " + std::to_string(kCycles) + " open/close cycles and " +
                                 std::to_string(walk.passes) + " full passes through " + std::to_string(walk.pages) +
                                 " pages");
                status = 0;
            } else {
                std::fputs("❌ paging did not land where it should\n", stderr);
                status = 1;
            }
            QCoreApplication::exit(status);
            // exit() only asks the loop to stop; without this return, tick 10 is even and would
            // open the subject again.
            return;
        }
        if (walk.tick % 2 == 1) {
            s->close();
            ++walk.tick;
            return;
        }
        s->show();
        const int n = s->pageCount();
        if (n < 6) walk.failed = true;
        walk.pages = n;
        if (!walkThrough(*s, n)) walk.failed = true;
        ++walk.passes;
        ++walk.tick;
    });
    QApplication::exec();
    return status;
}

}  // namespace scrivlet::modes::WelcomeLifecycle
