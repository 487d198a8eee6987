#pragma once
// The small borderless glass window under the typing pill and its menu card. It floats over
// ordinary windows on every desktop, never takes the keyboard (the user's field in the other
// application keeps focus while it is shown, hovered or clicked) and draws one rounded body: the
// veil over the light window background, a thin rim, and, where a compositing manager draws it, a
// soft shadow that turns into a warm glow in the 14-point margin around the body.
//
// Without a compositing manager the window is cut to the rounded body, has no shadow, glows with
// the lit rim alone, and its fades and the small "materialise" scale become an immediate show or
// hide; the body's animated moves inside the window are geometry and stay.
//
// Screen positions are the desktop's bottom-left points; only placing the Qt window converts to
// Qt's top-left. Body rectangles inside the window are in window points with Qt's top-left
// origin (the body is vertically centred, so the two agree on y).
#include <QWidget>
#include <functional>

#include "desktop/kit/Animation.h"
#include "desktop/panel/PanelControls.h"
#include "platform/Geometry.h"
#include "platform/MainQueue.h"

namespace scrivlet::panel {

class FloatingGlass;
class MaterialiseEffect;

// The rim over the body; never takes the pointer, so clicks reach the views beneath.
class PillEdge final : public QWidget {
public:
    explicit PillEdge(QWidget* parent);
    double radius = 14;
    bool lit = false;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    KeptDrawing kept_;
};

class FloatingPanel : public QWidget {
public:
    static constexpr double kMargin = 14;

    FloatingPanel(Size body, double radius);
    ~FloatingPanel() override;

    // Called with true when the pointer enters the body, false when it leaves.
    std::function<void(bool)> onHover;
    bool hovered() const { return hovered_; }

    // The body on screen (bottom-left points).
    Rect bodyFrame() const;
    // The window on screen (bottom-left points).
    Rect frame() const { return frame_; }
    // The body in the window, as its model stands (the end of a running move).
    QRectF bodyGeometry() const { return body_; }
    // The body in the window as drawn now (moving while a body animation runs).
    QRectF presentedBody() const;
    double radius() const { return radius_; }

    // A new body size with the body at (14, 14); the window follows. Not animated.
    void resizeTo(Size body);
    // Moves and resizes the body inside the unchanged window.
    void setBody(const QRectF& rect, bool animated, double duration);
    // The warm glow (with a compositor) and the lit rim.
    void glow(bool on);
    bool glowing() const { return glowing_; }
    // Moves the window so that the body's bottom-left corner lands on a screen point.
    void place(Point bodyOrigin);
    // The pointer within 2 points of the body.
    bool pointerInside() const;
    // Clears a hover the pointer has long left; the owner calls it on its own timer.
    virtual void settleHover();
    // Shows (false) or hides (true) the panel with a short fade and scale.
    void fade(bool out);
    // Shown at once at full alpha and raised, regardless of a running fade.
    void showNow();
    // Taken off screen at once, whatever runs.
    void orderOut();

    // --- state, as owners and tests read it
    bool compositing() const { return compositing_; }
    bool shown() const { return QWidget::isVisible(); }
    double alpha() const;  // the window's alpha now
    double presentedScale() const;
    const kit::AnimationLayer& motion() const { return motion_; }
    QWidget& glass() const;
    PillEdge& edge() const { return *edge_; }

    // Qt's enter and leave on the body.
    virtual void bodyEntered();
    virtual void bodyExited();

protected:
    // Where a subclass adds its views: above the veil, below the rim. It fills the body.
    QWidget& content() const { return *content_; }
    // The body changed its geometry (moves, resizes, animation frames).
    virtual void bodyLaidOut() {}
    // A press released on the body, and the pointer moving over it (body points, top-left).
    virtual void bodyClicked(QPointF) {}
    virtual void bodyPointerMoved(QPointF) {}
    void paintEvent(QPaintEvent*) override;
    void setFrame(const Rect& frame);
    // Sets the window's alpha, fading from the alpha now over `duration` where a compositor draws
    // it, at once otherwise (or with no duration). Shows or hides nothing.
    void fadeAlpha(double to, double duration, kit::CubicTiming timing);

private:
    friend class FloatingGlass;
    void applyBody(const QRectF& rect);
    void shapeWindow();
    void frameTick();

    FloatingGlass* glass_ = nullptr;
    QWidget* content_ = nullptr;
    PillEdge* edge_ = nullptr;
    MaterialiseEffect* materialise_ = nullptr;
    double radius_;
    bool compositing_ = false;
    bool hovered_ = false;
    bool glowing_ = false;
    double alpha_ = 0;
    Rect frame_;
    QRectF body_;
    QRectF bodyFrom_;
    QRectF shapedFor_;
    bool frameSet_ = false;
    kit::AnimationLayer motion_;
    platform::CancelHandle fadeDone_;
};

}  // namespace scrivlet::panel
