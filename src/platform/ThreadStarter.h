#pragma once
// Starts the program's background threads. Work that waits on Clock::current() starts here, so
// the fixture can run it on virtual time (its starter registers each thread with its scheduler).
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

namespace scrivlet::platform {

class ThreadStarter {
public:
    using Body = std::function<void(std::stop_token)>;
    virtual ~ThreadStarter() = default;
    // Starts the named thread. The name shows in diagnostics (and in the fixture's stall errors).
    virtual std::jthread start(std::string name, Body body) = 0;

    // The installed starter, or the plain one (a std::jthread).
    static ThreadStarter& current();
    static void install(std::shared_ptr<ThreadStarter> starter);  // nullptr: the plain one
};

}  // namespace scrivlet::platform
