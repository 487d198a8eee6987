#include "platform/PlatformLog.h"

#include <memory>
#include <mutex>
#include <utility>

namespace scrivlet::platform {
namespace {

using Sink = std::function<void(std::string_view)>;

std::mutex& sinkMutex() {
    static auto* m = new std::mutex;  // never destroyed: logging may happen during exit
    return *m;
}
std::shared_ptr<const Sink>& sinkSlot() {
    static auto* s = new std::shared_ptr<const Sink>;
    return *s;
}

}  // namespace

void logLine(std::string_view line) {
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = sinkSlot();
    }
    if (sink && *sink) (*sink)(line);
}

void setLogSink(std::function<void(std::string_view)> sink) {
    std::shared_ptr<const Sink> next;
    if (sink) next = std::make_shared<const Sink>(std::move(sink));
    std::shared_ptr<const Sink> old;
    {
        std::lock_guard lock(sinkMutex());
        old = std::exchange(sinkSlot(), std::move(next));
    }
    // `old` goes away here, outside the lock.
}

}  // namespace scrivlet::platform
