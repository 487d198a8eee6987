#pragma once
// Time as the program sees it. Core code never reads the system clocks directly: it asks the
// installed Clock, which tests replace with the fixture's virtual clock.
#include <chrono>
#include <memory>

namespace scrivlet::platform {

using WallTime = std::chrono::system_clock::time_point;
using MonoTime = std::chrono::steady_clock::time_point;
using Seconds = std::chrono::duration<double>;

class Clock {
public:
    virtual ~Clock() = default;
    virtual WallTime now() const = 0;        // wall-clock time
    virtual MonoTime monotonic() const = 0;  // never goes backwards
    // Blocks the calling thread for the interval (nothing for zero or less). The fixture's clock
    // blocks it until virtual time reaches the end.
    virtual void sleep(Seconds interval) = 0;

    // The process-wide clock: the system clock unless a test installed another.
    static Clock& current();
    static void install(std::shared_ptr<Clock> clock);  // nullptr restores the system clock
    // The clock a test or mode installed; nullptr while the system clock is in use. (For helpers
    // that install a clock and later put the previous one back.) A clock that was once installed
    // is kept alive until the process exits, so a reference from current() never dangles.
    static std::shared_ptr<Clock> installed();
};

class SystemClock final : public Clock {
public:
    WallTime now() const override { return std::chrono::system_clock::now(); }
    MonoTime monotonic() const override { return std::chrono::steady_clock::now(); }
    void sleep(Seconds interval) override;
};

}  // namespace scrivlet::platform
