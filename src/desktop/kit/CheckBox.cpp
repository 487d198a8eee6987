#include "desktop/kit/CheckBox.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Keyboard.h"
#include "desktop/kit/Symbols.h"

namespace scrivlet::kit {

CheckBox::CheckBox(const QString& title, bool isOn, bool enabled, std::function<void(CheckBox&)> action, QWidget* parent)
    : QWidget(parent), on_(isOn), caption_(new WrappingLabel(title, 380)), action_(std::move(action)) {
    caption_->setFont(Fonts::system(12.5));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(25, 0, 0, 0);
    grid->addWidget(caption_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    setMinimumHeight(static_cast<int>(kBox.bottom() + 1));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setEnabled(enabled);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    restyle();
}

void CheckBox::setOn(bool on) {
    const bool changed = on != on_;
    on_ = on;
    restyle();
    if (changed) Accessibility::checkedChanged(this);
}

QAccessible::State CheckBox::accessibleState() const {
    QAccessible::State s;
    s.checkable = true;
    s.checked = on_;
    return s;
}

void CheckBox::flip() {
    if (!isEnabled()) return;
    on_ = !on_;
    restyle();
    Accessibility::checkedChanged(this);
    if (action_) action_(*this);
}

CheckBox::BoxStyle CheckBox::boxStyle() const {
    const double f = isEnabled() ? 1.0 : 0.4;
    if (on_) return {withAlpha(Brand::marigold(), f), withAlpha(Brand::marigold(), f)};
    const double edge = !isEnabled() ? 0.14 : hovered_ ? 0.45 : 0.28;
    return {Qt::transparent, withAlpha(SystemColor::label().resolve(this), edge)};
}

void CheckBox::restyle() {
    const QColor label = SystemColor::label().resolve(Appearance::light);
    const QColor labelDark = SystemColor::label().resolve(Appearance::dark);
    // The caption fades with the control: the label colour's own alpha times 0.4 when disabled.
    const double f = isEnabled() ? 1.0 : 0.4;
    Theme::bindTextColor(caption_, DynamicColor{withAlpha(label, label.alphaF() * f), withAlpha(labelDark, labelDark.alphaF() * f)});
    update();
}

void CheckBox::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        if (!isEnabled()) hovered_ = false;
        restyle();
    } else if (e->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(e);
}

void CheckBox::enterEvent(QEnterEvent* e) {
    hovered_ = isEnabled();
    restyle();
    QWidget::enterEvent(e);
}

void CheckBox::leaveEvent(QEvent* e) {
    hovered_ = false;
    restyle();
    QWidget::leaveEvent(e);
}

void CheckBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    flip();
}

void CheckBox::keyPressEvent(QKeyEvent* e) {
    if (Keyboard::isPressKey(e)) flip();
    else QWidget::keyPressEvent(e);
}

void CheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const BoxStyle s = boxStyle();
    QPainterPath box;
    const QRectF inner = kBox.adjusted(0.75, 0.75, -0.75, -0.75);  // the border lies inside the box
    box.addRoundedRect(inner, 4.5 - 0.75, 4.5 - 0.75);
    p.fillPath(box, s.fill);
    p.setPen(QPen(s.border, 1.5));
    p.drawPath(box);
    if (on_) {
        Symbols::drawCentered(p, "checkmark", kBox.center(), 9, Brand::onEmber(), Weight::bold);
    }
}

}  // namespace scrivlet::kit
