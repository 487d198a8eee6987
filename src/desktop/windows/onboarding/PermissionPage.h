#pragma once
// The onboarding page that gets the desktop's accessibility support switched on: it explains the
// switch, turns it on and opens the desktop's accessibility settings with the guide beside them,
// watches for the grant once a second while it is the current page, and says so when it is on.
//
// The trust check goes through the accessibility bus, which may not answer: every check runs on a
// worker and its answer is applied on the main queue, so the window never waits for it. Between
// answers the page shows the last one.
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/kit/ButtonHandler.h"
#include "desktop/windows/onboarding/StagePage.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace scrivlet::kit {
class PillButton;
class WrappingLabel;
}  // namespace scrivlet::kit

namespace scrivlet::onboarding {

class AccessibilityGuide;
class SwitchDemo;

class PermissionPage final : public StagePage {
public:
    enum class Mode { normal, download, stale };

    static constexpr const char* kHeadline = "One switch, and Lumeno is ready.";
    static constexpr const char* kBody =
        "Lumeno needs to see the text box you are typing in, so it can put the rewrite back. Your desktop keeps that "
        "behind one switch: its accessibility support.";
    static constexpr const char* kWaiting = "Waiting for the switch\u2026";
    static constexpr const char* kStillWaiting = "Still waiting. If the switch is already on, use the link below.";
    static constexpr const char* kAskedTitle = "Done. Lumeno is on.";
    static constexpr const char* kAlreadyTitle = "Lumeno is already on.";
    static constexpr const char* kGrantedDetail = "The double-tap now works in any app. Next, try it once here.";
    static constexpr double kStillWaitingAfter = 15;
    static constexpr double kGuideDelay = 1.0;
    static constexpr double kPollInterval = 1.0;

    struct Texts {
        const char* lead;  // empty: hidden
        const char* steps[3];
    };
    static const Texts& texts(Mode mode);

    struct Options {
        // What "Turn on accessibility" runs (the shell's open action).
        std::function<void()> openSettings;
        // Runs a job away from the main thread; a detached thread unless set.
        std::function<void(std::function<void()>)> background;
    };

    explicit PermissionPage(Options options, QWidget* parent = nullptr);
    ~PermissionPage() override;

    // Set by the window. `isGranted` is called on a worker thread (see above).
    std::function<bool()> isGranted;
    std::function<void()> onGranted;
    std::function<void()> onRefresh;

    Mode mode() const { return mode_; }
    bool granted() const { return granted_; }
    bool askedThisSession = false;

    void setMode(Mode mode);
    // Brings the page in line with the last answer of the trust check.
    void refresh();
    // Asks for the trust state on a worker and refreshes with the answer; `then` runs on the main
    // queue with it. At most one ask is out at a time (a tick that finds one out asks nothing).
    void check(std::function<void(bool granted)> then = {});
    // The window reopened at this page after the relaunch from it.
    void resumed();

    void openTapped();
    void moveTapped();
    void stuckTapped();

    void play() override;
    void pause() override;
    void poseForReview() override;

    // The setting that lets a rewrite read attachments; the X11 desktop needs no other permission
    // for window images.
    static void askForScreenRecording();

    // --- state, as tests read it
    bool isPolling() const { return poll_ != nullptr; }
    bool checkInFlight() const { return inFlight_; }
    const AccessibilityGuide* guide() const { return guide_.get(); }
    std::optional<platform::WallTime> askedAt() const { return askedAt_; }
    int staleTrips() const { return staleTrips_; }
    QWidget& leadView() const;
    QWidget& stepsView() const { return *steps_; }
    QWidget& actionView() const { return *action_; }
    kit::PillButton& button() const { return *button_; }
    kit::PillButton& moveButton() const { return *moveButton_; }
    QWidget& waitingView() const { return *waiting_; }
    QString waitingText() const;
    QAbstractButton& stuckLink() const { return *stuck_; }
    QWidget& successView() const { return *success_; }
    QString successTitle() const;
    QWidget& lookForView() const { return *lookFor_; }
    QWidget& lookForNote() const { return *lookForNote_; }
    SwitchDemo& demo() const { return *demo_; }
    QStringList stepTexts() const;
    // The place of a view in the column (the switch picture moves).
    int columnIndex(const QWidget& view) const;

private:
    void apply(bool granted);
    void answered(bool granted);
    void setGapAfter(QWidget* view, int gap);
    void rebuildColumn();

    Options options_;
    Mode mode_ = Mode::normal;
    kit::WrappingLabel* lead_ = nullptr;
    QWidget* steps_ = nullptr;
    QVBoxLayout* stepsLayout_ = nullptr;
    kit::PillButton* button_ = nullptr;
    kit::PillButton* moveButton_ = nullptr;
    QWidget* action_ = nullptr;
    QWidget* waiting_ = nullptr;
    kit::WrappingLabel* waitingText_ = nullptr;
    QAbstractButton* stuck_ = nullptr;
    QWidget* success_ = nullptr;
    QLabel* successTitle_ = nullptr;
    kit::WrappingLabel* successDetail_ = nullptr;
    kit::WrappingLabel* privacy_ = nullptr;
    QWidget* lookFor_ = nullptr;
    QBoxLayout* lookForLayout_ = nullptr;
    QWidget* lookForNote_ = nullptr;
    SwitchDemo* demo_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    bool lookForAfterSuccess_ = false;

    platform::CancelHandle poll_;
    std::unique_ptr<AccessibilityGuide> guide_;
    std::optional<platform::WallTime> askedAt_;
    int staleTrips_ = 0;
    bool granted_ = false;
    bool answer_ = false;  // the last answer of the trust check
    bool wasGranted_ = false;
    bool inFlight_ = false;
    std::vector<std::function<void(bool)>> waitingForAnswer_;
    kit::ButtonHandlers handlers_;
    // Cleared when the page goes, so late answers and the delayed guide find nothing to do.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scrivlet::onboarding
