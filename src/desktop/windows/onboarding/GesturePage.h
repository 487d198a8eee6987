#pragma once
// The first page: it teaches the trigger. The keyboard close-up shows the user's trigger key
// tapped twice; the miniature panel comes up working, turns to its result and leaves; the mascot
// waves beside the headline. Every 4.6 s while current. The steps of a cycle are not withdrawn by
// pause(): one due after a pause plays on the hidden page, and the next play() hides it again.
#include <string>

#include "desktop/shell/HotkeyMonitor.h"
#include "desktop/windows/onboarding/StagePage.h"
#include "platform/MainQueue.h"

namespace scrivlet::kit {
class MascotView;
}

namespace scrivlet::onboarding {

class KeyboardCloseUp;
class MiniHUD;

class GesturePage final : public StagePage {
public:
    static constexpr double kPeriod = 4.6;

    // "Double-tap the Right Ctrl key."
    static std::string headline(HotkeyMonitor::Trigger trigger);

    explicit GesturePage(HotkeyMonitor::Trigger trigger = HotkeyMonitor::Trigger::doubleRightCommand,
                         QWidget* parent = nullptr);
    ~GesturePage() override;

    void play() override;
    void pause() override;
    void poseForReview() override;

    KeyboardCloseUp& keyboard() const { return *keyboard_; }
    MiniHUD& hud() const { return *hud_; }
    kit::MascotView& character() const { return *character_; }
    bool isPlaying() const { return loop_ != nullptr; }

private:
    GesturePage(HotkeyMonitor::Trigger trigger, kit::MascotView* character, QWidget* parent);
    void run();

    KeyboardCloseUp* keyboard_ = nullptr;
    MiniHUD* hud_ = nullptr;
    kit::MascotView* character_ = nullptr;
    platform::CancelHandle loop_;
};

}  // namespace scrivlet::onboarding
