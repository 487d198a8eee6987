#pragma once
// Whether the program shows as an ordinary application (taskbar entry, application shortcuts) or
// only as its tray item and panels. It is ordinary while one of its titled windows is open; the
// caret panel, the typing pill and the guide panel never make it so.
#include <vector>

namespace scrivlet::shell {

struct WindowPresence {
    bool visible = false;
    bool titled = false;
    bool panel = false;
};

enum class ActivationPolicy { accessory, regular };

// Regular when some window is visible, titled and not a panel; accessory otherwise.
ActivationPolicy wantedPolicy(const std::vector<WindowPresence>& windows);

}  // namespace scrivlet::shell
