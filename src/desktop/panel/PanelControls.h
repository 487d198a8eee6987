#pragma once
// The small controls the caret panel is built from: the register cell with its badge, the track
// holding the cells, the brand mark, the follow-up hint, the undo control, the rim over the glass
// and the status icon. Each is built once by the panel, which then only changes their states.
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QPainterPath>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "core/foundation/Enums.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/KeptDrawing.h"
#include "platform/Geometry.h"
#include "platform/MainQueue.h"

namespace scrivlet::kit {
class KeycapView;
class MascotView;
class MiniSpinner;
}  // namespace scrivlet::kit

namespace scrivlet::panel {

// Sets a window's geometry from a frame in the desktop's bottom-left points.
void placeWindow(QWidget& window, const Rect& frame);

using kit::KeptDrawing;
using kit::setShown;

// A rectangle with round corners of one radius.
QPainterPath roundedPath(const QRectF& r, double radius);
// The glass body of the floating panels: the veil over the light window background (there is
// no glass material to blur what lies behind on this desktop).
void paintVeil(QPainter& p, const QRectF& r, double radius);

// The band along a rounded body's edge that a rim drawn on it takes: three pixels in from each
// side, and the square of each corner its curve runs through. A rim that changes repaints this
// alone, not the rows inside it.
QRegion rimBand(const QRect& all, double radius);

// Where a shape lands, kept as coverage in an image's alpha and painted through in any brush.
// The raster engine blends a translucent colour or a gradient over more than about a hundred
// spans in pieces on Qt's thread pool, waking a thread for each while the painting thread waits;
// an opaque colour it fills itself. So the shape is drawn once in opaque white, and each paint
// fills the brush into a scratch image and cuts it to the coverage in bands of rows too short to
// be handed out, then copies the bands: the same pixels as drawing the shape in the brush. (Not
// for lines of a pixel or less: the raster engine draws those a pixel at a time, blending twice
// where a curve's steps meet, which coverage drawn in white does not show.)
class Coverage {
public:
    using Key = std::array<double, 4>;
    // Draws the shape again (`draw` paints it in opaque white) when the size, the device pixel
    // ratio or the key changed.
    void update(QSize size, qreal ratio, const Key& key, const std::function<void(QPainter&)>& draw);
    // Paints the shape in `brush`, at the painter's opacity, onto a painter without a transform or a
    // clip of its own; `area` holds every pixel the shape touches that is to be painted.
    void paint(QPainter& p, const QBrush& brush, const QRegion& area);

private:
    QImage mask_;
    QImage scratch_;
    QSize size_;
    Key key_{};
};

// Runs `draw` once for each band of `rows` rows across `area` (in the painter's coordinates),
// clipped to it: a small translucent or anti-aliased shape, drawn whole, can still give the raster
// engine more spans than it blends on its own thread; a band of a few rows gives it fewer, and
// the same pixels.
void paintInBands(QPainter& p, const QRectF& area, double rows, const std::function<void()>& draw);

// The key cap labels of this keyboard: an ISO keyboard shows the symbols, others the key names a
// PC keyboard prints.
QString returnKeyLabel();
QString tabKeyLabel();

// One register (tone) cell: the tone's mascot, its name, its digit key, and a badge while that
// tone is rewritten or has just been written.
class FormalityCell final : public QWidget, public kit::Accessibility::Control {
public:
    enum class Badge { none, working, done };
    static constexpr double kHeight = 42;

    explicit FormalityCell(Formality formality, QWidget* parent = nullptr);

    // Every cell's width: the widest tone name in the caption font, and at least 72.
    static double width();
    static QFont labelFont(bool selected = false);

    Formality formality() const { return formality_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool on);
    bool isHovered() const { return hovered_; }
    Badge badge() const { return badge_; }
    void setBadge(Badge badge);
    std::function<void(Formality)> onClick;

    // One of three radio buttons, checked while selected.
    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    QAccessible::State accessibleState() const override;
    void accessiblePress() override {
        if (onClick) onClick(formality_);
    }

    double iconAlpha() const;
    const kit::MiniSpinner& spinner() const { return *spinner_; }
    const kit::MascotView& icon() const { return *icon_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void refresh();
    void paintLook(QPainter& p);
    Formality formality_;
    bool selected_ = false;
    bool hovered_ = false;
    Badge badge_ = Badge::none;
    kit::MascotView* icon_;
    QLabel* caption_;
    kit::MiniSpinner* spinner_;
    kit::KeycapView* key_;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    // The cell repaints under every frame of the animations above it (the rim, the phase fade,
    // the growth); its own look changes only with these.
    KeptDrawing kept_;
};

std::string_view name(FormalityCell::Badge badge);

// Holds the row of cells 4 points inside its edges; draws nothing itself.
class TrackView final : public QWidget {
public:
    explicit TrackView(QWidget* content, QWidget* parent = nullptr);
};

// The brand mark at the start of the row, in the process's badge style.
class BrandBadge final : public QWidget {
public:
    explicit BrandBadge(QWidget* parent = nullptr);
    void apply();
    // The two chevrons jump out and back and blush in the accent; other styles do nothing.
    void celebrate();
    void settle();  // ends a celebration at once
    const kit::AnimationLayer& chevron(int index) const { return chevrons_[index]; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    kit::AnimationLayer chevrons_[2];
    KeptDrawing kept_;
};

// "refine" over the Tab key cap.
class FollowUpHint final : public QWidget {
public:
    explicit FollowUpHint(QWidget* parent = nullptr);
    // The width a new hint takes, measured once.
    static double fittingWidth();
};

// The undo arrow over the Escape key cap.
class UndoControl final : public QWidget, public kit::Accessibility::Control {
public:
    explicit UndoControl(QWidget* parent = nullptr);
    std::function<void()> onClick;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void accessiblePress() override {
        if (onClick) onClick();
    }
    bool isHovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void refresh();
    bool hovered_ = false;
    QWidget* icon_;
    kit::KeycapView* caption_;
};

// The lit rim over the glass body: a dark hairline and a light one that flashes in the accent
// when a rewrite lands. Never takes the pointer.
class GlassEdge final : public QWidget {
public:
    explicit GlassEdge(QWidget* parent = nullptr);
    double radius() const { return radius_; }
    void setRadius(double r);
    double accent() const { return accent_; }
    void setAccent(double a);
    void flashAccent();
    void settleForReview();
    bool isFlashing() const { return flashing_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void tick();
    KeptDrawing kept_;
    Coverage hairline_;
    Coverage light_;
    double radius_ = 19;
    double accent_ = 0;
    // The flash's progress from 0 to 1, stepped by the frames every animation shares.
    kit::AnimationLayer flash_;
    bool flashing_ = false;
};

// A symbol of the phase, popping in when a rewrite lands.
class StatusIcon final : public QWidget {
public:
    explicit StatusIcon(QWidget* parent = nullptr);
    void setSymbol(std::string name, double pointSize, kit::Weight weight, QColor tint);
    const std::string& symbol() const { return symbol_; }
    const QColor& tint() const { return tint_; }
    kit::AnimationLayer& layer() { return layer_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string symbol_;
    double size_ = 13;
    kit::Weight weight_ = kit::Weight::semibold;
    QColor tint_;
    kit::AnimationLayer layer_;
};

}  // namespace scrivlet::panel
