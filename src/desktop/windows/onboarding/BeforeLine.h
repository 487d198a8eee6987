#pragma once
// The struck-through "before" line above a demo rewrite: "Before" and the draft as it was. It
// starts hidden and never hides itself; owners hide it with setAlpha(0).
#include <QWidget>
#include <string>

#include "desktop/kit/Animation.h"
#include "desktop/kit/AttributedText.h"

namespace scrivlet::onboarding {

class BeforeLine final : public QWidget {
public:
    // `maxLines` lines at most, wrapping by words (one by default: cut short at the tail).
    explicit BeforeLine(int maxLines = 1, QWidget* parent = nullptr);

    // Fades in over 0.25 s when animated (and motion is not reduced), else shows at once.
    void show(const std::string& text, bool animated);
    using QWidget::show;
    void setAlpha(double alpha);
    double alpha() const { return alpha_; }
    double presentedOpacity() const { return layer_.value("opacity", alpha_); }
    const std::string& text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    kit::AttributedText attributed() const;

    std::string text_ = " ";
    int maxLines_;
    double alpha_ = 0;
    kit::AnimationLayer layer_;
};

}  // namespace scrivlet::onboarding
