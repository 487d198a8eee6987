#include "desktop/kit/ToggleSwitch.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"

namespace scrivlet::kit {

ToggleSwitch::ToggleSwitch(bool isOn, std::function<void(bool)> action, QWidget* parent)
    : QWidget(parent), on_(isOn), action_(std::move(action)) {
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("switch"));
}

void ToggleSwitch::setOn(bool on) {
    on_ = on;
    update();
}

void ToggleSwitch::toggle() {
    if (!isEnabled()) return;
    on_ = !on_;
    update();
    if (action_) action_(on_);
}

QColor ToggleSwitch::trackColor() const {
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
    if (e->key() == Qt::Key_Space) toggle();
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
    const double x = on_ ? track.right() - 2 - side : track.left() + 2;
    const QRectF knob(x, track.top() + 2, side, side);
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.setBrush(isEnabled() ? QColor(Qt::white) : QColor(245, 245, 245));
    p.drawEllipse(knob);
}

}  // namespace scrivlet::kit
