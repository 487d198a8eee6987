#pragma once
// A bar sparkline with a tip over the bar under the pointer.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/kit/Animation.h"

namespace scrivlet::kit {

class BarSpark final : public QWidget {
public:
    static constexpr double kGrowDuration = 0.6;
    static constexpr double kGrowStagger = 0.04;

    BarSpark(const std::vector<long long>& values, double barWidth, double gap, double maxHeight, QWidget* parent = nullptr);
    ~BarSpark() override;

    // Replaces the counts (and the bars).
    void set(const std::vector<long long>& values);
    // Grows the bars from their bottom, one after another.
    void play();

    void setHighlightLast(bool on) { highlightLast_ = on; }  // takes effect at the next set()
    // One tip text per bar, in bar order; texts beyond the bars are never shown.
    void setLabels(std::vector<QString> labels) { labels_ = std::move(labels); }

    const std::vector<double>& heights() const { return heights_; }
    const std::vector<QColor>& colors() const { return colors_; }
    // The bar's rectangle now (animations included), standing on the bottom edge.
    QRectF barRect(std::size_t index) const;
    // The bar whose slot (bar plus following gap) holds the x position, if it has a bar.
    std::optional<std::size_t> barAt(double x) const;
    // The tip on show, if any.
    QWidget* tip() const { return tip_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void showTip(std::size_t index);
    void removeTip();
    void watchScrolling();

    double barWidth_, gap_, maxHeight_;
    bool highlightLast_ = true;
    std::vector<double> heights_;
    std::vector<QColor> colors_;
    std::vector<std::unique_ptr<AnimationLayer>> bars_;
    std::vector<QString> labels_;
    QPointer<QWidget> tip_;
    bool scrollWatched_ = false;
};

}  // namespace scrivlet::kit
