// The mascot's one drawing routine: a few filled and stroked shapes in a 120 × 120 design box, so
// the character scales from the 40-point sidebar card to the larger onboarding stages without
// images.
#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Mascot.h"

namespace scrivlet::kit::Mascot {

namespace Colors {
const QColor& body() {
    static const QColor c(245, 130, 31);
    return c;
}
const QColor& limb() {
    static const QColor c(240, 117, 23);
    return c;
}
const QColor& peach() {
    static const QColor c(255, 200, 142);
    return c;
}
const QColor& ink() {
    static const QColor c(11, 13, 16);
    return c;
}
const QColor& band() {
    static const QColor c(42, 47, 55);
    return c;
}
const QColor& spark() {
    static const QColor c(255, 160, 40);
    return c;
}
}  // namespace Colors

namespace {

const QColor& bodyLight() {
    static const QColor c(255, 158, 61);
    return c;
}
const QColor& bodyDeep() {
    static const QColor c(234, 108, 18);
    return c;
}
const QColor& sweatBlue() {
    static const QColor c(124, 200, 248);
    return c;
}

QColor alpha(const QColor& c, double a) { return withAlpha(c, std::clamp(a, 0.0, 1.0)); }

// The vector from shoulder to hand of an arm on the left of the picture; the right arm mirrors x.
QPointF armVector(Arm a, bool rightSide) {
    QPointF v;
    switch (a) {
        case Arm::down: v = {-13, 22}; break;
        case Arm::wave: v = {-16, -20}; break;
        case Arm::up: v = {-18, -24}; break;
        case Arm::hold: v = {-2, 16}; break;
        case Arm::out: v = {-22, 4}; break;
        case Arm::point: v = {-21, -11}; break;
        case Arm::pointDown: v = {-19, 10}; break;
    }
    if (rightSide) v.setX(-v.x());
    return v;
}

QPointF rotated(QPointF v, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return {v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a)};
}

void strokeLine(QPainter& p, QPointF a, QPointF b, const QColor& color, double width) {
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(a, b);
}

void fillPath(QPainter& p, const QPainterPath& path, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

QPainterPath roundedRect(double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath ellipse(double x, double y, double w, double h) {
    QPainterPath path;
    path.addEllipse(QRectF(x, y, w, h));
    return path;
}

void foot(QPainter& p, double x, QPointF pivot, double degrees, double lift) {
    p.save();
    p.translate(0, -lift / 2);
    p.translate(pivot);
    p.rotate(degrees);
    p.translate(-pivot);
    fillPath(p, roundedRect(x, 70, 13, 26, 6.5), Colors::limb());
    p.restore();
}

// The right arm at reach r: a shoulder that shrinks with the reach and a line to the hand.
void rightArm(QPainter& p, QPointF vector, double r) {
    const QPointF shoulder(90, 54);
    fillPath(p, ellipse(90 - 7 * r, 56 - 11 * r, 14 * r, 22 * r), Colors::limb());
    strokeLine(p, shoulder, shoulder + vector, Colors::limb(), (0.6 * r + 0.4) * 14);
}

void limbs(QPainter& p, const Pose& pose) {
    if (pose.limbs) {
        const double phi = pose.run ? std::sin(2 * std::numbers::pi * *pose.run) : 0;
        foot(p, 41, {47.5, 74}, 32 * phi + 3 * pose.leftFoot, pose.leftFoot);
        foot(p, 66, {72.5, 74}, -(32 * phi + 3 * pose.rightFoot), pose.rightFoot);
        const QPointF leftShoulder(30, 54);
        fillPath(p, ellipse(23, 45, 14, 22), Colors::limb());
        strokeLine(p, leftShoulder, leftShoulder + rotated(armVector(pose.left, false), 28 * phi + pose.leftSwing),
                   Colors::limb(), 14);
        if (pose.armReach > 0.02) {
            const double r = pose.armReach;
            rightArm(p, rotated(armVector(pose.right, true) * r, pose.swing - 28 * phi), r);
        }
        return;
    }
    // Without limbs only a raised right arm can show.
    if ((pose.right == Arm::wave || pose.right == Arm::up) && pose.armReach > 0.02) {
        const double r = pose.armReach;
        rightArm(p, rotated(armVector(pose.right, true) * r, pose.swing), r);
    }
}

void glossyBody(QPainter& p) {
    const QPainterPath shape = roundedRect(25, 18, 70, 66, 17);
    p.save();
    p.setClipPath(shape, Qt::IntersectClip);
    QLinearGradient fill(QPointF(32, 18), QPointF(80, 86));
    fill.setColorAt(0, bodyLight());
    fill.setColorAt(0.5, Colors::body());
    fill.setColorAt(1, bodyDeep());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(shape);
    QRadialGradient highlight(QPointF(36, 27), 17);
    highlight.setColorAt(0, alpha(Qt::white, 0.42));
    highlight.setColorAt(1, alpha(Qt::white, 0));
    p.setBrush(highlight);
    p.drawEllipse(QPointF(36, 27), 17, 17);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(alpha(Qt::white, 0.22), 1.6));
    p.drawPath(roundedRect(25.8, 18.8, 68.4, 64.4, 16.2));
    p.restore();
}

void eyeLine(QPainter& p, std::initializer_list<QPointF> points, const QColor& color, double width) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first) path.moveTo(pt);
        else path.lineTo(pt);
        first = false;
    }
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void face(QPainter& p, const Pose& pose) {
    p.save();
    p.translate(pose.lookX, pose.lookY - 4);
    const QColor leftEye = pose.eyes == Eyes::chevrons ? alpha(Colors::peach(), 0.85) : Colors::peach();
    switch (pose.eyes) {
        case Eyes::chevrons:
            eyeLine(p, {{46, 34.5}, {54, 42}, {46, 49.5}}, leftEye, 5);
            eyeLine(p, {{59, 34.5}, {67, 42}, {59, 49.5}}, Qt::white, 5);
            break;
        case Eyes::focus:
            eyeLine(p, {{47, 37}, {54, 42}, {47, 47}}, leftEye, 4);
            eyeLine(p, {{59, 37}, {66, 42}, {59, 47}}, Qt::white, 4);
            break;
        case Eyes::happy:
            eyeLine(p, {{45, 45}, {51, 38}, {57, 45}}, leftEye, 4.2);
            eyeLine(p, {{63, 45}, {69, 38}, {75, 45}}, Qt::white, 4.2);
            break;
        case Eyes::sleep:
            eyeLine(p, {{45, 43}, {56, 43}}, leftEye, 4);
            eyeLine(p, {{64, 43}, {75, 43}}, Qt::white, 4);
            break;
    }
    switch (pose.mouth) {
        case Mouth::smile: {
            QPainterPath m;
            m.moveTo(51.5, 58.5);
            m.lineTo(68.5, 58.5);
            m.quadTo(QPointF(69.5, 58.5), QPointF(68, 60.5));
            m.cubicTo(QPointF(66, 69), QPointF(54, 69), QPointF(52, 60.5));
            m.quadTo(QPointF(50.5, 58.5), QPointF(51.5, 58.5));
            fillPath(p, m, Qt::white);
            break;
        }
        case Mouth::open: {
            QPainterPath m;
            m.moveTo(50, 58);
            m.lineTo(70, 58);
            m.quadTo(QPointF(69, 70), QPointF(60, 70));
            m.quadTo(QPointF(51, 70), QPointF(50, 58));
            fillPath(p, m, Qt::white);
            QPainterPath tongue;
            tongue.moveTo(55, 66.5);
            tongue.quadTo(QPointF(60, 63), QPointF(65, 66.5));
            tongue.quadTo(QPointF(63, 70), QPointF(60, 70));
            tongue.quadTo(QPointF(57, 70), QPointF(55, 66.5));
            fillPath(p, tongue, Colors::peach());
            break;
        }
        case Mouth::flat: strokeLine(p, {55, 63}, {65, 63}, Qt::white, 3.4); break;
        case Mouth::none: break;
    }
    p.restore();
}

