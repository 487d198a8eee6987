#pragma once
// The Overview tab: the greeting, the first challenges, the banner with the profile card, the
// week's figures, the quick-or-deep choice, what the memory learned and fixes most, and the
// feedback box. Built once on first use and kept; refreshed in place after every rewrite, every
// change of the synced account data, a model pick and every visit of the tab.
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/windows/OverviewModel.h"
#include "desktop/windows/Pane.h"
#include "platform/Notifications.h"

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

namespace scrivlet::kit {
class BarSpark;
class CountUpLabel;
class HeroBanner;
class LayerView;
class PillButton;
class ProgressLine;
class SegmentPicker;
class StreakWeek;
class WrappingLabel;
}  // namespace scrivlet::kit

namespace scrivlet::windows {

class OverviewPane final : public Pane {
public:
    // `feedback` sends the box's text (blocking, on a background thread); empty: the account's.
    explicit OverviewPane(Overview::Feedback::Sender feedback = {});
    ~OverviewPane() override;

    QWidget* view() override;
    bool isBuilt() const override { return built_ != nullptr; }
    void refresh() override;
    void playFigures() override;
    void setCallbacks(PaneCallbacks callbacks) override { callbacks_ = std::move(callbacks); }

    // Refills the first-challenges card (after a rewrite or a change of account data).
    void fillChallenges();

    // What tests and renders look at.
    struct Parts {
        QLabel* greeting = nullptr;
        QLabel* underGreeting = nullptr;
        kit::HeroBanner* hero = nullptr;
        kit::SegmentPicker* modelPicker = nullptr;
        kit::WrappingLabel* modelNote = nullptr;
        QWidget* learned = nullptr;
        QWidget* habits = nullptr;
        QWidget* habitCard = nullptr;
        QWidget* challengeCard = nullptr;
        QWidget* challengeBox = nullptr;
        QWidget* challengeHead = nullptr;   // what a fill replaces beside the close button
        QWidget* challengeTiles = nullptr;
        kit::CountUpLabel* weekCount = nullptr;
        kit::BarSpark* weekBars = nullptr;
        kit::CountUpLabel* avgNumber = nullptr;
        kit::WrappingLabel* avgSentence = nullptr;
        kit::CountUpLabel* totalRewrites = nullptr;
        kit::CountUpLabel* totalWords = nullptr;
        QLabel* totalWordsLabel = nullptr;
        QLabel* totalRewritesLabel = nullptr;
        kit::CountUpLabel* streak = nullptr;
        kit::StreakWeek* streakDays = nullptr;
        kit::ProgressLine* profileBar = nullptr;
        kit::WrappingLabel* profileLede = nullptr;
        kit::WrappingLabel* profileNote = nullptr;
        QPlainTextEdit* feedbackBox = nullptr;
        QLabel* feedbackGhost = nullptr;
        kit::WrappingLabel* feedbackStatus = nullptr;
        kit::PillButton* feedbackButton = nullptr;
        kit::LayerView* feedbackFrame = nullptr;
        kit::LayerView* profileCard = nullptr;
        std::vector<kit::LayerView*> tiles;
    };
    const Parts& parts() const { return parts_; }
    Overview::Feedback& feedback() { return feedback_; }

private:
    void build();
    QWidget* challengeCard();
    QWidget* profileCard(double width, double height);
    QWidget* visualFigures();
    QWidget* feedbackCard();
    void fillFigures();
    void fill(QWidget* stack, const std::vector<std::string>& lines, int limit, const std::string& empty);
    void bannerAction();
    void showFeedback();

    QPointer<QWidget> built_;
    Parts parts_;
    PaneCallbacks callbacks_;
    Overview::Feedback feedback_;
    bool showingFeedback_ = false;
    std::optional<std::string> feedbackStatusShown_;  // the status line as last shown
    std::function<void(int)> pickHandler_;
    platform::Observer rewriteWatch_;
    platform::Observer dataWatch_;
    platform::Observer memoryWatch_;
    // Set while the pane lives; delayed work and observers hold it weakly.
    std::shared_ptr<OverviewPane*> self_;
};

}  // namespace scrivlet::windows
