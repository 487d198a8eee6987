// The floating glass panel under the typing pill and its card: the window, its body, the rim, the
// shadow and glow, hover, the fades and the body's moves.
#include "desktop/panel/FloatingPanel.h"

#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Blur.h"
#include "desktop/kit/Brand.h"
#include "desktop/panel/PanelControls.h"
#include "platform/Screens.h"

namespace scrivlet::panel {
namespace {

constexpr double kShowDuration = 0.2;
constexpr double kHideDuration = 0.12;
constexpr double kShowScale = 0.96;
constexpr double kHideScale = 0.97;

// Mixes position and size separately and linearly: x from 14 to 34 at t = 0.25 gives 19.
QRectF lerp(const QRectF& a, const QRectF& b, double t) {
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return {mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height())};
}

bool compositorRuns() {
    const auto screens = platform::Screens::current();
    return screens && screens->hasCompositor();
}

}  // namespace

// The body: the veil over the light window background; reports the pointer to the panel.
class FloatingGlass final : public QWidget {
public:
    // Tracking makes Qt send moves with no button held; without it bodyPointerMoved() would hear
    // only of drags.
    FloatingGlass(FloatingPanel& panel) : QWidget(&panel), panel_(&panel) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent* e) override {
        kept_.paint(*this, e->region(), {panel_->radius(), 0, 0, 0}, [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            paintVeil(p, QRectF(rect()), panel_->radius());
        });
    }
    void enterEvent(QEnterEvent*) override {
        if (panel_) panel_->bodyEntered();
    }
    void leaveEvent(QEvent*) override {
        if (panel_) panel_->bodyExited();
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Another button pressed during a left press clears the flag, so that gesture no longer
        // counts as a click.
        pressed_ = e->button() == Qt::LeftButton;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Qt sends the release here even when the pointer has left the glass, so the position is
        // tested: a press dragged off the body and let go is not a click.
        const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        pressed_ = false;
        if (click && panel_) panel_->bodyClicked(e->position());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (panel_) panel_->bodyPointerMoved(e->position());
    }

private:
    QPointer<FloatingPanel> panel_;
    bool pressed_ = false;
    KeptDrawing kept_;
};

// Draws the body through the materialise scale about its centre while one runs.
class MaterialiseEffect final : public QGraphicsEffect {
public:
    MaterialiseEffect(const FloatingPanel& panel, QObject* parent) : QGraphicsEffect(parent), panel_(panel) {}
    void changed() { updateBoundingRect(); update(); }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        // The offset is where the pixmap belongs in the painter's coordinates. Scaling about the
        // centre with s = 0.96 brings each side of a 200-point-wide body in by 4 points. The scale
        // animations run between values no greater than 1, so the drawing stays inside the
        // effect's bounding rectangle, which is the source's own.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const double s = panel_.presentedScale();
        const QPointF c = boundingRect().center();
        painter->save();
        painter->translate(c);
        painter->scale(s, s);
        painter->translate(-c);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    const FloatingPanel& panel_;
};

PillEdge::PillEdge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void PillEdge::paintEvent(QPaintEvent* e) {
    kept_.paint(*this, e->region(), {radius, lit ? 1.0 : 0.0, 0, 0}, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = lit ? kit::withAlpha(kit::Brand::marigold(), 0.9) : QColor::fromRgbF(0, 0, 0, 0.12);
        p.setPen(QPen(colour, lit ? 1.5 : 1.0));
        p.setBrush(Qt::NoBrush);
        // Translucent, and curved on every row of a capsule: drawn in bands of eight rows.
        const QPainterPath edge = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, radius - 0.5));
        paintInBands(p, QRectF(rect()), 8, [&] { p.drawPath(edge); });
    });
}

// The compositor is asked once, before the steps that depend on the answer: the translucent
// background, the starting opacity, and resizeTo(), which cuts the window's mask when there is
// none. resizeTo() also needs the glass, content and rim to exist. The bodyLaidOut() it reaches is
// the base version, since a subclass is not built yet, so a subclass has to do its own first
// layout.
FloatingPanel::FloatingPanel(Size body, double radius)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::X11BypassWindowManagerHint),
      radius_(radius) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    compositing_ = compositorRuns();
    if (compositing_) setAttribute(Qt::WA_TranslucentBackground);
    kit::Theme::set(this, kit::Appearance::light);
    glass_ = new FloatingGlass(*this);
    // The body keeps the light look even where the window is given another appearance.
    kit::Theme::set(glass_, kit::Appearance::light);
    content_ = new QWidget(glass_);
    edge_ = new PillEdge(glass_);
    edge_->radius = radius;
    materialise_ = new MaterialiseEffect(*this, glass_);
    // Off at rest, so the body is painted directly instead of through a pixmap; frameTick()
    // switches it on while the scale differs from 1.
    materialise_->setEnabled(false);
    glass_->setGraphicsEffect(materialise_);
    motion_.setFrameCallback([this] { frameTick(); });
    // The window's alpha means something only where a compositor draws it.
    if (compositing_) setWindowOpacity(0);
    resizeTo(body);
    glow(false);
}

