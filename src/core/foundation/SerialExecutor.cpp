#include "core/foundation/SerialExecutor.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "core/foundation/Log.h"

namespace scrivlet {

struct SerialExecutor::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::string owner;
    std::thread thread;
};

namespace {

void runLoop(std::shared_ptr<SerialExecutor::State> s) {
    std::unique_lock lock(s->mutex);
    while (true) {
        s->wake.wait(lock, [&] { return s->stopping || !s->tasks.empty(); });
        if (s->tasks.empty()) return;  // stopping, and everything posted has run
        auto task = std::move(s->tasks.front());
        s->tasks.pop_front();
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            Log::line("  ✗ a task of the " + s->owner + " failed: " + e.what());
        } catch (...) {
            Log::line("  ✗ a task of the " + s->owner + " failed");
        }
        task = nullptr;  // its captures go before the lock is taken again
        lock.lock();
    }
}

}  // namespace

SerialExecutor::SerialExecutor(std::string owner) : state_(std::make_shared<State>()) {
    std::lock_guard lock(state_->mutex);
    state_->owner = std::move(owner);
    state_->thread = std::thread(runLoop, state_);
}

SerialExecutor::~SerialExecutor() {
    std::thread thread;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        thread = std::move(state_->thread);
    }
    state_->wake.notify_all();
    // The last owner may be one of the executor's own tasks: that thread cannot wait for itself,
    // so it is left to finish on its own (it holds the state it needs).
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else if (thread.joinable()) {
        thread.join();
    }
}

void SerialExecutor::post(std::function<void()> task) {
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
    }
    state_->wake.notify_one();
}

}  // namespace scrivlet
