#include <QWidget>
#include <memory>

#include "modes/DashboardSample.h"
#include "modes/MemoryRender.h"
#include "modes/OffscreenRender.h"
#include "modes/Renders.h"
#include "desktop/windows/MemoryWindow.h"

namespace scrivlet::modes::renders {

int memory(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-memory");
    const std::string state = DashboardSample::defaultState(args);
    MemoryRender::TemporaryMemory file("scrivlet-render-");
    // Learning on for the run: with the user's switch off the sample records would be refused.
    render.pin("learnsFromWriting", true);
    if (MemoryRender::seed(state) != 0) return 1;

    windows::MemoryWindow pane;
    std::unique_ptr<QWidget> view(pane.build());
    pane.refresh();
    return render.write(*view, std::nullopt, "memory (" + state + ")");
}

}  // namespace scrivlet::modes::renders
