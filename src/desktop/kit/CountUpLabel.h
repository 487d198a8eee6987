#pragma once
// A number that counts up from 0 to its value over 0.8 s when played.
#include <QLabel>

#include "desktop/kit/Fonts.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

namespace scrivlet::kit {

class CountUpLabel final : public QLabel {
public:
    static constexpr double kDuration = 0.8;
    static constexpr double kFrameInterval = 1.0 / 60.0;

    CountUpLabel(double size, Weight weight, bool serif, QWidget* parent = nullptr);
    ~CountUpLabel() override;

    long long value() const { return value_; }
    // Shows the value at once, grouped, or `atRest` in its place when given (a figure such as "<1"
    // that no whole number says); a count ends on it.
    void setValue(long long value, const QString& atRest = {});
    // Counts up from "0" (eased out), or shows the value at once when figures are still, motion is
    // reduced or the value is below 1. Playing again restarts the count.
    void play();
    bool isCounting() const { return timer_ != nullptr; }

private:
    void tick();
    void stop();

    long long value_ = 0;
    QString atRest_ = QStringLiteral("0");
    platform::MonoTime start_;
    platform::CancelHandle timer_;
};

}  // namespace scrivlet::kit
