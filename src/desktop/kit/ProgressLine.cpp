#include "desktop/kit/ProgressLine.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Charts.h"

namespace scrivlet::kit {

namespace {
constexpr const char* kWidth = "bounds.size.width";
}

ProgressLine::ProgressLine(double width, QWidget* parent) : QWidget(parent), fill_([this] { update(); }) {
    setFixedSize(static_cast<int>(std::lround(width)), 6);
}

void ProgressLine::setFraction(double fraction) {
    fraction_ = fraction;
    update();
}

double ProgressLine::modelFillWidth() const {
    const double f = std::isnan(fraction_) ? 0 : std::clamp(fraction_, 0.0, 1.0);
    return std::max(width() * f, 6.0);
}

double ProgressLine::fillWidth() const { return fill_.value(kWidth, modelFillWidth()); }

void ProgressLine::play() {
    if (!Charts::mayAnimate()) return;
    fill_.add("fill", Animation::basic(kWidth, 6, modelFillWidth(), kFillDuration, Charts::kEase));
}

void ProgressLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 3, 3);
    p.fillPath(track, withAlpha(SystemColor::label().resolve(this), 0.09));
    QPainterPath fill;
    fill.addRoundedRect(QRectF(0, 0, fillWidth(), height()), 3, 3);
    p.fillPath(fill, Brand::marigold());
}

}  // namespace scrivlet::kit
