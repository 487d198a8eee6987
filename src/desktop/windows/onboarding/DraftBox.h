#pragma once
// The text box of the demo pages that stands for another app's field: rounded 12, a 1-point edge
// in the raised-surface edge colour, filled with the raised-surface colour at half strength.
#include <QWidget>

namespace scrivlet::onboarding {

class TypingLabel;

class DraftBox final : public QWidget {
public:
    explicit DraftBox(double minimumHeight, QWidget* parent = nullptr);
    // A box of the given width holding the label alone, 14 points in from its sides and 13 from
    // its top and bottom, the label empty and wrapping at the room inside.
    static DraftBox* around(TypingLabel* draft, double width, double minimumHeight);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace scrivlet::onboarding
