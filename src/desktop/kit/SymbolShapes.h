#pragma once
// The symbol set's drawing helpers and glyph tables, shared by the files that define glyphs.
// Private to the kit: views ask Symbols for glyphs by name.
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "desktop/kit/Fonts.h"

namespace scrivlet::kit::Symbols::shapes {

// Every glyph is designed in a box 24 units high (most are 24 wide) with strokes of `w` units
// (2 at the regular weight).
inline constexpr double kDesignHeight = 24;
double strokeFor(Weight weight);

QPainterPath stroked(const QPainterPath& line, double width);
QPainterPath lines(std::initializer_list<std::pair<QPointF, QPointF>> segments, double width);
QPainterPath polyline(std::initializer_list<QPointF> points, double width);
QPainterPath roundedRect(double x, double y, double w, double h, double r);
QPainterPath circle(double cx, double cy, double r);
// A four-pointed star with concave sides.
QPainterPath star(double cx, double cy, double r);
// A speech bubble with its tail at the bottom left (mirrored when `right`).
QPainterPath bubble(double x, double y, double w, double h, bool right);
// The outline of a short text in the interface font, its ink centred on (cx, cy) and `height`
// units tall (the height of a capital).
QPainterPath text(const QString& s, double cx, double cy, double height, bool bold = true);

struct Glyph {
    double width;                                   // design width (height is 24)
    std::function<QPainterPath(double w)> outline;  // filled outline for a stroke width
};
using GlyphTable = std::map<std::string, Glyph, std::less<>>;

// The symbols of the answer tiles and their questions (outlined pictograms).
const GlyphTable& answerGlyphs();

}  // namespace scrivlet::kit::Symbols::shapes
