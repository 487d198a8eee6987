#pragma once
// How each desktop interface of the layer is installed process-wide: a SharedSlot holding the
// backend, and a stand-in used while nothing is installed, whose reads answer absent and whose
// keys and writes do nothing. The stand-in logs one line the first time it is used after each
// install() (so a test that installs nothing sees exactly one line). Internal to the platform.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/PlatformLog.h"
#include "platform/SharedSlot.h"

namespace scrivlet::platform::detail {

class NothingInstalled {
public:
    explicit NothingInstalled(std::string_view area) : area_(area) {}
    // Called by every operation of the stand-in.
    void note() const {
        if (!logged_.exchange(true))
            logLine("platform: no " + area_ + " installed; reads answer absent and nothing is sent");
    }
    void reset() { logged_.store(false); }

private:
    std::string area_;
    mutable std::atomic<bool> logged_{false};
};

template <class T>
class InterfaceSlot {
public:
    explicit InterfaceSlot(std::shared_ptr<T> absent) : absent_(std::move(absent)) {}
    std::shared_ptr<T> current() const {
        if (auto value = slot_.get()) return value;
        return absent_;
    }
    std::shared_ptr<T> installed() const { return slot_.get(); }
    void install(std::shared_ptr<T> value, NothingInstalled& nothing) {
        slot_.set(std::move(value));
        nothing.reset();
    }

private:
    SharedSlot<T> slot_;
    std::shared_ptr<T> absent_;
};

}  // namespace scrivlet::platform::detail