FloatingPanel::~FloatingPanel() {
    if (fadeDone_) fadeDone_->cancel();
}

QWidget& FloatingPanel::glass() const { return *glass_; }

QRectF FloatingPanel::presentedBody() const {
    const double t = motion_.value("body.progress", 1);
    return t >= 1 ? body_ : lerp(bodyFrom_, body_, t);
}

Rect FloatingPanel::bodyFrame() const {
    const QRectF b = presentedBody();
    // Flips y: with the window at y = 100 and 68 high, a body whose lower edge is 54 from the top
    // sits at 100 + 68 - 54 = 114.
    return {frame_.x + b.x(), frame_.y + frame_.height - b.bottom(), b.width(), b.height()};
}

double FloatingPanel::alpha() const { return motion_.value("alpha", alpha_); }
double FloatingPanel::presentedScale() const { return motion_.value("scale", 1); }

void FloatingPanel::setFrame(const Rect& f) {
    const bool resized = f.width != frame_.width || f.height != frame_.height;
    // frameSet_ lets the first call through even if it asks for the default frame. frame_ keeps
    // the fractions that placeWindow() rounds away, so moves computed from it do not drift.
    if (!resized && f.x == frame_.x && f.y == frame_.y && geometry().isValid() && frameSet_) return;
    frame_ = f;
    frameSet_ = true;
    placeWindow(*this, f);
}

void FloatingPanel::resizeTo(Size body) {
    const double margin = kMargin;
    // The origin is the bottom-left corner, so a taller body grows upwards. A 200 by 40 body gives
    // a 228 by 68 window.
    setFrame({frame_.x, frame_.y, body.width + 2 * margin, body.height + 2 * margin});
    motion_.remove("body");
    body_ = bodyFrom_ = QRectF(margin, margin, body.width, body.height);
    applyBody(body_);
}

void FloatingPanel::setBody(const QRectF& rect, bool animated, double duration) {
    // Read before body_ changes, so a move that interrupts another starts where the body is drawn:
    // at progress 0.5 between x = 14 and 34 that is 24, not the old target 34.
    const QRectF from = presentedBody();
    body_ = rect;
    if (!animated || kit::Motion::reduced() || duration <= 0) {
        motion_.remove("body");
        bodyFrom_ = rect;
        applyBody(rect);
        return;
    }
    bodyFrom_ = from;
    motion_.add("body", kit::Animation::basic("body.progress", 0, 1, duration, kit::kKitEase));
    applyBody(from);
}

void FloatingPanel::applyBody(const QRectF& r) {
    // Rounded outwards to whole points: x = 14.4 with width 100 becomes 14 to 115. shapeWindow()
    // reads this geometry, so it has to come later.
    glass_->setGeometry(r.toAlignedRect());
    const QRect inside(QPoint(0, 0), glass_->size());
    content_->setGeometry(inside);
    edge_->setGeometry(inside);
    edge_->raise();
    shapeWindow();
    bodyLaidOut();
    update();
}

// Without a compositor nothing around the body can be see-through: the window is cut to it, so
// clicks beside it reach the application below.
void FloatingPanel::shapeWindow() {
    if (compositing_) return;
    const QRectF b = QRectF(glass_->geometry());
    if (b == shapedFor_) return;
    shapedFor_ = b;
    setMask(QRegion(roundedPath(b, radius_).toFillPolygon().toPolygon()));
}

void FloatingPanel::glow(bool on) {
    // Each tick drops a glow nobody hovers: repaint only when it changes.
    if (on == glowing_ && edge_->lit == on) return;
    glowing_ = on;
    edge_->lit = on;
    edge_->update();
    update();
}

void FloatingPanel::place(Point bodyOrigin) {
    // The model body, not the drawn one, so that a running move ends with the body on the
    // requested point.
    const QRectF b = body_;
    setFrame({bodyOrigin.x - b.x(), bodyOrigin.y - (frame_.height - b.bottom()), frame_.width, frame_.height});
}

bool FloatingPanel::pointerInside() const {
    const auto screens = platform::Screens::current();
    const auto at = screens ? screens->mouseLocation() : std::nullopt;
    return at && bodyFrame().grownBy(2, 2).contains(*at);
}

