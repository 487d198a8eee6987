/*
 * Poses a sample account, then has the welcome-back sheet build its view and writes that view as a
 * picture.
 */
#include <QWidget>
#include <memory>

#include "core/account/AccountProfile.h"
#include "modes/OffscreenRender.h"
#include "modes/Renders.h"
#include "desktop/windows/onboarding/WelcomeBackSheet.h"

namespace scrivlet::modes::renders {

int welcomeBack(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-welcome-back");
    Account::poseForReview("Theo Brandt", "theo.brandt@example.com");
    onboarding::WelcomeBackSheet sheet;
    // Owned here and declared after sheet, so the view is destroyed first.
    std::unique_ptr<QWidget> view(sheet.renderForReview());
    return render.write(*view, std::nullopt, "welcome back");
}

}  // namespace scrivlet::modes::renders
