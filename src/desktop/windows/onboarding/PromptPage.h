#pragma once
// The prompt demo: a vague one-line request types into a box, the miniature panel comes up
// working, the request moves to a struck "before" line and a full prompt types in its place; the
// panel shows its result with two notes and the prompt flashes. Every 11 s while current.
#include <string>
#include <vector>

#include "desktop/windows/onboarding/StagePage.h"
#include "platform/MainQueue.h"

namespace scrivlet::onboarding {

class BeforeLine;
class MiniHUD;
class TypingLabel;

class PromptPage final : public StagePage {
public:
    static constexpr double kPeriod = 11;
    static constexpr double kFirstDelay = 0.25;
    static constexpr const char* kRequest = "make me a logo for my game studio";
    static constexpr const char* kPrompt =
        "Design a logo for an independent game studio. Deliver a flat vector mark that stays legible at 16px, in one "
        "accent colour on a neutral ground, with a wordmark variant beside it.";
    static const std::vector<std::string>& changed();

    explicit PromptPage(QWidget* parent = nullptr);
    ~PromptPage() override;

    void play() override;
    void pause() override;
    void poseForReview() override;

    TypingLabel& draft() const { return *draft_; }
    BeforeLine& before() const { return *before_; }
    MiniHUD& hud() const { return *hud_; }
    bool isPlaying() const { return loop_ != nullptr; }
    bool hasPendingStep() const { return opening_ != nullptr; }

private:
    void run();
    void schedule(double delay, void (PromptPage::*step)());
    void requestTyped();
    void startWorking();
    void typePrompt();
    void promptTyped();

    TypingLabel* draft_ = nullptr;
    BeforeLine* before_ = nullptr;
    MiniHUD* hud_ = nullptr;
    platform::CancelHandle loop_;
    platform::CancelHandle opening_;
};

}  // namespace scrivlet::onboarding
