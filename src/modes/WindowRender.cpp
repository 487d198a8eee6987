/*
 * Writes a picture of the main window's content, borrowed from a sample window, on the tab named
 * by --tab or on overview by default.
 */
#include <QWidget>
#include <memory>

#include "modes/DashboardSample.h"
#include "modes/MainWindowSample.h"
#include "modes/OffscreenRender.h"
#include "modes/Renders.h"
#include "desktop/render/RenderHarness.h"

namespace scrivlet::modes::renders {

int window(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-window");
    std::unique_ptr<DashboardSample::Pose> sample;
    if (DashboardSample::stateArgument(args)) sample = DashboardSample::pose(DashboardSample::defaultState(args));
    const windows::Tab tab = reviewTab(render::option(args, "--tab", "overview"));
    MainWindowSample main;
    QWidget* content = main.window->renderForReview(tab);
    if (!content) return 1;
    const int status = render.write(*content, content->size(), "window");
    // Given back only after the write has used it and while main still exists; status carries the
    // write's result past this call.
    main.window->giveBack(content);
    return status;
}

}  // namespace scrivlet::modes::renders
