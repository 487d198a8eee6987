#pragma once
// Starts the program's background threads. Work that waits on Clock::current() starts here, so
// the fixture can run it on virtual time (its starter registers each thread with its scheduler).
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

namespace scrivlet::platform {

// Runs the tasks posted to it away from the caller, one after another in the order posted.
class SerialWorker {
public:
    // Waits for the task in hand; tasks not yet begun are dropped.
    virtual ~SerialWorker() = default;
    virtual void post(std::function<void()> task) = 0;
};

class ThreadStarter {
public:
    using Body = std::function<void(std::stop_token)>;
    virtual ~ThreadStarter() = default;
    // Starts the named thread. The name shows in diagnostics (and in the fixture's stall errors).
    virtual std::jthread start(std::string name, Body body) = 0;
    // A worker for work that comes again and again, such as a poll. This form starts a thread
    // through start() for each task, so the fixture's virtual time waits for each; the plain
    // starter keeps one thread for the worker's life, asleep between tasks.
    virtual std::unique_ptr<SerialWorker> worker(std::string name);

    // The installed starter, or the plain one (a std::jthread).
    static ThreadStarter& current();
    static void install(std::shared_ptr<ThreadStarter> starter);  // nullptr: the plain one
};

}  // namespace scrivlet::platform
