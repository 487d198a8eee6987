#pragma once
// The streak burst of the caret panel's streak notice: a flame, the streak headline and the last
// seven days as dots over their weekday letters. Playing it celebrates today: a ring draws round
// today's dot, the dot pops in with a tick, a halo fades in, the headline rolls up from
// yesterday's count and the flame jumps. Still renders, reduced motion and a week whose last day
// is not filled show the final state at once.
//
// Coordinates follow the design box (origin top left, 27 points high). The widget is that box
// grown by kBleed on every side, so the halo and the jumping flame, which reach past the box, are
// not cut off: its top left corner stands kBleed up and left of where the box goes. In a row, add
// it with addTo(): the row then gives it only the room of the design box.
#include <QWidget>
#include <memory>

class QBoxLayout;
#include <optional>
#include <string>
#include <vector>

#include "core/account/Streak.h"
#include "desktop/kit/Animation.h"
#include "platform/MainQueue.h"

namespace scrivlet::panel {

class StreakBurst final : public QWidget {
public:
    static constexpr double kBleed = 3;
    static constexpr double kPlayDelay = 0.22;  // what the panel waits after setting the strip

    // What one day shows at this instant, animations included.
    struct Look {
        double track = 1;        // opacity of the empty circle
        double fill = 0;         // opacity of the filled disc (its tick goes with it)
        double fillScale = 1;
        double tick = 1;         // how much of the tick is drawn, 0 to 1
        double ring = 0;         // how much of today's ring is drawn, 0 to 1
        double ringOpacity = 0;
        double halo = 0;         // opacity of today's halo
        double haloScale = 1;
    };

    explicit StreakBurst(QWidget* parent = nullptr);
    ~StreakBurst() override;

    // Rebuilds the strip (dropping any running celebration) and leaves it in its final state.
    void set(std::vector<Streak::Day> week, int streak, std::string headline);
    // Celebrates today, beginning `after` seconds from now.
    void play(double after);
    // Every day and the headline in their final state, without animation.
    void finish();

    // The design box: headWidth + 27 + 16 per day + 5 between days, by 27.
    QSizeF intrinsicContentSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Adds the burst to the row (and to the row's widget, as adding a widget does): the row gives
    // it the room of its design box, and a hidden burst none.
    void addTo(QBoxLayout& row, Qt::Alignment alignment = {});

    const std::vector<Streak::Day>& days() const { return days_; }
    const std::string& finalHead() const { return finalHead_; }
    const std::optional<std::string>& beforeHead() const { return beforeHead_; }
    // The headline box's width: the wider of the two headlines, so the roll never clips either.
    double headWidth() const { return headWidth_; }
    // The text the headline shows now (during the roll, the one rolling in).
    const std::string& headline() const { return shown_; }
    Look look(std::size_t day) const;

    // Frames in the design box.
    static QRectF flameFrame();
    QRectF headFrame() const;
    QRectF dayFrame(std::size_t day) const;
    QRectF letterFrame(std::size_t day) const;

    // The animations, under the keys they run by: a day's "pop" and "appear" (disc), "draw"
    // (tick, and today's ring), "halo"; the headline's "tick" and the flame's "jump".
    const kit::AnimationLayer& fillAnimations(std::size_t day) const;
    const kit::AnimationLayer& tickAnimations(std::size_t day) const;
    const kit::AnimationLayer* ringAnimations(std::size_t day) const;
    const kit::AnimationLayer* haloAnimations(std::size_t day) const;
    const kit::AnimationLayer& headlineAnimations() const { return headAnimations_; }
    const kit::AnimationLayer& flameAnimations() const { return flameAnimations_; }

protected:
    void paintEvent(QPaintEvent*) override;
    // A celebration nobody sees ends at once, so nothing hidden keeps a timer running.
    void hideEvent(QHideEvent*) override;

private:
    struct DayLayers;
    void build();
    void swapHeadline();
    void cancelSwap();

    std::vector<Streak::Day> days_;
    std::string finalHead_;
    std::optional<std::string> beforeHead_;
    double headWidth_ = 0;
    std::string shown_;
    std::string rollingOut_;  // the headline the roll pushes out
    std::vector<std::unique_ptr<DayLayers>> layers_;
    kit::AnimationLayer headAnimations_;
    kit::AnimationLayer flameAnimations_;
    platform::CancelHandle swap_;
};

}  // namespace scrivlet::panel
