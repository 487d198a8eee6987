#include "desktop/kit/BarSpark.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/Fonts.h"

namespace scrivlet::kit {

namespace {
constexpr const char* kHeight = "bounds.size.height";

// The dark rounded tip that names a bar's count.
class SparkTip final : public QWidget {
public:
    SparkTip(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFont f = Fonts::system(11, Weight::semibold);
        resize(static_cast<int>(std::ceil(Fonts::textWidth(f, text) + 16)), static_cast<int>(std::ceil(Fonts::lineHeight(f) + 8)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        QColor fill;
        fill.setRgbF(0.1f, 0.1f, 0.1f, 0.92f);
        p.fillPath(shape, fill);
        p.setFont(Fonts::system(11, Weight::semibold));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};
}  // namespace

BarSpark::BarSpark(const std::vector<long long>& values, double barWidth, double gap, double maxHeight, QWidget* parent)
    : QWidget(parent), barWidth_(barWidth), gap_(gap), maxHeight_(maxHeight) {
    const double n = static_cast<double>(values.size());
    const double width = std::max(0.0, n * barWidth + (n - 1) * gap);
    setFixedSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(maxHeight)));
    setMouseTracking(true);
    set(values);
}

BarSpark::~BarSpark() { removeTip(); }

void BarSpark::set(const std::vector<long long>& values) {
    bars_.clear();
    heights_.clear();
    colors_.clear();
    long long peakCount = 1;
    for (long long v : values) peakCount = std::max(peakCount, v);
    const double peak = static_cast<double>(peakCount);
    const QColor label = SystemColor::label().resolve(this);
    for (std::size_t i = 0; i < values.size(); ++i) {
        heights_.push_back(std::max(maxHeight_ * static_cast<double>(values[i]) / peak, 3.0));
        const bool last = i + 1 == values.size();
        if (values[i] == 0) colors_.push_back(withAlpha(label, 0.1));
        else if (last && highlightLast_) colors_.push_back(Brand::marigold());
        else colors_.push_back(withAlpha(Brand::marigold(), 0.45));
        bars_.push_back(std::make_unique<AnimationLayer>([this] { update(); }));
    }
    update();
}

void BarSpark::play() {
    if (!Charts::mayAnimate()) return;
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        Animation grow = Animation::basic(kHeight, 0, heights_[i], kGrowDuration, kKitEase);
        grow.delay = kGrowStagger * static_cast<double>(i);
        grow.fillBackwards = true;
        bars_[i]->add("grow", grow);
    }
}

QRectF BarSpark::barRect(std::size_t i) const {
    const double h = bars_[i]->value(kHeight, heights_[i]);
    return QRectF(static_cast<double>(i) * (barWidth_ + gap_), height() - h, barWidth_, h);
}

std::optional<std::size_t> BarSpark::barAt(double x) const {
    if (x < 0) return std::nullopt;
    const auto index = static_cast<std::size_t>(x / (barWidth_ + gap_));
    if (index >= bars_.size()) return std::nullopt;
    return index;
}

void BarSpark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const QRectF r = barRect(i);
        if (r.height() <= 0) continue;
        QPainterPath bar;
        const double radius = std::min(3.5, std::min(r.width(), r.height()) / 2);
        bar.addRoundedRect(r, radius, radius);
        p.fillPath(bar, colors_[i]);
    }
}

void BarSpark::mouseMoveEvent(QMouseEvent* e) {
    const auto index = barAt(e->position().x());
    if (index && *index < labels_.size()) showTip(*index);
    QWidget::mouseMoveEvent(e);
}

void BarSpark::showTip(std::size_t index) {
    removeTip();
    QWidget* content = window();
    if (!content || content == this) return;
    auto* tip = new SparkTip(labels_[index], content);
    // Centred over the bar, its bottom edge 6 points above the bar's top.
    const QPointF anchor = mapTo(content, QPointF(barWidth_ / 2 + (barWidth_ + gap_) * static_cast<double>(index),
                                                  height() - heights_[index] - 6));
    tip->move(static_cast<int>(std::lround(anchor.x() - tip->width() / 2.0)), static_cast<int>(std::lround(anchor.y() - tip->height())));
    tip->show();
    tip->raise();
    tip_ = tip;
    watchScrolling();
}

void BarSpark::watchScrolling() {
    if (scrollWatched_) return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (!area) continue;
        scrollWatched_ = true;
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
            connect(bar, &QScrollBar::valueChanged, this, [this] { removeTip(); });
        return;
    }
}

void BarSpark::removeTip() {
    if (tip_) {
        tip_->hide();
        tip_->deleteLater();
    }
    tip_ = nullptr;
}

void BarSpark::leaveEvent(QEvent* e) {
    removeTip();
    QWidget::leaveEvent(e);
}

void BarSpark::hideEvent(QHideEvent* e) {
    removeTip();
    QWidget::hideEvent(e);
}

}  // namespace scrivlet::kit
