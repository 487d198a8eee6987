/*
 * Holds the settings, memory, notice and reveal objects and connects them to the delegate and the
 * main window. The setters store the delegate's callbacks on those objects, and handToMainWindow
 * places the settings and learnt-profile panes. That step looks for the WritingPane which
 * RulesEditorSeam::handToMainWindow installs, so the rules editor has to be handed over first.
 */
#include "desktop/app/PanesSeam.h"

#include "core/foundation/Log.h"
#include "desktop/windows/MainWindow.h"
#include "desktop/windows/MemoryWindow.h"
#include "desktop/windows/ProfileNotice.h"
#include "desktop/windows/ProfileReveal.h"
#include "desktop/windows/SettingsWindow.h"
#include "desktop/windows/WritingPane.h"
#include "desktop/windows/onboarding/PermissionPage.h"

namespace scrivlet::app {

PanesSeam::PanesSeam(std::shared_ptr<windows::MainWindow> window, std::shared_ptr<windows::SettingsWindow> settings)
    : window_(std::move(window)),
      settings_(std::move(settings)),
      memory_(std::make_shared<windows::MemoryWindow>()),
      notice_(windows::ProfileNotice::create()),
      reveal_(windows::ProfileReveal::create()) {}

void PanesSeam::setSettingsCallbacks(std::function<std::optional<HotkeyMonitor::Trigger>()> trigger,
                                     std::function<void(HotkeyMonitor::Trigger)> setTrigger,
                                     std::function<void()> onChange) {
    settings_->trigger = std::move(trigger);
    settings_->setTrigger = std::move(setTrigger);
    settings_->onChange = std::move(onChange);
    // A model picked on the Overview is a change of settings too.
    std::weak_ptr<windows::SettingsWindow> weak = settings_;
    // onChange is read when the change happens, so a callback set later is the one that runs. The
    // weak pointer keeps this callback from holding the settings window alive.
    window_->setSettingsChanged([weak] {
        if (auto settings = weak.lock(); settings && settings->onChange) settings->onChange();
    });
}

void PanesSeam::setProfileNoticeOpen(std::function<void()> open) { notice_->open = std::move(open); }
void PanesSeam::startProfileNotice() { notice_->start(); }

void PanesSeam::setRevealCallbacks(std::function<void()> onOpenProfile, std::function<bool()> isBusy) {
    reveal_->onOpenProfile = std::move(onOpenProfile);
    reveal_->isBusy = std::move(isBusy);
}
void PanesSeam::offerRevealIfFirstTime() { reveal_->offerIfFirstTime(); }

void PanesSeam::handToMainWindow() {
    // The tab shares the object behind settings_, so callbacks set before or after this call reach
    // the pane on show.
    window_->setPane(windows::Tab::settings, settings_);
    // The cast gives null both for an empty tab and for a pane of another type; either way the
    // profile is left out and only the log tells.
    if (auto writing = std::dynamic_pointer_cast<windows::WritingPane>(window_->pane(windows::Tab::writing))) {
        std::weak_ptr<windows::MemoryWindow> weak = memory_;
        writing->setProfile([weak]() -> QWidget* {
            auto memory = weak.lock();
            // The pane is fetched when the writing pane asks for it, and the answer is null once
            // the memory window is gone.
            return memory ? memory->pane() : nullptr;
        });
    } else {
        Log::line(std::string(kPanesName) + ": no \"Your writing\" pane yet — the learnt profile is not shown");
    }
}

std::shared_ptr<PanesSeam> makePanes(std::shared_ptr<windows::MainWindow> window) {
    windows::SettingsPage::Hooks hooks;
    // Called on the page's class, so the settings need no onboarding window object to ask.
    hooks.askForScreenRecording = [] { onboarding::PermissionPage::askForScreenRecording(); };
    return std::make_shared<PanesSeam>(std::move(window), std::make_shared<windows::SettingsWindow>(std::move(hooks)));
}

}  // namespace scrivlet::app
