/*
 * Puts account::SignInWindow behind the SignInWindow interface by owning one and forwarding each
 * call to it, so callers hold only the interface.
 */
#include "desktop/app/SignInSeam.h"

#include "desktop/windows/account/SignInWindow.h"

namespace scrivlet::app {

namespace {

class RealSignInWindow final : public SignInWindow {
public:
    explicit RealSignInWindow(std::function<bool()> everCompleted)
        : window_([&] {
              // The lambda runs on the spot, because window_ needs its options complete while it
              // is being initialised.
              account::SignInWindow::Options options;
              options.everCompleted = std::move(everCompleted);
              return options;
          }()) {}
    void show() override { window_.show(); }
    // Overridden because the base version drops the note.
    void showExplaining(const std::string& note) override { window_.showExplaining(note); }
    bool isVisible() const override { return window_.isVisible(); }
    void setOnSignedIn(std::function<void()> onSignedIn) override { window_.setOnSignedIn(std::move(onSignedIn)); }

private:
    account::SignInWindow window_;
};

}  // namespace

std::shared_ptr<SignInWindow> makeSignInWindow(std::function<bool()> everCompleted) {
    return std::make_shared<RealSignInWindow>(std::move(everCompleted));
}

}  // namespace scrivlet::app
