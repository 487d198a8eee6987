#include "platform/KeyboardLayout.h"

#include "platform/SharedSlot.h"

namespace scrivlet::platform {

namespace {
SharedSlot<const KeyboardLayout>& slot() {
    static SharedSlot<const KeyboardLayout> s;
    return s;
}
}  // namespace

std::shared_ptr<const KeyboardLayout> KeyboardLayout::current() { return slot().get(); }

void KeyboardLayout::install(std::shared_ptr<const KeyboardLayout> layout) { slot().set(std::move(layout)); }

}  // namespace scrivlet::platform
