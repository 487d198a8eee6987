#pragma once
// The windows as the delegate reaches them: one small interface per window, installed by whoever
// builds that window. The delegate holds each as a pointer that may be null; a step that needs a
// window that is not installed logs one line and shows nothing.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/foundation/AppProfiles.h"
#include "desktop/shell/HotkeyMonitor.h"
#include "platform/Geometry.h"

namespace scrivlet::app {

// The main window's tabs the shell opens.
enum class MainTab { overview, writing, settings };

class SignInWindow {
public:
    virtual ~SignInWindow() = default;
    virtual void show() = 0;
    // Shows it with a line saying why (the service forgot this computer).
    virtual void showExplaining(const std::string& note) { (void)note, show(); }
    virtual bool isVisible() const = 0;
    virtual void setOnSignedIn(std::function<void()> onSignedIn) = 0;
};

class OnboardingWindow {
public:
    virtual ~OnboardingWindow() = default;
    virtual void show() = 0;
    // Reopens at the permission page (after a relaunch from it).
    virtual void resumePermissions() = 0;
    // Moves, without animation, to the first permission page; stays put when there is none.
    virtual void goToPermissionPage() = 0;
    // True when the practice page took the double tap.
    virtual bool consumeTrigger() = 0;
    virtual void setOnFinished(std::function<void()> onFinished) = 0;
    virtual void setHasAccessibility(std::function<bool()> hasAccessibility) = 0;
    // The app profile the practice page poses as, while it does.
    virtual std::optional<AppProfile> activeStandIn() = 0;
    // Installs the practice field where the field reader finds it, while the page shows it.
    virtual void connectPracticeField() = 0;
    virtual bool isVisible() const = 0;
    virtual void close() = 0;
    // Whether onboarding was ever completed on this install.
    virtual bool everCompleted() = 0;
    // Whether this version's onboarding was seen (records an arrival by update).
    virtual bool hasBeenSeen() = 0;
    // True when the permission page relaunched the program less than 300 s ago; removes the note.
    virtual bool consumeResumeNote() = 0;
};

// The sheet that greets a person signing in on an installation already set up.
class WelcomeBack {
public:
    virtual ~WelcomeBack() = default;
    // Over the main window when it is open, else centred on its own.
    virtual void present() = 0;
};

class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual void show(MainTab tab) = 0;
    virtual MainTab current() const = 0;
    virtual bool exists() const = 0;
    virtual void close() = 0;
    virtual void forget() = 0;
    virtual void setWhenSignedOut(std::function<void()> whenSignedOut) = 0;
    // Restores the first minimised window that is not a panel (at most one).
    virtual void restoreMinimised() = 0;
};

// The settings pane, the profile reveal and the profile notice, which the panes issue builds.
class Panes {
public:
    virtual ~Panes() = default;
    virtual void setProfileNoticeOpen(std::function<void()> open) = 0;
    virtual void startProfileNotice() = 0;
    virtual void setRevealCallbacks(std::function<void()> onOpenProfile, std::function<bool()> isBusy) = 0;
    virtual void offerRevealIfFirstTime() = 0;
    virtual void setSettingsCallbacks(std::function<std::optional<HotkeyMonitor::Trigger>()> trigger,
                                      std::function<void(HotkeyMonitor::Trigger)> setTrigger,
                                      std::function<void()> onChange) = 0;
    // Hands the main window its settings and writing-profile panes.
    virtual void handToMainWindow() = 0;
};

class RulesEditor {
public:
    virtual ~RulesEditor() = default;
    virtual void handToMainWindow() = 0;
};

class TypingPill {
public:
    virtual ~TypingPill() = default;
    // Visible and more than half opaque: a trigger then waits for its hand-off.
    virtual bool isShown() const = 0;
    virtual void setTrigger(HotkeyMonitor::Trigger trigger) = 0;
    virtual void tap(int press) = 0;
    virtual void start() = 0;
    virtual void setOnFire(std::function<void()> onFire) = 0;
    virtual void setIsBusy(std::function<bool()> isBusy) = 0;
    virtual void connectLocalField() = 0;  // the practice field, while onboarding shows one
    virtual std::optional<Rect> home() const = 0;
    virtual void handOff(const Rect& panelFrame) = 0;
    virtual void panelReturned() = 0;
};

struct Seams {
    std::shared_ptr<SignInWindow> signIn;
    std::shared_ptr<OnboardingWindow> onboarding;
    std::shared_ptr<MainWindow> main;
    std::shared_ptr<Panes> panes;
    std::shared_ptr<RulesEditor> rules;
    std::shared_ptr<TypingPill> pill;
    std::shared_ptr<WelcomeBack> welcomeBack;
};

// The names the log uses for each window.
inline constexpr const char* kSignInName = "sign-in window";
inline constexpr const char* kOnboardingName = "onboarding window";
inline constexpr const char* kMainName = "main window";
inline constexpr const char* kPanesName = "settings panes";
inline constexpr const char* kRulesName = "rules editor";
inline constexpr const char* kPillName = "typing pill";
inline constexpr const char* kWelcomeBackName = "welcome-back sheet";

}  // namespace scrivlet::app
