#pragma once
// A process-wide value that is installed now and then and read from any thread: a shared pointer
// under a mutex (SharedSlot<const T> for a value its readers only look at). A reader keeps what
// it got alive while it holds it, so it calls into it outside the lock; a replaced value is
// released outside the lock too, so its destructor may use the slot.
#include <memory>
#include <mutex>
#include <utility>

namespace scrivlet::platform {

template <class T>
class SharedSlot {
public:
    std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(std::shared_ptr<T> value) {
        std::shared_ptr<T> old;
        std::lock_guard lock(mutex_);
        old = std::exchange(value_, std::move(value));
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> value_;
};

}  // namespace scrivlet::platform
