#pragma once
// The panes the delegate wires beside the main window: the settings pane, the learnt-profile pane,
// the profile-ready notice and the one-time profile reveal.
#include <functional>
#include <memory>
#include <optional>

#include "desktop/app/Seams.h"

namespace scrivlet::windows {
class MainWindow;
class MemoryWindow;
class ProfileNotice;
class ProfileReveal;
class SettingsWindow;
}  // namespace scrivlet::windows

namespace scrivlet::app {

class PanesSeam final : public Panes {
public:
    PanesSeam(std::shared_ptr<windows::MainWindow> window, std::shared_ptr<windows::SettingsWindow> settings);

    void setProfileNoticeOpen(std::function<void()> open) override;
    void startProfileNotice() override;
    void setRevealCallbacks(std::function<void()> onOpenProfile, std::function<bool()> isBusy) override;
    void offerRevealIfFirstTime() override;

    void setSettingsCallbacks(std::function<std::optional<HotkeyMonitor::Trigger>()> trigger,
                              std::function<void(HotkeyMonitor::Trigger)> setTrigger,
                              std::function<void()> onChange) override;
    // The settings pane to its tab; the learnt profile into "Your writing", beside the rules
    // editor, once the editor has been handed over.
    void handToMainWindow() override;

    windows::SettingsWindow& settings() { return *settings_; }
    windows::MemoryWindow& memory() { return *memory_; }
    windows::ProfileNotice& notice() { return *notice_; }
    windows::ProfileReveal& reveal() { return *reveal_; }

private:
    std::shared_ptr<windows::MainWindow> window_;
    std::shared_ptr<windows::SettingsWindow> settings_;
    std::shared_ptr<windows::MemoryWindow> memory_;
    std::shared_ptr<windows::ProfileNotice> notice_;
    std::shared_ptr<windows::ProfileReveal> reveal_;
};

// The panes of the program's main window.
std::shared_ptr<PanesSeam> makePanes(std::shared_ptr<windows::MainWindow> window);

}  // namespace scrivlet::app
