#pragma once
// The brand palette and the two drawn brand marks. Every panel and window takes its accent
// colours, raised-surface tints and chevrons from here, so the whole interface shares one orange
// accent and one set of light and dark surface tints.
//
// Each colour is made once, on first use, and kept for the life of the process; an alias returns
// the very same object as the colour it names.
#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QSizeF>
#include <vector>

#include "desktop/kit/Appearance.h"

class QPainter;

namespace scrivlet::kit {

// The image scale of every picture the kit makes ahead of drawing (template marks, tiles drawn
// to images, blurred pictures): two device pixels per point, the pinned render scale.
inline constexpr double kImageScale = 2.0;

// A transparent picture of `size` points at kImageScale, to draw into.
QImage blankImage(QSizeF size);

namespace Brand {

// Fixed colours.
const QColor& ember();          // #EE6A12, the brand orange
const QColor& emberLight();     // #FF9E3D
const QColor& emberDeep();      // #B04A06
const QColor& emberTextDark();  // #FF8A3D
const QColor& onEmber();        // white
const QColor& marigold();       // alias of ember
const QColor& onMarigold();     // alias of onEmber
const QColor& alert();          // #E5484D
const QColor& action();         // alias of ember
const QColor& actionHover();    // #DD5E0C
const QColor& actionPressed();  // #C9540A
const QColor& actionEdge();     // alias of emberDeep
const QColor& onAction();       // white
const QColor& hudVeil();        // white, alpha 0.76

// Colours that follow the appearance they are drawn in.
const DynamicColor& emberText();     // dark: emberTextDark; light: emberDeep
const DynamicColor& marigoldText();  // alias of emberText
const DynamicColor& alertText();     // dark: #FF7A7E; light: #CD2B31 (4.5:1 or more on the panels)
const DynamicColor& hudTrack();      // black 0.30 / 0.055
const DynamicColor& hudRaised();     // white 0.16 / 0.97
const DynamicColor& hudRaisedEdge(); // white 0.14 / black 0.10

// A drawn mark: open polylines stroked with round caps and joins. Coordinates are in points with
// the origin at the top left of the mark's box.
struct Mark {
    QSizeF size;
    double lineWidth = 0;
    std::vector<QPolygonF> strokes;
};

// One right-pointing chevron, (height × 5/16) wide.
Mark chevronShape(double height);
// Two chevrons side by side in a square box: the brand mark of the menu bar.
Mark menuBarMarkShape(double height);

// Strokes the mark with its top left corner at `origin`.
void draw(QPainter& p, const Mark& mark, QPointF origin, const QColor& color);

// Template images (black on transparent, at kImageScale) that their users tint.
QImage chevron(double height);
QImage menuBarMark(double height);

// A template image recoloured: every pixel keeps its alpha and takes the colour.
QImage tinted(const QImage& image, const QColor& color);

// The application's icon, `pixels` square at one device pixel per pixel: the menu-bar mark in
// white on an orange rounded tile, inset so it sits among the desktop's other icons. The desktop
// entry's PNGs are drawn with it.
QImage applicationIcon(int pixels);
// The same tile with a deep edge, for the tray: the orange alone fades into a light panel (under
// 3:1 on #f2f2f2), the edge stands at 3:1 or more on light and black panels alike.
QImage trayIcon(int pixels);

}  // namespace Brand
}  // namespace scrivlet::kit
