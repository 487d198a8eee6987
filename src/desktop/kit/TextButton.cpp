/*
 * Draws a title as a button and reports its chosen state to assistive technology according to its
 * role. Choosing and styling are separate: setChosen changes no colour or font and asks for no
 * repaint, so the owner also calls setTitleStyle.
 */
#include "desktop/kit/TextButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace scrivlet::kit {

TextButton::TextButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
}

void TextButton::setChosen(bool chosen) {
    // An unchanged value returns here, so assistive technology is told of real changes only.
    if (chosen == chosen_) return;
    chosen_ = chosen;
    Accessibility::checkedChanged(this);
}

QAccessible::State TextButton::accessibleState() const {
    QAccessible::State s;
    if (role_ == QAccessible::RadioButton) {
        s.checkable = true;
        s.checked = chosen_;
    } else if (role_ == QAccessible::PageTab) {
        s.selectable = true;
        s.selected = chosen_;
    }
    return s;
}

void TextButton::setTitleStyle(const QFont& font, const QColor& color) {
    setFont(font);
    color_ = color;
    updateGeometry();
    update();
}

int TextButton::titleWidth() const { return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))); }

QSize TextButton::sizeHint() const {
    // A title 40.2 wide rounds up to 41 and gives a hint 45 wide.
    return QSize(titleWidth() + 4, static_cast<int>(std::ceil(QFontMetricsF(font()).height())) + 2);
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    // Disabled titles get half the alpha in integer division: 255 becomes 127.
    p.setPen(isEnabled() ? color_ : QColor(color_.red(), color_.green(), color_.blue(), color_.alpha() / 2));
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace scrivlet::kit
