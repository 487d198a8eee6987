#pragma once
// "--test-window-lifecycle": the real onboarding window opened and closed five times; on every
// opening it pages forward to the last page and back to the first, and each walk must land where
// it should. One success line on standard output, or one failure line on standard error; a
// watchdog ends a run that has not reported after 20 s, even one whose main thread hangs.
#include <memory>

#include "core/foundation/CommandLine.h"

namespace scrivlet::modes::WelcomeLifecycle {

// What the test drives: the onboarding window, or a stand-in of the live tests.
class Subject {
public:
    virtual ~Subject() = default;
    virtual void show() = 0;
    virtual void close() = 0;
    virtual int pageCount() const = 0;
    virtual int index() const = 0;
    virtual void go(int page, bool animated) = 0;
    // On the last page: marks the walk as having reached the end, which closes the window.
    virtual void finish() = 0;
};

inline constexpr int kCycles = 5;
inline constexpr double kTick = 0.4;
inline constexpr double kWatchdog = 20;

// The exit status: 0 passed, 1 failed or timed out.
int run(const CommandLine::Args& args);

// For the live tests, never for a user: SCRIVLET_TEST_LIFECYCLE_STANDIN set to "five-pages" drives
// a stand-in of five pages that pages correctly, "stuck" one whose page change never returns.
inline constexpr const char* kStandInVariable = "SCRIVLET_TEST_LIFECYCLE_STANDIN";

}  // namespace scrivlet::modes::WelcomeLifecycle
