#pragma once
// Blurred pictures and soft shadows. Qt draws no blur on a widget's own painting, so the kit draws
// what it wants blurred into an image first and blurs the image.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <cstddef>

class QPainter;
class QPainterPath;

namespace scrivlet::kit::Blur {

// A Gaussian blur with standard deviation `sigma` in points (device pixels = points × the image's
// device pixel ratio). The image's edges extend outwards, so the border does not darken. Returns
// the image unchanged when sigma is not positive or the image is null.
QImage gaussian(QImage image, double sigma);

// Paints the soft shadow of a shape: the shape filled in `color` (its alpha is the shadow's
// opacity), moved by `offset` and blurred by `radius` (a shadow radius: the blur's standard
// deviation is half of it). All in points, in the painter's coordinates.
void paintShadow(QPainter& p, const QPainterPath& shape, const QColor& color, double radius, QPointF offset);
// Lets go of the shadows kept for painting again (a closed window's): the next paint blurs anew,
// but for a few small ones, cheaper kept than blurred again.
void forgetKept();
// How many shadows paintShadow has blurred (not drawn from a kept one) in this process.
std::size_t shadowsBlurred();
// The same shadow as a picture to keep and draw again (through a transform, say): drawn with its
// top left at `topLeft` it matches paintShadow with no offset.
QImage shadowImage(const QPainterPath& shape, const QColor& color, double radius, QPointF* topLeft);

}  // namespace scrivlet::kit::Blur
