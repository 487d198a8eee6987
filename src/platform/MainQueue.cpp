#include "platform/MainQueue.h"

#include "platform/InstalledRegistry.h"
#include "platform/TimerTable.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace scrivlet::platform {

// ---------------------------------------------------------------------------------------------
// MainQueue::current / install

namespace {

struct QueueRegistry : detail::InstalledRegistry<MainQueue> {
    std::shared_ptr<MainQueue> fallback;  // the default RunLoopQueue, made at first need
};

QueueRegistry& queueRegistry() {
    static auto* r = new QueueRegistry;  // never destroyed: tasks may be posted during exit
    return *r;
}

}  // namespace

MainQueue& MainQueue::current() {
    auto& r = queueRegistry();
    if (MainQueue* q = r.current.load(std::memory_order_acquire)) return *q;
    std::lock_guard lock(r.mutex);
    if (r.installed) return *r.installed;
    if (!r.fallback) r.fallback = std::make_shared<RunLoopQueue>();
    r.current.store(r.fallback.get(), std::memory_order_release);
    return *r.fallback;
}

void MainQueue::install(std::shared_ptr<MainQueue> queue) {
    auto& r = queueRegistry();
    std::lock_guard lock(r.mutex);
    r.replaceLocked(std::move(queue));
    MainQueue* next = r.installed ? r.installed.get() : r.fallback.get();  // may be null: made lazily
    r.current.store(next, std::memory_order_release);
}

std::shared_ptr<MainQueue> MainQueue::installed() { return queueRegistry().installedNow(); }

// ---------------------------------------------------------------------------------------------
// RunLoopQueue

namespace {

constexpr auto kMinInterval = std::chrono::microseconds(1);
constexpr auto kMaxWait = std::chrono::seconds(1);  // re-check now and then (the clock may change)

}  // namespace

struct RunLoopQueue::State {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Task> posted;
    detail::TimerMap timers;
    std::uint64_t seq = 0;
    bool quitRequested = false;
    std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
    std::atomic<bool> ran{false};

    void schedule(const std::shared_ptr<detail::TimerRec>& rec, MonoTime due) {
        detail::scheduleTimer(timers, seq, rec, due);
    }

    // keepQuit: a quit() that comes in stays pending for the loop that runs this one.
    bool loop(const std::function<bool()>* pred, std::optional<std::chrono::steady_clock::time_point> deadline,
              bool keepQuit = false);
};

bool RunLoopQueue::State::loop(const std::function<bool()>* pred,
                               std::optional<std::chrono::steady_clock::time_point> deadline, bool keepQuit) {
    if (!ran.exchange(true)) mainThread.store(std::this_thread::get_id());
    bool lastWasPosted = false;
    for (;;) {
        if (pred && (*pred)()) return true;
        Task task;
        std::shared_ptr<detail::TimerRec> timer;
        {
            std::unique_lock lock(mutex);
            if (quitRequested) {
                if (!keepQuit) quitRequested = false;
                break;
            }
            MonoTime now = Clock::current().monotonic();
            bool timerDue = !timers.empty() && timers.begin()->first.first <= now;
            // Alternate between posted tasks and due timers so neither starves the other.
            if (timerDue && (lastWasPosted || posted.empty())) {
                timer = detail::takeFirstTimer(timers);
            } else if (!posted.empty()) {
                task = std::move(posted.front());
                posted.pop_front();
            } else {
                auto realNow = std::chrono::steady_clock::now();
                if (deadline && realNow >= *deadline) break;
                std::chrono::steady_clock::duration wait = kMaxWait;
                if (!timers.empty()) wait = std::min<std::chrono::steady_clock::duration>(
                                         wait, timers.begin()->first.first - now);
                if (deadline) wait = std::min<std::chrono::steady_clock::duration>(wait, *deadline - realNow);
                cv.wait_for(lock, wait);
                continue;
            }
        }
        if (task) {
            lastWasPosted = true;
            task();
            task = nullptr;  // captures go away outside the lock
            continue;
        }
        lastWasPosted = false;
        if (timer->task) timer->task();
        if (timer->repeats) {
            std::lock_guard lock(mutex);
            detail::scheduleNextTick(timers, seq, timer, Clock::current().monotonic());
        }
        timer.reset();
    }
    return pred ? (*pred)() : true;
}

RunLoopQueue::RunLoopQueue() : state_(std::make_shared<State>()) {}

RunLoopQueue::~RunLoopQueue() {
    std::deque<Task> posted;
    detail::TimerMap timers;
    {
        std::lock_guard lock(state_->mutex);
        posted.swap(state_->posted);
        timers.swap(state_->timers);
        for (auto& [key, rec] : timers) rec->scheduled = false;
    }
}

void RunLoopQueue::post(Task task) {
    {
        std::lock_guard lock(state_->mutex);
        state_->posted.push_back(std::move(task));
    }
    state_->cv.notify_all();
}

CancelHandle RunLoopQueue::postAfter(Seconds delay, Task task) {
    auto rec = detail::makeTimer(std::move(task));
    {
        std::lock_guard lock(state_->mutex);
        state_->schedule(rec, Clock::current().monotonic() + detail::toDuration(delay));
    }
    state_->cv.notify_all();
    return std::make_shared<detail::TimerHandle<RunLoopQueue::State>>(state_, rec);
}

CancelHandle RunLoopQueue::repeating(Seconds interval, Task task) {
    auto rec = detail::makeTimer(std::move(task), std::max<MonoTime::duration>(detail::toDuration(interval), kMinInterval));
    {
        std::lock_guard lock(state_->mutex);
        state_->schedule(rec, Clock::current().monotonic() + rec->interval);
    }
    state_->cv.notify_all();
    return std::make_shared<detail::TimerHandle<RunLoopQueue::State>>(state_, rec);
}

bool RunLoopQueue::isMainThread() const { return state_->mainThread.load() == std::this_thread::get_id(); }

void RunLoopQueue::runFor(Seconds interval) {
    if (!isMainThread()) {
        Clock::current().sleep(interval);
        return;
    }
    state_->loop(nullptr, std::chrono::steady_clock::now() + detail::toDuration(interval), true);
}

void RunLoopQueue::postAndWait(Task task) {
    if (isMainThread()) {
        task();
        return;
    }
    postAndBlock(task);
}

void MainQueue::postAndBlock(const Task& task) {
    std::promise<void> done;
    auto future = done.get_future();
    post([&task, &done] {
        try {
            task();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    future.get();
}

void RunLoopQueue::run() { state_->loop(nullptr, std::nullopt); }

bool RunLoopQueue::runUntil(const std::function<bool()>& pred, Seconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + detail::toDuration(timeout);
    return state_->loop(&pred, deadline);
}

void RunLoopQueue::quit() {
    {
        std::lock_guard lock(state_->mutex);
        state_->quitRequested = true;
    }
    state_->cv.notify_all();
}

}  // namespace scrivlet::platform
