#include "desktop/kit/Workspace.h"

#include <mutex>

namespace scrivlet::kit::Workspace {

namespace {
std::mutex gMutex;
Lookups& installed() {
    static Lookups lookups;
    return lookups;
}
}  // namespace

void install(Lookups lookups) {
    std::lock_guard lock(gMutex);
    installed() = std::move(lookups);
}

Lookups current() {
    std::lock_guard lock(gMutex);
    return installed();
}

}  // namespace scrivlet::kit::Workspace
