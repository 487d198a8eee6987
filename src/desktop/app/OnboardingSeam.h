#pragma once
// The onboarding window as the delegate reaches it. Besides the delegate's interface it gives the
// typing pill the practice field's place while the practice page shows, and takes the shell's
// action that switches accessibility on.
#include <functional>
#include <memory>
#include <optional>

#include "desktop/app/Seams.h"
#include "desktop/fields/PillPlacement.h"
#include "desktop/windows/onboarding/WelcomeWindow.h"

namespace scrivlet::app {

class OnboardingSeam final : public OnboardingWindow {
public:
    // `openSettings` is what the permission page's button runs; `trigger` answers the shell's
    // trigger (none before its monitor exists), which the pages name when they are built.
    explicit OnboardingSeam(std::function<void()> openSettings,
                            std::function<std::optional<HotkeyMonitor::Trigger>()> trigger = {});

    void show() override;
    void resumePermissions() override;
    void goToPermissionPage() override;
    bool consumeTrigger() override;
    void setOnFinished(std::function<void()> onFinished) override;
    void setHasAccessibility(std::function<bool()> hasAccessibility) override;
    std::optional<AppProfile> activeStandIn() override;
    void connectPracticeField() override;
    bool isVisible() const override;
    void close() override;
    bool everCompleted() override;
    bool hasBeenSeen() override;
    bool consumeResumeNote() override;

    // Where the typing pill stands beside the practice field; none off the practice page.
    std::optional<pill::LocalField> practiceField() const;
    onboarding::WelcomeWindow& window() { return window_; }

private:
    onboarding::WelcomeWindow window_;
};

}  // namespace scrivlet::app
