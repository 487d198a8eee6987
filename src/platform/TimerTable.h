#pragma once
// What the run loop and the fixture queue share about delayed tasks and repeating timers: the
// timer record, the map ordered by due time, and the cancel handle. Internal to the platform.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/MainQueue.h"

namespace scrivlet::platform::detail {

inline MonoTime::duration toDuration(Seconds s) {
    if (!(s.count() > 0)) return MonoTime::duration::zero();  // negative and NaN: now
    if (s.count() > 1e9) s = Seconds(1e9);                     // ~31 years: far enough, no overflow
    return std::chrono::round<MonoTime::duration>(s);
}

using TimerKey = std::pair<MonoTime, std::uint64_t>;  // due time, then the order of scheduling

struct TimerRec {
    Task task;
    MonoTime::duration interval{};
    bool repeats = false;
    // Guarded by the owning queue's mutex:
    bool cancelled = false;
    bool scheduled = false;
    TimerKey key{};
};

using TimerMap = std::map<TimerKey, std::shared_ptr<TimerRec>>;

// Under the owner's mutex: files the record under its due time, after those already due then.
inline void scheduleTimer(TimerMap& timers, std::uint64_t& seq, const std::shared_ptr<TimerRec>& rec, MonoTime due) {
    rec->key = {due, ++seq};
    rec->scheduled = true;
    timers.emplace(rec->key, rec);
}

// A record for a task that runs once, or every `interval` when one is given.
inline std::shared_ptr<TimerRec> makeTimer(Task task, std::optional<MonoTime::duration> interval = std::nullopt) {
    auto rec = std::make_shared<TimerRec>();
    rec->task = std::move(task);
    if (interval) {
        rec->repeats = true;
        rec->interval = *interval;
    }
    return rec;
}

// Under the owner's mutex: takes the earliest timer out of the map.
inline std::shared_ptr<TimerRec> takeFirstTimer(TimerMap& timers) {
    auto it = timers.begin();
    std::shared_ptr<TimerRec> rec = std::move(it->second);
    timers.erase(it);
    rec->scheduled = false;
    return rec;
}

// Under the owner's mutex, after a repeating timer ran: files it again one interval after the
// time it was due, or one interval from now when that has passed (the queue fell behind or the
// clock jumped: the missed ticks are skipped). A cancelled timer stays out.
inline void scheduleNextTick(TimerMap& timers, std::uint64_t& seq, const std::shared_ptr<TimerRec>& rec, MonoTime now) {
    if (rec->cancelled) return;
    MonoTime next = rec->key.first + rec->interval;
    if (next <= now) next = now + rec->interval;
    scheduleTimer(timers, seq, rec, next);
}

// Cancels one timer of a queue whose State has `mutex` and `timers`. The record is released after
// the lock, so a task's captures are never destroyed while the queue's mutex is held.
template <class State>
class TimerHandle final : public Cancellable {
public:
    TimerHandle(std::weak_ptr<State> state, std::weak_ptr<TimerRec> rec)
        : state_(std::move(state)), rec_(std::move(rec)) {}
    void cancel() override {
        auto state = state_.lock();
        auto rec = rec_.lock();
        if (!state || !rec) return;
        std::shared_ptr<TimerRec> dropped;
        std::lock_guard lock(state->mutex);
        rec->cancelled = true;
        if (rec->scheduled) {
            auto it = state->timers.find(rec->key);
            if (it != state->timers.end()) {
                dropped = std::move(it->second);
                state->timers.erase(it);
            }
            rec->scheduled = false;
        }
    }

private:
    std::weak_ptr<State> state_;
    std::weak_ptr<TimerRec> rec_;
};

}  // namespace scrivlet::platform::detail
