// The caret panel coming and going: the entrance spring (from 90 % or out of the typing pill),
// the short fade or the shrink back into the pill with its early hand-back, the check that a shown
// panel really shows, and the recovery of an exit whose completion never came.
//
// The body is drawn through a transform and an opacity read from its animation layer; the window's
// alpha fades through a layer of its own. Completions and the hand-back run on the main queue and
// compare the show generation before they act, so a newer show makes them do nothing.
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <charconv>
#include <cstdio>

#include "core/foundation/Log.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Blur.h"
#include "desktop/panel/CaretPopover.h"
#include "desktop/panel/PanelControls.h"
#include "core/text/Strings.h"

namespace scrivlet::panel {
namespace {

constexpr kit::Spring kMaterialise{1, 341, 37};
constexpr kit::Spring kMaterialiseFromHome{1, 300, 34.6};
constexpr double kEntranceFade = 0.26;
constexpr double kFromHomeFade = 0.12;
constexpr double kExitDuration = 0.11;
constexpr double kShrinkDuration = 0.34;
constexpr kit::CubicTiming kShrinkTiming{0.4, 0, 0.2, 1};
// The typing pill is told to come back while the panel still fades.
constexpr double kHandBackAt = 0.72 * kShrinkDuration;
constexpr double kVerifyAfter = 0.5;
constexpr double kStrandedAfter = 1.5;

double secondsSince(platform::MonoTime since) {
    return std::chrono::duration<double>(platform::Clock::current().monotonic() - since).count();
}

// A number in its shortest form that reads back the same, with at least one decimal ("0.0").
std::string plainNumber(double v) {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    std::string s(buf, end);
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}


}  // namespace

// Draws the body (with everything in it) through the presentation's transform and opacity. Off
// while the body is at rest, so it then draws straight.
class BodyPresentation final : public QGraphicsEffect {
public:
    BodyPresentation(const CaretPopover& panel, QObject* parent) : QGraphicsEffect(parent), panel_(panel) {}
    QRectF boundingRectFor(const QRectF& rect) const override {
        return panel_.presentedMatrix().mapRect(rect).united(rect);
    }
    // The body's own picture stays as it was (and Qt keeps it); only where it is drawn changed.
    void moved() { updateBoundingRect(); }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        painter->setOpacity(painter->opacity() * panel_.presentedOpacity());
        painter->setTransform(panel_.presentedMatrix(), true);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    const CaretPopover& panel_;
};

bool CaretPopover::animates() const { return compositing_ && !embedded_ && !kit::Motion::reduced(); }

BodyTransform CaretPopover::presentedTransform() const {
    const auto current = bodyLayer_.inEffect("transform");
    if (!current) return {};
    const auto it = transforms_.find(current->key);
    if (it == transforms_.end()) return {};
    return it->second.first.towards(it->second.second, current->value);
}

QTransform CaretPopover::presentedMatrix() const {
    const BodyTransform t = presentedTransform();
    if (t.isIdentity()) return {};
    const double ax = body()->width() * kCentreAnchor.x, ay = body()->height() * kCentreAnchor.y;
    return QTransform::fromTranslate(-ax, -ay) * QTransform::fromScale(t.sx, t.sy) *
           QTransform::fromTranslate(ax + t.tx, ay + t.ty);
}

double CaretPopover::presentedOpacity() const { return bodyLayer_.value("opacity", 1); }

double CaretPopover::windowAlpha() const { return windowLayer_.value("alphaValue", windowOpacity()); }

// Without a compositor (occlusion does not exist on X11) the window shows when it is mapped and,
// on a real display, the server has exposed it.
bool CaretPopover::windowShows() const {
    if (!QWidget::isVisible()) return false;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    return windowHandle() && windowHandle()->isExposed();
}

void CaretPopover::paintRestingShadow(QPainter& p) {
    const QSizeF size = body()->size();
    const double radius = std::min(19.0, size.height() / 2);
    if (restingShadow_.isNull() || restingShadowFor_ != size || restingShadowRadius_ != radius) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
        restingShadow_ = kit::Blur::shadowImage(shape, QColor(0, 0, 0, int(255 * kShadowOpacity)), 15, &restingShadowAt_);
        restingShadowFor_ = size;
        restingShadowRadius_ = radius;
    }
    p.drawImage(restingShadowAt_ + QPointF(0, 5), restingShadow_);
}

void CaretPopover::presentationChanged() {
    const bool atRest = presentedTransform().isIdentity() && presentedOpacity() >= 1;
    if (!atRest && !presentation_) {
        presentation_ = new BodyPresentation(*this, body());
        body()->setGraphicsEffect(presentation_);
    }
    if (presentation_) {
        presentation_->setEnabled(!atRest);
        presentation_->moved();
    }
    QWidget::update();
}

void CaretPopover::resetPresentation() {
    bodyLayer_.removeAll();
    transforms_.clear();
    windowLayer_.removeAll();
    setWindowOpacity(1);
    presentationChanged();
}

void CaretPopover::addTransform(const std::string& key, kit::Animation animation, BodyTransform from, BodyTransform to) {
    transforms_[key] = {from, to};
    bodyLayer_.add(key, std::move(animation));
}

