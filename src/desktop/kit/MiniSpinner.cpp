#include "desktop/kit/MiniSpinner.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"

namespace scrivlet::kit {

MiniSpinner::MiniSpinner(double diameter, double lineWidth, QWidget* parent)
    : QWidget(parent), lineWidth_(lineWidth), arc_([this] { update(); }) {
    const int side = static_cast<int>(std::ceil(diameter));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A spinner that is hidden, or in a window that is, turns without asking for frames.
    arc_.setHost(this);
    Accessibility::expose(this, QAccessible::ProgressBar, QStringLiteral("Working"));
}

void MiniSpinner::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

double MiniSpinner::secondsPerTurn() { return Motion::reduced() ? 2.4 : 0.85; }

void MiniSpinner::start() {
    if (animating_) return;
    animating_ = true;
    show();
    Animation turn = Animation::basic(kRotation, 0, -2 * std::numbers::pi, secondsPerTurn());
    turn.repeatForever = true;
    turn.removedOnCompletion = false;
    arc_.add(kSpinKey, turn);
}

void MiniSpinner::stop() {
    animating_ = false;
    arc_.remove(kSpinKey);
    setShown(this, false);
}

double MiniSpinner::rotation() const { return arc_.value(kRotation, 0); }

void MiniSpinner::paintEvent(QPaintEvent*) {
    const QImage& arc = stroked_.image(*this, {double(tint_.rgba())}, [&](QPainter& p) { drawArc(p); });
    QPainter p(this);
    const double turn = rotation();
    if (turn != 0) {
        // The design turns counter-clockwise for positive angles; Qt turns clockwise.
        const QPointF centre = QRectF(rect()).center();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(centre);
        p.rotate(-turn * 180 / std::numbers::pi);
        p.translate(-centre);
    }
    p.drawImage(QPointF(0, 0), arc);
}

void MiniSpinner::drawArc(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const double inset = lineWidth_ / 2;
    p.setPen(QPen(tint_, lineWidth_, Qt::SolidLine, Qt::RoundCap));
    // The arc covers 72 % of the circle from three o'clock, counter-clockwise as drawn.
    p.drawArc(bounds.adjusted(inset, inset, -inset, -inset), 0, static_cast<int>(std::lround(0.72 * 360 * 16)));
}

}  // namespace scrivlet::kit