void FloatingPanel::bodyEntered() {
    // An enter counts only if the platform's pointer position agrees; with no position known the
    // hover does not start.
    if (!pointerInside()) return;
    hovered_ = true;
    if (onHover) onHover(true);
}

void FloatingPanel::bodyExited() {
    if (!hovered_) return;
    hovered_ = false;
    if (onHover) onHover(false);
}

void FloatingPanel::settleHover() {
    // Testing hovered_ here and in bodyExited() gives the owner a single false for a hover,
    // whichever of the two notices first.
    if (!hovered_ || pointerInside()) return;
    hovered_ = false;
    if (onHover) onHover(false);
}

void FloatingPanel::fadeAlpha(double to, double duration, kit::CubicTiming timing) {
    // The alpha as drawn, taken before alpha_ becomes the target, so a fade can turn round midway.
    // A hide already posted by fade() stays posted, and looks at alpha_ when it fires.
    const double from = alpha();
    alpha_ = to;
    if (!compositing_ || duration <= 0 || from == to) motion_.remove("alpha");
    else motion_.add("alpha", kit::Animation::basic("alpha", from, to, duration, timing));
    frameTick();
}

void FloatingPanel::fade(bool out) {
    if (out) {
        if (!QWidget::isVisible()) return;
    } else {
        if (QWidget::isVisible() && alpha() > 0.99) return;
        QWidget::show();
        raise();
    }
    // A show that cuts into a hide at alpha 0.4 continues upwards from 0.4.
    const double from = alpha();
    alpha_ = out ? 0 : 1;
    if (fadeDone_) fadeDone_->cancel(), fadeDone_.reset();
    if (!compositing_ || kit::Motion::reduced()) {
        motion_.remove("alpha");
        motion_.remove("materialise");
        frameTick();
        if (out) QWidget::hide();
        return;
    }
    const double duration = out ? kHideDuration : kShowDuration;
    const kit::CubicTiming timing = out ? kit::kEaseIn : kit::kEaseOut;
    motion_.add("materialise", out ? kit::Animation::basic("scale", 1, kHideScale, duration, timing)
                                   : kit::Animation::basic("scale", kShowScale, 1, duration, timing));
    motion_.add("alpha", kit::Animation::basic("alpha", from, alpha_, duration, timing));
    frameTick();
    QPointer<FloatingPanel> self(this);
    // Hiding waits for the animation, since a hidden window would show none of it. The QPointer
    // covers a panel destroyed before the callback runs.
    fadeDone_ = platform::MainQueue::current().postAfter(platform::Seconds(duration), [self, out] {
        if (!self) return;
        self->fadeDone_.reset();
        // A show that started meanwhile has set the alpha back to 1.
        if (out && self->alpha_ < 0.01) self->QWidget::hide();
    });
}

void FloatingPanel::showNow() {
    if (fadeDone_) fadeDone_->cancel(), fadeDone_.reset();
    motion_.remove("alpha");
    motion_.remove("materialise");
    alpha_ = 1;
    // Applied before show(), so the window does not appear at a leftover alpha.
    frameTick();
    QWidget::show();
    raise();
}

void FloatingPanel::orderOut() {
    if (fadeDone_) fadeDone_->cancel(), fadeDone_.reset();
    motion_.remove("alpha");
    motion_.remove("materialise");
    alpha_ = 0;
    frameTick();
    QWidget::hide();
}

void FloatingPanel::frameTick() {
    if (compositing_ && windowOpacity() != alpha()) setWindowOpacity(alpha());
    const bool scaling = presentedScale() != 1;
    materialise_->setEnabled(scaling);
    if (scaling) materialise_->changed();
    // While a move runs the glass follows it frame by frame; once the animation is gone, the other
    // branch settles the glass on the model body.
    if (motion_.has("body")) applyBody(presentedBody());
    else if (QRectF(glass_->geometry()) != body_) applyBody(body_);
    update();
}

// With a compositor the shadow, or the glow in its place, falls into the margin around the body.
void FloatingPanel::paintEvent(QPaintEvent*) {
    if (!compositing_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF b = presentedBody();
    // The same scale about the body's centre as in MaterialiseEffect, so the shadow or glow
    // shrinks and grows with the body.
    const double s = presentedScale();
    p.translate(b.center());
    p.scale(s, s);
    p.translate(-b.center());
    const QPainterPath shape = roundedPath(b, radius_);
    if (glowing_)
        kit::Blur::paintShadow(p, shape, kit::withAlpha(kit::Brand::marigold(), 0.9), 7, QPointF(0, 0));
    else
        kit::Blur::paintShadow(p, shape, QColor::fromRgbF(0, 0, 0, 0.22), 6, QPointF(0, 2));
}

}  // namespace scrivlet::panel
