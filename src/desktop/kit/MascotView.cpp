#include "desktop/kit/MascotView.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"

namespace scrivlet::kit {

MascotView::MascotView(double size, std::optional<double> width, const Mascot::Pose& pose, QWidget* parent)
    : QWidget(parent), pose_(pose), resting_(pose), started_(platform::Clock::current().monotonic()) {
    setFixedSize(static_cast<int>(std::lround(width.value_or(size))), static_cast<int>(std::lround(size)));
    Accessibility::expose(this, QAccessible::Graphic, QStringLiteral("Lumeno"));
}

MascotView::~MascotView() { stopTimer(); }

void MascotView::setWidthConstant(double width) { setFixedWidth(static_cast<int>(std::lround(width))); }

void MascotView::stopTimer() {
    if (timer_) timer_->cancel();
    timer_.reset();
}

void MascotView::play(Mascot::Motion motion, std::optional<Mascot::Pose> resting) {
    if (resting) resting_ = *resting;
    motion_ = motion;
    started_ = platform::Clock::current().monotonic();
    stopTimer();
    pose_ = Mascot::frame(motion, 0, resting_);
    update();
    if (motion == Mascot::Motion::none || Motion::reduced()) {
        pose_ = Mascot::rest(motion, resting_);
        update();
        return;
    }
    // The timer is cancelled when the view goes away, so the task never outlives it.
    timer_ = platform::MainQueue::current().repeating(platform::Seconds(kFrameInterval), [this] { tick(); });
}

void MascotView::tick() {
    const double elapsed =
        std::chrono::duration_cast<platform::Seconds>(platform::Clock::current().monotonic() - started_).count();
    pose_ = Mascot::frame(motion_, elapsed, resting_);
    update();
    const auto length = Mascot::oneShotDuration(motion_);
    if (length && elapsed >= *length) {
        stopTimer();
        pose_ = Mascot::rest(motion_, resting_);
        update();
    }
}

void MascotView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Back on screen: the last motion starts again from its beginning, one-shot motions included.
    if (motion_ != Mascot::Motion::none && !timer_) play(motion_);
}

void MascotView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    stopTimer();
}

void MascotView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = height(), W = width();
    Mascot::draw(pose_, QRectF(0, 0, h, h), p);
    if (!pose_.dots || W <= h + 6) return;
    const double r = std::max(0.075 * h, 1.8), d = 2 * r;
    const double gap = ((W - h) - 3 * d) / 3;  // always laid out for three dots
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColor::secondaryLabel().resolve(this));
    for (std::size_t i = 0; i < pose_.dots->size(); ++i) {
        const double a = std::sin(std::numbers::pi * (*pose_.dots)[i]);
        p.setOpacity(0.35 + 0.65 * a);
        p.drawEllipse(QRectF(h + 0.6 * gap + (d + gap) * static_cast<double>(i), (0.5 * h - r) - 0.9 * r * a, d, d));
    }
    p.setOpacity(1);
}

}  // namespace scrivlet::kit
