#pragma once
// The last onboarding page: a field of the program's own, holding a sample draft already
// selected, which the user rewrites with the real double tap without leaving the window. The
// field pretends to be a field of another application picked from a short list, so the rewrite
// is shaped as it would be there. The page also carries the start-at-login box and a mascot that
// points at the field and cheers when a rewrite lands.
//
// The page never calls the service itself. While it is current the onboarding window hands on
// its field (to the text surface), `standIn()` (to the rewrite session) and `practiceFrame()`
// (to the typing pill).
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core/foundation/AppProfiles.h"
#include "desktop/fields/PillPlacement.h"
#include "desktop/kit/Mascot.h"
#include "desktop/shell/HotkeyMonitor.h"
#include "desktop/windows/onboarding/StagePage.h"
#include "platform/MainQueue.h"
#include "platform/Notifications.h"

class QComboBox;

namespace scrivlet::kit {
class CheckBox;
class MascotView;
class WrappingLabel;
}  // namespace scrivlet::kit

class QLabel;

namespace scrivlet::onboarding {

class PracticeTextEdit;

class TryPage final : public StagePage {
public:
    // One application the field can pretend to be. The bundle identifier is the key of its
    // built-in profile and of its icon.
    struct Destination {
        const char* title;
        const char* bundleID;
        const char* fallback;  // the symbol shown when the application is not installed
        const char* example;   // a draft typical of it
    };
    static const std::array<Destination, 4>& standIns();

    static constexpr const char* kHeadline = "Try it once, here.";
    static constexpr const char* kRowLabel = "Pretend this is";
    static constexpr const char* kFieldName = "Practice field";
    static constexpr const char* kWarning = "Accessibility is not on yet, so the trigger will not fire. Go back one page.";
    static constexpr const char* kStartAtLogin = "Open Lumeno when you log in";
    // The body, naming the trigger key ("…double-tap Right Ctrl without leaving this window.").
    static std::string body(HotkeyMonitor::Trigger trigger);

    // `everCompleted`: whether onboarding was completed before on this install. On a first
    // onboarding the start-at-login box starts on and is applied at the first play(); on a later
    // opening it starts from the login item as it is and writes it only when the user changes it.
    explicit TryPage(HotkeyMonitor::Trigger trigger = HotkeyMonitor::Trigger::doubleRightCommand,
                     bool everCompleted = false, QWidget* parent = nullptr);
    ~TryPage() override;

    // Set by the window: whether the accessibility permission is granted; absent counts as not.
    std::function<bool()> isGranted;

    // The practice field.
    PracticeTextEdit& field() const { return *field_; }
    // The built-in profile of the selected destination, or the generic one when there is none.
    AppProfile standIn() const;
    // The field's geometry in screen points with the window system's bottom-left origin (the
    // primary screen's height flips it): its frame, a 1-point rectangle at the start of the
    // selection or at the caret (at most one, only while the field is edited), the window's
    // frame, the destination's title, its profile's mode and the page's labels (labelFrames()).
    // None while the window is hidden or the field is not shown.
    std::optional<pill::LocalField> practiceFrame() const;
    // The page's own texts and controls around the field that the typing pill and the caret panel
    // keep clear of (the headline, the body, the row "Pretend this is" with its picker, the hint
    // when it says something, the start-at-login box and its note): those shown, in screen points
    // with a top-left origin.
    std::vector<Rect> labelFrames() const;

    // The actions of the start-at-login box and of the picker.
    void startAtLoginChanged();
    void destinationChanged();

    void play() override;
    void pause() override;
    void poseForReview() override;

    // The selected destination's row, clamped to the table.
    int selectedRow() const;
    QComboBox& picker() const { return *picker_; }
    kit::CheckBox& startAtLogin() const { return *startAtLogin_; }
    kit::WrappingLabel& hint() const { return *hint_; }
    kit::MascotView& character() const { return *character_; }
    const std::set<std::string>& landed() const { return landed_; }
    bool celebrated() const { return celebrated_; }

    static kit::Mascot::Pose neutralPose();
    static kit::Mascot::Pose pointingPose();
    static kit::Mascot::Pose happyPose();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rewriteFinished();
    void userEdited();
    void breatheAgain(double after, const kit::Mascot::Pose& resting, kit::Mascot::Motion motion);
    void applyPermission(bool select);
    void refreshIcons();
    void placeCharacter();
    void connectField(bool on);

    PracticeTextEdit* field_ = nullptr;
    kit::WrappingLabel* hint_ = nullptr;
    QLabel* rowLabel_ = nullptr;
    kit::WrappingLabel* loginNote_ = nullptr;
    kit::CheckBox* startAtLogin_ = nullptr;
    bool appliedStartAtLogin_ = false;
    bool applyAtFirstPlay_ = true;
    QComboBox* picker_ = nullptr;
    platform::CancelHandle breathing_;
    bool celebrated_ = false;
    std::set<std::string> landed_;
    kit::MascotView* character_ = nullptr;
    bool playing_ = false;
    platform::Observer finished_;
};

}  // namespace scrivlet::onboarding
