#pragma once
// The desktop's notification service: short notices shown outside the program's windows, and the
// clicks on them. The X11 desktop reaches the freedesktop notification service on the session bus;
// the fixture records what was posted and lets a test click.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"

namespace scrivlet::platform {

struct DesktopNotice {
    std::string appName;
    std::string title;
    std::string body;
    bool silent = false;
    // (key, label) pairs; the key "default" is a click on the notice itself.
    std::vector<std::pair<std::string, std::string>> actions;
    // 0: a new notice; otherwise the id of a notice this one takes the place of.
    std::uint32_t replacesId = 0;
};

class DesktopNotices {
public:
    // A click on one of a posted notice's actions: the notice's id and the action's key.
    using ActionHandler = std::function<void(std::uint32_t id, const std::string& action)>;

    virtual ~DesktopNotices() = default;
    // Whether a notification service answers within `timeout`. Blocks: call it off the main thread.
    virtual bool available(Seconds timeout) = 0;
    // Posts the notice; the id the service gave it, or none when it was not taken. Blocks for at
    // most a bounded time: call it off the main thread.
    virtual std::optional<std::uint32_t> post(const DesktopNotice& notice) = 0;
    // The one handler of action clicks, called on the main thread, and only for notices this
    // process posted, reported by the service that took them. Main thread.
    virtual void setActionHandler(ActionHandler handler) = 0;

    // The installed service, or a stand-in that is never available.
    static std::shared_ptr<DesktopNotices> current();
    static void install(std::shared_ptr<DesktopNotices> notices);  // nullptr: the stand-in
};

}  // namespace scrivlet::platform
