#include "desktop/modes/Modes.h"

#include "desktop/render/PanelRender.h"
#include "tools/Dispatch.h"

namespace scrivlet::modes {

void install() {
    tools::setMode("--render-panel", render::PanelRender::run);
}

}  // namespace scrivlet::modes
