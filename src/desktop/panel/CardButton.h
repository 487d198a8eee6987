#pragma once
// The flat text button of the pill's menu card, also used by the settings pane's lists: a 12-point
// title in the secondary label colour that turns to the label colour over a soft wash while the
// pointer is over it, with the pointing hand.
#include <QAbstractButton>
#include <functional>

#include "desktop/kit/Animation.h"

namespace scrivlet::panel {

class CardButton final : public QAbstractButton {
    Q_OBJECT

public:
    // A button with the title; `action` (may be empty) runs on every click, as does the clicked
    // signal.
    explicit CardButton(const QString& title, std::function<void()> action = {}, QWidget* parent = nullptr);

    bool over() const { return over_; }
    // The title's tint and the wash as drawn now.
    QColor titleColour() const;
    QColor wash() const;
    const kit::AnimationLayer& motion() const { return motion_; }

    // The natural size of the title plus 14 points wide and 6 high (the height at least 16 + 6).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void restyle(bool animated);
    std::function<void()> action_;
    bool over_ = false;
    QColor washFrom_, washTo_;
    kit::AnimationLayer motion_;
};

}  // namespace scrivlet::panel
