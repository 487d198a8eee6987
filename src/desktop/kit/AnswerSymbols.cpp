// The outlined pictograms of the quiz's answer tiles and the rule categories: drawn from strokes
// of width `w` in the 24-unit design box, like the rest of the set.
#include <QTransform>
#include <cmath>
#include <numbers>

#include "desktop/kit/SymbolShapes.h"

namespace scrivlet::kit::Symbols::shapes {
namespace {

// The values are centre and radius in design units: 12, 12, 10 spans 2 to 22, which leaves 2 units
// of the 24-unit box on each side for the stroke.
QPainterPath ring(double cx, double cy, double r, double w) { return stroked(circle(cx, cy, r), w); }

QPainterPath outlined(const QPainterPath& shape, double w) { return stroked(shape, w); }

// Angles follow Qt's arcs: 0 is at three o'clock, positive sweeps run counter-clockwise on screen
// and negative ones clockwise.
QPainterPath arc(const QRectF& box, double startDeg, double sweepDeg, double w) {
    QPainterPath p;
    // Starts the path on the arc itself. Without it arcTo would first draw a straight line from
    // (0, 0) to the arc's start.
    p.arcMoveTo(box, startDeg);
    p.arcTo(box, startDeg, sweepDeg);
    return stroked(p, w);
}

// An arrow from a to b with a head of `head` units.
QPainterPath arrow(QPointF a, QPointF b, double head, double w) {
    // Direction of the shaft, measured with y pointing down. When a and b coincide atan2 gives 0,
    // so the head points right.
    const double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
    // Half the opening of the head in radians, about 43° to each side of the shaft. For arrow({3,
    // 12}, {21, 12}, 7) the barbs end near (15.9, 16.8) and (15.9, 7.2).
    const double spread = 0.75;
    const QPointF left(b.x() - head * std::cos(angle - spread), b.y() - head * std::sin(angle - spread));
    const QPointF right(b.x() - head * std::cos(angle + spread), b.y() - head * std::sin(angle + spread));
    QPainterPath p;
    p.moveTo(a);
    p.lineTo(b);
    // The head is a subpath of its own, drawn barb, tip, barb in one go, so that its two sides
    // join at the tip instead of being separate strokes.
    p.moveTo(left);
    p.lineTo(b);
    p.lineTo(right);
    return stroked(p, w);
}

// Text lines left-aligned from x, at the given ys and lengths.
QPainterPath textLines(double x, std::initializer_list<std::pair<double, double>> rows, double w) {
    // Each row is y first, then length: x = 8 with {13, 8} draws from (8, 13) to (16, 13). Without
    // rows the result is an empty path.
    QPainterPath all;
    for (const auto& [y, length] : rows) all = all.united(lines({{{x, y}, {x + length, y}}}, w));
    return all;
}

// The flap starts and ends one unit inside the body's sides and dips to (12, 13), just below the
// body's middle at y = 12.
QPainterPath envelope(double w) {
    return outlined(roundedRect(2, 5, 20, 14, 2.5), w).united(polyline({{3, 6.5}, {12, 13}, {21, 6.5}}, w));
}

// `top` is the y that all heights are measured from, and cx the axis of symmetry. Only the
// geometry takes `scale`, while w is passed on unchanged, so small and large figures keep the same
// line weight. person(12, 2, 1.05, w) puts the head's centre at y = 8.3 and the shoulders' ends at
// y = 21.95.
QPainterPath person(double cx, double top, double scale, double w) {
    QPainterPath shoulders;
    shoulders.moveTo(cx - 7 * scale, top + 19 * scale);
    // Both control points lie at top + 12, so the curve peaks at top + 13.75 (in units of scale),
    // clear of the head, whose circle ends at top + 10. The path stays open at the bottom.
    shoulders.cubicTo(cx - 7 * scale, top + 12 * scale, cx + 7 * scale, top + 12 * scale, cx + 7 * scale, top + 19 * scale);
    return ring(cx, top + 6 * scale, 4 * scale, w).united(stroked(shoulders, w));
}

QPainterPath hand(double w) {
    // An open palm: four fingers and a thumb over a rounded heel.
    QPainterPath palm;
    // Runs from the left edge down, round the heel and up the right edge to (19, 8).
    palm.moveTo(6, 12);
    palm.lineTo(6, 16);
    palm.cubicTo(6, 20, 9, 22.5, 13, 22.5);
    palm.cubicTo(17, 22.5, 19, 20, 19, 16);
    palm.lineTo(19, 8);
    QPainterPath fingers;
    // The middle finger is the longest and reaches y = 2.5, the other two stop at 4. The exact
    // comparison works because 11.5 is the very literal in the list. Changing one means changing
    // both, or all three get the same length.
    for (double x : {8.0, 11.5, 15.0}) {
        fingers.moveTo(x, 13);
        fingers.lineTo(x, x == 11.5 ? 2.5 : 4);
    }
    fingers.moveTo(19, 8);
    fingers.lineTo(19, 13);
    QPainterPath thumb;
    thumb.moveTo(6, 15);
    thumb.lineTo(3.5, 11.5);
    return stroked(palm, w).united(stroked(fingers, w)).united(stroked(thumb, w));
}

// Turns the path about a pivot, by default the centre of a 24-unit box. Positive degrees turn
// clockwise on screen, as y points down: 90 takes (12, 2) to (22, 12).
QPainterPath rotated(const QPainterPath& p, double degrees, QPointF about = {12, 12}) {
    QTransform t;
    // QTransform applies the call made last to the points first: the pivot moves to the origin,
    // the turn happens there, and the pivot moves back. In another order the shape would swing
    // round (0, 0) and leave its box.
    t.translate(about.x(), about.y());
    t.rotate(degrees);
    t.translate(-about.x(), -about.y());
    return t.map(p);
}

// Starts at the top where the dog-ear begins and goes round counter-clockwise, with three corners
// rounded by quadratic curves of 1.5 units.
QPainterPath docPage(double w) {
    QPainterPath page;
    page.moveTo(13, 2);
    page.lineTo(5.5, 2);
    page.quadTo(4, 2, 4, 3.5);
    page.lineTo(4, 20.5);
    page.quadTo(4, 22, 5.5, 22);
    page.lineTo(18.5, 22);
    page.quadTo(20, 22, 20, 20.5);
    page.lineTo(20, 9);
    // Closing draws the missing side, the diagonal from (20, 9) back to (13, 2) that cuts off the
    // top right corner.
    page.closeSubpath();
    // The fold's two lines complete a triangle with that diagonal. They start and end half a unit
    // inside it and are thinner than the outline.
    return stroked(page, w).united(polyline({{13, 2.5}, {13, 9}, {19.5, 9}}, w * 0.8));
}

// Shared by the bubbles that carry a mark or text. The body is 15 high from y = 3, so its middle
// is at (12, 10.5), where the "!" and "?" are placed.
QPainterPath roundBubble(double w) { return outlined(bubble(2, 3, 20, 15, false), w); }

}  // namespace

// Gives the glyphs by symbol name, each with its design width and a function that builds the path
// for a stroke width. The width has to fit the coordinates used: "textformat.abc" is 30 wide and
// centres its text on x = 15.
const GlyphTable& answerGlyphs() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. The entries hold functions, so no path is made before one of them is called.
    static const GlyphTable table = {
        {"1.circle", {24, [](double w) { return ring(12, 12, 10, w).united(text("1", 12, 12, 10.5)); }}},
        {"arrow.down.right.and.arrow.up.left",
         {24, [](double w) { return arrow({3, 3}, {10.5, 10.5}, 5, w).united(arrow({21, 21}, {13.5, 13.5}, 5, w)); }}},
        {"arrow.right", {24, [](double w) { return arrow({3, 12}, {21, 12}, 7, w); }}},
        {"arrow.right.circle", {24, [](double w) { return ring(12, 12, 10, w).united(arrow({7, 12}, {17, 12}, 4.5, w)); }}},
        {"arrow.right.to.line",
         {24, [](double w) { return arrow({2.5, 12}, {16, 12}, 6, w).united(lines({{{21, 4}, {21, 20}}}, w)); }}},
        {"arrow.triangle.branch",
         {24,
          [](double w) {
              // The second moveTo goes back to the junction at (12, 13), so the right arm starts
              // there and not at the end of the left one. The two polylines add the open
              // arrowheads.
              QPainterPath fork;
              fork.moveTo(12, 22);
              fork.lineTo(12, 13);
              fork.lineTo(6, 6);
              fork.moveTo(12, 13);
              fork.lineTo(18, 6);
              return stroked(fork, w)
                  .united(polyline({{4, 9}, {5, 4}, {10, 4}}, w))
                  .united(polyline({{14, 4}, {19, 4}, {20, 9}}, w));
          }}},
        {"arrow.up.to.line", {24, [](double w) { return arrow({12, 21}, {12, 8}, 6, w).united(lines({{{4, 3}, {20, 3}}}, w)); }}},
        {"at", {24, [](double) { return text("@", 12, 13, 17, false); }}},
        {"bolt",
         {20,
          [](double w) {
              // The outline maps onto itself under a half turn about (10, 12), the middle of the
              // 20-unit width. Moving one corner calls for moving its opposite: (12, 1.5) belongs
              // to (8, 22.5).
              QPainterPath bolt;
              bolt.moveTo(12, 1.5);
              bolt.lineTo(3, 13.5);
              bolt.lineTo(9.5, 13.5);
              bolt.lineTo(8, 22.5);
              bolt.lineTo(17, 10.5);
              bolt.lineTo(10.5, 10.5);
              bolt.closeSubpath();
              return stroked(bolt, w);
          }}},
        {"briefcase",
         {24,
          [](double w) {
              // The handle is open at the bottom, as its ends stand on the body's top edge at y =
              // 7.
              return outlined(roundedRect(2, 7, 20, 14, 2.5), w)
                  .united(polyline({{8.5, 7}, {8.5, 4}, {15.5, 4}, {15.5, 7}}, w))
                  .united(lines({{{2.5, 13}, {21.5, 13}}}, w * 0.8));
          }}},
        {"bubble.left", {24, [](double w) { return roundBubble(w); }}},
        {"bubble.left.and.bubble.right",
         {28,
          [](double w) {
              QPainterPath back = bubble(11, 1.5, 15.5, 12, true);
              QPainterPath front = bubble(1.5, 8.5, 16, 12.5, false);
              // Subtracts the whole front shape, not just its stroke, so nothing of the back
              // bubble shows inside the front one. The front's stroke has to be added afterwards,
              // or the cut would take part of it away.
              return stroked(back, w).subtracted(front).united(stroked(front, w));
          }}},
        {"building.2",
         {24,
          [](double w) {
              QPainterPath windows = lines({{{6.5, 8}, {9.5, 8}}, {{6.5, 12}, {9.5, 12}}, {{6.5, 16}, {9.5, 16}},
                                            {{16, 13}, {18, 13}}, {{16, 17}, {18, 17}}},
                                           w * 0.7);
              // The lower building has no left side of its own: its polyline starts and ends at x
              // = 13, the right wall of the taller one.
              return outlined(roundedRect(3, 3, 10, 19, 1), w)
                  .united(polyline({{13, 9}, {21, 9}, {21, 22}, {13, 22}}, w))
                  .united(windows);
          }}},
        {"building.columns",
         {24,
          [](double w) {
              QPainterPath roof;
              roof.moveTo(2.5, 8.5);
              roof.lineTo(12, 2.5);
              roof.lineTo(21.5, 8.5);
              roof.closeSubpath();
              return stroked(roof, w)
                  .united(lines({{{6, 11.5}, {6, 18}}, {{12, 11.5}, {12, 18}}, {{18, 11.5}, {18, 18}}}, w))
                  .united(lines({{{2.5, 21.5}, {21.5, 21.5}}}, w));
          }}},
        {"calendar.badge.exclamationmark",
         {26,
          [](double w) {
              QPainterPath cal = outlined(roundedRect(2, 4, 17, 17, 2.5), w)
                                     .united(lines({{{2.5, 9}, {18.5, 9}}, {{6.5, 2}, {6.5, 5.5}}, {{14.5, 2}, {14.5, 5.5}}}, w));
              // Clears a disc of radius 5.5 first and then sets the badge of radius 4.8 in it,
              // which leaves a gap of 0.7 units around the badge. The "!" is cut out of the badge,
              // so the background shows through it. The badge ends at x = 25.8, which is why this
              // glyph is 26 wide.
              return cal.subtracted(circle(21, 19, 5.5)).united(circle(21, 19, 4.8).subtracted(text("!", 21, 19, 6.5)));
          }}},
        {"checkmark.circle", {24, [](double w) { return ring(12, 12, 10, w).united(polyline({{7, 12.5}, {10.5, 16}, {17, 8.5}}, w)); }}},
        {"checkmark.seal",
         {24,
          [](double w) {
              QPainterPath seal;
              // Twelve teeth, each an outer and an inner point, 15° apart. The number must stay
              // even: the loop also visits i = 24, which returns to the start only if it gets the
              // outer radius as i = 0 does.
              const int points = 24;
              for (int i = 0; i <= points; ++i) {
                  const double a = i * 2 * std::numbers::pi / points;
                  const double r = i % 2 ? 9 : 10.5;
                  // Sine for x and minus cosine for y start at the top and go clockwise: i = 0
                  // gives (12, 1.5) and i = 6 gives (22.5, 12).
                  const QPointF pt(12 + r * std::sin(a), 12 - r * std::cos(a));
                  if (i == 0) seal.moveTo(pt);
                  else seal.lineTo(pt);
              }
              return stroked(seal, w * 0.9).united(polyline({{8, 12.5}, {11, 15.5}, {16.5, 9}}, w));
          }}},
        {"creditcard",
         {26,
          [](double w) {
              return outlined(roundedRect(2, 5, 22, 15, 2.5), w)
                  .united(lines({{{2.5, 10}, {23.5, 10}}}, w * 1.2))
                  .united(lines({{{6, 15.5}, {10, 15.5}}}, w));
          }}},
        {"cup.and.saucer",
         {24,
          [](double w) {
              QPainterPath cup;
              cup.moveTo(4, 5);
              cup.lineTo(4, 12);
              cup.cubicTo(4, 16, 7, 18, 10, 18);
              cup.cubicTo(13, 18, 16, 16, 16, 12);
              cup.lineTo(16, 5);
              cup.closeSubpath();
              // The handle starts at the top of its box and sweeps -180°, clockwise through (21,
              // 10), so only the right half of the circle is drawn.
              return stroked(cup, w)
                  .united(arc(QRectF(14, 6.5, 7, 7), 90, -180, w * 0.9))
                  .united(lines({{{2, 21.5}, {20, 21.5}}}, w));
          }}},
        {"doc.text",
         {24, [](double w) { return docPage(w).united(textLines(8, {{13, 8}, {16.5, 8}}, w * 0.8)); }}},
        {"envelope", {24, [](double w) { return envelope(w); }}},
        {"envelope.open",
         {24,
          [](double w) {
              QPainterPath body;
              body.moveTo(2, 10);
              body.lineTo(12, 3);
              body.lineTo(22, 10);
              body.lineTo(22, 21);
              body.lineTo(2, 21);
              body.closeSubpath();
              return stroked(body, w).united(polyline({{2.5, 10.5}, {12, 16}, {21.5, 10.5}}, w));
          }}},
        {"equal", {24, [](double w) { return lines({{{4, 9}, {20, 9}}, {{4, 15}, {20, 15}}}, w * 1.1); }}},
        {"exclamationmark.bubble", {24, [](double w) { return roundBubble(w).united(text("!", 12, 10.5, 8.5)); }}},
        {"face.smiling",
         {24,
          [](double w) {
              // The eyes are filled dots whose radius grows with w, so they keep pace with the
              // line weight. The mouth sweeps counter-clockwise from 200° to 340°, through the
              // bottom of its box, which makes it curve upwards at the ends.
              return ring(12, 12, 10, w)
                  .united(circle(8.5, 9.5, w * 0.7))
                  .united(circle(15.5, 9.5, w * 0.7))
                  .united(arc(QRectF(7, 8, 10, 8.5), 200, 140, w));
          }}},
        {"figure.walk",
         {20,
          [](double w) {
              // Three subpaths: trunk and rear leg, then the front leg, which starts again from
              // the hip at (8.5, 14), then the arms. The head is a filled disc and does not change
              // with w.
              QPainterPath body;
              body.moveTo(10, 7.5);
              body.lineTo(8.5, 14);
              body.lineTo(5, 22);
              body.moveTo(8.5, 14);
              body.lineTo(12, 17);
              body.lineTo(13, 22);
              body.moveTo(4.5, 12);
              body.lineTo(9.5, 8.5);
              body.lineTo(14.5, 12.5);
              return circle(11, 3.5, 2.4).united(stroked(body, w));
          }}},
        {"globe",
         {24,
          [](double w) {
              // As tall as the ring, from y = 2 to 22, so the meridian touches it at both poles.
              QPainterPath meridian;
              meridian.addEllipse(QRectF(7.5, 2, 9, 20));
              return ring(12, 12, 10, w)
                  .united(stroked(meridian, w * 0.8))
                  .united(lines({{{2.5, 12}, {21.5, 12}}}, w * 0.8));
          }}},
        {"globe.europe.africa",
         {24,
          [](double w) {
              // Two open coastlines, drawn as strokes and not filled. Their ends lie about 9 to
              // 9.5 units from the centre, just inside the ring's radius of 10.
              QPainterPath land;
              land.moveTo(9, 3);
              land.cubicTo(7, 6, 6, 8, 8.5, 9.5);
              land.cubicTo(11, 11, 9, 14, 11, 16);
              land.cubicTo(12.5, 18, 12, 20, 12, 21.5);
              land.moveTo(15, 3.5);
              land.cubicTo(14, 6, 17, 7, 19, 6.5);
              return ring(12, 12, 10, w).united(stroked(land, w * 0.85));
          }}},
        {"hand.raised", {24, [](double w) { return hand(w); }}},
        {"hand.thumbsup",
         {24,
          [](double w) {
              // Left open between (8, 22) and (8, 11), because the right edge of the cuff beside
              // it, at x = 2.5 + 5.5 = 8, closes the gap.
              QPainterPath thumb;
              thumb.moveTo(8, 11);
              thumb.lineTo(11.5, 3.5);
              thumb.cubicTo(13.5, 3.5, 14.5, 5, 14, 7);
              thumb.lineTo(13, 10);
              thumb.lineTo(19.5, 10);
              thumb.cubicTo(21.5, 10, 22, 12, 21, 13.5);
              thumb.lineTo(19, 20);
              thumb.cubicTo(18.5, 21.5, 17.5, 22, 16, 22);
              thumb.lineTo(8, 22);
              return stroked(thumb, w).united(outlined(roundedRect(2.5, 11, 5.5, 11, 1.5), w));
          }}},
        {"hand.wave", {24, [](double w) { return rotated(hand(w), -20).united(arc(QRectF(17, 1, 6, 6), 0, 90, w * 0.8)); }}},
        {"hands.clap",
         {24,
          [](double w) {
              // Shrinks about the centre of the box, with the same order of steps as in rotated().
              QTransform small;
              small.translate(12, 12);
              small.scale(0.8, 0.8);
              small.translate(-12, -12);
              // The scaling shrinks the stroke too, so the hand is drawn thicker beforehand: w = 2
              // becomes 2.5, and 0.8 of that is 2 again.
              const QPainterPath one = small.map(hand(w / 0.8));
              // The shifts come after the turns and so move the hands along the box's own axes,
              // not along the turned ones.
              return rotated(one, -22, {10, 14}).translated(-2, 0).united(rotated(one, 22, {14, 14}).translated(3, 1));
          }}},
        {"heart",
         {24,
          [](double w) {
              // The right half mirrors the left about x = 12, control points included: each x
              // becomes 24 - x. A change to one half needs its counterpart in the other.
              QPainterPath heart;
              heart.moveTo(12, 21);
              heart.cubicTo(4, 15.5, 2, 11.5, 2, 8.5);
              heart.cubicTo(2, 5, 4.5, 3, 7.5, 3);
              heart.cubicTo(9.5, 3, 11, 4, 12, 6);
              heart.cubicTo(13, 4, 14.5, 3, 16.5, 3);
              heart.cubicTo(19.5, 3, 22, 5, 22, 8.5);
              heart.cubicTo(22, 11.5, 20, 15.5, 12, 21);
              return stroked(heart, w);
          }}},
        {"leaf",
         {24,
          [](double w) {
              QPainterPath leaf;
              leaf.moveTo(4, 20);
              leaf.cubicTo(3, 10, 9, 3.5, 21, 3);
              leaf.cubicTo(21, 15, 14, 21, 4, 20);
              // Begins at (3, 21), outside the blade's corner at (4, 20), so the vein also forms a
              // short stalk.
              QPainterPath vein;
              vein.moveTo(3, 21);
              vein.cubicTo(8, 15, 12, 11, 16, 8);
              return stroked(leaf, w).united(stroked(vein, w * 0.8));
          }}},
        {"lightbulb",
         {20,
          [](double w) {
              // Symmetric about x = 10, the middle of the 20-unit width. Closing the path draws
              // the neck's lower edge at y = 16, and the two shorter lines below are centred on
              // the same axis.
              QPainterPath bulb;
              bulb.moveTo(7, 16);
              bulb.cubicTo(7, 13, 3, 11.5, 3, 8);
              bulb.cubicTo(3, 4.5, 6, 2, 10, 2);
              bulb.cubicTo(14, 2, 17, 4.5, 17, 8);
              bulb.cubicTo(17, 11.5, 13, 13, 13, 16);
              bulb.closeSubpath();
              return stroked(bulb, w).united(lines({{{7.5, 19}, {12.5, 19}}, {{8.5, 22}, {11.5, 22}}}, w));
          }}},
        {"link",
         {24,
          [](double w) {
              // Two pills, as the corner radius of 3 is half their height, overlapping between x =
              // 11 and 13. Laid out flat they span 2 to 22, so the turn about (12, 12) keeps the
              // pair centred, with its right end going up.
              const QPainterPath link = outlined(roundedRect(2, 9, 11, 6, 3), w).united(outlined(roundedRect(11, 9, 11, 6, 3), w));
              return rotated(link, -45);
          }}},
        {"list.bullet",
         {24,
          [](double w) {
              // The dots' y values repeat those of the rows, so they must be changed together.
              return circle(4, 6, 1.6).united(circle(4, 12, 1.6)).united(circle(4, 18, 1.6))
                  .united(textLines(9, {{6, 12}, {12, 12}, {18, 12}}, w));
          }}},
        {"list.bullet.indent",
         {24,
          [](double w) {
              // The two lower rows move 5 units right, dot and line alike, and their lines are
              // shorter so that they end at 21.5, close to the first line's 21.
              return circle(4, 6, 1.6).united(circle(9, 12, 1.6)).united(circle(9, 18, 1.6))
                  .united(textLines(9, {{6, 12}}, w))
                  .united(textLines(14, {{12, 7.5}, {18, 7.5}}, w));
          }}},
        {"list.number",
         {24,
          [](double w) {
              return text("1", 4, 6, 5.5).united(text("2", 4, 12, 5.5)).united(text("3", 4, 18, 5.5))
                  .united(textLines(9, {{6, 12}, {12, 12}, {18, 12}}, w));
          }}},
        {"message", {24, [](double w) { return outlined(bubble(2, 3, 20, 15.5, false), w); }}},
        {"minus", {24, [](double w) { return lines({{{4, 12}, {20, 12}}}, w * 1.1); }}},
        {"minus.circle", {24, [](double w) { return ring(12, 12, 10, w).united(lines({{{7, 12}, {17, 12}}}, w)); }}},
        {"nosign", {24, [](double w) { return ring(12, 12, 10, w).united(lines({{{5, 19}, {19, 5}}}, w)); }}},
        {"person", {24, [](double w) { return person(12, 2, 1.05, w); }}},
        {"person.2",
         {28,
          [](double w) { return person(17.5, 3, 0.9, w).subtracted(circle(10, 13, 7)).united(person(10, 3, 1.0, w)); }}},
        {"person.crop.circle.badge.questionmark",
         {26,
          [](double w) {
              // Clips the figure to the ring's disc before the ring is added. Clipping the union
              // instead would also cut whatever part of the ring's stroke lies beyond radius 10.
              const QPainterPath face = ring(11, 12, 10, w).united(person(11, 4.5, 0.75, w).intersected(circle(11, 12, 10)));
              // The clearing has to come before the badge is added, or it would erase the badge.
              // It cuts the ring as well as the figure.
              return face.subtracted(circle(20.5, 18.5, 5.5)).united(circle(20.5, 18.5, 4.8).subtracted(text("?", 20.5, 18.5, 6.5)));
          }}},
        {"person.wave.2",
         {28,
          [](double w) {
              // The left arc covers 110° to 250° and the right one -70° to 70°, each the outer
              // side of its box. The boxes mirror each other about x = 14, the figure's axis.
              return person(14, 3, 1.0, w)
                  .united(arc(QRectF(2, 4, 8, 10), 110, 140, w * 0.8))
                  .united(arc(QRectF(18, 4, 8, 10), -70, 140, w * 0.8));
          }}},
        {"questionmark.bubble", {24, [](double w) { return roundBubble(w).united(text("?", 12, 10.5, 8.5)); }}},
        {"questionmark.circle", {24, [](double w) { return ring(12, 12, 10, w).united(text("?", 12, 12, 10)); }}},
        {"questionmark.diamond",
         {24,
          [](double w) {
              QPainterPath diamond;
              diamond.moveTo(12, 1.5);
              diamond.lineTo(22.5, 12);
              diamond.lineTo(12, 22.5);
              diamond.lineTo(1.5, 12);
              diamond.closeSubpath();
              return stroked(diamond, w).united(text("?", 12, 12, 9));
          }}},
        {"scissors",
         {24,
          [](double w) {
              // The blades cross near (11.8, 10.8), each leading from its handle to the opposite
              // side at the top.
              return ring(6, 17.5, 3.3, w).united(ring(17.5, 17.5, 3.3, w)).united(lines({{{8, 15}, {19, 3}}, {{15.5, 15}, {5, 3}}}, w));
          }}},
        {"scope",
         {24,
          [](double w) {
              // Each tick runs from outside the ring to inside it: the top one spans y = 1.5 to 6,
              // with the ring's circle at y = 4. They stop well short of the centre dot.
              return ring(12, 12, 8, w).united(circle(12, 12, 1.8)).united(
                  lines({{{12, 1.5}, {12, 6}}, {{12, 18}, {12, 22.5}}, {{1.5, 12}, {6, 12}}, {{18, 12}, {22.5, 12}}}, w));
          }}},
        {"signature",
         {24,
          [](double w) {
              QPainterPath pen;
              pen.moveTo(2.5, 15);
              pen.cubicTo(5, 4, 9, 4, 8, 12);
              pen.cubicTo(7, 18, 11, 17, 13, 12);
              pen.cubicTo(14, 10, 15, 15, 17, 13);
              pen.lineTo(21, 11);
              return stroked(pen, w).united(lines({{{2.5, 20.5}, {21.5, 20.5}}}, w * 0.8));
          }}},
        {"square.stack",
         {24,
          [](double w) {
              // Only the visible top and right edges of the rear sheets are drawn, so nothing
              // needs subtracting. Their strokes get thinner towards the back.
              return outlined(roundedRect(3, 8, 14, 14, 2.5), w)
                  .united(polyline({{7, 5}, {7, 4.5}, {19.5, 4.5}, {19.5, 17}, {19, 17}}, w * 0.9))
                  .united(polyline({{10.5, 1.5}, {22.5, 1.5}, {22.5, 13.5}}, w * 0.7));
          }}},
        {"sun.max",
         {24,
          [](double w) {
              QPainterPath rays;
              // Eight rays, 45° apart, from radius 7.5 to 10.5, which leaves 3 units between them
              // and the circle of radius 4.5. i = 2 points straight down, as y grows downwards.
              for (int i = 0; i < 8; ++i) {
                  const double a = i * std::numbers::pi / 4;
                  rays.moveTo(12 + 7.5 * std::cos(a), 12 + 7.5 * std::sin(a));
                  rays.lineTo(12 + 10.5 * std::cos(a), 12 + 10.5 * std::sin(a));
              }
              return ring(12, 12, 4.5, w).united(stroked(rays, w));
          }}},
        {"tablecells",
         {24,
          [](double w) {
              // Two lines each way make three by three cells. Their ends stop half a unit inside
              // the frame.
              return outlined(roundedRect(2, 4, 20, 16, 2.5), w)
                  .united(lines({{{2.5, 9.5}, {21.5, 9.5}}, {{2.5, 14.5}, {21.5, 14.5}}, {{9, 4.5}, {9, 19.5}}, {{15, 4.5}, {15, 19.5}}},
                                w * 0.8));
          }}},
        {"tag",
         {24,
          [](double w) {
              // Symmetric about the diagonal y = x, on which the dot for the hole also lies, so
              // corners change in pairs: (12, 3) with (3, 12).
              QPainterPath tag;
              tag.moveTo(3, 3);
              tag.lineTo(12, 3);
              tag.lineTo(21.5, 12.5);
              tag.lineTo(12.5, 21.5);
              tag.lineTo(3, 12);
              tag.closeSubpath();
              return stroked(tag, w).united(circle(7.8, 7.8, 1.7));
          }}},
        {"text.alignleft", {24, [](double w) { return textLines(3, {{5, 18}, {10, 12}, {15, 18}, {20, 10}}, w); }}},
        {"text.append",
         {24,
          [](double w) {
              // The last line ends at x = 12 to leave room for the plus sign, which begins at
              // 13.5.
              return textLines(3, {{5, 18}, {10, 18}, {15, 9}}, w).united(lines({{{17, 15}, {17, 22}}, {{13.5, 18.5}, {20.5, 18.5}}}, w));
          }}},
        {"text.badge.checkmark",
         {24,
          [](double w) {
              return textLines(3, {{5, 18}, {10, 18}, {15, 9}}, w).united(polyline({{13, 18}, {16, 21}, {21.5, 14}}, w));
          }}},
        {"text.bubble",
         {24, [](double w) { return roundBubble(w).united(textLines(7.5, {{8.5, 9}, {12.5, 6}}, w * 0.8)); }}},
        {"textformat.abc", {30, [](double) { return text("abc", 15, 12, 10); }}},
        {"textformat.abc.dottedunderline",
         {30,
          [](double w) {
              // Six dots from x = 4 to 26, centred on 15 like the text above, which sits at y = 10
              // to make room for them.
              QPainterPath dots;
              for (int i = 0; i < 6; ++i) dots.addEllipse(QPointF(4 + i * 4.4, 21), w * 0.55, w * 0.55);
              return text("abc", 15, 10, 10).united(dots);
          }}},
        {"textformat.size", {28, [](double) { return text("A", 10, 12, 16).united(text("A", 22, 14.5, 9)); }}},
        {"textformat.size.smaller", {28, [](double) { return text("A", 7, 14.5, 9).united(text("A", 18, 12, 16)); }}},
        {"wrench.and.screwdriver",
         {24,
          [](double w) {
              QPainterPath wrench;
              wrench.moveTo(4, 20);
              wrench.lineTo(14, 10);
              // The sweep from 200° through 250° ends at 90°, which leaves the jaw open at the
              // upper left. The shaft's end at (14, 10) meets the arc at its lower left.
              QPainterPath head = arc(QRectF(13, 3, 8, 8), 200, 250, w);
              QPainterPath driver;
              driver.moveTo(20, 20);
              driver.lineTo(9, 9);
              return stroked(wrench, w * 1.1).united(head).united(stroked(driver, w)).united(
                  lines({{{4, 4}, {8, 8}}}, w * 1.6));
          }}},
    };
    return table;
}

}  // namespace scrivlet::kit::Symbols::shapes
