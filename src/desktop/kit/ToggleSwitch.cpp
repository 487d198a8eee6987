/*
 * Keeps one on/off state that the mouse, the keyboard and assistive technology all flip through
 * toggle, while setOn lets the owner set it silently. Painting derives the knob's place and the
 * track's colour from that state and from whether the widget is enabled, so a change to either
 * needs a repaint.
 */
#include "desktop/kit/ToggleSwitch.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Keyboard.h"

namespace scrivlet::kit {

ToggleSwitch::ToggleSwitch(bool isOn, std::function<void(bool)> action, QWidget* parent)
    : QWidget(parent), on_(isOn), action_(std::move(action)) {
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("switch"));
}

void ToggleSwitch::setOn(bool on) {
    const bool changed = on != on_;
    on_ = on;
    update();
    // Told only on a real change, though the repaint above is asked for every time.
    if (changed) Accessibility::checkedChanged(this);
}

void ToggleSwitch::toggle() {
    if (!isEnabled()) return;
    on_ = !on_;
    update();
    Accessibility::checkedChanged(this);
    // Runs last, so an action that reads isOn() already sees the new state.
    if (action_) action_(on_);
}

QAccessible::State ToggleSwitch::accessibleState() const {
    QAccessible::State s;
    s.checkable = true;
    s.checked = on_;
    return s;
}

QColor ToggleSwitch::trackColor() const {
    // Disabled scales both cases: an on track gets 0.4, an off track 0.16 * 0.4 = 0.064.
    const double f = isEnabled() ? 1.0 : 0.4;
    if (on_) return withAlpha(Brand::ember(), f);
    const QColor off = SystemColor::label().resolve(this);
    return withAlpha(off, 0.16 * f);
}

void ToggleSwitch::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(e);
}

void ToggleSwitch::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) toggle();
}

void ToggleSwitch::keyPressEvent(QKeyEvent* e) {
    // Other keys go to the base class, which ignores them so that the parent can handle them.
    if (Keyboard::isPressKey(e)) toggle();
    else QWidget::keyPressEvent(e);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0.5, 0.5, kWidth - 1, kHeight - 1);
    QPainterPath path;
    path.addRoundedRect(track, track.height() / 2, track.height() / 2);
    p.fillPath(path, trackColor());
    // The knob, white with a faint edge, 2 points inside the track.
    const double side = track.height() - 4;
    // The track is 31 by 17 from 0.5, so the knob is 13 wide and its x is 31.5 - 2 - 13 = 16.5
    // when on, 2.5 when off.
    const double x = on_ ? track.right() - 2 - side : track.left() + 2;
    const QRectF knob(x, track.top() + 2, side, side);
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.setBrush(isEnabled() ? QColor(Qt::white) : QColor(245, 245, 245));
    p.drawEllipse(knob);
}

}  // namespace scrivlet::kit
