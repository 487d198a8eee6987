#pragma once
// The learning demo: four short observations about a writer's habits appear one after another,
// each with a check mark, 0.3 s after play() and then every 0.5 s. It reads nothing from the
// writing memory. pause() withdraws the pending start and the row additions a run has scheduled,
// so a quick pause and play never shows rows twice or on a paused page.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "desktop/kit/Animation.h"
#include "desktop/windows/onboarding/StagePage.h"
#include "platform/MainQueue.h"

class QVBoxLayout;

namespace scrivlet::onboarding {

// A check mark and one line, rising into place as it fades in when animated.
class ObservationRow final : public QWidget {
public:
    ObservationRow(const std::string& text, bool animated, QWidget* parent = nullptr);
    const std::string& text() const { return text_; }
    double presentedOpacity() const { return layer_.value("opacity", 1); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string text_;
    kit::AnimationLayer layer_;
};

class LearningPage final : public StagePage {
public:
    static constexpr double kFirstDelay = 0.3;
    static constexpr double kRowInterval = 0.5;
    static const std::array<const char*, 4> kObserved;

    explicit LearningPage(QWidget* parent = nullptr);
    ~LearningPage() override;

    void play() override;
    void pause() override;
    void poseForReview() override;

    std::vector<std::string> rowTexts() const;
    bool hasPendingStart() const { return opening_ != nullptr; }

private:
    void run();
    void clearRows();
    void addRow(const std::string& text, bool animated);
    void cancelPending();

    QWidget* rowsView_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    platform::CancelHandle opening_;
    std::vector<platform::CancelHandle> additions_;
};

}  // namespace scrivlet::onboarding
