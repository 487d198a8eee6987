#include "platform/Notifications.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/MainQueue.h"

namespace scrivlet::platform {
namespace {

struct Entry {
    std::string name;
    Delivery delivery;
    std::function<void(const Notification&)> fn;

    std::mutex mutex;
    std::condition_variable idle;
    bool alive = true;                      // false once the token is gone
    std::vector<std::thread::id> inFlight;  // threads inside fn right now

    // Calls fn unless the observer was removed. A removal waits for calls in progress on other
    // threads, so once a token is gone its function is neither running nor about to run.
    void deliver(const Notification& n) {
        const auto self = std::this_thread::get_id();
        {
            std::lock_guard lock(mutex);
            if (!alive) return;
            inFlight.push_back(self);
        }
        struct Done {
            Entry* e;
            std::thread::id id;
            ~Done() {
                std::lock_guard lock(e->mutex);
                e->inFlight.erase(std::find(e->inFlight.begin(), e->inFlight.end(), id));
                e->idle.notify_all();
            }
        } done{this, self};
        fn(n);
    }
};

}  // namespace

struct NotificationCenter::State {
    std::mutex mutex;
    std::map<std::string, std::vector<std::shared_ptr<Entry>>> observers;  // in the order added
};

namespace {

class Token final : public ObserverToken {
public:
    Token(std::weak_ptr<NotificationCenter::State> center, std::shared_ptr<Entry> entry)
        : center_(std::move(center)), entry_(std::move(entry)) {}

    ~Token() override {
        const auto self = std::this_thread::get_id();
        std::function<void(const Notification&)> released;
        {
            std::unique_lock lock(entry_->mutex);
            entry_->alive = false;
            // Wait for calls on other threads; a call on this thread (an observer removing itself,
            // or removing from inside a delivery) is up the stack and cannot be waited for.
            entry_->idle.wait(lock, [&] {
                return std::all_of(entry_->inFlight.begin(), entry_->inFlight.end(),
                                   [&](std::thread::id id) { return id == self; });
            });
            // Let go of the function's captures now, unless it is running up this thread's stack.
            if (entry_->inFlight.empty()) released = std::move(entry_->fn);
        }
        if (auto center = center_.lock()) {
            std::lock_guard lock(center->mutex);
            auto it = center->observers.find(entry_->name);
            if (it != center->observers.end()) {
                auto& list = it->second;
                list.erase(std::remove(list.begin(), list.end(), entry_), list.end());
                if (list.empty()) center->observers.erase(it);
            }
        }
        // `released` goes away here, outside every lock.
    }

private:
    std::weak_ptr<NotificationCenter::State> center_;
    std::shared_ptr<Entry> entry_;
};

}  // namespace

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() {
    std::map<std::string, std::vector<std::shared_ptr<Entry>>> dropped;
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->observers);
}

Observer NotificationCenter::observe(std::string name, Delivery delivery,
                                     std::function<void(const Notification&)> fn) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->delivery = delivery;
    entry->fn = std::move(fn);
    {
        std::lock_guard lock(state_->mutex);
        state_->observers[std::move(name)].push_back(entry);
    }
    return std::make_unique<Token>(state_, std::move(entry));
}

void NotificationCenter::post(const std::string& name, std::any payload) {
    std::vector<std::shared_ptr<Entry>> list;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->observers.find(name);
        if (it == state_->observers.end()) return;
        list = it->second;
    }
    auto note = std::make_shared<const Notification>(Notification{name, std::move(payload)});
    for (const auto& entry : list) {
        if (entry->delivery == Delivery::postingThread) entry->deliver(*note);
        else MainQueue::current().post([entry, note] { entry->deliver(*note); });
    }
}

NotificationCenter& NotificationCenter::standard() {
    static auto* center = new NotificationCenter;  // never destroyed: tokens may outlive statics
    return *center;
}

}  // namespace scrivlet::platform
