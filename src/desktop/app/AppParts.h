#pragma once
// Everything the delegate owns or calls besides the windows: the caret panel, the rewrite session,
// the trigger monitor, the tray item, the account calls and the desktop. The program's parts
// (LiveParts) wrap the project's real objects; tests give fakes, so the delegate's order, routing
// and timing run on the virtual clock without a desktop or a service.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/account/AccountProfile.h"
#include "core/account/LoginGate.h"
#include "core/foundation/AppProfiles.h"
#include "desktop/shell/HotkeyMonitor.h"
#include "desktop/shell/StatusMenu.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Notifications.h"

namespace scrivlet::app {

// The mascot motion a notice shows with.
enum class NoticeCharacter { run, cheer };

class AppParts {
public:
    virtual ~AppParts() = default;

    // --- the desktop
    virtual bool isTrusted() = 0;
    // Asks for the permission (on this desktop: turns the accessibility switch on where the
    // program may); answers whether it is granted now.
    virtual bool requestTrust() = 0;
    virtual void openAccessibilitySettings() = 0;
    virtual std::string originalURL() = 0;
    virtual bool offerToMoveIfNeeded() = 0;
    virtual bool claimSingleInstance() = 0;
    // Tells the running copy to greet; false when there is no bus to tell it on.
    virtual bool sendRelaunchSignal() = 0;
    // Calls `greet` on the main queue whenever another copy sends the signal.
    virtual void listenForRelaunch(std::function<void()> greet) = 0;
    // Asks the application to quit (its event loop ends after the quit's flush).
    virtual void terminate() = 0;
    // Runs the body on a thread of its own, not waited for.
    virtual void background(std::string name, std::function<void()> body) = 0;
    // Observes a notification of the standard center, delivered on the main queue.
    virtual platform::Observer observe(const std::string& name, std::function<void()> action) = 0;

    // --- launch steps done by the project's pieces
    virtual void sendCrashReports() = 0;          // blocks: off the main thread
    virtual void installSecretStore() = 0;
    virtual void installHooks() = 0;              // browser location, screen-model marker, memory hooks
    virtual void migrateSettings() = 0;
    virtual void decideLoginGate(bool onboardingDone) = 0;
    virtual std::optional<std::string> celebrationDue() = 0;
    virtual void markProfileSeen() = 0;

    // --- the caret panel
    virtual void logPanelGeometry() = 0;
    virtual bool panelVisible() = 0;
    virtual void showNotice(const std::string& text, NoticeCharacter character, bool streak) = 0;
    // The listener's failure, in the register layout.
    virtual void showFailure(const std::string& text) = 0;
    virtual void forgetPanelPosition() = 0;
    // The panel's register and undo go to the session; its appearance is handed to the pill.
    virtual void connectPanel(std::function<std::optional<Rect>()> homeRect, std::function<void(const Rect&)> onAppear,
                              std::function<void()> onReturned) = 0;
    virtual void finishStrandedExit() = 0;

    // --- the rewrite session (over the text surface and the panel)
    virtual void createRewriter() = 0;
    virtual bool hasRewriter() = 0;
    virtual void fire() = 0;
    virtual bool inFlight() = 0;
    virtual void arm(platform::WallTime at) = 0;
    virtual void rebuildClient() = 0;
    virtual void setOnLogInNeeded(std::function<void()> onLogInNeeded) = 0;
    virtual void setStandIn(std::function<std::optional<AppProfile>()> standIn) = 0;
    // Another application became active: forget the located composers and dismiss the panel.
    virtual void applicationActivated() = 0;

    // --- the trigger monitor (its captured keys go to the session)
    virtual void createMonitor(std::function<void()> handOff) = 0;
    virtual bool startMonitor() = 0;
    virtual void checkTap() = 0;
    virtual std::optional<HotkeyMonitor::Trigger> trigger() = 0;
    virtual void setTrigger(HotkeyMonitor::Trigger trigger) = 0;
    virtual void setOnTap(std::function<void(int)> onTap) = 0;

    // --- the tray item
    virtual void buildStatusItem() = 0;
    virtual void setMenu(std::vector<shell::MenuItem> menu) = 0;
    virtual bool canCheckForUpdates() = 0;
    virtual void checkForUpdates() = 0;
    virtual std::string displayVersion() = 0;
    virtual shell::FieldReportParts fieldReportParts() = 0;
    virtual void copyToClipboard(const std::string& text) = 0;

    // --- the account (the calls that reach the service block: off the main thread)
    virtual std::optional<std::string> ensureRegistered() = 0;  // the error's description on failure
    virtual void refreshAccount() = 0;
    virtual std::optional<Account::Profile> profile() = 0;
    virtual bool isSignedIn() = 0;
    virtual LoginGate::Ask askLogin(bool known) = 0;
    virtual LoginGate::AfterSignIn nextForSignedIn(bool onboarded, bool permissionsOK) = 0;
    virtual bool signInAsked() = 0;  // an install era is recorded and nobody is signed in
    virtual void startAccountData() = 0;
    virtual void flushSignals() = 0;
    virtual void reportReady() = 0;

    // --- announcements and the guard
    // Starts the service announcements; `show` answers whether a text was shown.
    virtual void startAnnouncements(std::function<bool(const std::string&)> show) = 0;
    // Compiles the guard's fixed patterns (blocks: off the main thread).
    virtual void warmGuard() = 0;
};

}  // namespace scrivlet::app
