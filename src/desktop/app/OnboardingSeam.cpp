/*
 * Passes the delegate's calls to a WelcomeWindow held by value, so the window object lives exactly
 * as long as this one. Questions about earlier runs (completed, seen, resume note) go to
 * OnboardingState and don't touch the window. The constructor's two callbacks are packed into the
 * window's options before it is built.
 */
#include "desktop/app/OnboardingSeam.h"

#include "core/foundation/Log.h"
#include "desktop/shell/OnboardingState.h"

namespace scrivlet::app {

namespace {
onboarding::WelcomeWindow::Options optionsWith(std::function<void()> openSettings,
                                               std::function<std::optional<HotkeyMonitor::Trigger>()> trigger) {
    onboarding::WelcomeWindow::Options options;
    options.openSettings = std::move(openSettings);
    // An empty function leaves options.trigger unset; wrapping it would give a callback that looks
    // set but throws std::bad_function_call when run.
    if (trigger)
        options.trigger = [trigger = std::move(trigger)] {
            // The source is asked on each call, so a monitor that appears later is picked up;
            // until then the pages get the double right Command.
            return trigger().value_or(HotkeyMonitor::Trigger::doubleRightCommand);
        };
    return options;
}
}  // namespace

OnboardingSeam::OnboardingSeam(std::function<void()> openSettings,
                               std::function<std::optional<HotkeyMonitor::Trigger>()> trigger)
    : window_(optionsWith(std::move(openSettings), std::move(trigger))) {}

void OnboardingSeam::show() { window_.show(); }
void OnboardingSeam::resumePermissions() { window_.resumePermissions(); }

void OnboardingSeam::goToPermissionPage() {
    const int i = window_.permissionIndex();
    // A negative index means there is no permission page to go to, and the call then does nothing.
    if (i >= 0) window_.go(i, false);
}

bool OnboardingSeam::consumeTrigger() { return window_.consumeTrigger(); }
void OnboardingSeam::setOnFinished(std::function<void()> onFinished) { window_.onFinished = std::move(onFinished); }
void OnboardingSeam::setHasAccessibility(std::function<bool()> hasAccessibility) {
    window_.setHasAccessibility(std::move(hasAccessibility));
}
std::optional<AppProfile> OnboardingSeam::activeStandIn() { return window_.activeStandIn(); }

// The practice page installs its field for the field reader itself, while it plays in an open
// window, and takes it away when it pauses: there is nothing to hand over here.
void OnboardingSeam::connectPracticeField() {}

// The window pointer can be null, so it is tested first; no window counts as not visible.
bool OnboardingSeam::isVisible() const { return window_.window() && window_.window()->isVisible(); }
void OnboardingSeam::close() { window_.close(); }
bool OnboardingSeam::everCompleted() { return OnboardingState::everCompleted(); }
bool OnboardingSeam::hasBeenSeen() { return OnboardingState::hasBeenSeen(); }
bool OnboardingSeam::consumeResumeNote() { return OnboardingState::consumeResumeNote(); }


std::optional<pill::LocalField> OnboardingSeam::practiceField() const { return window_.practiceField(); }

}  // namespace scrivlet::app
