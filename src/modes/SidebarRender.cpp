/*
 * Builds a sidebar on its own, with the tabs of kAllTabs, an account block and the overview row
 * selected, and writes it at a fixed width and a height that depends on the screen.
 */
#include <memory>

#include "core/account/AccountProfile.h"
#include "modes/DashboardSample.h"
#include "modes/OffscreenRender.h"
#include "modes/Renders.h"
#include "desktop/windows/MainChrome.h"
#include "desktop/windows/MainWindow.h"
#include "desktop/windows/account/AccountBlock.h"
#include "platform/Screens.h"

namespace scrivlet::modes::renders {

int sidebar(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-sidebar");
    // Posed before the AccountBlock below is constructed; without the flag no account is posed
    // here.
    if (CommandLine::has(args, "--signed-in")) Account::poseForReview("Lena Marsh", "lena.marsh@example.com");
    const auto sample = DashboardSample::pose(DashboardSample::defaultState(args));
    windows::Sidebar view(std::vector<windows::Tab>(windows::kAllTabs.begin(), windows::kAllTabs.end()));
    view.setAccountBlock(new account::AccountBlock({}));
    const auto screen = platform::Screens::current()->primary();
    // With no primary screen heightFor gets nullopt and settles the height without one.
    const double height =
        windows::MainWindow::heightFor(screen ? std::optional<double>(screen->visibleFrame.height) : std::nullopt);
    view.selectRow(windows::Tab::overview);
    return render.write(view, QSize(int(windows::Sidebar::kWidth), int(height)), "sidebar");
}

}  // namespace scrivlet::modes::renders
