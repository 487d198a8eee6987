#include "desktop/kit/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "desktop/kit/Brand.h"
#include "desktop/kit/SymbolShapes.h"

namespace scrivlet::kit::Symbols {

namespace {

using namespace shapes;

const std::map<std::string, Glyph, std::less<>>& glyphs() {
    static const std::map<std::string, Glyph, std::less<>> table = {
        {"doc.text.fill",
         {20,
          [](double w) {
              QPainterPath page;
              page.moveTo(2, 3);
              page.quadTo(2, 1, 4, 1);
              page.lineTo(12.5, 1);
              page.lineTo(18, 6.5);
              page.lineTo(18, 21);
              page.quadTo(18, 23, 16, 23);
              page.lineTo(4, 23);
              page.quadTo(2, 23, 2, 21);
              page.closeSubpath();
              const double t = w * 0.65;
              return page.subtracted(lines({{{6, 11}, {14, 11}}, {{6, 15}, {14, 15}}, {{6, 19}, {11, 19}}}, t))
                  .subtracted(polyline({{12, 1}, {12, 7}, {18.5, 7}}, t * 0.8));
          }}},
        {"envelope.fill",
         {26,
          [](double w) {
              return roundedRect(1, 4, 24, 17, 3).subtracted(polyline({{2.5, 6}, {13, 14}, {23.5, 6}}, w * 0.7));
          }}},
        {"sparkle", {24, [](double) { return star(12, 12, 11); }}},
        {"sparkle.magnifyingglass",
         {24,
          [](double w) {
              QPainterPath lens = stroked(circle(10, 10, 7.5).toReversed(), w);
              QPainterPath handle = lines({{{15.5, 15.5}, {22, 22}}}, w * 1.3);
              return lens.united(handle).united(star(10, 10, 4.5));
          }}},
        {"bubble.left.fill", {24, [](double) { return bubble(1, 2, 22, 17, false); }}},
        {"asterisk",
         {24,
          [](double w) {
              const double r = 10;
              QPainterPath p;
              for (int i = 0; i < 3; ++i) {
                  const double a = (90 + 60.0 * i) * M_PI / 180;
                  p.moveTo(12 + r * std::cos(a), 12 - r * std::sin(a));
                  p.lineTo(12 - r * std::cos(a), 12 + r * std::sin(a));
              }
              return stroked(p, w * 1.2);
          }}},
        {"sailboat.fill",
         {24,
          [](double) {
              QPainterPath p;
              p.moveTo(11, 1);
              p.lineTo(11, 16);
              p.lineTo(3, 16);
              p.closeSubpath();
              p.moveTo(13, 3);
              p.quadTo(20, 9, 20, 16);
              p.lineTo(13, 16);
              p.closeSubpath();
              p.moveTo(1, 18);
              p.lineTo(23, 18);
              p.quadTo(20, 23, 16, 23);
              p.lineTo(8, 23);
              p.quadTo(4, 23, 1, 18);
              p.closeSubpath();
              return p;
          }}},
        {"number",
         {24,
          [](double w) {
              return lines({{{9, 2}, {7, 22}}, {{17, 2}, {15, 22}}, {{3, 8}, {21, 8}}, {{3, 16}, {21, 16}}}, w);
          }}},
        {"phone.fill",
         {24,
          [](double) {
              // A handset lying on its side: ear cup top left, mouthpiece bottom right.
              QPainterPath p;
              p.moveTo(5, 1.5);
              p.cubicTo(3, 2, 1.5, 4, 2, 7);
              p.cubicTo(3.5, 15, 9, 20.5, 17, 22);
              p.cubicTo(20, 22.5, 22, 21, 22.5, 19);
              p.lineTo(22.5, 16.5);
              p.lineTo(17, 14.5);
              p.lineTo(14.5, 16.5);
              p.cubicTo(11.5, 15, 9, 12.5, 7.5, 9.5);
              p.lineTo(9.5, 7);
              p.lineTo(7.5, 1.5);
              p.closeSubpath();
              return p;
          }}},
        {"message.fill",
         {24,
          [](double) {
              QPainterPath body;
              body.addEllipse(QRectF(1, 2, 22, 18));
              QPainterPath tail;
              tail.moveTo(4.5, 15);
              tail.quadTo(4, 20.5, 1, 22.5);
              tail.quadTo(6.5, 22.5, 10, 19);
              tail.closeSubpath();
              return body.united(tail);
          }}},
        {"person.2.fill",
         {28,
          [](double) {
              QPainterPath p = circle(10, 7, 4.5).united(circle(20, 6, 3.8));
              QPainterPath shoulders;
              shoulders.addRoundedRect(QRectF(1.5, 13.5, 17, 9), 4.5, 4.5);
              QPainterPath back;
              back.addRoundedRect(QRectF(15, 11.5, 12, 9), 4, 4);
              return back.subtracted(circle(10, 16, 9.5)).united(p).united(shoulders);
          }}},
        {"person.3.fill",
         {30,
          [](double) {
              // The middle person in front, one on each side half behind.
              QPainterPath front = circle(15, 7, 4.3);
              QPainterPath body;
              body.addRoundedRect(QRectF(7.5, 13.5, 15, 9), 4.5, 4.5);
              front = front.united(body);
              QPainterPath sides = circle(5.5, 8, 3.4).united(circle(24.5, 8, 3.4));
              QPainterPath left;
              left.addRoundedRect(QRectF(0.5, 13, 10, 8), 3.5, 3.5);
              QPainterPath right;
              right.addRoundedRect(QRectF(19.5, 13, 10, 8), 3.5, 3.5);
              sides = sides.united(left).united(right).subtracted(circle(15, 16, 9.5));
              return sides.united(front);
          }}},
        {"paperplane.fill",
         {24,
          [](double w) {
              QPainterPath p;
              p.moveTo(22.5, 1.5);
              p.lineTo(1.5, 10.5);
              p.lineTo(9, 13.5);
              p.lineTo(12, 22.5);
              p.closeSubpath();
              return p.subtracted(lines({{{9.5, 13}, {20, 4}}}, w * 0.55));
          }}},
        {"ellipsis",
         {24, [](double w) { return circle(4, 12, 1.2 + w * 0.6).united(circle(12, 12, 1.2 + w * 0.6)).united(circle(20, 12, 1.2 + w * 0.6)); }}},
        {"cpu",
         {24,
          [](double w) {
              QPainterPath chip = stroked(roundedRect(5, 5, 14, 14, 2.5), w);
              chip = chip.united(roundedRect(9, 9, 6, 6, 1));
              QPainterPath pins;
              for (double c : {9.0, 12.0, 15.0}) {
                  pins.moveTo(c, 1.5);
                  pins.lineTo(c, 4);
                  pins.moveTo(c, 20);
                  pins.lineTo(c, 22.5);
                  pins.moveTo(1.5, c);
                  pins.lineTo(4, c);
                  pins.moveTo(20, c);
                  pins.lineTo(22.5, c);
              }
              return chip.united(stroked(pins, w * 0.8));
          }}},
        {"chart.bar.fill",
         {24,
          [](double) {
              return roundedRect(2, 13, 5.5, 9, 1.5).united(roundedRect(9.25, 7, 5.5, 15, 1.5)).united(roundedRect(16.5, 2, 5.5, 20, 1.5));
          }}},
        {"sparkles", {24, [](double) { return star(9.5, 13.5, 8.5).united(star(19, 5, 4)).united(star(19.5, 19.5, 3)); }}},
        {"wand.and.stars",
         {24,
          [](double w) {
              return lines({{{3, 21}, {15, 9}}}, w * 1.2)
                  .united(star(18.5, 5.5, 4))
                  .united(star(8, 5, 2.8))
                  .united(star(19.5, 16, 2.8));
          }}},
        {"bubble.left.and.bubble.right.fill",
         {28,
          [](double w) {
              QPainterPath back = bubble(10, 1, 17, 13, true);
              QPainterPath front = bubble(1, 8, 17, 13, false);
              // A gap around the front bubble keeps the two apart.
              return back.subtracted(stroked(front, w * 1.2).united(front)).united(front);
          }}},
        {"list.bullet.rectangle.fill",
         {26,
          [](double w) {
              QPainterPath card = roundedRect(1, 3, 24, 18, 3.5);
              QPainterPath marks = circle(6.5, 8.5, 1.5).united(circle(6.5, 12, 1.5)).united(circle(6.5, 15.5, 1.5));
              return card.subtracted(marks).subtracted(
                  lines({{{10, 8.5}, {20, 8.5}}, {{10, 12}, {20, 12}}, {{10, 15.5}, {17, 15.5}}}, w * 0.7));
          }}},
        {"plus", {24, [](double w) { return lines({{{12, 3}, {12, 21}}, {{3, 12}, {21, 12}}}, w * 1.1); }}},
        {"calendar",
         {24,
          [](double w) {
              QPainterPath frame = stroked(roundedRect(2, 4, 20, 18, 3), w);
              QPainterPath band = roundedRect(2, 4, 20, 6, 3).united(QPainterPath([] {
                  QPainterPath r;
                  r.addRect(QRectF(2, 7, 20, 3));
                  return r;
              }()));
              QPainterPath rings = lines({{{7.5, 1.5}, {7.5, 5}}, {{16.5, 1.5}, {16.5, 5}}}, w);
              QPainterPath days;
              for (double y : {13.5, 17.5})
                  for (double x : {7.0, 12.0, 17.0}) days.addRoundedRect(QRectF(x - 1.3, y - 1.3, 2.6, 2.6), 0.6, 0.6);
              return frame.united(band).united(rings).united(days);
          }}},
        {"square.grid.2x2.fill",
         {24,
          [](double) {
              return roundedRect(2, 2, 9, 9, 2.2)
                  .united(roundedRect(13, 2, 9, 9, 2.2))
                  .united(roundedRect(2, 13, 9, 9, 2.2))
                  .united(roundedRect(13, 13, 9, 9, 2.2));
          }}},
        {"arrow.right.circle.fill",
         {24,
          [](double w) {
              return circle(12, 12, 11).subtracted(
                  polyline({{12.5, 7}, {17.5, 12}, {12.5, 17}}, w).united(lines({{{6.5, 12}, {17, 12}}}, w)));
          }}},
        {"slider.horizontal.3",
         {24,
          [](double w) {
              QPainterPath rails = lines({{{2, 5}, {22, 5}}, {{2, 12}, {22, 12}}, {{2, 19}, {22, 19}}}, w * 0.8);
              QPainterPath knobs = circle(15, 5, 2.8).united(circle(8, 12, 2.8)).united(circle(17, 19, 2.8));
              return rails.united(knobs);
          }}},
        {"paperclip",
         {24,
          [](double w) {
              QPainterPath p;
              p.moveTo(15.5, 7);
              p.lineTo(15.5, 17);
              p.arcTo(QRectF(8.5, 13.5, 7, 7), 0, -180);
              p.lineTo(8.5, 5.5);
              p.arcTo(QRectF(8.5, 1, 10, 10), 180, -180);
              p.lineTo(18.5, 18);
              p.arcTo(QRectF(5.5, 12, 13, 11), 0, -180);
              p.lineTo(5.5, 8);
              return stroked(p, w * 0.85);
          }}},
        {"lock.shield.fill",
         {24,
          [](double w) {
              QPainterPath shield;
              shield.moveTo(12, 1);
              shield.quadTo(16.5, 3.5, 21, 4);
              shield.cubicTo(21, 15, 17.5, 20, 12, 23);
              shield.cubicTo(6.5, 20, 3, 15, 3, 4);
              shield.quadTo(7.5, 3.5, 12, 1);
              shield.closeSubpath();
              QPainterPath lock = roundedRect(8, 11, 8, 6.5, 1.2);
              QPainterPath shackle;
              shackle.moveTo(9.8, 11.5);
              shackle.lineTo(9.8, 9.5);
              shackle.arcTo(QRectF(9.8, 7.3, 4.4, 4.4), 180, -180);
              shackle.lineTo(14.2, 11.5);
              return shield.subtracted(lock.united(stroked(shackle, w * 0.6)));
          }}},
        {"flame.fill",
         {20,
          [](double) {
              // A tongue of flame leaning a little right, with a small lick on its left shoulder.
              QPainterPath p;
              p.moveTo(11, 0.5);
              p.cubicTo(12, 5, 19, 8.5, 19, 15);
              p.cubicTo(19, 20.2, 15, 23.5, 10, 23.5);
              p.cubicTo(5, 23.5, 1, 20.2, 1, 15.5);
              p.cubicTo(1, 11.5, 3.5, 8.5, 5.5, 7);
              p.cubicTo(5.5, 9.5, 6.5, 11, 8, 12);
              p.cubicTo(8.5, 7.5, 10.5, 4.5, 11, 0.5);
              p.closeSubpath();
              return p;
          }}},
        {"square.grid.2x2",
         {24,
          [](double w) {
              const double t = w * 0.85;
              return stroked(roundedRect(2.5, 2.5, 8, 8, 2), t)
                  .united(stroked(roundedRect(13.5, 2.5, 8, 8, 2), t))
                  .united(stroked(roundedRect(2.5, 13.5, 8, 8, 2), t))
                  .united(stroked(roundedRect(13.5, 13.5, 8, 8, 2), t));
          }}},
        {"chart.bar",
         {24,
          [](double w) {
              const double t = w * 0.85;
              return stroked(roundedRect(2.5, 13.5, 5, 8.5, 1.3), t)
                  .united(stroked(roundedRect(9.5, 7.5, 5, 14.5, 1.3), t))
                  .united(stroked(roundedRect(16.5, 2, 5, 20, 1.3), t));
          }}},
        {"pencil.and.scribble",
         {24,
          [](double w) {
              // A pencil leaning right over a loose wave of writing.
              QPainterPath pencil;
              pencil.moveTo(17, 1.5);
              pencil.lineTo(21.5, 6);
              pencil.lineTo(10, 17.5);
              pencil.lineTo(4.5, 19);
              pencil.lineTo(6, 13.5);
              pencil.closeSubpath();
              QPainterPath body = stroked(pencil, w * 0.85).united(lines({{{14.5, 4}, {19, 8.5}}}, w * 0.85));
              QPainterPath scribble;
              scribble.moveTo(2, 22.5);
              scribble.cubicTo(5, 20, 7, 24.5, 10, 22.5);
              scribble.cubicTo(13, 20.5, 15, 24.5, 18, 22.5);
              scribble.lineTo(22, 22);
              return body.united(stroked(scribble, w * 0.75));
          }}},
        {"person.3.fill",
         {32,
          [](double) {
              // Three people: the one in front in the middle, two a little behind on either side.
              QPainterPath front = circle(16, 7, 4.5);
              QPainterPath frontBody;
              frontBody.addRoundedRect(QRectF(8, 13.5, 16, 9), 4.5, 4.5);
              QPainterPath gap = circle(16, 7, 6).united([] {
                  QPainterPath r;
                  r.addRoundedRect(QRectF(6.5, 12, 19, 12), 5.5, 5.5);
                  return r;
              }());
              QPainterPath side = circle(6.5, 8, 3.6).united(circle(25.5, 8, 3.6));
              QPainterPath sideBodies;
              sideBodies.addRoundedRect(QRectF(1, 13.5, 11, 8), 3.8, 3.8);
              sideBodies.addRoundedRect(QRectF(20, 13.5, 11, 8), 3.8, 3.8);
              return side.united(sideBodies).subtracted(gap).united(front).united(frontBody);
          }}},
        {"gearshape",
         {24,
          [](double w) {
              // A wheel of eight rounded teeth around a hub.
              QPainterPath teeth;
              for (int i = 0; i < 8; ++i) {
                  QPainterPath tooth;
                  tooth.addRoundedRect(QRectF(-2.4, -11, 4.8, 6), 1.2, 1.2);
                  QTransform t;
                  t.translate(12, 12);
                  t.rotate(45.0 * i);
                  teeth = teeth.united(t.map(tooth));
              }
              // Drawn in outline: the rim of the toothed wheel and the ring of its hub.
              const QPainterPath wheel = circle(12, 12, 7.8).united(teeth).simplified();
              return stroked(wheel, w * 0.8).united(stroked(circle(12, 12, 3.3), w * 0.8));
          }}},
        // An application without an icon of its own: an app tile's outline around four dots, so it
        // does not pass for an empty check box.
        {"app",
         {24,
          [](double w) {
              return stroked(roundedRect(3, 3, 18, 18, 5), w * 0.85)
                  .united(circle(9, 9, 1.7))
                  .united(circle(15, 9, 1.7))
                  .united(circle(9, 15, 1.7))
                  .united(circle(15, 15, 1.7));
          }}},
        {"circle", {24, [](double w) { return stroked(circle(12, 12, 10.5), w * 0.85); }}},
        {"xmark", {24, [](double w) { return lines({{{5, 5}, {19, 19}}, {{19, 5}, {5, 19}}}, w * 1.1); }}},
        {"checkmark", {24, [](double w) { return polyline({{3.5, 12.5}, {9.5, 19}, {20.5, 5}}, w * 1.2); }}},
        {"plus.circle.fill",
         {24, [](double w) { return circle(12, 12, 11).subtracted(lines({{{12, 6.5}, {12, 17.5}}, {{6.5, 12}, {17.5, 12}}}, w)); }}},
        {"checkmark.circle.fill",
         {24, [](double w) { return circle(12, 12, 11).subtracted(polyline({{6.5, 12.5}, {10.5, 16.5}, {17.5, 8}}, w)); }}},
        {"exclamationmark.triangle.fill",
         {26,
          [](double w) {
              QPainterPath triangle;
              triangle.moveTo(13, 1.5);
              triangle.lineTo(25, 22.5);
              triangle.lineTo(1, 22.5);
              triangle.closeSubpath();
              QPainterPath rounded = stroked(triangle, 2).united(triangle);
              return rounded.subtracted(lines({{{13, 8}, {13, 14.5}}}, w * 1.1).united(circle(13, 18.5, w * 0.75)));
          }}},
        {"xmark.circle.fill",
         {24, [](double w) { return circle(12, 12, 11).subtracted(lines({{{8, 8}, {16, 16}}, {{16, 8}, {8, 16}}}, w)); }}},
        {"pencil",
         {24,
          [](double w) {
              // A pencil leaning right, its point at the bottom left.
              QPainterPath body;
              body.moveTo(16.5, 3);
              body.lineTo(21, 7.5);
              body.lineTo(8.5, 20);
              body.lineTo(3, 21);
              body.lineTo(4, 15.5);
              body.closeSubpath();
              return stroked(body, w * 0.8).united(lines({{{13.5, 6}, {18, 10.5}}}, w * 0.8));
          }}},
        {"circle.dashed",
         {24,
          [](double w) {
              // Twelve short arcs around the circle.
              QPainterPath ring;
              for (int i = 0; i < 12; ++i) {
                  QPainterPath dash;
                  dash.arcMoveTo(QRectF(2, 2, 20, 20), i * 30.0 + 6);
                  dash.arcTo(QRectF(2, 2, 20, 20), i * 30.0 + 6, 18);
                  ring = ring.united(stroked(dash, w));
              }
              return ring;
          }}},
        {"person.crop.circle",
         {24,
          [](double w) {
              QPainterPath face = circle(12, 12, 11);
              QPainterPath inside = circle(12, 12, 11 - w);
              QPainterPath shoulders;
              shoulders.addEllipse(QRectF(4.5, 15, 15, 12));
              QPainterPath figure = circle(12, 9.5, 4).united(shoulders.intersected(inside));
              // The outline ring, and the figure cut out of nothing: drawn filled inside the ring.
              return face.subtracted(inside).united(figure);
          }}},
        {"bubble.left.and.text.bubble.right",
         {28,
          [](double w) {
              QPainterPath back = bubble(11, 1, 16, 13, true);
              QPainterPath front = bubble(1, 8, 17, 13, false);
              QPainterPath lines2 = lines({{{15, 5.5}, {23, 5.5}}, {{15, 9}, {21, 9}}}, w * 0.6);
              return back.subtracted(lines2).subtracted(stroked(front, w * 1.2).united(front)).united(
                  stroked(front, w).intersected(front));
          }}},
        {"envelope",
         {26,
          [](double w) {
              const double t = w * 0.85;
              return stroked(roundedRect(2, 5, 22, 15, 2.5), t).united(polyline({{3, 6.5}, {13, 14}, {23, 6.5}}, t));
          }}},
        {"doc.text",
         {20,
          [](double w) {
              const double t = w * 0.8;
              QPainterPath page;
              page.moveTo(12.5, 1.5);
              page.lineTo(4, 1.5);
              page.quadTo(2.5, 1.5, 2.5, 3);
              page.lineTo(2.5, 21);
              page.quadTo(2.5, 22.5, 4, 22.5);
              page.lineTo(16, 22.5);
              page.quadTo(17.5, 22.5, 17.5, 21);
              page.lineTo(17.5, 6.5);
              page.closeSubpath();
              return stroked(page, t)
                  .united(polyline({{12.5, 1.5}, {12.5, 6.5}, {17.5, 6.5}}, t))
                  .united(lines({{{6, 11}, {14, 11}}, {{6, 14.5}, {14, 14.5}}, {{6, 18}, {11, 18}}}, t * 0.85));
          }}},
        {"message",
         {24,
          [](double w) {
              QPainterPath body;
              body.addEllipse(QRectF(2, 2.5, 20, 16.5));
              QPainterPath tail;
              tail.moveTo(5, 15);
              tail.quadTo(4.5, 19.5, 2, 21.5);
              tail.quadTo(7, 21.5, 10, 18.5);
              return stroked(body.united(tail).simplified(), w * 0.85);
          }}},
        {"bubble.left.and.bubble.right",
         {28,
          [](double w) {
              const double t = w * 0.8;
              QPainterPath front = bubble(1.5, 9, 16, 12, false);
              QPainterPath back = stroked(bubble(10.5, 1.5, 16, 12, true), t).subtracted(front);
              return back.united(stroked(front, t));
          }}},
        {"trash.slash",
         {24,
          [](double w) {
              const double t = w * 0.8;
              QPainterPath can;
              can.moveTo(5, 7);
              can.lineTo(6.3, 20.5);
              can.quadTo(6.5, 22.5, 8.5, 22.5);
              can.lineTo(15.5, 22.5);
              can.quadTo(17.5, 22.5, 17.7, 20.5);
              can.lineTo(19, 7);
              QPainterPath lid = lines({{{3, 6}, {21, 6}}}, t).united(polyline({{9, 6}, {9.5, 2.5}, {14.5, 2.5}, {15, 6}}, t));
              QPainterPath drawn = stroked(can, t).united(lid);
              // The slash, with a gap cut round it so it reads over the can.
              QPainterPath slash = lines({{{2.5, 2.5}, {21.5, 21.5}}}, t);
              return drawn.subtracted(lines({{{2.5, 2.5}, {21.5, 21.5}}}, t * 2.6)).united(slash);
          }}},
        {"brain",
         {24,
          [](double w) {
              const double t = w * 0.8;
              // Two lobes seen from above, a furrow down the middle and a fold in each.
              QPainterPath left;
              left.moveTo(11.5, 3.5);
              left.cubicTo(9, 1, 4.5, 2.5, 4.5, 6);
              left.cubicTo(1.5, 7, 1.5, 11.5, 3.5, 12.5);
              left.cubicTo(1.5, 14.5, 2.5, 19, 6, 19);
              left.cubicTo(7, 22.5, 11, 22.5, 11.5, 20);
              QPainterPath right;
              right.moveTo(12.5, 3.5);
              right.cubicTo(15, 1, 19.5, 2.5, 19.5, 6);
              right.cubicTo(22.5, 7, 22.5, 11.5, 20.5, 12.5);
              right.cubicTo(22.5, 14.5, 21.5, 19, 18, 19);
              right.cubicTo(17, 22.5, 13, 22.5, 12.5, 20);
              QPainterPath folds;
              folds.moveTo(4.5, 6);
              folds.cubicTo(6, 7.5, 8, 7.5, 8.5, 9.5);
              folds.moveTo(19.5, 6);
              folds.cubicTo(18, 7.5, 16, 7.5, 15.5, 9.5);
              folds.moveTo(3.5, 12.5);
              folds.cubicTo(5.5, 13.5, 7.5, 13, 8.5, 14.5);
              folds.moveTo(20.5, 12.5);
              folds.cubicTo(18.5, 13.5, 16.5, 13, 15.5, 14.5);
              return stroked(left, t)
                  .united(stroked(right, t))
                  .united(lines({{{12, 3.5}, {12, 20.5}}}, t))
                  .united(stroked(folds, t * 0.85));
          }}},
        {"person.fill",
         {24,
          [](double) {
              QPainterPath shoulders;
              shoulders.addRoundedRect(QRectF(3, 13.5, 18, 9.5), 5, 5);
              return circle(12, 6.5, 5).united(shoulders);
          }}},
        {"person",
         {24,
          [](double w) {
              const double t = w * 0.85;
              QPainterPath shoulders;
              shoulders.moveTo(3.5, 22);
              shoulders.lineTo(3.5, 19);
              shoulders.cubicTo(3.5, 15.5, 6.5, 14, 12, 14);
              shoulders.cubicTo(17.5, 14, 20.5, 15.5, 20.5, 19);
              shoulders.lineTo(20.5, 22);
              shoulders.closeSubpath();
              return stroked(circle(12, 6.5, 4.5), t).united(stroked(shoulders, t));
          }}},
        {"chevron.right", {14, [](double w) { return polyline({{4.5, 3}, {10, 12}, {4.5, 21}}, w * 1.2); }}},
        {"arrow.uturn.backward",
         {24,
          [](double w) {
              QPainterPath turn;
              turn.moveTo(5, 9);
              turn.lineTo(14, 9);
              turn.arcTo(QRectF(9, 9, 10, 10), 90, -180);
              turn.lineTo(9, 19);
              return stroked(turn, w).united(polyline({{9.5, 4.5}, {5, 9}, {9.5, 13.5}}, w));
          }}},
    };
    return table;
}

const Glyph* find(std::string_view name) {
    for (const GlyphTable* table : {&glyphs(), &answerGlyphs()}) {
        auto it = table->find(name);
        if (it != table->end()) return &it->second;
    }
    return nullptr;
}

}  // namespace

bool has(std::string_view name) { return find(name) != nullptr; }

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const GlyphTable* table : {&glyphs(), &answerGlyphs()})
        for (const auto& [name, glyph] : *table) out.push_back(name);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QSizeF size(std::string_view name, double pointSize) {
    const Glyph* g = find(name);
    if (!g) return {};
    return QSizeF(pointSize * g->width / kDesignHeight, pointSize);
}

