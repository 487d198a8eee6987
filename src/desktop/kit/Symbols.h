#pragma once
// The program's own symbol set: small glyphs drawn from paths, looked up by the symbol names the
// views use ("envelope.fill", "checkmark", …). This is the one place that maps each name to its
// drawing; a name it does not know draws nothing.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/kit/Fonts.h"

class QPainter;
class QPainterPath;

namespace scrivlet::kit::Symbols {

// The symbols drawn by the four-pointed star tiles and the learnt-profile section.
inline constexpr std::string_view kSparkle = "sparkle";                          // one four-pointed star
inline constexpr std::string_view kSparkleMagnifier = "sparkle.magnifyingglass";  // a star under a lens
inline constexpr std::string_view kSparkles = "sparkles";                        // a few small stars

bool has(std::string_view name);
std::vector<std::string> names();

// The glyph's natural size at a point size (its height is the point size).
QSizeF size(std::string_view name, double pointSize);

// The glyph's outline scaled into `rect` (empty for an unknown name). Heavier weights draw
// thicker strokes.
QPainterPath path(std::string_view name, const QRectF& rect, Weight weight = Weight::regular);

// Fills the glyph into `rect` in a colour; nothing for an unknown name.
void draw(QPainter& p, std::string_view name, const QRectF& rect, const QColor& color,
          Weight weight = Weight::regular);
// Fills the glyph at its natural size for `pointSize`, centred on `centre`.
void drawCentered(QPainter& p, std::string_view name, QPointF centre, double pointSize, const QColor& color,
                  Weight weight = Weight::regular);

// The glyph as an image of its natural size (at kImageScale), or none for an unknown name.
std::optional<QImage> image(std::string_view name, double pointSize, Weight weight = Weight::regular,
                            const QColor& color = Qt::black);

}  // namespace scrivlet::kit::Symbols
