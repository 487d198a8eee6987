#pragma once
// The frame of the demo pages: a large headline (with a companion view beside it, the gesture
// page's mascot), a short body and a stage 470 points wide in which each page plays its demo. The
// column sits 10 points above the page's vertical centre, never closer than 40 points to its top,
// 48 points in from its leading edge.
#include <QWidget>
#include <string>

#include "desktop/windows/onboarding/OnboardingPage.h"

class QLabel;

namespace scrivlet::kit {
class WrappingLabel;
}

namespace scrivlet::onboarding {

class StagePage : public OnboardingPage {
public:
    static constexpr double kStageWidth = 470;

    StagePage(const std::string& headline, const std::string& body, QWidget* companion = nullptr,
              QWidget* parent = nullptr);

    QWidget& stage() const { return *stage_; }
    QWidget& column() const { return *column_; }
    kit::WrappingLabel& headlineLabel() const { return *headline_; }
    kit::WrappingLabel& bodyLabel() const { return *body_; }
    // The headline's wrapping width: 330 points beside a companion, 500 alone.
    double headlineWidth() const { return headlineWidth_; }

    QSize sizeHint() const override;
    QString spokenOnArrival() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent*) override;

private:
    void place();

    QWidget* column_ = nullptr;
    kit::WrappingLabel* headline_ = nullptr;
    kit::WrappingLabel* body_ = nullptr;
    QWidget* stage_ = nullptr;
    double headlineWidth_ = 500;
};

}  // namespace scrivlet::onboarding