namespace {

// A glyph's outline at a stroke width, made once for the process: strokes and boolean path
// operations cost far more than filling the outline, and every paint of a symbol asks for one.
// (Glyphs and weights are few, so what is kept is bounded.)
QPainterPath designOutline(const Glyph& glyph, double stroke) {
    static std::mutex mutex;
    static std::map<std::pair<const Glyph*, double>, QPainterPath> made;
    const std::pair key(&glyph, stroke);
    {
        std::lock_guard lock(mutex);
        if (auto it = made.find(key); it != made.end()) return it->second;
    }
    QPainterPath outline = glyph.outline(stroke);
    std::lock_guard lock(mutex);
    return made.emplace(key, std::move(outline)).first->second;
}

}  // namespace

QPainterPath path(std::string_view name, const QRectF& rect, Weight weight) {
    const Glyph* g = find(name);
    if (!g || rect.isEmpty()) return {};
    // Boolean path operations answer odd-even outlines whose holes are the cut-out lines and
    // marks; keep their fill rule.
    const QPainterPath design = designOutline(*g, strokeFor(weight));
    QTransform t;
    t.translate(rect.x(), rect.y());
    t.scale(rect.width() / g->width, rect.height() / kDesignHeight);
    return t.map(design);
}

void draw(QPainter& p, std::string_view name, const QRectF& rect, const QColor& color, Weight weight) {
    const QPainterPath outline = path(name, rect, weight);
    if (outline.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(outline, color);
    p.restore();
}

void drawCentered(QPainter& p, std::string_view name, QPointF centre, double pointSize, const QColor& color,
                  Weight weight) {
    const QSizeF s = size(name, pointSize);
    draw(p, name, QRectF(centre.x() - s.width() / 2, centre.y() - s.height() / 2, s.width(), s.height()), color, weight);
}

std::optional<QImage> image(std::string_view name, double pointSize, Weight weight, const QColor& color) {
    if (!has(name)) return std::nullopt;
    const QSizeF s = size(name, pointSize);
    QImage img = blankImage(s);
    QPainter p(&img);
    draw(p, name, QRectF(QPointF(0, 0), s), color, weight);
    return img;
}

}  // namespace scrivlet::kit::Symbols
