/*
 * Serves one process-wide clock through an atomic pointer, so readers take no lock, while installs
 * run one at a time under the registry's mutex. A null pointer means the system clock.
 */
#include "platform/Clock.h"

#include "platform/InstalledRegistry.h"

#include <thread>

namespace scrivlet::platform {
namespace {

using Registry = detail::InstalledRegistry<Clock>;

Registry& registry() {
    static auto* r = new Registry;  // never destroyed: clocks are read during exit too
    return *r;
}

SystemClock& systemClock() {
    static auto* c = new SystemClock;
    return *c;
}

}  // namespace

Clock& Clock::current() {
    Clock* c = registry().current.load(std::memory_order_acquire);
    return c ? *c : systemClock();
}

void Clock::install(std::shared_ptr<Clock> clock) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.replaceLocked(std::move(clock));
    // Stored after the replacement, because the pointer comes from the new owner; the release
    // pairs with the acquire in current(), so a reader sees a fully built clock.
    r.current.store(r.installed.get(), std::memory_order_release);
}

void SystemClock::sleep(Seconds interval) {
    if (interval.count() > 0) std::this_thread::sleep_for(interval);
}

std::shared_ptr<Clock> Clock::installed() { return registry().installedNow(); }

}  // namespace scrivlet::platform
