#include "desktop/kit/SymbolShapes.h"

#include <QFont>
#include <QPainterPathStroker>
#include <algorithm>

namespace scrivlet::kit::Symbols::shapes {

double strokeFor(Weight weight) {
    switch (weight) {
        case Weight::regular: return 2.0;
        case Weight::medium: return 2.2;
        case Weight::semibold: return 2.5;
        case Weight::bold: return 2.8;
        case Weight::heavy: return 3.2;
    }
    return 2.0;
}

QPainterPath stroked(const QPainterPath& line, double width) {
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::RoundCap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(line).simplified();
}

QPainterPath lines(std::initializer_list<std::pair<QPointF, QPointF>> segments, double width) {
    QPainterPath p;
    for (const auto& [a, b] : segments) {
        p.moveTo(a);
        p.lineTo(b);
    }
    return stroked(p, width);
}

QPainterPath polyline(std::initializer_list<QPointF> points, double width) {
    QPainterPath p;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first) p.moveTo(pt);
        else p.lineTo(pt);
        first = false;
    }
    return stroked(p, width);
}

QPainterPath roundedRect(double x, double y, double w, double h, double r) {
    QPainterPath p;
    p.addRoundedRect(QRectF(x, y, w, h), r, r);
    return p;
}

QPainterPath circle(double cx, double cy, double r) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

QPainterPath star(double cx, double cy, double r) {
    const double k = 0.18 * r;  // how far the sides bow in towards the centre
    QPainterPath p;
    p.moveTo(cx, cy - r);
    p.quadTo(cx + k, cy - k, cx + r, cy);
    p.quadTo(cx + k, cy + k, cx, cy + r);
    p.quadTo(cx - k, cy + k, cx - r, cy);
    p.quadTo(cx - k, cy - k, cx, cy - r);
    p.closeSubpath();
    return p;
}

QPainterPath bubble(double x, double y, double w, double h, bool right) {
    QPainterPath body = roundedRect(x, y, w, h, std::min(w, h) * 0.42);
    QPainterPath tail;
    if (!right) {
        tail.moveTo(x + w * 0.18, y + h - 2);
        tail.lineTo(x + w * 0.08, y + h + 3.5);
        tail.lineTo(x + w * 0.42, y + h - 1);
    } else {
        tail.moveTo(x + w * 0.82, y + h - 2);
        tail.lineTo(x + w * 0.92, y + h + 3.5);
        tail.lineTo(x + w * 0.58, y + h - 1);
    }
    tail.closeSubpath();
    return body.united(tail);
}

QPainterPath text(const QString& s, double cx, double cy, double height, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(100);
    font.setBold(bold);
    QPainterPath p;
    p.addText(0, 0, font, s);
    const QRectF ink = p.boundingRect();
    if (ink.isEmpty()) return p;
    const double scale = height / 73.0;  // a capital of DejaVu Sans at 100 pixels is 73 tall
    QTransform t;
    t.translate(cx, cy);
    t.scale(scale, scale);
    t.translate(-ink.center().x(), -ink.center().y());
    return t.map(p);
}

}  // namespace scrivlet::kit::Symbols::shapes
