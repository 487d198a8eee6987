#include "desktop/modes/Modes.h"

#include "desktop/modes/EntryShot.h"
#include "desktop/modes/GuideRender.h"
#include "desktop/modes/MainWindowShot.h"
#include "desktop/modes/PanelShot.h"
#include "desktop/modes/PanelVisibility.h"
#include "desktop/modes/WelcomeLifecycle.h"
#include "desktop/modes/WelcomeRender.h"
#include "desktop/render/PanelRender.h"
#include "tools/Dispatch.h"

namespace scrivlet::modes {

void install(LiveBackend live) {
    setLiveBackend(std::move(live));
    tools::setMode("--render-panel", render::PanelRender::run);
    tools::setMode("--shoot-panel", PanelShot::run);
    tools::setMode("--shoot-entry", EntryShot::run);
    tools::setMode("--test-panel-visible", PanelVisibility::run);
    tools::setMode("--test-window", MainWindowShot::audit);
    tools::setMode("--hit-settings", MainWindowShot::hitSettings);
    tools::setMode("--shoot-window", MainWindowShot::run);
    tools::setMode("--render-welcome", WelcomeRender::run);
    tools::setMode("--render-guide", GuideRender::run);
    tools::setMode("--test-window-lifecycle", WelcomeLifecycle::run);
}

}  // namespace scrivlet::modes
