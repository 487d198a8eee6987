#include <QWidget>

#include "modes/DashboardSample.h"
#include "modes/OffscreenRender.h"
#include "modes/Renders.h"
#include "desktop/windows/InsightsPane.h"

namespace scrivlet::modes::renders {

// Draws the insights pane with the sample figures. The pose must stay in scope until write
// returns, since its destructor takes the sample memory, settings and statistics away again.
int insights(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-insights");
    const auto sample = DashboardSample::pose(DashboardSample::defaultState(args));
    // The pane owns the view it builds.
    windows::InsightsPane pane;
    QWidget* view = pane.renderForReview();
    return render.write(*view, std::nullopt, "insights");
}

}  // namespace scrivlet::modes::renders
