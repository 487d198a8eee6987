#pragma once
// A drawn on/off switch: a rounded track with a round knob that sits at the right, on an orange
// track, when the switch is on. A click, Space or Return flips it and runs its action; assistive
// technology hears a check box.
#include <QWidget>
#include <functional>

#include "desktop/kit/Accessibility.h"

namespace scrivlet::kit {

class ToggleSwitch final : public QWidget, public Accessibility::Control {
public:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 18;

    // `action`, when set, runs after every flip by the user with the new state.
    explicit ToggleSwitch(bool isOn, std::function<void(bool)> action = {}, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    // Sets the state without running the action.
    void setOn(bool on);
    // Flips the state as a click does.
    void toggle();

    QSize sizeHint() const override { return {kWidth, kHeight}; }
    // The track's fill now.
    QColor trackColor() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QAccessible::State accessibleState() const override;
    void accessiblePress() override { toggle(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    bool on_;
    std::function<void(bool)> action_;
};

}  // namespace scrivlet::kit
