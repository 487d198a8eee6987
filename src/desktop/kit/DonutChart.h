#pragma once
// A donut of shares: one arc per share, clockwise from twelve o'clock, with a thin gap before each
// later slice and an optional view in the middle.
#include <QWidget>
#include <memory>
#include <vector>

#include "desktop/kit/Animation.h"

namespace scrivlet::kit {

class DonutChart final : public QWidget {
public:
    static constexpr double kDrawDuration = 0.45;
    static constexpr double kDrawStagger = 0.12;
    static constexpr double kGap = 0.004;

    DonutChart(const std::vector<double>& shares, double side, double line, QWidget* center = nullptr, QWidget* parent = nullptr);

    struct Slice {
        double start;  // fraction of the circle where the stroke starts
        double end;    // and where it ends
    };
    const std::vector<Slice>& slices() const { return slices_; }
    // Where slice i's stroke ends now (animations included).
    double strokeEnd(std::size_t i) const;

    void play();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double side_, line_;
    std::vector<Slice> slices_;
    std::vector<std::unique_ptr<AnimationLayer>> draws_;
};

}  // namespace scrivlet::kit
