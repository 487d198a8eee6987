#pragma once
// The view that shows one mascot and plays its motions: it draws the current pose, advances a
// motion on a frame grid of sixty a second on the main queue, settles into the rest pose when a
// one-shot motion ends, and can show a row of typing dots beside the mascot.
//
// The view wakes only on the frames whose drawing differs from the one on screen by a quarter of
// a pixel or more (a slow breath changes the picture a few times a second, not sixty). While
// other animations keep the shared frames coming (the frame driver's) it waits for its frame on
// them; otherwise on a single-shot timer of its own, at most thirty times a second (a motion
// stepped alone needs no more for the eye; a loop twenty), so it never wakes the program beside
// them. Off screen
// (hidden after it was shown, in a minimised window or one the display does not show) the view
// runs no timer at all.
//
// Each drawing is kept as a picture at device size, by what it looks like: a motion that plays
// again (the sidebar card's fidget, a loop's next cycle) copies its frames instead of drawing
// them anew.
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "desktop/kit/Animation.h"
#include "desktop/kit/Mascot.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

namespace scrivlet::kit {

class MascotView : public QWidget {
public:
    static constexpr double kFrameInterval = 1.0 / 60.0;
    // On its own timer the view steps every so many frames of the grid; a loop, which plays for as
    // long as its window shows (the sidebar's daily one), every so many more: twenty times a
    // second at most, a lively loop's every frame then costing the program one wake-up of its own.
    static constexpr long kOwnFrameStride = 2;
    static constexpr long kLoopFrameStride = 3;
    // The smallest change of a looping motion's drawing, in device pixels, worth a frame.
    static constexpr double kLoopPixelStep = 0.25;
    // How far ahead a looping motion looks for its next changed frame before it looks again.
    static constexpr double kLookAhead = 2.0;

    // A view `size` points high and `width` points wide (`size` when absent), showing `pose` at rest.
    MascotView(double size, std::optional<double> width, const Mascot::Pose& pose, QWidget* parent = nullptr);
    ~MascotView() override;

    // Plays `motion` from its start; a given resting pose replaces the view's, an absent one keeps it.
    void play(Mascot::Motion motion, std::optional<Mascot::Pose> resting = std::nullopt);

    const Mascot::Pose& pose() const { return pose_; }
    const Mascot::Pose& resting() const { return resting_; }
    Mascot::Motion motion() const { return motion_; }
    bool isPlaying() const { return timer_ != nullptr || sharedDue_.has_value(); }
    // Off screen: no frames until it is shown (or exposed) again, which replays the motion.
    bool isOffScreen() const { return hidden_ || unexposed_; }
    // Paused by its owner (a window in the background): no frames, as off screen, until resumed,
    // which replays the motion.
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }

    // What a drawing of the pose looks like at a view `pixels` device pixels high, to within the
    // loop's pixel step: equal keys draw alike.
    static std::vector<long> drawingKey(const Mascot::Pose& pose, double pixels);

    // Lets go of the kept pictures of drawn poses (a closed window's): the next frames draw anew.
    static void forgetKeptPictures();
    // How many poses have been drawn (not copied from a kept picture) in this process.
    static std::size_t posesDrawn();

    // Owners resize the view (to make room for the typing dots, say) by its width.
    void setWidthConstant(double width);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void tick();
    void sharedFrame();
    // Whether layers other than this view's keep the shared frames coming.
    bool othersKeepFrames() const;
    void stopTimer();
    // Schedules the next frame after the one at `elapsed` seconds.
    void scheduleAfter(double elapsed);
    double pixelHeight() const;
    // The time within its motion the view shows at `elapsed`: a lively loop's phase on its grid.
    double shownTime(double elapsed) const;
    void watchWindow();

    Mascot::Pose pose_;
    Mascot::Pose resting_;
    Mascot::Motion motion_ = Mascot::Motion::none;
    platform::MonoTime started_;
    platform::CancelHandle timer_;
    // On the shared frames: the time of the frame waited for, from the motion's start.
    std::optional<double> sharedDue_;
    AnimationLayer frames_;
    std::vector<long> drawn_;  // the key of the pose last handed to the drawing
    bool hidden_ = false;      // hidden since it was last shown
    bool unexposed_ = false;   // its window is shown but the display does not show it
    bool paused_ = false;
    QPointer<QObject> window_;  // the window whose exposure it follows
};

}  // namespace scrivlet::kit
