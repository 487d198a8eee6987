/*
 * Adapts onboarding::WelcomeBackSheet to the WelcomeBack interface.
 */
#include "desktop/app/WelcomeBackSeam.h"

#include "desktop/windows/onboarding/WelcomeBackSheet.h"

namespace scrivlet::app {

namespace {

class RealWelcomeBack final : public WelcomeBack {
public:
    explicit RealWelcomeBack(std::function<QWidget*()> mainWindow) : mainWindow_(std::move(mainWindow)) {}
    // The window is looked up at each call, so one opened or closed since construction counts;
    // without a lookup function the sheet gets null.
    void present() override { sheet_.present(mainWindow_ ? mainWindow_() : nullptr); }

private:
    std::function<QWidget*()> mainWindow_;
    onboarding::WelcomeBackSheet sheet_;
};

}  // namespace

std::shared_ptr<WelcomeBack> makeWelcomeBack(std::function<QWidget*()> mainWindow) {
    return std::make_shared<RealWelcomeBack>(std::move(mainWindow));
}

}  // namespace scrivlet::app
