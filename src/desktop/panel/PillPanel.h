#pragma once
// The typing pill: a small glass capsule 26 points high beside the field the user types in. It
// has three looks: the mark alone, the mark with "Rewrite" and the More button, and the mark with
// two key caps that light as the trigger's taps arrive. The capsule grows and shrinks between the
// looks with one edge fixed (the anchor), so it never jumps away from the field.
//
// The window keeps the width of the widest look; the body slides and widens inside it. The
// content is laid out from the body's left edge, so the mark stays at the left end whichever way
// the pill grows, and the other parts are uncovered or cut off at the right end.
#include <QStaticText>
#include <QString>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "desktop/kit/Animation.h"
#include "desktop/panel/FloatingPanel.h"
#include "platform/Geometry.h"
#include "platform/MainQueue.h"

class QGraphicsOpacityEffect;
class QLabel;

namespace scrivlet::panel {

// One key cap of the trigger: at rest, or lit in deep ember with a glow and a small dip, going
// back to rest 0.55 s after the last light. On a busy machine the cap's window can reach the screen
// later than that: a cap not yet drawn lit when its rest comes stays lit for 0.55 s from the frame
// that first shows it, so the light is seen however late the window appears.
class PillKey final : public QWidget {
public:
    static constexpr double kHeight = 15;
    static constexpr double kRestAfter = 0.55;

    // A cap `width` points wide (fixed for its life).
    PillKey(double width, QWidget* parent);
    ~PillKey() override;

    void setLabel(const QString& text);
    QString label() const { return labelTexts_[0].text(); }
    void light();
    void rest(bool animated);

    // --- state, as tests read it
    bool isLit() const { return lit_; }
    bool restPending() const { return restTimer_ != nullptr || restAfterDrawn_; }
    QColor fill() const;    // as drawn now
    QColor border() const;  // as drawn now
    QColor labelColour() const;
    double glowOpacity() const;
    double dipScale() const;
    const kit::AnimationLayer& motion() const { return motion_; }
    // The cap colours of a state.
    static std::pair<QColor, QColor> colours(bool lit);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void animateTo(std::pair<QColor, QColor> colours, double duration);
    void restLater();
    // Asks the box under the key to draw its glow again, over the glow's reach only, when the
    // glow's strength differs from what the box last drew.
    void updateGlow();
    // The label, laid out once for each of the press's nine depths: a press repaints the key on
    // every frame, and a laid-out text is laid out again whenever the scale it is drawn at changes
    // (so one text, drawn at a new depth each frame, was shaped afresh on each). Each depth keeps
    // its own, laid out at its first draw.
    static constexpr int kDepthSteps = 8;
    std::array<QStaticText, kDepthSteps + 1> labelTexts_;
    QPointF labelAt_;  // its top left, centred in the 13 points below the cap's top one
    bool lit_ = false;
    bool drawnLit_ = false;       // a frame has shown this light
    bool restAfterDrawn_ = false; // the rest came before any frame did: it waits for the first
    std::pair<QColor, QColor> from_, to_;
    double glow_ = 0;
    double glowAsked_ = 0;  // the glow strength the box was last asked to draw
    kit::AnimationLayer motion_;
    platform::CancelHandle restTimer_;
};

// The round "…" button at the right end of the word look.
class PillMoreButton final : public QWidget {
public:
    static constexpr double kSize = 20;
    explicit PillMoreButton(QWidget* parent);

    // Called with the new hover state on every change.
    std::function<void(bool)> onHover;
    void setHovered(bool on);
    bool hovered() const { return hovered_; }
    // The button's hover and click area in its own points: its bounds grown by 3 left and right
    // and 4 above and below.
    static QRectF hitArea();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool hovered_ = false;
};

class PillPanel final : public FloatingPanel {
public:
    enum class Reveal { mark, word, keys };
    static constexpr double kHeight = 26;
    static constexpr double kLookDuration = 0.22;

    // The key caps take the width of the widest label the trigger can show (plus 6, at least 18),
    // fixed here so the widths computed now stay right whatever label the caps show later.
    explicit PillPanel(const std::vector<QString>& offeredLabels = {QStringLiteral("Ctrl"), QStringLiteral("Alt")});
    ~PillPanel() override;

    std::function<void()> onClick;  // a click on the pill outside the More button
    std::function<void()> onMore;   // a click on the More button (word look only)

    // Changes the look; asking for the current one changes nothing.
    void setLook(Reveal look, bool animated);
    Reveal look() const { return look_; }
    // Places the window so that the body's fixed edge is at `point` (screen, bottom-left: the
    // body's bottom-left corner when growing right, its bottom-right corner when growing left)
    // and shows the pill, fading in or at once, and raises it over the windows that came above.
    void dock(Point point, bool growsRight, bool fade);
    // The body of the current look and direction, in the window.
    QRectF bodyRect() const;
    // Sets the label of both key caps ("Ctrl", "Alt", "fn").
    void setKeyLabel(const QString& label);

    // A click at a point of the body (body points, top-left origin), as a press released on the
    // body reports it.
    void clicked(QPointF inBody);

    PillMoreButton& more() const { return *more_; }
    const std::vector<PillKey*>& keys() const { return keys_; }
    double compactWidth() const { return compactWidth_; }
    double fullWidth() const { return fullWidth_; }
    double wordWidth() const { return wordWidth_; }
    double windowWidth() const { return windowWidth_; }
    double capWidth() const { return capWidth_; }
    bool growsRight() const { return growsRight_; }
    std::pair<Point, bool> anchor() const { return anchor_; }
    // The More button in body points.
    QRectF moreRect() const;
    double keysAlpha() const;  // as drawn now
    double wordAlpha() const;  // of the word, the divider and the More button, as drawn now

    void bodyEntered() override;
    void bodyExited() override;
    // A hover the pointer has long left takes the glow and the More button's hover with it.
    void settleHover() override;

protected:
    void bodyLaidOut() override;
    void bodyClicked(QPointF inBody) override { clicked(inBody); }
    // The More button's hover.
    void bodyPointerMoved(QPointF inBody) override;

private:
    void build(const std::vector<QString>& offeredLabels);
    void applyAlphas();

    PillMoreButton* more_ = nullptr;
    QWidget* divider_ = nullptr;
    std::vector<PillKey*> keys_;
    Reveal look_ = Reveal::mark;
    QWidget* clip_ = nullptr;
    QWidget* row_ = nullptr;
    QWidget* keysBox_ = nullptr;
    QWidget* wordBox_ = nullptr;
    QLabel* word_ = nullptr;
    QGraphicsOpacityEffect* keysEffect_ = nullptr;
    QGraphicsOpacityEffect* wordEffect_ = nullptr;
    double keysAlpha_ = 0;
    double wordAlpha_ = 0;
    double compactWidth_ = 0, fullWidth_ = 0, wordWidth_ = 0, windowWidth_ = 0;
    double markWidth_ = 0, capWidth_ = 18, wordLeft_ = 0;
    bool growsRight_ = false;
    std::pair<Point, bool> anchor_{Point{0, 0}, false};
    kit::AnimationLayer looks_;
};

}  // namespace scrivlet::panel
