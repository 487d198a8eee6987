#pragma once
// The main queue on Qt's event loop, for the interactive program and the live tests: posts are
// queued calls on the thread that made the queue (the QCoreApplication's), delays are precise
// timers, and every cancel handle works from any thread.
#include <memory>

#include "platform/MainQueue.h"

namespace scrivlet::x11 {

class QtMainQueue final : public platform::MainQueue {
public:
    // Make it on the main thread, after the QCoreApplication.
    QtMainQueue();
    ~QtMainQueue() override;
    void post(platform::Task task) override;
    platform::CancelHandle postAfter(platform::Seconds delay, platform::Task task) override;
    platform::CancelHandle repeating(platform::Seconds interval, platform::Task task) override;
    bool isMainThread() const override;
    void runFor(platform::Seconds interval) override;
    void postAndWait(platform::Task task) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace scrivlet::x11