void outfit(QPainter& p, Outfit o) {
    if (o == Outfit::none) return;
    p.save();
    p.translate(0, -5);
    if (o == Outfit::cap) {
        p.translate(60, 26);
        p.rotate(-6);
        p.translate(-60, -26);
        QPainterPath cap;
        cap.moveTo(36, 28.5);
        cap.lineTo(17, 29.5);
        cap.quadTo(QPointF(13, 30), QPointF(14, 33.5));
        cap.lineTo(36, 34);
        cap.closeSubpath();
        cap.moveTo(30, 34);
        cap.quadTo(QPointF(30, 9), QPointF(60, 9));
        cap.quadTo(QPointF(90, 9), QPointF(90, 34));
        cap.closeSubpath();
        fillPath(p, cap, Colors::ink());
        strokeLine(p, {31, 32}, {89, 32}, Colors::band(), 2.6);
        fillPath(p, ellipse(57.4, 7, 5.2, 5.2), Colors::band());
    } else {
        QPainterPath wings;
        wings.moveTo(60, 78);
        wings.lineTo(45, 70);
        wings.quadTo(QPointF(42, 78), QPointF(45, 86));
        wings.closeSubpath();
        wings.moveTo(60, 78);
        wings.lineTo(75, 70);
        wings.quadTo(QPointF(78, 78), QPointF(75, 86));
        wings.closeSubpath();
        p.setPen(QPen(Colors::ink(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Colors::ink());
        p.drawPath(wings);
        fillPath(p, roundedRect(56, 74, 8, 8, 2.5), Colors::ink());
        strokeLine(p, {48, 74}, {48, 82}, Colors::band(), 1.6);
        strokeLine(p, {72, 74}, {72, 82}, Colors::band(), 1.6);
    }
    p.restore();
}

void addStar(QPainterPath& path, double cx, double cy, double R) {
    const double q = 0.3 * R;
    path.moveTo(cx, cy - R);
    path.lineTo(cx + q, cy - q);
    path.lineTo(cx + R, cy);
    path.lineTo(cx + q, cy + q);
    path.lineTo(cx, cy + R);
    path.lineTo(cx - q, cy + q);
    path.lineTo(cx - R, cy);
    path.lineTo(cx - q, cy - q);
    path.closeSubpath();
}

void twinkles(QPainter& p, double strength) {
    QPainterPath stars;
    addStar(stars, 101, 26, 8 * strength);
    addStar(stars, 16, 31, 5 * strength);
    fillPath(p, stars, alpha(Colors::spark(), std::min(1.6 * strength, 1.0)));
}

void sweat(QPainter& p, double run) {
    for (const auto& [x, y, opacity] : sweatDrops(run)) {
        QPainterPath drop;
        drop.moveTo(x, y - 8);
        drop.quadTo(QPointF(x + 9, y + 5), QPointF(x, y + 6));
        drop.quadTo(QPointF(x - 9, y + 5), QPointF(x, y - 8));
        fillPath(p, drop, alpha(sweatBlue(), opacity));
    }
}

}  // namespace

std::array<SweatDrop, 2> sweatDrops(double run) {
    std::array<SweatDrop, 2> out;
    for (int i = 0; i < 2; ++i) {
        const double phase = run + (i == 0 ? 0 : 0.5);
        const double ph = phase - std::floor(phase);
        out[std::size_t(i)] = {30 - 16 * ph - (i == 0 ? 0 : 4), 22 - 10 * ph + 22 * ph * ph, std::max(1 - 1.1 * ph, 0.0)};
    }
    return out;
}

void draw(const Pose& pose, const QRectF& rect, QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    p.scale(rect.width() / 120, rect.height() / 120);
    if (!pose.limbs) {
        // Without limbs the body is drawn larger and lower.
        p.scale(1.25, 1.25);
        p.translate(-13, 8);
    }

    if (pose.shadow) {
        // Drawn outside the body's transform so it stays on the ground.
        const double k = 1 - pose.lift / 40;
        const double halfWidth = 26 * std::max(k, 0.55);
        fillPath(p, ellipse(60 - halfWidth, 94.6, 2 * halfWidth, 6.8), alpha(Colors::ink(), 0.12 * std::max(k, 0.4)));
    }

    p.save();
    p.translate(0, -pose.lift);
    p.translate(60, 96);
    p.scale(1 + pose.squash, 1 - pose.squash);
    p.translate(-60, -96);
    p.translate(60, 60);
    p.rotate(pose.tilt);
    p.translate(-60, -60);

    limbs(p, pose);  // before the body, which covers their roots
    glossyBody(p);
    face(p, pose);
    outfit(p, pose.outfit);
    if (pose.twinkle > 0) twinkles(p, pose.twinkle);
    if (pose.run) sweat(p, *pose.run);

    p.restore();
    p.restore();
}

}  // namespace scrivlet::kit::Mascot
