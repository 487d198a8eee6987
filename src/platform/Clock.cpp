#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace scrivlet::platform {
namespace {

// current() answers a reference, so a clock that was ever installed is never destroyed: it moves
// to the graveyard when replaced. Tests install a small clock per test; that is all it costs.
struct Registry {
    std::mutex mutex;
    std::shared_ptr<Clock> installed;
    std::vector<std::shared_ptr<Clock>> graveyard;
    std::atomic<Clock*> current{nullptr};
};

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
    if (r.installed && r.installed != clock &&
        std::find(r.graveyard.begin(), r.graveyard.end(), r.installed) == r.graveyard.end())
        r.graveyard.push_back(r.installed);
    r.installed = std::move(clock);
    r.current.store(r.installed.get(), std::memory_order_release);
}

std::shared_ptr<Clock> Clock::installed() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.installed;
}

}  // namespace scrivlet::platform
