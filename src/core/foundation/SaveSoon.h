#pragma once
// The save of a store that changes at every rewrite, kept off the changer's road: the first change
// of a run asks for one save `delay` seconds later (timed on the main queue), made on the saves'
// own thread, so a run of changes costs one write and the main thread none. What is not saved yet
// lives in the store's memory: the store saves it at once at quit (its own flush), and a crash
// loses at most the last `delay` seconds of it. The save itself decides what is waiting: it may
// find nothing (an immediate save took it meanwhile).
#include <functional>
#include <memory>

namespace scrivlet {

class SaveSoon {
public:
    SaveSoon(double delay, std::function<void()> save);
    ~SaveSoon();
    SaveSoon(const SaveSoon&) = delete;
    SaveSoon& operator=(const SaveSoon&) = delete;

    // Asks for the save unless one is on its way. Callable from any thread, under the store's lock.
    void ask();
    // Forgets a save on its way: one asked of a main queue that has since been replaced (a test's)
    // would never come, so the next change asks again.
    void forget();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace scrivlet
