#include "desktop/kit/DonutChart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "desktop/kit/Charts.h"

namespace scrivlet::kit {

namespace {
constexpr const char* kStrokeEnd = "strokeEnd";
}

DonutChart::DonutChart(const std::vector<double>& shares, double side, double line, QWidget* center, QWidget* parent)
    : QWidget(parent), side_(side), line_(line) {
    const int s = static_cast<int>(std::lround(side));
    setFixedSize(s, s);
    double total = 0;
    for (double share : shares) total += share;
    total = std::max(total, 0.0001);
    double start = 0;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const double end = start + shares[i] / total;
        slices_.push_back(Slice{start + (i == 0 ? 0 : kGap), end});
        draws_.push_back(std::make_unique<AnimationLayer>([this] { update(); }));
        start = end;
    }
    if (center) {
        center->setParent(this);
        center->adjustSize();
        center->move((s - center->width()) / 2, (s - center->height()) / 2);
    }
}

double DonutChart::strokeEnd(std::size_t i) const { return draws_[i]->value(kStrokeEnd, slices_[i].end); }

void DonutChart::play() {
    if (!Charts::mayAnimate()) return;
    for (std::size_t i = 0; i < slices_.size(); ++i) {
        Animation draw = Animation::basic(kStrokeEnd, slices_[i].start, slices_[i].end, kDrawDuration, Charts::kEase);
        draw.delay = kDrawStagger * static_cast<double>(i);
        draw.fillBackwards = true;
        draws_[i]->add("draw", draw);
    }
}

void DonutChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = line_ / 2 + 1;
    const QRectF circle(inset, inset, side_ - 2 * inset, side_ - 2 * inset);
    for (std::size_t i = 0; i < slices_.size(); ++i) {
        const double from = slices_[i].start, to = std::min(strokeEnd(i), 1.0);
        if (to <= from) continue;
        p.setPen(QPen(resolve(Charts::paletteColor(i), this), line_, Qt::SolidLine, Qt::FlatCap));
        // Qt counts angles counter-clockwise from three o'clock, in sixteenths of a degree.
        const int startAngle = static_cast<int>(std::lround((90 - 360 * from) * 16));
        const int span = -static_cast<int>(std::lround(360 * (to - from) * 16));
        p.drawArc(circle, startAngle, span);
    }
}

}  // namespace scrivlet::kit
