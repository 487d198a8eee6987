#include "desktop/shell/Presence.h"

#include <algorithm>

namespace scrivlet::shell {

ActivationPolicy wantedPolicy(const std::vector<WindowPresence>& windows) {
    const bool wantsPresence = std::ranges::any_of(
        windows, [](const WindowPresence& w) { return w.visible && w.titled && !w.panel; });
    return wantsPresence ? ActivationPolicy::regular : ActivationPolicy::accessory;
}

}  // namespace scrivlet::shell
