/*
 * Draws the overview pane from sample data into a PNG.
 */
#include <QWidget>
#include <memory>

#include "modes/DashboardSample.h"
#include "modes/OffscreenRender.h"
#include "modes/Renders.h"
#include "desktop/windows/OverviewPane.h"

namespace scrivlet::modes::renders {

int overview(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-overview");
    // The result is kept in a named variable so the pose outlives the view and the write;
    // destruction then runs in reverse order.
    const auto sample = DashboardSample::pose(DashboardSample::defaultState(args));
    windows::OverviewPane pane;
    std::unique_ptr<QWidget> view(pane.view());
    return render.write(*view, std::nullopt, "overview");
}

}  // namespace scrivlet::modes::renders
