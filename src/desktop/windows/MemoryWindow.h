#pragma once
// The learnt profile: what the writing memory has learnt from the user's drafts (how many, the
// progress towards the next profile update, the learnt lines, the words it keeps as written, the
// fixes it makes most, the tone it starts at per app), the switch that lets it keep learning and
// the button that forgets everything. It sits behind "What Lumeno has learned" in "Your writing";
// the render builds and fills it directly.
//
// One object lives for the process: the delegate makes it and hands it to the main window. The
// view is built on the first `pane()` and kept; every change of the memory refreshes it. It
// never has a window of its own. Main thread only.
#include <QPointer>
#include <memory>

#include "desktop/windows/MemoryModel.h"
#include "desktop/windows/Pane.h"
#include "platform/Notifications.h"

class QMessageBox;
class QVBoxLayout;

namespace scrivlet::kit {
class PillButton;
class ToggleSwitch;
class UsageBar;
class WrappingLabel;
}  // namespace scrivlet::kit

namespace scrivlet::windows {

class ChipRow;

class MemoryWindow final : public Pane {
public:
    static constexpr int kWidth = 1020;

    MemoryWindow();
    ~MemoryWindow() override;
    MemoryWindow(const MemoryWindow&) = delete;
    MemoryWindow& operator=(const MemoryWindow&) = delete;

    // The kept view, refreshed; built, laid out and observed on the first call.
    QWidget* pane();
    QWidget* view() override { return pane(); }
    bool isBuilt() const override { return !builtPane_.isNull(); }
    // A new root view with its parts (the render builds and fills one without a window).
    QWidget* build();
    // Fills the built view from the memory; nothing before a build.
    void refresh() override;

    // The controls' actions.
    void toggleAllWords();
    void toggleLearning(bool on);
    // Asks in an alert (window-modal over the pane's window, else a window of its own) and, when
    // the user confirms, forgets.
    void forget();
    // What the alert's first button does.
    void confirmForget();

    // What tests and renders look at.
    struct Parts {
        QWidget* root = nullptr;
        kit::WrappingLabel* headline = nullptr;
        kit::UsageBar* progressBar = nullptr;
        kit::WrappingLabel* progressNote = nullptr;
        QWidget* editorScroll = nullptr;  // the card of learnt lines
        QVBoxLayout* learnedRows = nullptr;
        kit::WrappingLabel* editNote = nullptr;
        QWidget* vocabularyBox = nullptr;
        ChipRow* vocabularyChips = nullptr;
        kit::PillButton* vocabularyMore = nullptr;
        QWidget* fixesBox = nullptr;
        QVBoxLayout* fixesRows = nullptr;
        QWidget* tonesBox = nullptr;
        kit::WrappingLabel* tonesRow = nullptr;
        kit::ToggleSwitch* learnSwitch = nullptr;
        kit::WrappingLabel* status = nullptr;
        kit::PillButton* forgetButton = nullptr;
    };
    const Parts& parts() const { return parts_; }
    // Whether a part shows in the pane (a part and the gap after it leave together).
    bool shows(const QWidget* part) const;
    // The forget alert while it is open.
    QMessageBox* forgetAlert() const;
    bool showsAllWords() const { return showAllWords_; }

private:
    QPointer<QWidget> builtPane_;
    Parts parts_;
    // The root of `parts_`: a view deleted by whoever held it takes its parts with it.
    QPointer<QWidget> partsRoot_;
    bool showAllWords_ = false;
    QPointer<QMessageBox> alert_;
    platform::Observer observer_;
    // Set while the object lives; the view's closures hold it weakly.
    std::shared_ptr<MemoryWindow*> self_;
};

}  // namespace scrivlet::windows
