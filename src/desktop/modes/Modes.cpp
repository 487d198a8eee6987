/*
 * Hands the dispatcher a table of command-line flags, each paired with the function that draws
 * that picture; nothing is drawn here.
 */
#include "desktop/modes/Modes.h"

#include "desktop/modes/Renders.h"
#include "desktop/render/PanelRender.h"
#include "tools/Dispatch.h"

namespace scrivlet::modes {

void install() {
    tools::setMode("--render-panel", render::PanelRender::run);
    tools::setMode("--render-quiz", renders::quiz);
    tools::setMode("--render-rules", renders::rules);
    // The same flag is spelled again inside renders::settings, so a rename has to change both
    // places.
    tools::setMode("--render-settings", renders::settings);
    tools::setMode("--render-overview", renders::overview);
    tools::setMode("--render-team", renders::team);
    tools::setMode("--render-window", renders::window);
    tools::setMode("--render-sidebar", renders::sidebar);
    tools::setMode("--render-signin", renders::signIn);
    tools::setMode("--render-welcome-back", renders::welcomeBack);
}

}  // namespace scrivlet::modes
