#pragma once
// The delegate's parts in the running program: the caret panel, the session over the desktop's
// text surface, the trigger monitor, the tray item and the project's account, install and desktop
// calls. Made on the main thread after the QApplication.
#include <functional>
#include <memory>

#include "desktop/app/AppParts.h"
#include "desktop/shell/Updates.h"
#include "platform/SecretStore.h"

class QObject;

namespace scrivlet {
class Announcements;
class DesktopTextSurface;
class Rewriter;
}  // namespace scrivlet

namespace scrivlet::panel {
class CaretPopover;
}

namespace scrivlet::app {

class RelaunchListener;
class StatusItem;

class LiveParts final : public AppParts {
public:
    struct Hooks {
        std::function<std::shared_ptr<platform::SecretStore>()> makeSecretStore;
        // The tray item's menu actions, its opening and a click on it.
        std::function<void(shell::MenuAction)> menuAction;
        std::function<void()> menuWillOpen;
        std::function<void()> trayClicked;
    };
    // `statusItem`: the tray item when it was shown before the parts were made (see run()).
    explicit LiveParts(Hooks hooks, std::unique_ptr<StatusItem> statusItem = nullptr);
    ~LiveParts() override;

    bool isTrusted() override;
    bool requestTrust() override;
    void openAccessibilitySettings() override;
    std::string originalURL() override;
    bool offerToMoveIfNeeded() override;
    bool claimSingleInstance() override;
    bool sendRelaunchSignal() override;
    void listenForRelaunch(std::function<void()> greet) override;
    void terminate() override;
    void background(std::string name, std::function<void()> body) override;
    platform::Observer observe(const std::string& name, std::function<void()> action) override;

    void sendCrashReports() override;
    void installSecretStore() override;
    void installHooks() override;
    void migrateSettings() override;
    void decideLoginGate(bool onboardingDone) override;
    std::optional<std::string> celebrationDue() override;
    void markProfileSeen() override;

    void logPanelGeometry() override;
    bool panelVisible() override;
    void showNotice(const std::string& text, NoticeCharacter character, bool streak) override;
    void showFailure(const std::string& text) override;
    void forgetPanelPosition() override;
    void connectPanel(std::function<std::optional<Rect>()> homeRect, std::function<void(const Rect&)> onAppear,
                      std::function<void()> onReturned) override;
    void finishStrandedExit() override;

    void createRewriter() override;
    bool hasRewriter() override { return rewriter_ != nullptr; }
    void fire() override;
    bool inFlight() override;
    void arm(platform::WallTime at) override;
    void rebuildClient() override;
    void setOnLogInNeeded(std::function<void()> onLogInNeeded) override;
    void setStandIn(std::function<std::optional<AppProfile>()> standIn) override;
    void applicationActivated() override;

    void createMonitor(std::function<void()> handOff) override;
    bool startMonitor() override;
    void checkTap() override;
    std::optional<HotkeyMonitor::Trigger> trigger() override;
    void setTrigger(HotkeyMonitor::Trigger trigger) override;
    void setOnTap(std::function<void(int)> onTap) override;

    void buildStatusItem() override;
    void setMenu(std::vector<shell::MenuItem> menu) override;
    bool canCheckForUpdates() override;
    void checkForUpdates() override;
    std::string displayVersion() override;
    shell::FieldReportParts fieldReportParts() override;
    void copyToClipboard(const std::string& text) override;

    std::optional<std::string> ensureRegistered() override;
    void refreshAccount() override;
    std::optional<Account::Profile> profile() override;
    bool isSignedIn() override;
    LoginGate::Ask askLogin(bool known) override;
    LoginGate::AfterSignIn nextForSignedIn(bool onboarded, bool permissionsOK) override;
    bool signInAsked() override;
    void startAccountData() override;
    void flushSignals() override;
    void reportReady() override;

    void startAnnouncements(std::function<bool(const std::string&)> show) override;
    void warmGuard() override;

    StatusItem* statusItem() const { return statusItem_.get(); }
    // Drops the panel, the session, the monitor and the tray item on the main thread while the
    // application object still exists. A thread started by background() may outlive the loop and
    // hold these parts; what it calls needs none of them. A rewrite's worker still running after
    // kQuitWorkerBound is let go.
    void shutDown();
    static constexpr double kQuitWorkerBound = 0.1;

private:
    Hooks hooks_;
    std::shared_ptr<panel::CaretPopover> panel_;
    // Gives the heap's freed pages back once the panel has gone and the session is idle.
    std::unique_ptr<QObject> idleTrim_;
    std::shared_ptr<DesktopTextSurface> surface_;
    std::shared_ptr<Rewriter> rewriter_;
    std::shared_ptr<HotkeyMonitor> monitor_;
    std::shared_ptr<Announcements> announcements_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<RelaunchListener> relaunch_;
    Updates updates_;
};

}  // namespace scrivlet::app
