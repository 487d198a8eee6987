#pragma once
// The small rotating arc that shows work in progress (beside the caret panel's status line, in the
// corner of the register cell being rewritten). Its owner hides it until it is needed.
#include <QColor>
#include <QWidget>

#include "desktop/kit/Animation.h"
#include "desktop/kit/KeptDrawing.h"

class QPainter;

namespace scrivlet::kit {

class MiniSpinner final : public QWidget {
public:
    static constexpr const char* kSpinKey = "spin";
    static constexpr const char* kRotation = "transform.rotation.z";

    MiniSpinner(double diameter, double lineWidth, QWidget* parent = nullptr);

    const QColor& tint() const { return tint_; }
    void setTint(const QColor& tint);
    bool isAnimating() const { return animating_; }

    // Shows the spinner and starts turning it; starting a running spinner changes nothing.
    void start();
    // Stops the turn and hides the spinner.
    void stop();

    // The arc's animations (one under "spin" while turning).
    const AnimationLayer& arc() const { return arc_; }
    // Seconds per turn: 0.85, or 2.4 when motion is reduced.
    static double secondsPerTurn();
    // The arc's current rotation in radians (0 at rest; negative is clockwise).
    double rotation() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Strokes the arc upright, as at rotation 0.
    void drawArc(QPainter& p) const;
    double lineWidth_;
    QColor tint_ = Qt::white;
    // The arc stroked once into an image, turned on each frame of the spin: stroking a round-capped
    // arc again for every frame cost more than all else the spinner does.
    KeptDrawing stroked_;
    bool animating_ = false;
    AnimationLayer arc_;
};

}  // namespace scrivlet::kit
