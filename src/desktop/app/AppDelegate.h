#pragma once
// The interactive program's delegate: it owns the long-lived parts and the windows' seams, runs
// the launch sequence once, hands the double tap to the session, routes the user to the sign-in
// window, onboarding or the main window, shows the shell's notices in the caret panel while it is
// free, keeps the shell's timers and flushes the usage signals at the end.
//
// Main thread only, except the work it starts with AppParts::background (the account's service
// calls, the crash upload, the signal flushes, the guard's warm-up). Every delayed call and every
// callback holds the delegate weakly and does nothing once it is gone.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/app/AppParts.h"
#include "desktop/app/Seams.h"
#include "platform/MainQueue.h"

namespace scrivlet::app {

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    struct LaunchFacts {
        bool launchedAtLogin = false;  // started with "--login-item" (the autostart entry)
        bool installed = false;        // started with "--installed"
    };
    static constexpr double kCrashUploadDelay = 20;
    static constexpr double kPillHandOffDelay = 0.16;
    static constexpr double kPermissionPoll = 1.5;
    static constexpr int kPermissionAttempts = 4;
    static constexpr double kArmDelay = 1;
    static constexpr double kHealthCheck = 5;
    static constexpr double kMainWindowDelay = 0.6;
    static constexpr double kWelcomeBackDelay = 0.35;
    static constexpr double kCelebrationRetry = 0.5;
    static constexpr int kCelebrationTries = 40;
    static constexpr double kSignalFlushInterval = 1800;
    static constexpr double kQuitFlushBound = 2;
    static constexpr const char* kListenerFailed = "Could not install the keyboard listener.";

    static std::shared_ptr<AppDelegate> create(std::shared_ptr<AppParts> parts, Seams seams, LaunchFacts facts);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch sequence; once, on the main queue once the event loop runs.
    void launch();
    // Whether the launch went on past the single-instance lock: this is the copy that runs.
    bool running() const { return running_; }

    // --- the tray item
    void menuWillOpen();
    void menuAction(shell::MenuAction action);
    void rebuildMenu();
    const std::vector<shell::MenuItem>& menu() const { return menu_.items(); }

    // --- routing and notices
    void greet();
    void showWhenClear(const std::string& text, int tries, bool streak);
    // Shows the sign-in window, with a line saying why when there is one.
    void showSignIn(std::optional<std::string> why = std::nullopt);
    void afterSignIn();
    // The rewrite service could not start, or stopped for good: the menu's first line says so,
    // and the panel shows the message now.
    void serviceTrouble(const std::string& message);
    // The settings could not be saved (a full or read-only disk), or are saved again: said in the
    // tray's first line and a panel, and tried again every half minute until saved.
    void settingsSaveChanged();
    // A sign-out this computer holds that the service has not taken (unreachable, or it refused:
    // a full disk), or taken at last: said the same way, and told again every half minute.
    void signOutPendingChanged();
    void offerLogInAtLaunch();
    void showWelcome();
    void showOnboarding(bool resumingPermissions);
    void showMemory();
    void showSettings();
    // The windows' Ctrl+,: the main window on its Settings tab.
    void showSettingsPage();
    void noticeSignedOut();
    void openAccessibility();
    void changeTrigger(HotkeyMonitor::Trigger trigger);
    // A second launch or a click on the tray item.
    void reopen();
    // The application is about to quit: the last signal flush, waited for at most `bound` seconds
    // of real time. The main thread holds no key and no paste meanwhile.
    void willTerminate(double bound = kQuitFlushBound);

    // --- state, as tests read it
    bool launchWaited() const { return launchWaited_; }
    bool lastSignedIn() const { return lastSignedIn_; }
    bool hasHealthTimer() const { return healthTimer_ != nullptr; }
    bool isPolling() const { return permissionPoll_ != nullptr; }

private:
    AppDelegate(std::shared_ptr<AppParts> parts, Seams seams, LaunchFacts facts);
    // Runs `fn` with the delegate when it still exists.
    template <typename F>
    auto weakly(F fn);
    bool panelFree();
    // Sets a trouble said in the tray's first line (none: gone), showing a new one in a panel; true
    // when there was none before, so its retries start.
    bool changeTrouble(std::optional<std::string>& trouble, const std::optional<std::string>& message);
    // Runs `attempt` off the main thread every half minute while the trouble lasts.
    void retryWhile(std::optional<std::string> AppDelegate::*trouble, const char* what, void (*attempt)());
    bool announce(const std::string& text);
    void handOff();
    // The steps of the launch sequence, in the order it runs them.
    void watchProfileNotice();
    void watchStreak();
    bool isTheOnlyCopy();
    void prepareSession();
    void connectPanel();
    void connectReveal();
    void watchMemoryAndAccount();
    void watchDesktop();
    void wireWindows();
    void wireSettings();
    void wireOnboarding();
    void startAccountTask();
    void startSignalFlush();
    void startOrRequestPermission();
    void startHotkey();
    void refreshMenuTitle();
    void showMain(MainTab tab);
    void missing(const char* window, const char* what = "nothing shown") const;

    std::shared_ptr<AppParts> parts_;
    Seams seams_;
    const LaunchFacts facts_;
    shell::StatusMenuHost menu_;  // the items shown, and what opening the menu runs
    std::vector<platform::Observer> observers_;
    platform::CancelHandle signalTimer_;
    platform::CancelHandle healthTimer_;
    platform::CancelHandle permissionPoll_;
    int permissionAttempts_ = 0;
    bool lastSignedIn_ = false;
    bool launchWaited_ = false;
    bool launched_ = false;
    bool running_ = false;
    std::optional<std::string> serviceTrouble_;
    std::optional<std::string> settingsTrouble_;
    std::optional<std::string> settingsUnreadable_;  // told once: where the unreadable file went
    std::optional<std::string> signOutTrouble_;
    std::string shownServiceNote_;  // the menu's first line about the service, as last logged
};

}  // namespace scrivlet::app
