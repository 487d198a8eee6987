#pragma once
// A drawn check box with a wrapping caption. It flips on mouse-down (not on release), and on Space
// or Return while it has the keyboard focus.
#include <QWidget>
#include <functional>

#include "desktop/kit/Accessibility.h"

#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::kit {

class CheckBox final : public QWidget, public Accessibility::Control {
public:
    // `action`, when set, runs after every flip with the check box; the owner reads isOn() there.
    CheckBox(const QString& title, bool isOn, bool enabled, std::function<void(CheckBox&)> action = {},
             QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    bool isHovered() const { return hovered_; }
    WrappingLabel& caption() { return *caption_; }

    // The box's fill and border colours now.
    struct BoxStyle {
        QColor fill;
        QColor border;
    };
    BoxStyle boxStyle() const;
    static constexpr QRectF kBox{0, 1.5, 15, 15};

    void restyle();

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QAccessible::State accessibleState() const override;
    void accessiblePress() override { flip(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void flip();

    bool on_;
    bool hovered_ = false;
    WrappingLabel* caption_;
    std::function<void(CheckBox&)> action_;
};

}  // namespace scrivlet::kit
