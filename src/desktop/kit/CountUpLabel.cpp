#include "desktop/kit/CountUpLabel.h"

#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Charts.h"

namespace scrivlet::kit {

CountUpLabel::CountUpLabel(double size, Weight weight, bool serif, QWidget* parent) : QLabel(parent) {
    setFont(serif ? Fonts::serif(size, weight) : Fonts::monospacedDigits(size, weight));
    Theme::bindTextColor(this, SystemColor::label());
    setText(QStringLiteral("0"));
}

CountUpLabel::~CountUpLabel() { stop(); }

void CountUpLabel::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
}

void CountUpLabel::setValue(long long value, const QString& atRest) {
    value_ = value;
    atRest_ = atRest.isEmpty() ? QString::fromStdString(Charts::grouped(value)) : atRest;
    setText(atRest_);
}

void CountUpLabel::play() {
    stop();
    if (!Charts::mayAnimate() || value_ < 1) {
        setText(atRest_);
        return;
    }
    start_ = platform::Clock::current().monotonic();
    setText(QStringLiteral("0"));
    // Cancelled when the label goes away, so the task never outlives it.
    timer_ = platform::MainQueue::current().repeating(platform::Seconds(kFrameInterval), [this] { tick(); });
}

void CountUpLabel::tick() {
    const double elapsed = std::chrono::duration_cast<platform::Seconds>(platform::Clock::current().monotonic() - start_).count();
    const double t = std::min(elapsed / kDuration, 1.0);
    const double eased = 1 - std::pow(1 - t, 3);
    setText(t >= 1 ? atRest_ : QString::fromStdString(Charts::grouped(std::llround(eased * static_cast<double>(value_)))));
    if (t >= 1) stop();
}

}  // namespace scrivlet::kit
