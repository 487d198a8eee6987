#pragma once
// The card under the caret panel that asks the user to log in: the detail, the "Log in" button
// with its caption and hint, and the busy title once pressed. A frameless tool window that takes
// no focus, placed by the panel like a chip (under the body, above it without room).
#include <QLabel>
#include <QWidget>
#include <functional>

#include "core/account/SignInTexts.h"
#include "platform/Geometry.h"

namespace scrivlet::kit {
class PillButton;
}

namespace scrivlet::panel {

class SignInCard final : public QWidget {
public:
    static constexpr double kWidth = 300;

    SignInCard(const SignInTexts::Card& card, std::function<void()> accept);

    // Runs the accept action the first time; afterwards the button reads the busy title.
    void press();
    bool pressed() const { return pressed_; }
    QString buttonTitle() const;
    Size cardSize() const;
    // Moves the card to a frame in the desktop's bottom-left points.
    void place(const Rect& frame);
    const Rect& frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SignInTexts::Card texts_;
    std::function<void()> accept_;
    bool pressed_ = false;
    kit::PillButton* button_;
    Rect frame_;
};

}  // namespace scrivlet::panel
