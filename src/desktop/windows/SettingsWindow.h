#pragma once
// The Settings tab: one page of cards in a fixed order (default tone, AI prompts, the model, the
// trigger key; the typing pill with its app list; the user's AI sites; eight options) and the
// version line; under the heading, while a change could not be saved, a note that says so. Every control shows the value read when the page is built and writes the
// settings the moment it changes: there is no Save step. The page is built once per process and
// kept; a later visit shows the controls as the user left them.
//
// One object lives for the process: the delegate makes it, sets its three callbacks and hands it
// to the main window. Main thread only; the deletion of shared drafts runs on its own thread.
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "desktop/kit/ButtonHandler.h"
#include "desktop/shell/HotkeyMonitor.h"
#include "desktop/windows/Pane.h"
#include "desktop/windows/SettingsModel.h"
#include "platform/Notifications.h"

class QComboBox;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace scrivlet::kit {
class CheckBox;
class SegmentPicker;
class WrappingLabel;
}  // namespace scrivlet::kit

namespace scrivlet::windows {

class AISitesView;
class PillAppsView;
class TonePicker;

class SettingsWindow final : public Pane {
public:
    explicit SettingsWindow(SettingsPage::Hooks hooks = {});
    ~SettingsWindow() override;

    // Set by the owner. `onChange` runs after the model choice and after the AI sites changed;
    // `trigger` reads the key in force; `setTrigger` puts a new one in force (it is not stored).
    std::function<void()> onChange;
    std::function<std::optional<HotkeyMonitor::Trigger>()> trigger;
    std::function<void(HotkeyMonitor::Trigger)> setTrigger;

    // The page, built and laid out on the first call and the same view on every later one.
    QWidget* view() override;
    bool isBuilt() const override;
    // Builds a new page (the main window keeps the first through `view()`).
    QWidget* build();

    // What tests and renders look at.
    struct Parts {
        QVBoxLayout* page = nullptr;
        QLabel* heading = nullptr;
        // Under the heading while a change could not be saved (a full or read-only disk).
        QWidget* saveNote = nullptr;
        kit::WrappingLabel* saveNoteText = nullptr;
        TonePicker* tone = nullptr;
        QComboBox* expansion = nullptr;
        kit::SegmentPicker* model = nullptr;
        kit::WrappingLabel* modelNote = nullptr;
        QComboBox* trigger = nullptr;
        kit::CheckBox* showPill = nullptr;
        kit::CheckBox* addressBars = nullptr;
        PillAppsView* pillApps = nullptr;
        AISitesView* sites = nullptr;
        std::map<SettingsPage::Option, kit::CheckBox*> options;
        QWidget* lastCard = nullptr;
        QLabel* version = nullptr;
    };
    const Parts& parts() const { return parts_; }
    SettingsPage::Switches& switches() { return switches_; }

private:
    QWidget* section(const QString& title, const QString& note, QWidget* control);
    QWidget* check(const QString& title, const QString& note, bool isOn, bool enabled,
                   std::function<void(kit::CheckBox&)> changed, kit::CheckBox** made = nullptr);
    // A pop-up list named `name` to assistive technology.
    QComboBox* popup(const char* name, const std::vector<std::string>& titles, int selected, std::function<void(int)> chosen);
    QWidget* optionsCard();
    // Shows the save note with the sentence of the moment, or hides it.
    void showSaveNote();

    SettingsPage::Switches switches_;
    QPointer<QWidget> builtPane_;
    Parts parts_;
    kit::ButtonHandlers handlers_;
    platform::Observer saveWatch_;
    // Set while the object lives; the page's closures hold it weakly.
    std::shared_ptr<SettingsWindow*> self_;
};

}  // namespace scrivlet::windows
