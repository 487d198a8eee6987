/*
 * Pins a fixed set of preference values, builds the settings pane and has OffscreenRender write
 * the pane's widget. The pins come before build(), so the pane is built with them in place.
 */
#include <QWidget>
#include <memory>

#include "modes/DashboardSample.h"
#include "modes/OffscreenRender.h"
#include "modes/Renders.h"
#include "desktop/windows/SettingsWindow.h"

namespace scrivlet::modes::renders {

int settings(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-settings");
    // The machine's own figures unless a sample state is asked for.
    std::unique_ptr<DashboardSample::Pose> sample;
    // Without a state argument sample stays null; otherwise the pose is held until the function
    // returns, past the write.
    if (DashboardSample::stateArgument(args)) sample = DashboardSample::pose(DashboardSample::defaultState(args));
    render.pin("formality", 0);
    render.pin("expansionStyle", "Engineered");
    render.pin("betterModelAlways", false);
    render.pin("qualityForCreative", true);
    render.pin("readAttachments", false);
    render.pin("contributeRewrites", false);
    render.pin("allowTerminals", true);
    render.pin("rewriteFullScreenTerminalApps", true);
    render.pin("learnsFromWriting", true);
    render.pin("showTypingPill", true);
    render.pin("typingPillInAddressBars", false);
    render.pin("typingPillHiddenApps", nlohmann::json::array());

    auto pane = std::make_shared<windows::SettingsWindow>();
    // Declared after pane and render, so the widget is destroyed before both.
    std::unique_ptr<QWidget> view(pane->build());
    return render.write(*view, std::nullopt, "settings");
}

}  // namespace scrivlet::modes::renders
