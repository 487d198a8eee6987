/*
 * Ties each mode's flag to the function that carries it out. `install` keeps the backend first and
 * then registers the handlers one after another; no mode runs here. Each handler takes the parsed
 * arguments and answers an exit status, so a new mode needs one more row.
 */
#include "modes/Modes.h"

#include "modes/EntryShot.h"
#include "modes/GuideRender.h"
#include "modes/MainWindowShot.h"
#include "modes/PanelShot.h"
#include "modes/PanelVisibility.h"
#include "modes/Renders.h"
#include "modes/WelcomeLifecycle.h"
#include "modes/WelcomeRender.h"
#include "desktop/render/PanelRender.h"
#include "tools/Dispatch.h"

namespace scrivlet::modes {

void install(LiveBackend live) {
    // Handed on by move, so `live` must not be read again below this line.
    setLiveBackend(std::move(live));
    // `PanelShot::run` looks its own flag up again to find the path, so a flag renamed only here
    // would make that mode return 1.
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
    tools::setMode("--render-quiz", renders::quiz);
    tools::setMode("--render-rules", renders::rules);
    tools::setMode("--render-settings", renders::settings);
    tools::setMode("--render-overview", renders::overview);
    tools::setMode("--render-team", renders::team);
    tools::setMode("--render-window", renders::window);
    tools::setMode("--render-sidebar", renders::sidebar);
    tools::setMode("--render-signin", renders::signIn);
    tools::setMode("--render-welcome-back", renders::welcomeBack);
    tools::setMode("--render-memory", renders::memory);
    tools::setMode("--render-reveal", renders::reveal);
    tools::setMode("--render-insights", renders::insights);
    tools::setMode("--render-survey", renders::survey);
}

}  // namespace scrivlet::modes
