#include "desktop/kit/PillButton.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"

namespace scrivlet::kit {

PillButton::PillButton(const QString& title, Style style, QWidget* parent) : QAbstractButton(parent), style_(style) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (style_ == Style::primary) {
        shadow_ = new QGraphicsDropShadowEffect(this);
        shadow_->setBlurRadius(6);
        shadow_->setOffset(0, 1);
        setGraphicsEffect(shadow_);
    }
    paint();
}

QFont PillButton::titleFont() const {
    const double base = style_ == Style::primary ? 15 : 13;
    // A font the owner set counts when it is larger than the base size.
    const double size = testAttribute(Qt::WA_SetFont) ? std::max(base, Fonts::size(font())) : base;
    return Fonts::system(size, Weight::semibold);
}

PillButton::Look PillButton::look() const {
    const bool dark = Theme::effective(this) == Appearance::dark;
    const QColor label = SystemColor::label().resolve(this);
    Look l;
    l.titleSize = Fonts::size(titleFont());
    if (style_ == Style::secondary) {
        l.fill = withAlpha(label, hovering_ ? (dark ? 0.16 : 0.11) : (dark ? 0.11 : 0.07));
        l.title = label;
        l.opacity = isEnabled() ? 1 : 0.45;
        return l;
    }
    if (isEnabled()) {
        l.fill = pressing_ ? Brand::actionPressed() : hovering_ ? Brand::actionHover() : Brand::action();
        l.title = Brand::onAction();
    } else {
        l.fill = withAlpha(label, dark ? 0.11 : 0.07);
        l.title = SystemColor::tertiaryLabel().resolve(this);
    }
    l.borderWidth = isEnabled() ? 1 : 0;
    l.border = withAlpha(Brand::actionEdge(), 0.55);
    l.shadowOpacity = isEnabled() ? 0.28 : 0;
    return l;
}

void PillButton::paint() {
    if (shadow_) {
        const Look l = look();
        shadow_->setColor(withAlpha(Brand::actionEdge(), l.shadowOpacity));
        shadow_->setEnabled(l.shadowOpacity > 0);
    }
    updateGeometry();
    update();
}

QSize PillButton::sizeHint() const {
    const double w = std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(text())) + 30;
    return QSize(static_cast<int>(w), style_ == Style::primary ? 36 : 34);
}

void PillButton::changeEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::EnabledChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange: paint(); break;
        default: break;
    }
    QAbstractButton::changeEvent(e);
}

void PillButton::enterEvent(QEnterEvent* e) {
    hovering_ = true;
    paint();
    QAbstractButton::enterEvent(e);
}

void PillButton::leaveEvent(QEvent* e) {
    hovering_ = false;
    paint();
    QAbstractButton::leaveEvent(e);
}

void PillButton::mousePressEvent(QMouseEvent* e) {
    if (!isEnabled()) return;
    pressing_ = true;
    paint();
    QAbstractButton::mousePressEvent(e);
}

void PillButton::mouseReleaseEvent(QMouseEvent* e) {
    // The button's own tracking sends the click when the mouse goes up inside.
    QAbstractButton::mouseReleaseEvent(e);
    pressing_ = false;
    paint();
}

void PillButton::paintEvent(QPaintEvent*) {
    const Look l = look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(l.opacity);
    if (pressing_) {
        // Shrinks to 97 % about its centre while held down.
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(0.97, 0.97);
        p.translate(-c);
    }
    QPainterPath pill;
    const double inset = l.borderWidth / 2;
    pill.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10 - inset, 10 - inset);
    p.fillPath(pill, l.fill);
    if (l.borderWidth > 0) {
        p.setPen(QPen(l.border, l.borderWidth));
        p.drawPath(pill);
    }
    p.setFont(titleFont());
    p.setPen(l.title);
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace scrivlet::kit
