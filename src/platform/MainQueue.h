#pragma once
// The main thread's serial queue. Core code posts work here instead of touching an event loop:
// the command-line modes run a RunLoopQueue, the interactive application runs Qt's loop behind
// the same interface, and tests run the fixture's queue, which they pump by hand against the
// virtual clock.
#include <functional>
#include <memory>

#include "platform/Clock.h"

namespace scrivlet::platform {

using Task = std::function<void()>;

// Cancels a delayed task or a repeating timer. Cancelling twice, or after the task ran, does
// nothing. Dropping the handle does not cancel.
class Cancellable {
public:
    virtual ~Cancellable() = default;
    virtual void cancel() = 0;
};
using CancelHandle = std::shared_ptr<Cancellable>;

class MainQueue {
public:
    virtual ~MainQueue() = default;
    // Runs the task on the main thread after everything posted before it. Callable from any thread.
    virtual void post(Task task) = 0;
    // Runs the task once on the main thread after the delay (measured on the monotonic clock).
    virtual CancelHandle postAfter(Seconds delay, Task task) = 0;
    // Runs the task on the main thread every interval, first after one interval, until cancelled.
    virtual CancelHandle repeating(Seconds interval, Task task) = 0;
    // True when called on the thread that runs this queue.
    virtual bool isMainThread() const = 0;
    // On the main thread: runs posted tasks and due timers for the interval of Clock::current()
    // ("run the run loop for a while"), then returns. On any other thread: sleeps the interval.
    virtual void runFor(Seconds interval) = 0;
    // Runs the task on the main thread and returns once it ran (at once when called there).
    // The main thread must be turning its loop, or this waits until it does.
    virtual void postAndWait(Task task) = 0;

    // The installed queue, or the process-wide default RunLoopQueue (made at the first call).
    static MainQueue& current();
    static void install(std::shared_ptr<MainQueue> queue);  // nullptr restores the default queue
    // The queue a test or mode installed; nullptr while the default queue is in use. A queue that
    // was once installed is kept alive until the process exits, so a
    // reference from current() never dangles.
    static std::shared_ptr<MainQueue> installed();

protected:
    // For postAndWait off the main thread: posts the task and blocks until it ran there, passing
    // an exception it threw on to the caller.
    void postAndBlock(const Task& task);
};

// A plain event loop for the command-line modes: run() executes posted tasks and due timers on
// the calling thread until quit() is called (from any thread, or from a task).
class RunLoopQueue final : public MainQueue {
public:
    RunLoopQueue();
    ~RunLoopQueue() override;
    void post(Task task) override;
    CancelHandle postAfter(Seconds delay, Task task) override;
    CancelHandle repeating(Seconds interval, Task task) override;
    bool isMainThread() const override;
    void runFor(Seconds interval) override;
    void postAndWait(Task task) override;
    void run();
    // Runs until pred() is true or the timeout passes; answers pred().
    // The timeout is real time (steady clock); timers are due by Clock::current()'s monotonic time.
    bool runUntil(const std::function<bool()>& pred, Seconds timeout);
    // Makes the running run()/runUntil() return after the task in progress. A quit() that comes
    // while nothing runs makes the next run()/runUntil() return at once (so a quit from another
    // thread cannot be lost in a race with the start of run()).
    void quit();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace scrivlet::platform
