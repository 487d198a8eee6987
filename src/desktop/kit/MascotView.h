#pragma once
// The view that shows one mascot and plays its motions: it draws the current pose, advances a
// motion sixty times a second on the main queue, settles into the rest pose when a one-shot motion
// ends, and can show a row of typing dots beside the mascot.
#include <QWidget>
#include <optional>

#include "desktop/kit/Mascot.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

namespace scrivlet::kit {

class MascotView : public QWidget {
public:
    static constexpr double kFrameInterval = 1.0 / 60.0;

    // A view `size` points high and `width` points wide (`size` when absent), showing `pose` at rest.
    MascotView(double size, std::optional<double> width, const Mascot::Pose& pose, QWidget* parent = nullptr);
    ~MascotView() override;

    // Plays `motion` from its start; a given resting pose replaces the view's, an absent one keeps it.
    void play(Mascot::Motion motion, std::optional<Mascot::Pose> resting = std::nullopt);

    const Mascot::Pose& pose() const { return pose_; }
    const Mascot::Pose& resting() const { return resting_; }
    Mascot::Motion motion() const { return motion_; }
    bool isPlaying() const { return timer_ != nullptr; }

    // Owners resize the view (to make room for the typing dots, say) by its width.
    void setWidthConstant(double width);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void tick();
    void stopTimer();

    Mascot::Pose pose_;
    Mascot::Pose resting_;
    Mascot::Motion motion_ = Mascot::Motion::none;
    platform::MonoTime started_;
    platform::CancelHandle timer_;
};

}  // namespace scrivlet::kit
