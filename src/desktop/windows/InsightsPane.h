#pragma once
// The Insights tab: five cards of figures about the user's own use (the last fourteen days, what
// drafts turn into, where it is used, what it keeps fixing and the tones asked for), all counted
// from the usage statistics and the writing memory, never from stored text. Built once on the
// first visit and kept; every later visit and every change of the account data refills the five
// card bodies in place. Main thread only.
#include <QPointer>
#include <string>
#include <vector>

#include "desktop/windows/Pane.h"

class QLabel;
class QWidget;

namespace scrivlet::kit {
class CountUpLabel;
class DonutChart;
}  // namespace scrivlet::kit

namespace scrivlet::windows {

class DayChart;
class RestRow;
class SplitBar;

class InsightsPane final : public Pane {
public:
    InsightsPane();
    ~InsightsPane() override;

    QWidget* view() override;
    bool isBuilt() const override { return built_ != nullptr; }
    // Refills the five bodies from the figures now; before the view exists it does nothing.
    void refresh() override;
    // The day chart and the donut, when there are any.
    void playFigures() override;

    // The view built and refilled off screen and laid out, for renders: no window is made.
    QWidget* renderForReview();

    DayChart* dayChart() const;
    kit::DonutChart* donut() const;

    // What tests and renders look at: the card bodies, and what the last refresh put in them.
    struct Parts {
        QWidget* activity = nullptr;
        QWidget* shape = nullptr;
        QWidget* places = nullptr;
        QWidget* fixes = nullptr;
        QWidget* tones = nullptr;
        std::vector<QWidget*> placeRows;     // in order, the rest row last when there is one
        RestRow* restRow = nullptr;
        kit::CountUpLabel* placesTotal = nullptr;
        std::vector<SplitBar*> splitBars;    // "You typed", "After Lumeno"
        std::vector<QWidget*> cards;         // the five cards, each a stop for Tab
    };
    const Parts& parts() const { return parts_; }
    // The texts of a card body's labels, in order (its empty text, its summary, its rows' texts).
    static std::vector<std::string> texts(const QWidget* body);

private:
    void build();
    void fillActivity();
    void fillShape();
    void fillPlaces();
    void fillFixes();
    void fillTones();
    QWidget* row(const std::string& name, const std::string& value, const std::string& app);

    QPointer<QWidget> built_;
    QPointer<DayChart> dayChart_;
    QPointer<kit::DonutChart> donut_;
    Parts parts_;
};

}  // namespace scrivlet::windows
