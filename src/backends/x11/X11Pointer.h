#pragma once
// Presses of the pointer's buttons anywhere on the X11 desktop, from the server's raw button
// events on a connection and thread of their own, handed to the watchers on the main queue; with
// them the left button's releases and the key presses (the gestures), from the same selection.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Pointer.h"

namespace scrivlet::x11 {

class XInputPointerMonitor final : public platform::PointerMonitor {
public:
    XInputPointerMonitor();
    ~XInputPointerMonitor() override;
    // The first watch starts the thread; it then runs, blocked on the connection, until stop().
    platform::CancelHandle watch(Handler handler) override;
    // The click count follows the desktop's double-click interval and distance, read here.
    platform::CancelHandle watchGestures(GestureHandler handler) override;
    bool isLeftButtonDown() override;
    void stop();

    struct Thread;
    struct Watchers;

private:
    void startThread();

    std::shared_ptr<Watchers> watchers_;
    std::mutex mutex_;
    std::shared_ptr<Thread> thread_;
};

}  // namespace scrivlet::x11
