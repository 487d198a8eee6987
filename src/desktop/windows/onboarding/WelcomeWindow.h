#pragma once
// The first-run walk-through: one window of 620 × 560 points with seven pages shown one at a
// time, and a bar along the bottom with the page dots, Back, Continue (Done on the last page), a
// "Set up later" link while the accessibility permission is missing and the terms line on the
// first page. It keeps the current page playing and every other page paused, slides between
// them, and records in the settings that onboarding was seen and for which version.
//
// The object lives as long as its owner; the window and its pages are built anew by every opening
// and forgotten when the window closes. While open it also answers whether a double tap belongs to
// onboarding and, on the practice page, which app the practice field poses as and where it is.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/foundation/AppProfiles.h"
#include "desktop/fields/PillPlacement.h"
#include "desktop/kit/ButtonHandler.h"
#include "desktop/shell/HotkeyMonitor.h"
#include "platform/Clock.h"
#include "platform/Notifications.h"
#include "platform/PracticeField.h"

class QLabel;

namespace scrivlet::kit {
class PillButton;
}

namespace scrivlet::onboarding {

class OnboardingPage;
class PermissionPage;
class TryPage;

class WelcomeWindow {
public:
    static constexpr int kWidth = 620;
    static constexpr int kHeight = 560;
    static constexpr int kBarHeight = 74;
    static constexpr int kPageCount = 7;
    static constexpr double kAdvanceAfterGrant = 2.2;
    // How long after a settings window first shows its coming forward still sends onboarding back
    // in front: a program that takes the focus as its window maps may take it twice.
    static constexpr double kSettingsWindowSettles = 3;
    static constexpr double kSlideDistance = 46;
    static constexpr double kOldPageFade = 0.18;
    static constexpr double kNewPageFade = 0.3;
    static constexpr const char* kTitle = "Lumeno";
    static constexpr const char* kTerms = "By continuing you agree to the Terms and Privacy Policy.";
    static constexpr const char* kLaterMessage = "You can turn it on later.";
    static constexpr const char* kLaterText =
        "Until then, Lumeno can't rewrite anything. When you're ready, click the Lumeno icon in the system tray and "
        "choose Finish setting up.";

    struct Options {
        // What the permission page's "Turn on accessibility" runs (the shell's open action).
        std::function<void()> openSettings;
        // Whether someone is signed in (the terms line shows only while nobody is).
        std::function<bool()> isSignedIn;
        // Opens a link of the terms line.
        std::function<void(const std::string& url)> openURL;
        // Whether the window has the keyboard focus in the active application; Qt's answer
        // unless set.
        std::function<bool(const QWidget& window)> isKeyAndActive;
        // Where the permission page runs its trust checks; a detached thread unless set.
        std::function<void(std::function<void()>)> background;
        // The trigger the gesture and practice pages name, read each time the pages are built;
        // the default double tap unless set.
        std::function<HotkeyMonitor::Trigger()> trigger;
    };

    WelcomeWindow();
    explicit WelcomeWindow(Options options);
    ~WelcomeWindow();
    WelcomeWindow(const WelcomeWindow&) = delete;
    WelcomeWindow& operator=(const WelcomeWindow&) = delete;

    // Whether the accessibility permission is granted; set once by the owner at launch. The
    // permission page asks it on a worker thread.
    void setHasAccessibility(std::function<bool()> hasAccessibility);
    // What follows a finished onboarding, called as Done closes the window; set before each show().
    std::function<void()> onFinished;

    void show();
    void showPermissionPage();
    void resumePermissions();
    void close();
    void go(int n, bool animated);
    void advance();
    void back();
    void setUpLater();

    bool consumeTrigger() const;
    std::optional<AppProfile> activeStandIn() const;
    std::shared_ptr<platform::PracticeField> activePracticeField() const;
    std::optional<pill::LocalField> practiceField() const;

    // Builds the content off screen and poses one page (the index clamped into the list); the
    // answer belongs to this object and lives until the next render or opening. For the render
    // modes, which open no window.
    QWidget* renderForReview(int page);
    OnboardingPage* pageForReview(int index) const;

    // --- state, as tests read it
    QWidget* window() const { return window_; }
    const std::vector<OnboardingPage*>& pages() const { return pages_; }
    int index() const { return index_; }
    int permissionIndex() const;
    PermissionPage* permissionPage() const;
    TryPage* tryPage() const { return tryPage_; }
    kit::PillButton* backButton() const { return backButton_; }
    kit::PillButton* nextButton() const { return nextButton_; }
    QWidget* laterButton() const { return laterButton_; }
    QLabel* termsLine() const { return termsLine_; }
    const std::vector<QWidget*>& dots() const { return dots_; }
    QColor dotColor(int i) const;
    bool isSliding() const;

private:
    class Root;
    class Bar;
    class Slide;
    std::unique_ptr<Root> build();
    void buildBar(Root& root);
    void refreshBar();
    void keepBarFocus(QWidget* had);
    void closing();
    bool grantedNow() const;
    void bringForward();
    void watchSettingsWindows();
    void settingsCameForward(std::int32_t pid);

    Options options_;
    // Shared with the pages' hooks, which may run on a worker thread.
    std::shared_ptr<std::function<bool()>> hasAccessibility_ = std::make_shared<std::function<bool()>>();
    bool reachedTheEnd_ = false;
    QPointer<QWidget> window_;
    std::unique_ptr<Root> review_;
    std::vector<OnboardingPage*> pages_;
    QWidget* container_ = nullptr;
    Slide* slide_ = nullptr;
    int index_ = 0;
    std::vector<QWidget*> dots_;
    QLabel* termsLine_ = nullptr;
    kit::PillButton* backButton_ = nullptr;
    kit::PillButton* nextButton_ = nullptr;
    QWidget* laterButton_ = nullptr;
    kit::ButtonHandlers handlers_;
    TryPage* tryPage_ = nullptr;
    // From a grant the user asked for until the window closes: the desktop's settings program
    // coming forward, and its windows with the time each was first seen (those up at the grant as
    // long settled).
    platform::Observer settingsWatch_;
    std::map<std::uint32_t, platform::MonoTime> settingsWindows_;
    // Cleared when the object goes, so delayed steps find nothing to do.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scrivlet::onboarding
