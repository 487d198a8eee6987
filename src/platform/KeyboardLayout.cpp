#include "platform/KeyboardLayout.h"

#include <mutex>

namespace scrivlet::platform {

namespace {
std::mutex gMutex;
std::shared_ptr<const KeyboardLayout>& slot() {
    static std::shared_ptr<const KeyboardLayout> layout;
    return layout;
}
}  // namespace

std::shared_ptr<const KeyboardLayout> KeyboardLayout::current() {
    std::lock_guard lock(gMutex);
    return slot();
}

void KeyboardLayout::install(std::shared_ptr<const KeyboardLayout> layout) {
    std::lock_guard lock(gMutex);
    slot() = std::move(layout);
}

}  // namespace scrivlet::platform
