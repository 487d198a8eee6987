/*
 * Draws the settings pane off screen with a fixed set of preferences, so that those switches do
 * not follow the user's own choices. An optional sample pose goes in first, then the pins, then
 * the pane is built and written out. Destruction runs the other way: view, pane, pins, sample.
 */
#include <QWidget>
#include <memory>

#include "desktop/modes/DashboardSample.h"
#include "desktop/modes/OffscreenRender.h"
#include "desktop/modes/PinnedSettings.h"
#include "desktop/modes/Renders.h"
#include "desktop/windows/SettingsWindow.h"

namespace scrivlet::modes::renders {

int settings(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-settings");
    // The machine's own figures unless a sample state is asked for.
    std::unique_ptr<DashboardSample::Pose> sample;
    if (DashboardSample::stateArgument(args)) sample = DashboardSample::pose(DashboardSample::defaultState(args));
    PinnedSettings pinned;
    pinned.pin("formality", 0);
    pinned.pin("expansionStyle", "Engineered");
    pinned.pin("betterModelAlways", false);
    pinned.pin("qualityForCreative", true);
    pinned.pin("readAttachments", false);
    pinned.pin("contributeRewrites", false);
    pinned.pin("allowTerminals", true);
    pinned.pin("rewriteFullScreenTerminalApps", true);
    pinned.pin("learnsFromWriting", true);
    pinned.pin("showTypingPill", true);
    pinned.pin("typingPillInAddressBars", false);
    // An explicit empty array: a default-built json value would be null, not a list.
    pinned.pin("typingPillHiddenApps", nlohmann::json::array());

    auto pane = std::make_shared<windows::SettingsWindow>();
    std::unique_ptr<QWidget> view(pane->build());
    return render.write(*view, std::nullopt, "settings");
}

}  // namespace scrivlet::modes::renders
