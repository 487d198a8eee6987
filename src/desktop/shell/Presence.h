#pragma once
// Whether the program shows as an ordinary application (in the task switcher, raised with its
// windows) or only as its tray item and panels, decided from its windows alone.
#include <vector>

namespace scrivlet::shell {

struct WindowPresence {
    bool visible = false;
    bool titled = false;
    bool panel = false;
};
enum class ActivationPolicy { accessory, regular };
ActivationPolicy wantedPolicy(const std::vector<WindowPresence>& windows);

}  // namespace scrivlet::shell
