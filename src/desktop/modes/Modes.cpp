#include "desktop/modes/Modes.h"

#include "desktop/modes/EntryShot.h"
#include "desktop/modes/PanelShot.h"
#include "desktop/modes/PanelVisibility.h"
#include "desktop/render/PanelRender.h"
#include "tools/Dispatch.h"

namespace scrivlet::modes {

void install() {
    tools::setMode("--render-panel", render::PanelRender::run);
    tools::setMode("--shoot-panel", PanelShot::run);
    tools::setMode("--shoot-entry", EntryShot::run);
    tools::setMode("--test-panel-visible", PanelVisibility::run);
}

}  // namespace scrivlet::modes
