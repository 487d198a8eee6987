#pragma once
// A view's drawing kept as an image, and the one rule for showing a view.
#include <QImage>
#include <QRegion>
#include <QSize>
#include <QWidget>
#include <array>
#include <functional>

class QPainter;

namespace scrivlet::kit {

// Shows or hides a view only where that changes it: one already so is left alone, so a phase
// that keeps what the last one showed costs nothing.
inline void setShown(QWidget* view, bool shown) {
    if (view->isHidden() == shown) view->setVisible(shown);
}

// Makes `image` hold at least `size` points at `ratio`. A body that grows changes size on every
// frame, so a new image is cut a little larger than asked and kept while the drawing fits in it.
// Says whether the image was cut anew (its pixels are then undefined).
bool keepRoom(QImage& image, QSize size, qreal ratio);

// A widget's drawing kept as an image while what it depends on stays the same. A rim stroked
// around a whole panel costs the rasteriser a span per row (handed out to Qt's fill threads) on
// every repaint the panel's animations cause underneath it; kept, it is one blit of the part
// that needs painting, and it is stroked again only when its size or its values change.
//
// The kept image goes out one rectangle of the repainted region at a time: through a region of
// several rectangles (the band a rim or a ring repaints) the raster engine would blend it a span
// per row, handed out to those threads again.
class KeptDrawing {
public:
    using Values = std::array<double, 5>;
    void paint(QWidget& on, const QRegion& region, const Values& values, const std::function<void(QPainter&)>& draw);
    // The drawing as it is now, drawn again first when the widget's size, its pixel ratio or the
    // values changed; the widget's pixels start at the image's top-left corner.
    const QImage& image(const QWidget& on, const Values& values, const std::function<void(QPainter&)>& draw);

private:
    QImage image_;
    QSize size_;
    Values values_{};
};

}  // namespace scrivlet::kit
