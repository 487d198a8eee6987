#pragma once
// The text box of the demo pages that stands for another app's field: rounded 12, a 1-point edge
// in the raised-surface edge colour, filled with the raised-surface colour at half strength.
#include <QWidget>

namespace scrivlet::onboarding {

class DraftBox final : public QWidget {
public:
    explicit DraftBox(double minimumHeight, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace scrivlet::onboarding
