/*
 * Paints a rounded box from stored settings and two animated values. Setters store what they are
 * given and ask for a repaint, and the animation layer is handed a callback that does the same.
 * Colours are resolved at the time of painting or reading, so a dynamic one follows the appearance
 * once changeEvent() has requested the repaint.
 */
#include "desktop/kit/LayerView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "desktop/kit/Symbols.h"

namespace scrivlet::kit {

QColor resolve(const Fill& fill, const QWidget* w) {
    if (const auto* fixed = std::get_if<QColor>(&fill)) return *fixed;
    return std::get<DynamicColor>(fill).resolve(w);
}

LayerView::LayerView(QWidget* parent) : QWidget(parent), animations_([this] { update(); }) { animations_.setHost(this); }

void LayerView::setSymbol(std::string name, double pointSize, Weight weight, Fill tint) {
    symbol_ = std::move(name);
    symbolSize_ = pointSize;
    symbolWeight_ = weight;
    symbolTint_ = std::move(tint);
    update();
}

void LayerView::setFill(Fill fill) {
    fill_ = std::move(fill);
    update();
}

void LayerView::setBorder(double width, Fill color) {
    borderWidth_ = width;
    border_ = std::move(color);
    update();
}

void LayerView::setCornerRadius(double radius) {
    radius_ = radius;
    update();
}

QColor LayerView::fillColor() const { return resolve(fill_, this); }

QColor LayerView::borderColor() const { return resolve(border_, this); }

void LayerView::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(e);
}

void LayerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp(animations_.value("opacity", 1), 0.0, 1.0));
    const double scale = animations_.value("transform.scale", 1);
    if (scale != 1) {
        const QPointF c = QRectF(rect()).center();
        // Scaling between the two translations keeps the centre in place: at scale 0.5 the left
        // edge of a box 40 wide moves from 0 to 10. Above 1 the drawing is cut off at the widget's
        // bounds.
        p.translate(c);
        p.scale(scale, scale);
        p.translate(-c);
    }
    // The fill covers the whole bounds; the border is drawn over it, inside the bounds, as a
    // layer's border is.
    const QRectF bounds = QRectF(rect());
    // Limits the radius to half the shorter side, so 999 on a box of 40 by 20 becomes 10 and gives
    // a pill; a negative radius becomes 0.
    const double radius = std::max(0.0, std::min(radius_, std::min(bounds.width(), bounds.height()) / 2));
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    p.fillPath(shape, fillColor());
    if (borderWidth_ > 0) {
        // The pen straddles its path, so the path moves in by half the width and its radius
        // shrinks as much: with width 2 and radius 8 it runs 1 inside with radius 7, and the
        // stroke's outer edge meets the fill's.
        const double inset = borderWidth_ / 2;
        QPainterPath edge;
        edge.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset), std::max(0.0, radius - inset));
        p.setPen(QPen(borderColor(), borderWidth_));
        // The painter has no brush set, so this strokes the edge and leaves the fill visible.
        p.drawPath(edge);
    }
    if (!symbol_.empty()) {
        Symbols::drawCentered(p, symbol_, bounds.center(), symbolSize_, resolve(symbolTint_, this), symbolWeight_);
    }
}

}  // namespace scrivlet::kit
