#pragma once
// The small sheet that greets a person who signs in on an installation already set up: a
// cheering mascot, "Welcome back, " and their first name, one line on how to use the program and
// a button that closes it. It is a window-modal dialog over the main window, or a centred window
// of its own when there is none. Return closes it, as the button does. Main thread only.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "desktop/kit/ButtonHandler.h"

namespace scrivlet::onboarding {

class WelcomeBackSheet {
public:
    static constexpr const char* kLine = "You\u2019ve been missed. Select text anywhere and double-tap to polish it.";
    static constexpr const char* kButton = "Let\u2019s write";
    static constexpr double kWidth = 420;

    WelcomeBackSheet();
    ~WelcomeBackSheet();
    WelcomeBackSheet(const WelcomeBackSheet&) = delete;
    WelcomeBackSheet& operator=(const WelcomeBackSheet&) = delete;

    // Builds the content and shows it over `parent` (a visible window), else centred on its own,
    // and brings it forward.
    void present(QWidget* parent);
    // The content alone, with a close action that does nothing, for renders.
    QWidget* renderForReview();

    // The title for the signed-in account ("Welcome back" when no profile is loaded).
    static std::string title();

    // The sheet's window while it is shown.
    QWidget* sheet() const { return sheet_.data(); }
    bool isShown() const { return sheet_ && sheet_->isVisible(); }
    // Closes the sheet as its button does.
    void dismiss();

private:
    QWidget* build(std::function<void()> close);

    QPointer<QWidget> sheet_;
    kit::ButtonHandlers handlers_;
};

}  // namespace scrivlet::onboarding
