#include "desktop/kit/Brand.h"

#include <QLinearGradient>
#include <algorithm>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace scrivlet::kit {

QImage blankImage(QSizeF size) {
    QImage img(QSize(static_cast<int>(std::ceil(size.width() * kImageScale)), static_cast<int>(std::ceil(size.height() * kImageScale))),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(kImageScale);
    img.fill(Qt::transparent);
    return img;
}

namespace Brand {

const QColor& ember() {
    static const QColor c(0xEE, 0x6A, 0x12);
    return c;
}
const QColor& emberLight() {
    static const QColor c(0xFF, 0x9E, 0x3D);
    return c;
}
const QColor& emberDeep() {
    static const QColor c(0xB0, 0x4A, 0x06);
    return c;
}
const QColor& emberTextDark() {
    static const QColor c(0xFF, 0x8A, 0x3D);
    return c;
}
const QColor& onEmber() {
    static const QColor c(Qt::white);
    return c;
}
const QColor& marigold() { return ember(); }
const QColor& onMarigold() { return onEmber(); }
const QColor& alert() {
    static const QColor c(0xE5, 0x48, 0x4D);
    return c;
}
const QColor& action() { return ember(); }
const QColor& actionHover() {
    static const QColor c(0xDD, 0x5E, 0x0C);
    return c;
}
const QColor& actionPressed() {
    static const QColor c(0xC9, 0x54, 0x0A);
    return c;
}
const QColor& actionEdge() { return emberDeep(); }
const QColor& onAction() {
    static const QColor c(Qt::white);
    return c;
}
const QColor& hudVeil() {
    static const QColor c = withAlpha(QColor(255, 255, 255), 0.76);
    return c;
}

const DynamicColor& emberText() {
    static const DynamicColor c{emberDeep(), emberTextDark()};
    return c;
}
const DynamicColor& marigoldText() { return emberText(); }
// The alert red as words: the red itself reads under 4:1 on a light panel and on a dark one.
const DynamicColor& alertText() {
    static const DynamicColor c{QColor(0xCD, 0x2B, 0x31), QColor(0xFF, 0x7A, 0x7E)};
    return c;
}
const DynamicColor& hudTrack() {
    static const DynamicColor c{withAlpha(QColor(0, 0, 0), 0.055), withAlpha(QColor(0, 0, 0), 0.30)};
    return c;
}
const DynamicColor& hudRaised() {
    static const DynamicColor c{withAlpha(QColor(255, 255, 255), 0.97), withAlpha(QColor(255, 255, 255), 0.16)};
    return c;
}
const DynamicColor& hudRaisedEdge() {
    static const DynamicColor c{withAlpha(QColor(0, 0, 0), 0.10), withAlpha(QColor(255, 255, 255), 0.14)};
    return c;
}

// Both marks are drawn in a 16 × 16 design square scaled by height / 16. The design is given with
// y pointing up; the marks are symmetric about their middle line, so y' = height − y reads the same.
namespace {
QPolygonF polyline(double s, double h, std::initializer_list<QPointF> designPoints) {
    QPolygonF out;
    for (const QPointF& p : designPoints) out << QPointF(p.x() * s, h - p.y() * s);
    return out;
}

QImage templateImage(const Mark& mark) {
    QImage img = blankImage(mark.size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, mark, QPointF(0, 0), Qt::black);
    return img;
}
}  // namespace

Mark chevronShape(double h) {
    const double s = h / 16;
    return Mark{QSizeF(5 * s, h), 1.7 * s, {polyline(s, h, {{0.5, 11.5}, {3.75, 8}, {0.5, 4.5}})}};
}

Mark menuBarMarkShape(double h) {
    const double s = h / 16;
    return Mark{QSizeF(h, h), 1.7 * s,
                {polyline(s, h, {{4, 11.5}, {7.25, 8}, {4, 4.5}}), polyline(s, h, {{9, 11.5}, {12.25, 8}, {9, 4.5}})}};
}

void draw(QPainter& p, const Mark& mark, QPointF origin, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(origin);
    p.setPen(QPen(color, mark.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (const QPolygonF& line : mark.strokes) p.drawPolyline(line);
    p.restore();
}

QImage chevron(double height) { return templateImage(chevronShape(height)); }
QImage menuBarMark(double height) { return templateImage(menuBarMarkShape(height)); }

QImage tinted(const QImage& image, const QColor& color) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), color);
    return out;
}

namespace {
QImage iconTile(int pixels, bool edged) {
    QImage img(QSize(pixels, pixels), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (pixels <= 0) return img;
    // Small sizes are seen as a whole and fill the square; larger ones keep the usual margin of
    // an application icon.
    const double side = pixels <= 24 ? pixels : pixels * 0.875;
    const double inset = (pixels - side) / 2;
    const QRectF tile(inset, inset, side, side);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, emberLight());
    fill.setColorAt(1, ember());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, side * 0.225, side * 0.225);
    if (edged) {
        const double width = std::max(1.0, side / 16);
        const QRectF edge = tile.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        p.setPen(QPen(emberDeep(), width));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(edge, side * 0.225 - width / 2, side * 0.225 - width / 2);
    }
    // The mark's strokes are weighed for a menu bar; on a tile they read a little bolder.
    Mark mark = menuBarMarkShape(side);
    mark.lineWidth *= 1.35;
    draw(p, mark, tile.topLeft(), onEmber());
    return img;
}
}  // namespace

QImage applicationIcon(int pixels) { return iconTile(pixels, false); }
QImage trayIcon(int pixels) { return iconTile(pixels, true); }

}  // namespace Brand
}  // namespace scrivlet::kit
