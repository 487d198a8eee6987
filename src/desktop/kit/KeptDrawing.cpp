/*
 * Paints a widget from an image that outlives the paint event. paint() fetches that image through
 * image(), which runs the callback only when the size, pixel ratio or values differ from the last
 * drawing. keepRoom() supplies the buffer, which may be larger than the widget.
 */
#include "desktop/kit/KeptDrawing.h"

#include <QPainter>

namespace scrivlet::kit {

bool keepRoom(QImage& image, QSize size, qreal ratio) {
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (!image.isNull() && image.width() >= pixels.width() && image.height() >= pixels.height() &&
        image.devicePixelRatio() == ratio)
        return false;
    // At ratio 2 a widget of 100 by 14 points needs 200 by 28 pixels and gets 264 by 60.
    image = QImage(pixels.grownBy(QMargins(0, 0, 64, 32)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return true;
}

const QImage& KeptDrawing::image(const QWidget& on, const Values& values, const std::function<void(QPainter&)>& draw) {
    const qreal ratio = on.devicePixelRatioF();
    // Whatever else the callback depends on has to be reflected in the values, or the old drawing
    // is returned.
    if (image_.isNull() || on.size() != size_ || image_.devicePixelRatio() != ratio || values != values_) {
        // A change of values alone draws again into the same pixels; so does a change of size
        // that fits in them.
        keepRoom(image_, on.size(), ratio);
        size_ = on.size();
        // A reused buffer still holds the last drawing and a new one holds undefined pixels.
        image_.fill(Qt::transparent);
        QPainter p(&image_);
        draw(p);
        values_ = values;
    }
    return image_;
}

void KeptDrawing::paint(QWidget& on, const QRegion& region, const Values& values,
                        const std::function<void(QPainter&)>& draw) {
    const QImage& kept = image(on, values, draw);
    QPainter p(&on);
    for (const QRect& r : region & on.rect()) {
        p.setClipRect(r);
        p.drawImage(QPointF(0, 0), kept);
    }
}

}  // namespace scrivlet::kit
