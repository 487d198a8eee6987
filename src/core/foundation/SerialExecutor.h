#pragma once
// A serial executor: tasks run one at a time, in the order they were posted, on one thread of
// the executor's own. The service client is such an actor: every step of its requests and every
// delivery of a streamed piece runs here, so they never overlap and need no lock of their own. The
// field log stores its notes on one, so a trigger never waits for the settings file.
//
// The executor may be shared by the tasks it runs: it stays alive while a running request holds
// it, and when its last owner lets go (even from one of its own tasks) its thread finishes the
// tasks already posted and ends.
#include <functional>
#include <memory>
#include <string>

namespace scrivlet {

class SerialExecutor {
public:
    // `owner` names what the tasks belong to in the log line of a task that fails.
    explicit SerialExecutor(std::string owner);
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Callable from any thread. A task that throws is logged and the next task runs.
    void post(std::function<void()> task);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace scrivlet
