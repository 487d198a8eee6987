#include "desktop/kit/TextButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace scrivlet::kit {

TextButton::TextButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TextButton::setTitleStyle(const QFont& font, const QColor& color) {
    setFont(font);
    color_ = color;
    updateGeometry();
    update();
}

int TextButton::titleWidth() const { return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))); }

QSize TextButton::sizeHint() const {
    return QSize(titleWidth() + 4, static_cast<int>(std::ceil(QFontMetricsF(font()).height())) + 2);
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(isEnabled() ? color_ : QColor(color_.red(), color_.green(), color_.blue(), color_.alpha() / 2));
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace scrivlet::kit
