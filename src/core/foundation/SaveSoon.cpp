#include "core/foundation/SaveSoon.h"

#include <mutex>

#include "core/foundation/SerialExecutor.h"
#include "platform/MainQueue.h"

namespace scrivlet {
namespace {

// Every store's deferred saves, one after another on one thread. Never destroyed: a save may be
// under way while the process ends.
SerialExecutor& saver() {
    static auto* executor = new SerialExecutor("deferred saves");
    return *executor;
}

}  // namespace

struct SaveSoon::State {
    std::mutex mutex;
    double delay = 0;
    std::function<void()> save;
    unsigned long long asked = 0;  // the request on its way (0: none)
    unsigned long long requests = 0;
    // The main queue that request was timed on: once another is installed (a test's, replaced),
    // it never comes, and the next change asks again. Installed queues live to the process's end,
    // so their addresses are never reused.
    const platform::MainQueue* queue = nullptr;
};

SaveSoon::SaveSoon(double delay, std::function<void()> save) : state_(std::make_shared<State>()) {
    state_->delay = delay;
    state_->save = std::move(save);
}

SaveSoon::~SaveSoon() = default;

void SaveSoon::ask() {
    unsigned long long request = 0;
    auto& queue = platform::MainQueue::current();
    {
        std::lock_guard lock(state_->mutex);
        if (state_->asked != 0 && state_->queue == &queue) return;
        request = state_->asked = ++state_->requests;
        state_->queue = &queue;
    }
    std::weak_ptr<State> weak = state_;
    queue.postAfter(platform::Seconds(state_->delay), [weak, request] {
        const auto s = weak.lock();
        if (!s) return;
        {
            std::lock_guard lock(s->mutex);
            if (s->asked != request) return;  // forgotten meanwhile; a newer request saves
            s->asked = 0;                     // a change from now on asks for the next save
        }
        saver().post([weak] {
            if (const auto s = weak.lock()) s->save();
        });
    });
}

void SaveSoon::forget() {
    std::lock_guard lock(state_->mutex);
    state_->asked = 0;
}

}  // namespace scrivlet
