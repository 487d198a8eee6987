/*
 * A single visible, titled window that is not a panel makes the program regular; an empty list
 * gives accessory.
 */
#include "desktop/shell/Presence.h"

namespace scrivlet::shell {

ActivationPolicy wantedPolicy(const std::vector<WindowPresence>& windows) {
    for (const auto& w : windows)
        if (w.visible && w.titled && !w.panel) return ActivationPolicy::regular;
    return ActivationPolicy::accessory;
}

}  // namespace scrivlet::shell
