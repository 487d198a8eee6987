#pragma once
// The end of a thread a backend runs on an X connection of its own (the key source, the pointer
// monitor): a stop flag it reads and an eventfd that wakes its poll.
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace scrivlet::x11 {

// Takes the thread out of its holder under the holder's lock (a second stop finds none), asks it
// to stop, wakes it and waits for its end. `Thread` has `stop`, `wake` and `thread`.
template <class Thread>
void stopOwnThread(std::mutex& mutex, std::shared_ptr<Thread>& holder) {
    std::shared_ptr<Thread> t;
    {
        std::lock_guard lock(mutex);
        t = std::move(holder);
    }
    if (!t) return;
    t->stop = true;
    std::uint64_t one = 1;
    (void)!::write(t->wake, &one, sizeof one);
    if (t->thread.joinable()) t->thread.join();
}

}  // namespace scrivlet::x11
