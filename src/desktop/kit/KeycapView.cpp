/*
 * Draws a small key cap whose font and size are settled once, in the constructor, from its label.
 * paintEvent() reduces the look to two numbers, emphasis and darkness, and passes them to the kept
 * drawing, which calls draw() when it needs new pixels. setProminent() and palette changes only
 * ask for a repaint.
 */
#include "desktop/kit/KeycapView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/text/Unicode.h"
#include "desktop/kit/Fonts.h"

namespace scrivlet::kit {

namespace {
// One label of one character that is neither a letter nor a number: a symbol key ("⇥", "↩").
bool isSymbolLabel(const QString& text) {
    const std::string utf8 = text.toStdString();
    // This test also turns away an empty label, for which front() below would have nothing to
    // return.
    if (text::graphemeCount(utf8) != 1) return false;
    const char32_t first = text::scalars(utf8).front();
    return !text::isLetter(first) && !text::isNumber(first);
}

const QFont& sharedLabelFont() {
    static const QFont f = Fonts::monospaced(8.5, Weight::semibold);
    return f;
}
}  // namespace

QFont KeycapView::fontFor(const QString& text) {
    return isSymbolLabel(text) ? Fonts::system(11.5, Weight::bold) : sharedLabelFont();
}

double KeycapView::extraWidthFor(const QString& text) { return isSymbolLabel(text) ? 6 : 0; }

KeycapView::KeycapView(const QString& text, QWidget* parent) : QWidget(parent), text_(text), font_(fontFor(text)) {
    const double labelWidth = Fonts::textWidth(font_, text_);
    // A plain label 4.2 wide needs 5 + 8 = 13 and is raised to 14; a symbol of that width gets 6 +
    // 5 + 8 = 19.
    const double width = std::max(14.0, extraWidthFor(text_) + std::ceil(labelWidth) + 8);
    setFixedSize(static_cast<int>(std::ceil(width)), 14);
    // The owner carries the accessible label; the key cap itself is decoration.
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KeycapView::setProminent(bool on) {
    if (prominent_ == on) return;
    prominent_ = on;
    update();
}

KeycapView::Style KeycapView::style(bool prominent, Appearance appearance) {
    const QColor label = SystemColor::label().resolve(appearance);
    // Scales the fill, edge and base: without emphasis the fill's alpha is 0.05 * 0.62 = 0.031.
    // The label has its own pair of alphas and is not scaled.
    const double k = prominent ? 1.0 : 0.62;
    return Style{withAlpha(label, 0.05 * k), withAlpha(label, 0.22 * k), withAlpha(label, 0.24 * k),
                 withAlpha(label, prominent ? 0.92 : 0.62)};
}

void KeycapView::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(e);
}

void KeycapView::paintEvent(QPaintEvent* e) {
    const Appearance appearance = Theme::effective(this);
    // Both inputs of style() are among the values; a further input would have to join them, or a
    // change of it would leave the old cap on screen.
    kept_.paint(*this, e->region(), {prominent_ ? 1.0 : 0.0, isDark(appearance) ? 1.0 : 0.0},
                [&](QPainter& p) { draw(p, style(prominent_, appearance)); });
}

void KeycapView::draw(QPainter& p, const Style& s) const {
    p.setRenderHint(QPainter::Antialiasing);
    // Half a point in, the 1 pt outline lies wholly inside the widget instead of losing its outer
    // half.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath key;
    key.addRoundedRect(outline, 4, 4);
    p.fillPath(key, s.fill);
    p.setPen(QPen(s.edge, 1));
    p.drawPath(key);

    // The key's base: a thicker line along the bottom edge, inside the outline.
    p.save();
    // The clip trims the ends of the base line to the rounded corners; restore() lifts it before
    // the label is drawn.
    p.setClipPath(key);
    p.setPen(QPen(s.base, 1.5));
    // At a height of 14 the outline ends at 13.5, so the line is centred on 12.75 and covers 12 to
    // 13.5.
    const double baseY = outline.bottom() - 0.75;
    p.drawLine(QPointF(outline.left(), baseY), QPointF(outline.right(), baseY));
    p.restore();

    const QFontMetricsF m(font_);
    const double w = m.horizontalAdvance(text_), h = m.height();
    p.setFont(font_);
    p.setPen(s.label);
    // Centred, raised by 0.75 pt so the label sits above the base.
    p.drawText(QPointF((width() - w) / 2, (height() - h) / 2 - 0.75 + m.ascent()), text_);
}

}  // namespace scrivlet::kit