void CaretPopover::animateIn() {
    setWindowOpacity(1);
    if (!animates()) return;
    const Size bounds = bodySize();
    if (!home_) {
        const double d = growthShift(growthAnchorX_, bounds.width);
        addTransform("materialise", kit::Animation::springy("transform", 0, 1, kMaterialise),
                     BodyTransform::scaledAbout(d, 0.9), {});
        bodyLayer_.add("materialiseFade", kit::Animation::basic("opacity", 0, 1, kEntranceFade, kit::kEaseOut));
        bodyLayer_.add("materialiseLift",
                       kit::Animation::basic("shadowOpacity", 0, kShadowOpacity, kEntranceFade, kit::kEaseOut));
    } else {
        addTransform("materialise", kit::Animation::springy("transform", 0, 1, kMaterialiseFromHome),
                     transformToLookLike(*home_, frame_, bounds), {});
        bodyLayer_.add("materialiseFade", kit::Animation::keyframed("opacity", {0.85, 1}, {}, kFromHomeFade));
    }
    presentationChanged();
}

void CaretPopover::shrink(const Rect& home) {
    const int generation = showGeneration_;
    auto move = kit::Animation::basic("transform", 0, 1, kShrinkDuration, kShrinkTiming);
    move.removedOnCompletion = false;
    auto fade = kit::Animation::keyframed("opacity", {1, 0.85, 0}, {0, 0.3, 1}, kShrinkDuration);
    fade.removedOnCompletion = false;
    addTransform("home", move, presentedTransform(), transformToLookLike(shrinkTarget(home), frame_, bodySize()));
    bodyLayer_.add("homeFade", fade);
    presentationChanged();

    QPointer<CaretPopover> self(this);
    auto handBack = [self, generation] {
        if (!self || self->showGeneration_ != generation || !self->home_) return;
        self->home_.reset();
        if (self->onReturned) self->onReturned();
    };
    auto& queue = platform::MainQueue::current();
    queue.postAfter(platform::Seconds(kHandBackAt), handBack);
    queue.postAfter(platform::Seconds(kShrinkDuration), [self, generation, handBack] {
        if (!self || self->showGeneration_ != generation) return;
        self->exitingSince_.reset();
        self->orderOut();
        self->bodyLayer_.remove("home");
        self->bodyLayer_.remove("homeFade");
        self->transforms_.erase("home");
        self->presentationChanged();
        handBack();
    });
}

void CaretPopover::dematerialise() {
    const int generation = showGeneration_;
    const double d = growthShift(growthAnchorX_, bodySize().width);
    auto move = kit::Animation::basic("transform", 0, 1, kExitDuration, kit::kEaseIn);
    move.removedOnCompletion = false;
    addTransform("dematerialise", move, presentedTransform(), BodyTransform::scaledAbout(d, 0.97));
    auto fade = kit::Animation::basic("alphaValue", windowAlpha(), 0, kExitDuration, kit::kEaseIn);
    fade.removedOnCompletion = false;
    windowLayer_.add("fade", fade);
    presentationChanged();

    QPointer<CaretPopover> self(this);
    platform::MainQueue::current().postAfter(platform::Seconds(kExitDuration), [self, generation] {
        if (!self || self->showGeneration_ != generation) return;
        self->exitingSince_.reset();
        self->orderOut();
        self->windowLayer_.removeAll();
        self->setWindowOpacity(1);
        self->bodyLayer_.remove("dematerialise");
        self->transforms_.erase("dematerialise");
        self->presentationChanged();
    });
}

void CaretPopover::verifyShown(int generation) {
    if (embedded_) return;
    QPointer<CaretPopover> self(this);
    if (verifyTimer_) verifyTimer_->cancel();
    verifyTimer_ = platform::MainQueue::current().postAfter(platform::Seconds(kVerifyAfter), [self, generation] {
        if (!self || self->showGeneration_ != generation || !self->meantToBeShown_) return;
        self->verifyTimer_.reset();
        const bool visible = self->windowShows();
        const double alpha = self->windowAlpha();
        if (visible && alpha > 0.9 && self->presentedOpacity() > 0.5) return;
        self->logLine("panel meant to be shown but not visible (visible=" + std::string(visible ? "true" : "false") +
                      " alpha=" + plainNumber(alpha) + ") \u2014 resetting and showing again");
        Trail::note("panel: not visible after show \u2014 shown again");
        self->hide();
        self->resetPresentation();
        self->QWidget::update();
        self->QWidget::show();
        self->raise();
    });
}

void CaretPopover::finishStrandedExit() {
    if (!exitingSince_) return;
    const double age = secondsSince(*exitingSince_);
    if (age <= kStrandedAfter) return;
    logLine(text::format("panel exit never finished (%.0fs) \u2014 finishing it", age));
    Trail::note("panel: stranded exit finished");
    exitingSince_.reset();
    if (QWidget::isVisible()) orderOut();
    resetPresentation();
    if (home_) {
        home_.reset();
        if (onReturned) onReturned();
    }
}

}  // namespace scrivlet::panel
