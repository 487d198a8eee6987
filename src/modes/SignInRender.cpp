/*
 * Writes a picture of the sign-in window in the state named by --state, or in start when none is
 * given.
 */
#include <QWidget>

#include "modes/OffscreenRender.h"
#include "modes/Renders.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/account/SignInWindow.h"

namespace scrivlet::modes::renders {

int signIn(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-signin");
    account::SignInWindow window({});
    QWidget* view = window.renderForReview(render::option(args, "--state", "start"));
    // No view for the state: exit status 1, with nothing written.
    if (!view) return 1;
    return render.write(*view, view->size(), "sign-in");
}

}  // namespace scrivlet::modes::renders
