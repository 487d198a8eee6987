#pragma once
// A thin progress line: a 6-point track with a fill that never shrinks below a 6-point dot.
#include <QWidget>

#include "desktop/kit/Animation.h"

namespace scrivlet::kit {

class ProgressLine final : public QWidget {
public:
    static constexpr double kFillDuration = 0.9;

    explicit ProgressLine(double width, QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    void setFraction(double fraction);
    // The fill's width now (animations included).
    double fillWidth() const;
    void play();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double modelFillWidth() const;

    double fraction_ = 0;
    AnimationLayer fill_;
};

}  // namespace scrivlet::kit
