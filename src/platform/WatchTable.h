#pragma once
// Handlers kept by number in a table that an object owns under its mutex: adding one answers the
// handle that takes it out again, and a handle outliving the object does nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/MainQueue.h"

namespace scrivlet::platform {

template <class Owner, class Mutex, class Handler>
CancelHandle addWatch(const std::shared_ptr<Owner>& owner, Mutex& mutex, std::map<std::uint64_t, Handler>& table,
                      std::uint64_t& next, Handler handler) {
    struct Watch final : Cancellable {
        std::weak_ptr<Owner> owner;
        Mutex* mutex = nullptr;
        std::map<std::uint64_t, Handler>* table = nullptr;
        std::uint64_t id = 0;
        void cancel() override {
            if (auto alive = owner.lock()) {
                std::lock_guard lock(*mutex);
                table->erase(id);
            }
        }
    };
    auto watch = std::make_shared<Watch>();
    watch->owner = owner;
    watch->mutex = &mutex;
    watch->table = &table;
    std::lock_guard lock(mutex);
    watch->id = next++;
    table.emplace(watch->id, std::move(handler));
    return watch;
}

}  // namespace scrivlet::platform
