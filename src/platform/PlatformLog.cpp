#include "platform/PlatformLog.h"

#include "platform/SharedSlot.h"

namespace scrivlet::platform {
namespace {

using Sink = std::function<void(std::string_view)>;

SharedSlot<const Sink>& sinkSlot() {
    static auto* s = new SharedSlot<const Sink>;  // never destroyed: logging may happen during exit
    return *s;
}

}  // namespace

void logLine(std::string_view line) {
    std::shared_ptr<const Sink> sink = sinkSlot().get();
    if (sink && *sink) (*sink)(line);
}

void setLogSink(std::function<void(std::string_view)> sink) {
    std::shared_ptr<const Sink> next;
    if (sink) next = std::make_shared<const Sink>(std::move(sink));
    sinkSlot().set(std::move(next));
}

}  // namespace scrivlet::platform
