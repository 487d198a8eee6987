/*
 * Draws the rule offer as a chip in a window of its own and takes it from offer to removal.
 * CaretPopover::offerRule builds the button, wraps it in a window, places it, fades it in and
 * hangs the acceptance on onClick. A mouse click, an accessible press and acceptChip all end in
 * that one callback, which accepts, relabels, resizes and celebrates in that order. dropRuleChip
 * is the way out, reached from a newer offer, from the timer after saving, or from the watch that
 * notices the panel has gone.
 */
#include "desktop/panel/RuleChip.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Blur.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Symbols.h"
#include "desktop/panel/CaretPopover.h"
#include "desktop/panel/PanelControls.h"
#include "desktop/panel/rules/PanelPlacement.h"

namespace scrivlet::panel {
namespace {

constexpr double kRadius = 12;
// Seconds between two checks that the caret panel still stands.
constexpr double kWatchInterval = 0.25;
// Seconds a taken chip stays up. The last part of celebrate(), the ring, ends at 0.3 + 0.55 =
// 0.85, so the saved text can still be read for about a second after it.
constexpr double kSavedFor = 1.9;

QFont labelFont() { return kit::Fonts::system(12, kit::Weight::semibold); }

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

// Keyframes as back-to-back segments under `key`, `key`.2, …: each eases in and out, and the
// first may hold its start value until it begins.
void addKeyframes(kit::AnimationLayer& layer, const std::string& key, const std::string& keyPath,
                  const std::vector<double>& values, const std::vector<double>& times, double duration, double delay,
                  bool holdStart) {
    // times holds fractions of duration and needs an entry for every value. For the press in
    // celebrate(), 0.5 s long, times 0, 0.16 and 0.5 give a first segment of 0.08 s and a second
    // of 0.17 s that starts 0.08 s in. Fewer than two values add nothing.
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        auto segment = kit::Animation::basic(keyPath, values[i], values[i + 1], (times[i + 1] - times[i]) * duration,
                                             kit::kEaseInEaseOut);
        segment.delay = delay + times[i] * duration;
        segment.fillBackwards = holdStart && i == 0;
        layer.add(i == 0 ? key : key + "." + std::to_string(i + 1), segment);
    }
}

// A uniform scale about a point.
void scaleAbout(QPainter& p, QPointF c, double s) {
    // Moving to the centre and back again keeps c in place while everything around it scales.
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The chip

RuleChipButton::RuleChipButton(const std::string& title, QWidget* parent)
    : QWidget(parent), text_(QString::fromStdString(title)), veilOpaque_(kit::Transparency::reduced()) {
    // The chip is light whatever the desktop's appearance; the colours below are resolved against
    // light for the same reason.
    kit::Theme::set(this, kit::Appearance::light);
    setToolTip("Keep this as a rule. Change or remove it in Rules.");
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(text_);
    // Each animation frame only asks for a repaint; paintEvent then reads the current values
    // through fillOpacity(), pressScale() and the other getters.
    motion_.setFrameCallback([this] { update(); });
    const Size s = fittingSize();
    resize(int(s.width), int(s.height));
}

QColor RuleChipButton::textColour() const {
    return saved_ ? kit::Brand::onEmber() : kit::SystemColor::label().resolve(kit::Appearance::light);
}

// Keep the paddings here in step with paintEvent: 10 before the mark, 6 between mark and text, 12
// after the text. Mark, text and row height are rounded up so that the text does not lose a
// fraction of a point when callers turn the size into whole pixels.
Size RuleChipButton::fittingSize() const {
    const QSizeF mark = kit::Symbols::size(mark_, markSize_);
    const QFont font = labelFont();
    const double row = std::max(std::ceil(kit::Fonts::lineHeight(font)), std::ceil(mark.height()));
    const double width = 10 + std::ceil(mark.width()) + 6 + std::ceil(kit::Fonts::textWidth(font, text_)) + 12;
    return {width + 2 * kChipMargin, row + 12 + 2 * kChipMargin};
}

QRectF RuleChipButton::bodyRect() const {
    return QRectF(rect()).adjusted(kChipMargin, kChipMargin, -kChipMargin, -kChipMargin);
}

// Sets the saved state without animating it; celebrate() does that. From here on accessiblePress()
// and acceptChip() refuse the chip, so the offer is not taken again. The mark grows from 12 to 13
// and the text changes, so the size is measured again, and the window round the chip has to follow
// through setContentSize.
void RuleChipButton::done(const std::string& text) {
    saved_ = true;
    text_ = QString::fromStdString(text);
    setAccessibleName(text_);
    mark_ = "checkmark.circle.fill";
    markSize_ = 13;
    const Size s = fittingSize();
    resize(int(s.width), int(s.height));
    update();
}

void RuleChipButton::celebrate() {
    // The ember stays once it is in, whatever runs on top of it.
    fillOpacity_ = 1;
    // Reduced motion skips every movement: the ember is at full width from the start and only its
    // opacity runs from 0 to 1.
    if (kit::Motion::reduced()) {
        motion_.add("in", kit::Animation::basic("opacity", 0, 1, 0.2));
        update();
        return;
    }
    // The parts overlap: press 0 to 0.5 s, ember sweep 0.06 to 0.42, mark pop 0.2 to 0.62, ring
    // 0.3 to 0.85.
    addKeyframes(motion_, "press", "sublayerTransform.scale", {1.0, 0.94, 1.05, 0.99, 1.0}, {0, 0.16, 0.5, 0.78, 1}, 0.5,
                 0, false);
    auto sweep = kit::Animation::basic("transform.scale.x", 0, 1, 0.36, kit::CubicTiming{0.2, 0.8, 0.2, 1.0});
    sweep.delay = 0.06;
    // Holds the ember at zero width for the 0.06 s before the sweep. Its opacity is already 1, so
    // without this it would show at full width first and then jump back.
    sweep.fillBackwards = true;
    motion_.add("sweep", sweep);
    addKeyframes(motion_, "pop", "mark.transform.scale", {0.2, 1.35, 0.92, 1.0}, {0, 0.45, 0.75, 1}, 0.42, 0.2, true);
    auto grow = kit::Animation::basic("ring.path", 0, 1, 0.55, kit::kEaseOut);
    grow.delay = 0.3;
    // The ring needs no held start value: ringOpacity() falls back to 0, so nothing of it is drawn
    // before its delay is over or after its fade.
    motion_.add("out", grow);
    auto fade = kit::Animation::basic("ring.opacity", 0.9, 0, 0.55, kit::kEaseOut);
    fade.delay = 0.3;
    motion_.add("out.opacity", fade);
    update();
}

void RuleChipButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = bodyRect();
    const QPainterPath shape = rounded(body, kRadius);
    // Applies to all that follows, so shadow, body, label and ring shrink and grow together during
    // the press.
    scaleAbout(p, QRectF(rect()).center(), pressScale());

    kit::Blur::paintShadow(p, shape, QColor(0, 0, 0, int(255 * 0.12)), 5, QPointF(0, 1.5));
    p.fillPath(shape, Qt::white);
    p.save();
    // The fills below are clipped to the rounded body, because the ember is a plain rectangle and
    // would otherwise show square corners.
    p.setClipPath(shape);
    if (veilOpaque_) {
        p.fillPath(shape, QColor::fromRgbF(0.985, 0.985, 0.985));
    } else {
        p.fillPath(shape, kit::SystemColor::windowBackground().resolve(kit::Appearance::light));
        p.fillPath(shape, kit::Brand::hudVeil());
    }
    if (const double fill = fillOpacity(); fill > 0) {
        // Anchored at its left edge: the ember sweeps in from the left.
        p.setOpacity(fill);
        // Only the width is scaled, so at a fill scale of 0.5 the left half of the body is
        // covered.
        p.fillRect(QRectF(body.x(), body.y(), body.width() * fillScale(), body.height()), kit::Brand::emberDeep());
        p.setOpacity(1);
    }
    p.restore();
    p.setPen(QPen(kit::withAlpha(kit::Brand::marigold(), 0.45), 1));
    p.setBrush(Qt::NoBrush);
    // Half a point inwards, with the radius reduced to match, so the one-point outline lies wholly
    // inside the body's edge.
    p.drawPath(rounded(body.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5));

    const QSizeF markSize = kit::Symbols::size(mark_, markSize_);
    // Centres the mark in the rounded-up width that fittingSize() set aside for it.
    const QPointF markCentre(body.x() + 10 + std::ceil(markSize.width()) / 2, body.center().y());
    const QColor tint = saved_ ? kit::Brand::onEmber() : kit::Brand::marigold();
    p.save();
    scaleAbout(p, markCentre, markScale());
    kit::Symbols::drawCentered(p, mark_, markCentre, markSize_, tint,
                               saved_ ? kit::Weight::bold : kit::Weight::semibold);
    p.restore();
    p.setFont(labelFont());
    p.setPen(textColour());
    const double labelX = body.x() + 10 + std::ceil(markSize.width()) + 6;
    // The extra point is slack, so a label that just fits its measured width is not cut.
    p.drawText(QRectF(labelX, body.y(), body.right() - 12 - labelX + 1, body.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text_);

    if (const double ring = ringOpacity(); ring > 0) {
        const double t = motion_.value("ring.path", 1);
        // Drawn after the clip was restored, since the ring runs out into the margin. Halfway, at
        // t = 0.5, it stands 3.5 points outside the body with a radius of 15.5; at the end, 7
        // points and 19.
        p.setOpacity(ring);
        p.setPen(QPen(kit::Brand::marigold(), 2));
        p.drawPath(rounded(body.adjusted(-7 * t, -7 * t, 7 * t, 7 * t), kRadius + 7 * t));
    }
}

void RuleChipButton::pointAt(QPointF pos) {
    setCursor(bodyRect().contains(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void RuleChipButton::enterEvent(QEnterEvent* e) { pointAt(e->position()); }
void RuleChipButton::mouseMoveEvent(QMouseEvent* e) { pointAt(e->position()); }

// Remembers where the press began, so a press in the margin that is dragged onto the body and
// released there does not act.
void RuleChipButton::mousePressEvent(QMouseEvent* e) {
    pressedInBody_ = bodyRect().contains(e->position());
    e->accept();
}

void RuleChipButton::mouseReleaseEvent(QMouseEvent* e) {
    const bool acts = pressedInBody_ && bodyRect().contains(e->position());
    // Cleared before the call, as the acceptance may take the chip away and no member should be
    // touched after it.
    pressedInBody_ = false;
    if (acts) accessiblePress();
}

void RuleChipButton::accessiblePress() {
    if (saved_ || !onClick) return;
    // The acceptance may take the chip away: keep it only for the call.
    auto click = onClick;
    click();
}

// ---------------------------------------------------------------------------------------------
// The chip's window

RuleChipWindow::RuleChipWindow(RuleChipButton* chip, bool compositing)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint),
      chip_(chip),
      compositing_(compositing) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Needed for the see-through margin, and set before the window is first shown. Without a
    // compositor the mask from shapeToBody() takes its place.
    if (compositing_) setAttribute(Qt::WA_TranslucentBackground);
    kit::Theme::set(this, kit::Appearance::light);
    // The window becomes the chip's owner, so deleting the window deletes the chip too.
    chip->setParent(this);
    chip->move(0, 0);
    const Size s = chip->fittingSize();
    frame_ = {0, 0, s.width, s.height};
    resize(int(s.width), int(s.height));
    shapeToBody();
    fade_.setFrameCallback([this] { setWindowOpacity(alpha()); });
}

// Keeps the frame as given, because placeRuleChip and onRuleChip read it back in desktop
// coordinates rather than asking the widget.
void RuleChipWindow::place(const Rect& f) {
    frame_ = f;
    placeWindow(*this, f);
}

void RuleChipWindow::setContentSize(Size s) {
    // The chip is resized first: shapeToBody() below cuts the window to the chip's own body
    // rectangle.
    if (chip_) chip_->resize(int(s.width), int(s.height));
    place({frame_.x, frame_.y, s.width, s.height});
    shapeToBody();
}

void RuleChipWindow::shapeToBody() {
    if (compositing_ || !chip_) return;
    const QPainterPath shape = rounded(chip_->bodyRect(), kRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

// alpha_ is the value the window rests at; a running fade overrides it.
double RuleChipWindow::alpha() const { return fade_.value("alpha", alpha_); }

void RuleChipWindow::fadeIn() {
    alpha_ = 1;
    if (compositing_) fade_.add("alpha", kit::Animation::basic("alpha", 0, 1, kFadeIn));
    // Set before show(), so that a window about to fade in does not flash at full opacity.
    setWindowOpacity(alpha());
    show();
    raise();
}

void RuleChipWindow::fadeOut() {
    leaving_ = true;
    // Read before alpha_ changes. A chip dropped while still fading in at 0.4 then fades from 0.4
    // and does not jump to full first.
    const double from = alpha();
    alpha_ = 0;
    if (!compositing_) {
        hide();
        deleteLater();
        return;
    }
    fade_.add("alpha", kit::Animation::basic("alpha", from, 0, kFadeOut));
    // The window can be deleted before the delay is over, when dropRuleChip clears a chip that is
    // still leaving, so the task holds a guarded pointer.
    QPointer<RuleChipWindow> self(this);
    platform::MainQueue::current().postAfter(platform::Seconds(kFadeOut), [self] {
        if (!self) return;
        self->hide();
        self->deleteLater();
    });
}

// ---------------------------------------------------------------------------------------------
// The caret panel's side: offering, taking, following and dropping

void CaretPopover::offerRule(const std::string& app, std::function<void()> accept) {
    // No offer without a standing panel: the chip is placed by the panel's body and would be
    // dropped at the watch's next check.
    if (!QWidget::isVisible() || exiting()) return;
    // One offer stands at a time. This also stops the old watch before a new one is started.
    dropRuleChip();
    const std::string word = app.empty() ? "every app" : app;
    auto* chip = new RuleChipButton("Always do this in " + word);
    const Size offered = chip->fittingSize();
    auto* window = new RuleChipWindow(chip, compositing_);
    ruleChip_ = window;
    placeRuleChip();
    window->fadeIn();

    QPointer<CaretPopover> self(this);
    QPointer<RuleChipButton> weakChip(chip);
    QPointer<RuleChipWindow> weakWindow(window);
    // Guarded pointers throughout, because accept() runs first and may bring down the chip, its
    // window or the panel. The order matters after that: done() changes the text, setContentSize
    // fits the window to it, and the celebration then runs at the new size.
    chip->onClick = [self, weakChip, weakWindow, accept = std::move(accept), word, offered] {
        if (accept) accept();
        if (weakChip) weakChip->done("Saved as a rule for " + word);
        if (weakWindow) weakWindow->setContentSize(weakChip ? weakChip->fittingSize() : offered);
        if (weakChip) weakChip->celebrate();
        platform::MainQueue::current().postAfter(platform::Seconds(kSavedFor), [self, weakWindow] {
            // Only this chip: a later offer that stands by now is not the one that was taken.
            if (self && (!self->ruleChip_ || self->ruleChip_ == weakWindow)) self->dropRuleChip();
        });
    };

    // The task has to be able to cancel itself once the panel is destroyed, but its handle exists
    // only after repeating() returns. The shared slot is captured empty and filled by the
    // assignment.
    auto handle = std::make_shared<platform::CancelHandle>();
    *handle = platform::MainQueue::current().repeating(platform::Seconds(kWatchInterval), [self, handle] {
        if (!self) {
            if (*handle) (*handle)->cancel();
            return;
        }
        if (self->QWidget::isVisible() && !self->exiting()) return;
        // The chip's window has no parent and would stay on screen after the panel hides. Dropping
        // it also cancels this watch.
        self->dropRuleChip();
    });
    ruleChipWatch_ = *handle;
}

RuleChipWindow* CaretPopover::ruleChip() const { return ruleChip_; }

// Takes the offer without the mouse. False means there was nothing to take: no chip stands, or it
// is already saved.
bool CaretPopover::acceptChip() {
    RuleChipButton* chip = ruleChip_ ? ruleChip_->chip() : nullptr;
    if (!chip || chip->saved()) return false;
    if (chip->onClick) {
        // Copied for the same reason as in accessiblePress(): the callback must outlive the chip
        // that holds it.
        auto click = chip->onClick;
        click();
    }
    return true;
}

void CaretPopover::dropRuleChip() {
    // Done before the early return, so the watch ends even when no chip is left.
    if (ruleChipWatch_) ruleChipWatch_->cancel(), ruleChipWatch_.reset();
    if (!ruleChip_) return;
    RuleChipWindow* leaving = ruleChip_;
    // Cleared before the fade, so a leaving chip no longer counts for acceptChip, onRuleChip or
    // placeRuleChip.
    ruleChip_ = nullptr;
    // At most one chip is fading at a time: one still on its way out from an earlier drop is
    // removed at once. The chip dropped now is deleted later by fadeOut(), which lets a click
    // handler of its own finish first.
    delete droppedChip_;
    droppedChip_ = leaving;
    leaving->fadeOut();
}

// A press on the chip is no click elsewhere, wherever the chip stands beside the panel.
bool CaretPopover::onRuleChip(Point p) const { return ruleChip_ && ruleChip_->frame().contains(p); }

void CaretPopover::placeRuleChip() {
    if (!ruleChip_) return;
    // The size comes from the window's frame, so a saved chip keeps its new width when it is
    // moved.
    const Size size{ruleChip_->frame().width, ruleChip_->frame().height};
    const Point origin = ruleChipOrigin(bodyOf(frame_), size, screens());
    ruleChip_->place({origin.x, origin.y, size.width, size.height});
}

}  // namespace scrivlet::panel
