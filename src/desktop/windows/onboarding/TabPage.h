#pragma once
// The follow-up demo: after a rewrite has landed, Tab is pressed, "shorter" is typed into the
// miniature panel, and the rewrite comes back shorter while the draft moves to the struck "before"
// line. A fixed script of 13 steps on mock views, restarted every 9.5 s while current; pause()
// withdraws every pending step.
#include <functional>
#include <vector>

#include "desktop/windows/onboarding/StagePage.h"
#include "platform/MainQueue.h"

namespace scrivlet::onboarding {

class BeforeLine;
class KeyCapView;
class MiniHUD;
class TypingLabel;

class TabPage final : public StagePage {
public:
    static constexpr double kPeriod = 9.5;
    static constexpr const char* kDraft =
        "Hi team, the build is still on for Thursday. Before then we need the final art for the store page. Can "
        "someone send it over by Wednesday?";
    static constexpr const char* kInstruction = "shorter";
    static constexpr const char* kRewrite =
        "Hi team, build's still on for Thursday. Final store art by Wednesday, please?";
    static constexpr const char* kRegister = "Neutral";

    explicit TabPage(QWidget* parent = nullptr);
    ~TabPage() override;

    void play() override;
    void pause() override;
    void poseForReview() override;

    TypingLabel& draft() const { return *draft_; }
    MiniHUD& hud() const { return *hud_; }
    BeforeLine& before() const { return *before_; }
    KeyCapView& tabKey() const { return *tabKey_; }
    KeyCapView& aboveKey() const { return *aboveKey_; }
    KeyCapView& rightKey() const { return *rightKey_; }
    bool isPlaying() const { return loop_ != nullptr; }
    // The current run's steps, run or pending.
    std::size_t stepCount() const { return steps_.size(); }

private:
    void run();
    void at(double delay, std::function<void(TabPage&)> action);
    void cancelSteps();

    TypingLabel* draft_ = nullptr;
    MiniHUD* hud_ = nullptr;
    KeyCapView* tabKey_ = nullptr;
    KeyCapView* aboveKey_ = nullptr;
    KeyCapView* rightKey_ = nullptr;
    BeforeLine* before_ = nullptr;
    platform::CancelHandle loop_;
    std::vector<platform::CancelHandle> steps_;
};

}  // namespace scrivlet::onboarding
