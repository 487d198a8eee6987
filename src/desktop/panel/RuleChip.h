#pragma once
// The rule chip: the small offer under the caret panel to keep the instruction the user just
// refined with as a standing rule ("Always do this in Mousepad"), and once taken its saved look
// ("Saved as a rule for Mousepad", deep ember with a tick) and a short celebration.
//
// X11 has no child window that travels with its parent, so the chip lives in a tool window of
// its own that the caret panel places and moves whenever it moves. The window never takes focus,
// so the first click on it acts.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Animation.h"
#include "platform/Geometry.h"
#include "platform/MainQueue.h"

namespace scrivlet::panel {

// The chip's view: a rounded glass body with the mark and the title, drawn inside a transparent
// margin of kChipMargin on every side (room for its shadow and the ring it sends out). Only a press
// begun and released on the body takes the offer.
class RuleChipButton final : public QWidget, public kit::Accessibility::Control {
public:
    explicit RuleChipButton(const std::string& title, QWidget* parent = nullptr);

    // The acceptance; called on a click on the body while the chip is not saved.
    std::function<void()> onClick;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void accessiblePress() override;
    bool saved() const { return saved_; }
    const QString& text() const { return text_; }
    const std::string& markSymbol() const { return mark_; }
    QColor textColour() const;
    // The size with the margin, for the text it shows now.
    Size fittingSize() const;
    // The visible chip in the view's coordinates: its bounds inset by the margin.
    QRectF bodyRect() const;

    // Marks the chip saved and shows the text in white beside a white tick.
    void done(const std::string& text);
    // The saved animation: a press, the ember sweep, the tick's pop and a spreading ring; under
    // reduced motion only the ember fades in.
    void celebrate();

    const kit::AnimationLayer& motion() const { return motion_; }
    double fillOpacity() const { return motion_.value("opacity", fillOpacity_); }
    double fillScale() const { return motion_.value("transform.scale.x", 1); }
    double pressScale() const { return motion_.value("sublayerTransform.scale", 1); }
    double markScale() const { return motion_.value("mark.transform.scale", 1); }
    double ringOpacity() const { return motion_.value("ring.opacity", 0); }
    bool reducedTransparency() const { return veilOpaque_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;

private:
    void pointAt(QPointF p);
    QString text_;
    std::string mark_ = "plus.circle.fill";
    double markSize_ = 12;
    bool saved_ = false;
    bool pressedInBody_ = false;
    bool veilOpaque_ = false;
    double fillOpacity_ = 0;
    kit::AnimationLayer motion_;
};

// The chip's window, placed in the desktop's bottom-left points. Where a compositor draws it, it
// fades through the window's alpha and its margin is see-through; without one it comes and goes
// at once and is cut to the chip's body, so clicks in the margin reach the application below.
class RuleChipWindow final : public QWidget {
public:
    static constexpr double kFadeIn = 0.2;
    static constexpr double kFadeOut = 0.18;

    RuleChipWindow(RuleChipButton* chip, bool compositing);

    RuleChipButton* chip() const { return chip_; }
    const Rect& frame() const { return frame_; }
    void place(const Rect& frame);
    // A new size with the lower-left corner kept.
    void setContentSize(Size size);
    // The window's alpha now, as the fades present it.
    double alpha() const;
    void fadeIn();
    // Fades out and then hides; the window deletes itself once hidden.
    void fadeOut();
    bool leaving() const { return leaving_; }

private:
    void shapeToBody();
    QPointer<RuleChipButton> chip_;
    bool compositing_;
    bool leaving_ = false;
    Rect frame_;
    double alpha_ = 1;
    kit::AnimationLayer fade_;
};

}  // namespace scrivlet::panel
