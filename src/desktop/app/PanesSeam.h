#pragma once
// The panes the delegate wires beside the main window: the settings pane and the learnt-profile
// pane; the profile notice and the reveal join them here as they are built.
#include <functional>
#include <memory>
#include <optional>

#include "desktop/app/Seams.h"

namespace scrivlet::windows {
class MainWindow;
class MemoryWindow;
class SettingsWindow;
}  // namespace scrivlet::windows

namespace scrivlet::app {

class PanesSeam final : public Panes {
public:
    PanesSeam(std::shared_ptr<windows::MainWindow> window, std::shared_ptr<windows::SettingsWindow> settings);

    // Not built yet: the notice and the reveal do nothing, and the log says so once at launch.
    void setProfileNoticeOpen(std::function<void()>) override {}
    void startProfileNotice() override;
    void setRevealCallbacks(std::function<void()>, std::function<bool()>) override;
    void offerRevealIfFirstTime() override {}

    void setSettingsCallbacks(std::function<std::optional<HotkeyMonitor::Trigger>()> trigger,
                              std::function<void(HotkeyMonitor::Trigger)> setTrigger,
                              std::function<void()> onChange) override;
    // The settings pane to its tab; the learnt profile into "Your writing", beside the rules
    // editor, once the editor has been handed over.
    void handToMainWindow() override;

    windows::SettingsWindow& settings() { return *settings_; }
    windows::MemoryWindow& memory() { return *memory_; }

private:
    std::shared_ptr<windows::MainWindow> window_;
    std::shared_ptr<windows::SettingsWindow> settings_;
    std::shared_ptr<windows::MemoryWindow> memory_;
};

// The panes of the program's main window.
std::shared_ptr<PanesSeam> makePanes(std::shared_ptr<windows::MainWindow> window);

}  // namespace scrivlet::app
