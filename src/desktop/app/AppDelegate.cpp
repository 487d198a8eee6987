#include "desktop/app/AppDelegate.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/account/Account.h"
#include "core/account/AccountProfile.h"
#include "core/account/ServiceAnswers.h"
#include "core/foundation/Log.h"
#include "core/memory/Memory.h"
#include "core/session/Rewriter.h"
#include "platform/Defaults.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

namespace scrivlet::app {

namespace {
using platform::MainQueue;
using platform::Seconds;

// Without a monitor the greeting still names the trigger every launch starts with.
constexpr HotkeyMonitor::Trigger kLaunchTrigger = HotkeyMonitor::Trigger::doubleRightCommand;
}  // namespace

template <typename F>
auto AppDelegate::weakly(F fn) {
    return [weak = weak_from_this(), fn = std::move(fn)](auto&&... args) {
        if (auto self = weak.lock()) fn(*self, std::forward<decltype(args)>(args)...);
    };
}

std::shared_ptr<AppDelegate> AppDelegate::create(std::shared_ptr<AppParts> parts, Seams seams, LaunchFacts facts) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(parts), std::move(seams), facts));
}

AppDelegate::AppDelegate(std::shared_ptr<AppParts> parts, Seams seams, LaunchFacts facts)
    : parts_(std::move(parts)), seams_(std::move(seams)), facts_(facts) {
    // Opening the menu names the trigger again and sends what usage signals wait. The menu is the
    // delegate's own, so the hook never outlives it.
    menu_.setWillOpen([this] {
        refreshMenuTitle();
        parts_->background("signal flush", [parts = parts_] { parts->flushSignals(); });
    });
}

AppDelegate::~AppDelegate() {
    for (auto* timer : {&signalTimer_, &healthTimer_, &permissionPoll_})
        if (*timer) (*timer)->cancel();
}

void AppDelegate::missing(const char* window, const char* what) const {
    Log::line(std::string(window) + ": not built yet — " + what);
}

void AppDelegate::launch() {
    if (launched_) return;
    launched_ = true;
    watchProfileNotice();
    watchStreak();
    if (!isTheOnlyCopy()) return;
    running_ = true;
    prepareSession();
    connectPanel();
    connectReveal();
    watchMemoryAndAccount();
    // The trigger monitor; its captured keys go to the session.
    parts_->createMonitor(weakly([](AppDelegate& d) { d.handOff(); }));
    watchDesktop();
    // A second launch greets through this copy and reopens it.
    parts_->listenForRelaunch(weakly([](AppDelegate& d) {
        d.greet();
        d.reopen();
    }));
    wireWindows();
    wireSettings();
    // A settings file that cannot be read is kept aside now and told, before the launch decides
    // what to show from settings that are back to their defaults.
    platform::keepUnreadableSettingsAside();
    wireOnboarding();
    startAccountTask();
    startSignalFlush();
    startOrRequestPermission();
}

// The profile-ready notice opens the writing profile.
void AppDelegate::watchProfileNotice() {
    if (!seams_.panes) return missing(kPanesName, "no profile notice");
    seams_.panes->setProfileNoticeOpen(weakly([](AppDelegate& d) { d.showMain(MainTab::writing); }));
    seams_.panes->startProfileNotice();
}

// A finished rewrite may bring the day's streak celebration.
void AppDelegate::watchStreak() {
    observers_.push_back(parts_->observe(Rewriter::didFinish, weakly([](AppDelegate& d) {
        if (auto text = d.parts_->celebrationDue()) d.showWhenClear(*text, 0, true);
    })));
}

// Whether this copy goes on launching: not one that installs itself and relaunches, and not a
// second copy for the same user, which greets through the first and ends.
bool AppDelegate::isTheOnlyCopy() {
    // A copy run from a mounted image installs itself first (never on Linux: the answer is false).
    if (parts_->originalURL().rfind("/Volumes/", 0) == 0 && parts_->offerToMoveIfNeeded()) return false;
    if (!parts_->claimSingleInstance()) {
        Log::line("✗ another instance is already running — handing the greeting to it");
        if (!parts_->sendRelaunchSignal()) Log::line("no session bus — the running copy cannot be told");
        parts_->terminate();
        return false;
    }
    // The crash summaries go up 20 s after launch, away from the main thread.
    MainQueue::current().postAfter(Seconds(kCrashUploadDelay), [parts = parts_] {
        parts->background("crash reports", [parts] { parts->sendCrashReports(); });
    });
    // The move offer, whatever the path.
    return !parts_->offerToMoveIfNeeded();
}

// The secrets, the hooks and the settings, the sign-in gate, then the session, the panel's sizes
// and the tray item; the guard's patterns compile where no one waits for them.
void AppDelegate::prepareSession() {
    parts_->installSecretStore();
    parts_->installHooks();
    parts_->migrateSettings();
    parts_->decideLoginGate(seams_.onboarding && seams_.onboarding->everCompleted());
    parts_->createRewriter();
    parts_->logPanelGeometry();
    parts_->buildStatusItem();
    rebuildMenu();
    parts_->background("guard warm-up", [parts = parts_] { parts->warmGuard(); });
}

// The panel's register and undo go to the session; its arrival and return to the pill.
void AppDelegate::connectPanel() {
    parts_->connectPanel(
        [weak = weak_from_this()]() -> std::optional<Rect> {
            auto self = weak.lock();
            return self && self->seams_.pill ? self->seams_.pill->home() : std::nullopt;
        },
        weakly([](AppDelegate& d, const Rect& frame) {
            if (d.seams_.pill) d.seams_.pill->handOff(frame);
        }),
        weakly([](AppDelegate& d) {
            if (d.seams_.pill) d.seams_.pill->panelReturned();
        }));
}

// The one-time profile reveal.
void AppDelegate::connectReveal() {
    if (!seams_.panes) return missing(kPanesName, "no profile reveal");
    seams_.panes->setRevealCallbacks(weakly([](AppDelegate& d) { d.showMemory(); }), [weak = weak_from_this()] {
        auto self = weak.lock();
        return self && self->parts_->inFlight();
    });
}

// The memory and the account change what the menu shows.
void AppDelegate::watchMemoryAndAccount() {
    observers_.push_back(parts_->observe(Memory::didChange, weakly([](AppDelegate& d) {
        if (d.seams_.panes) d.seams_.panes->offerRevealIfFirstTime();
        d.rebuildMenu();
    })));
    observers_.push_back(parts_->observe(Account::kAccountChanged, weakly([](AppDelegate& d) {
        d.rebuildMenu();
        d.noticeSignedOut();
    })));
    // Whether a model runs behind the service shows in the menu's first line.
    observers_.push_back(parts_->observe(Account::kModelStateChanged, weakly([](AppDelegate& d) { d.rebuildMenu(); })));
    // A service that forgot this computer: its token is gone and a new one on its way; the person
    // signs in again, and hears why.
    // When the service lost its state file, the tray says so too, and where the file was kept.
    observers_.push_back(parts_->observe(Account::kInstallForgotten, weakly([](AppDelegate& d) {
        const std::string why = Account::forgottenInstallMessage();
        if (Account::serviceStartedAfresh() && d.serviceTrouble_ != why) {
            d.serviceTrouble_ = why;
            d.rebuildMenu();
        }
        d.showSignIn(why);
    })));
    // A keyring that lost the token of a sign-in: the person signs in again, and hears that it was
    // this computer's keyring, not the service.
    observers_.push_back(parts_->observe(Account::kTokenMissing, weakly([](AppDelegate& d) {
        if (const auto why = Account::tokenMissingNote()) d.showSignIn(*why);
    })));
    // A change the service could not keep is said at once, and stays the menu's first line; the
    // same refusal again (a sync retried) raises no second panel.
    observers_.push_back(parts_->observe(Account::kServiceNotSaved, weakly([](AppDelegate& d) {
        const std::string message = Account::notSavedMessage();
        if (d.serviceTrouble_ != message) d.serviceTrouble(message);
    })));
    // So is a setting the disk would not take, and a sign-out the service has not taken.
    observers_.push_back(
        parts_->observe(platform::kSettingsSaveChanged, weakly([](AppDelegate& d) { d.settingsSaveChanged(); })));
    observers_.push_back(
        parts_->observe(Account::kSignOutPendingChanged, weakly([](AppDelegate& d) { d.signOutPendingChanged(); })));
}

// Activation, wake, display wake and screen changes.
void AppDelegate::watchDesktop() {
    using platform::WorkspaceNotification::didActivateApplication;
    using platform::WorkspaceNotification::didWake;
    using platform::WorkspaceNotification::screensChanged;
    using platform::WorkspaceNotification::screensDidWake;
    observers_.push_back(parts_->observe(std::string(didActivateApplication),
                                         weakly([](AppDelegate& d) { d.parts_->applicationActivated(); })));
    observers_.push_back(parts_->observe(std::string(didWake), weakly([](AppDelegate& d) {
        Log::line("woke from sleep — dropping the panel's remembered position");
        Trail::note("woke from sleep");
        d.parts_->forgetPanelPosition();
        d.parts_->checkTap();
    })));
    observers_.push_back(parts_->observe(std::string(screensDidWake), weakly([](AppDelegate& d) {
        Log::line("displays woke — dropping the panel's remembered position");
        d.parts_->forgetPanelPosition();
        d.parts_->checkTap();
    })));
    observers_.push_back(parts_->observe(std::string(screensChanged), weakly([](AppDelegate& d) {
        Log::line("screen arrangement changed — dropping the panel's remembered position");
        d.parts_->forgetPanelPosition();
    })));
}

// The windows' wiring: where a sign-in is asked for, what follows it, and the panes the main
// window borrows.
void AppDelegate::wireWindows() {
    parts_->setOnLogInNeeded(weakly([](AppDelegate& d) { d.showSignIn(); }));
    if (seams_.main) seams_.main->setWhenSignedOut(weakly([](AppDelegate& d) { d.showSignIn(); }));
    else missing(kMainName, "nothing wired");
    if (seams_.signIn) seams_.signIn->setOnSignedIn(weakly([](AppDelegate& d) { d.afterSignIn(); }));
    else missing(kSignInName, "nothing wired");
    // The rules editor first: the learnt profile goes into its "Your writing" pane.
    if (seams_.rules) seams_.rules->handToMainWindow();
    else missing(kRulesName, "nothing wired");
    if (seams_.panes) seams_.panes->handToMainWindow();
}

// The settings pane reads and changes the trigger, and a model change rebuilds the client.
void AppDelegate::wireSettings() {
    if (!seams_.panes) return missing(kPanesName, "nothing wired");
    seams_.panes->setSettingsCallbacks(
        [weak = weak_from_this()]() -> std::optional<HotkeyMonitor::Trigger> {
            auto self = weak.lock();
            return self ? self->parts_->trigger() : std::nullopt;
        },
        weakly([](AppDelegate& d, HotkeyMonitor::Trigger t) { d.changeTrigger(t); }),
        weakly([](AppDelegate& d) {
            d.parts_->rebuildClient();
            d.rebuildMenu();
        }));
}

// Onboarding asks for the permission state and lends its practice page to the session.
void AppDelegate::wireOnboarding() {
    if (!seams_.onboarding) return missing(kOnboardingName, "nothing wired");
    seams_.onboarding->setHasAccessibility([parts = parts_] { return parts->isTrusted(); });
    parts_->setStandIn([weak = weak_from_this()]() -> std::optional<AppProfile> {
        auto self = weak.lock();
        return self && self->seams_.onboarding ? self->seams_.onboarding->activeStandIn() : std::nullopt;
    });
    seams_.onboarding->connectPracticeField();
}

void AppDelegate::startAccountTask() {
    auto weak = weak_from_this();
    parts_->background("account", [parts = parts_, weak] {
        if (auto error = parts->ensureRegistered()) Log::line("✗ registration failed: " + *error);
        parts->refreshAccount();
        MainQueue::current().post([parts, weak] {
            auto self = weak.lock();
            if (!self) return;
            self->offerLogInAtLaunch();
            self->rebuildMenu();
            parts->startAccountData();
            parts->background("signal flush", [parts] { parts->flushSignals(); });
        });
    });
}

void AppDelegate::startSignalFlush() {
    signalTimer_ = MainQueue::current().repeating(Seconds(kSignalFlushInterval), [parts = parts_] {
        parts->background("signal flush", [parts] { parts->flushSignals(); });
    });
}

// --- the double tap

void AppDelegate::handOff() {
    // Onboarding's own pages show the gesture; only its practice page lets the tap through.
    if (seams_.onboarding && seams_.onboarding->consumeTrigger()) {
        Log::line("double tap taken by the onboarding window \u2014 no rewrite");
        return;
    }
    // The pause lets the caret panel spring out of the pill. Without a compositing manager the
    // panel appears in one step, nothing springs, and the pause would only delay the rewrite.
    const auto screens = platform::Screens::current();
    if (seams_.pill && seams_.pill->isShown() && screens && screens->hasCompositor()) {
        Log::line("double tap while the typing pill shows \u2014 the rewrite starts after its hand-off pause");
        MainQueue::current().postAfter(Seconds(kPillHandOffDelay), [self = shared_from_this()] { self->parts_->fire(); });
        return;
    }
    parts_->fire();
}

void AppDelegate::changeTrigger(HotkeyMonitor::Trigger trigger) {
    parts_->setTrigger(trigger);
    if (seams_.pill) seams_.pill->setTrigger(trigger);
    rebuildMenu();
}

// --- permission and listener

void AppDelegate::startOrRequestPermission() {
    const bool trusted = parts_->isTrusted();
    lastSignedIn_ = parts_->isSignedIn();
    switch (parts_->askLogin(false)) {
        case LoginGate::Ask::show:
            showSignIn();
            break;
        case LoginGate::Ask::wait:
            launchWaited_ = true;
            break;
        case LoginGate::Ask::skip: {
            auto& onboarding = seams_.onboarding;
            // Without the onboarding window its flags read "never seen", so the launch routes there.
            if (onboarding && onboarding->consumeResumeNote()) {
                showOnboarding(true);
            } else if (!trusted || facts_.installed || !(onboarding && onboarding->hasBeenSeen())) {
                showOnboarding(false);
            } else if (!facts_.launchedAtLogin) {
                MainQueue::current().postAfter(Seconds(kMainWindowDelay),
                                               weakly([](AppDelegate& d) { d.showMain(MainTab::overview); }));
            }
            break;
        }
    }
    parts_->startAnnouncements([weak = weak_from_this()](const std::string& text) {
        auto self = weak.lock();
        return self && self->announce(text);
    });
    if (parts_->isTrusted()) {
        startHotkey();
        return;
    }
    permissionAttempts_ = 0;
    permissionPoll_ = MainQueue::current().repeating(Seconds(kPermissionPoll), weakly([](AppDelegate& d) {
        if (!d.parts_->isTrusted()) return;
        ++d.permissionAttempts_;
        if (!d.parts_->startMonitor() && d.permissionAttempts_ < kPermissionAttempts) {
            Log::line("event tap not available yet after the grant — retrying");
            return;
        }
        d.permissionPoll_->cancel();
        d.permissionPoll_ = nullptr;
        d.startHotkey();
    }));
}

void AppDelegate::startHotkey() {
    Log::line("installing event tap (trigger: " + std::string(HotkeyMonitor::label(parts_->trigger().value_or(kLaunchTrigger))) +
              ")");
    if (!parts_->startMonitor()) {
        Log::line("✗ CGEvent.tapCreate returned nil — missing Accessibility/Input Monitoring");
        parts_->showFailure(kListenerFailed);
        return;
    }
    parts_->arm(platform::Clock::current().now() +
                std::chrono::duration_cast<platform::WallTime::duration>(Seconds(kArmDelay)));
    Log::line("✓ event tap installed — app is armed");
    parts_->background("ready report", [parts = parts_] { parts->reportReady(); });
    if (auto& pill = seams_.pill) {
        pill->setOnFire(weakly([](AppDelegate& d) { d.parts_->fire(); }));
        if (auto t = parts_->trigger()) pill->setTrigger(*t);
        pill->connectLocalField();
    } else {
        missing(kPillName, "nothing wired");
    }
    parts_->setOnTap(weakly([](AppDelegate& d, int press) {
        if (d.seams_.pill) d.seams_.pill->tap(press);
        if (press == 2) {
            Trail::note("hotkey: double tap");
            d.parts_->finishStrandedExit();
        }
    }));
    if (auto& pill = seams_.pill) {
        pill->setIsBusy([parts = parts_] { return parts->panelVisible(); });
        pill->start();
    }
    refreshMenuTitle();
    if (healthTimer_) healthTimer_->cancel();
    healthTimer_ = MainQueue::current().repeating(Seconds(kHealthCheck), weakly([](AppDelegate& d) {
        d.parts_->checkTap();
        d.parts_->finishStrandedExit();
    }));
}

void AppDelegate::openAccessibility() {
    // Where the program could turn the desktop's switch on itself, the settings program has nothing
    // left to show: its window would only come up over onboarding and take the focus from it.
    if (parts_->requestTrust()) return;
    MainQueue::current().postAfter(Seconds(0.5), [parts = parts_] { parts->openAccessibilitySettings(); });
}

// --- the tray item

void AppDelegate::rebuildMenu() {
    shell::StatusMenuState state;
    state.trusted = parts_->isTrusted();
    state.profile = parts_->profile();
    state.canCheckForUpdates = parts_->canCheckForUpdates();
    state.displayVersion = parts_->displayVersion();
    state.signInForgottenAtExit = Account::signInForgottenAtExit();
    if (serviceTrouble_) state.serviceNote = *serviceTrouble_;
    else if (settingsTrouble_) state.serviceNote = *settingsTrouble_;
    else if (signOutTrouble_) state.serviceNote = *signOutTrouble_;
    else if (Account::modelState() == Account::ModelState::echo) state.serviceNote = Account::echoMenuLine();
    if (state.serviceNote != shownServiceNote_) {
        shownServiceNote_ = state.serviceNote;
        if (!shownServiceNote_.empty()) Log::line("tray: first line — " + shownServiceNote_);
    }
    menu_.rebuild(state, parts_->trigger());
    parts_->setMenu(menu_.items());
}

void AppDelegate::refreshMenuTitle() {
    menu_.refreshTitle(parts_->trigger());
    parts_->setMenu(menu_.items());
}

void AppDelegate::menuWillOpen() { menu_.willOpen(); }

void AppDelegate::menuAction(shell::MenuAction action) {
    using shell::MenuAction;
    switch (action) {
        case MenuAction::none:
            break;
        case MenuAction::showWelcome:
            showWelcome();
            break;
        case MenuAction::openAccessibility:
            openAccessibility();
            break;
        case MenuAction::showSettings:
            showSettings();
            break;
        case MenuAction::showLogIn:
            showSignIn();
            break;
        case MenuAction::checkForUpdates:
            parts_->checkForUpdates();
            break;
        case MenuAction::copyFieldReport:
            // The copy logs what became of it: there may be no clipboard, or it may refuse the write.
            parts_->copyToClipboard(shell::composeFieldReport(parts_->fieldReportParts()));
            break;
        case MenuAction::quit:
            parts_->terminate();
            break;
    }
}

// --- notices

bool AppDelegate::panelFree() {
    return !parts_->panelVisible() && !(parts_->hasRewriter() && parts_->inFlight());
}

bool AppDelegate::announce(const std::string& text) {
    if (!panelFree()) return false;
    parts_->showNotice(text, NoticeCharacter::cheer, false);
    return true;
}

void AppDelegate::greet() {
    if (!panelFree()) return;
    auto label = HotkeyMonitor::label(parts_->trigger().value_or(kLaunchTrigger));
    const std::string text = "Lumeno is running  ·  " + std::string(label) + " in any text field";
    Log::line("greeting: " + text);
    parts_->showNotice(text, NoticeCharacter::run, false);
}

void AppDelegate::showWhenClear(const std::string& text, int tries, bool streak) {
    if (tries >= kCelebrationTries) return;
    if (panelFree()) {
        parts_->showNotice(text, NoticeCharacter::cheer, streak);
        return;
    }
    MainQueue::current().postAfter(Seconds(kCelebrationRetry), weakly([text, tries, streak](AppDelegate& d) {
        d.showWhenClear(text, tries + 1, streak);
    }));
}

// --- routing

void AppDelegate::showMain(MainTab tab) {
    if (seams_.main) seams_.main->show(tab);
    else missing(kMainName);
}

void AppDelegate::showSettings() { showMain(MainTab::overview); }

void AppDelegate::showSettingsPage() { showMain(MainTab::settings); }

void AppDelegate::serviceTrouble(const std::string& message) {
    serviceTrouble_ = message;
    rebuildMenu();
    parts_->showFailure(message);
}

void AppDelegate::settingsSaveChanged() {
    if (const auto told = platform::unreadableSettingsSentence(); told && told != settingsUnreadable_) {
        settingsUnreadable_ = told;
        Log::line("settings: " + *told);
        parts_->showFailure(*told);
    }
    // Tried again until saved: the disk may get room without another change being made.
    if (changeTrouble(settingsTrouble_, platform::unsavedSettingsSentence()))
        retryWhile(&AppDelegate::settingsTrouble_, "settings save", [] { platform::retrySavingSettings(); });
}

void AppDelegate::signOutPendingChanged() {
    if (changeTrouble(signOutTrouble_, Account::pendingSignOutNote()))
        retryWhile(&AppDelegate::signOutTrouble_, "sign-out", [] { Account::retryPendingSignOut(); });
}

bool AppDelegate::changeTrouble(std::optional<std::string>& trouble, const std::optional<std::string>& message) {
    if (trouble == message) return false;
    const bool first = !trouble;
    trouble = message;
    rebuildMenu();
    if (!message) return false;
    parts_->showFailure(*message);
    return first;
}

void AppDelegate::retryWhile(std::optional<std::string> AppDelegate::*trouble, const char* what, void (*attempt)()) {
    MainQueue::current().postAfter(Seconds(30), weakly([trouble, what, attempt](AppDelegate& d) {
        if (!(d.*trouble)) return;
        d.parts_->background(what, attempt);
        d.retryWhile(trouble, what, attempt);
    }));
}

void AppDelegate::showSignIn(std::optional<std::string> why) {
    // A reason (the service forgot this computer) asks for the sign-in whatever the gate says.
    if (!why && !parts_->signInAsked()) return;
    if (seams_.main && seams_.main->exists()) {
        seams_.main->close();
        seams_.main->forget();
    }
    if (seams_.onboarding && seams_.onboarding->isVisible()) seams_.onboarding->close();
    if (!seams_.signIn) missing(kSignInName);
    else if (why) {
        Log::line("sign-in window, saying: " + *why);
        seams_.signIn->showExplaining(*why);
    }
    else seams_.signIn->show();
}

void AppDelegate::afterSignIn() {
    lastSignedIn_ = true;
    rebuildMenu();
    const bool onboarded = seams_.onboarding && seams_.onboarding->everCompleted();
    switch (parts_->nextForSignedIn(onboarded, parts_->isTrusted())) {
        case LoginGate::AfterSignIn::onboarding:
            showOnboarding(false);
            break;
        case LoginGate::AfterSignIn::permissions:
            if (!seams_.onboarding) {
                missing(kOnboardingName);
                break;
            }
            seams_.onboarding->setOnFinished(weakly([](AppDelegate& d) { d.greet(); }));
            seams_.onboarding->show();
            seams_.onboarding->goToPermissionPage();
            break;
        case LoginGate::AfterSignIn::welcomeBack:
            showMain(MainTab::overview);
            MainQueue::current().postAfter(Seconds(kWelcomeBackDelay), weakly([](AppDelegate& d) {
                if (d.seams_.welcomeBack) d.seams_.welcomeBack->present();
                else d.missing(kWelcomeBackName);
            }));
            break;
    }
}

void AppDelegate::offerLogInAtLaunch() {
    lastSignedIn_ = parts_->isSignedIn();
    if (parts_->askLogin(true) == LoginGate::Ask::show) {
        if (!(seams_.signIn && seams_.signIn->isVisible())) showSignIn();
        return;
    }
    if (!launchWaited_) return;
    launchWaited_ = false;
    if (seams_.onboarding && seams_.onboarding->hasBeenSeen() && parts_->isTrusted()) {
        if (!facts_.launchedAtLogin) showMain(MainTab::overview);
    } else {
        showOnboarding(false);
    }
}

void AppDelegate::showWelcome() {
    if (parts_->signInAsked()) {
        showSignIn();
        return;
    }
    if (!seams_.onboarding) {
        missing(kOnboardingName);
        return;
    }
    seams_.onboarding->show();
    seams_.onboarding->goToPermissionPage();
}

void AppDelegate::showOnboarding(bool resumingPermissions) {
    if (!seams_.onboarding) {
        missing(kOnboardingName);
        return;
    }
    // The main window comes at once, while Done's press still counts as the user's: later, the
    // window manager would have handed the focus elsewhere and might not hand it over again.
    seams_.onboarding->setOnFinished(weakly([](AppDelegate& d) {
        d.greet();
        d.showMain(MainTab::overview);
    }));
    if (resumingPermissions) seams_.onboarding->resumePermissions();
    else seams_.onboarding->show();
}

void AppDelegate::showMemory() {
    parts_->markProfileSeen();
    showMain(MainTab::writing);
    rebuildMenu();
}

void AppDelegate::noticeSignedOut() {
    auto profile = parts_->profile();
    if (!profile) return;
    const bool was = lastSignedIn_;
    lastSignedIn_ = profile->signedIn;
    if (was && !lastSignedIn_) {
        Log::line("signed out — back to the sign-in window");
        showSignIn(Account::tokenMissingNote());
    }
}

void AppDelegate::reopen() {
    if (!seams_.main) {
        missing(kMainName);
        return;
    }
    seams_.main->restoreMinimised();
    seams_.main->show(seams_.main->current());
}

void AppDelegate::willTerminate(double bound) {
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    parts_->background("last signal flush", [parts = parts_, done] {
        parts->flushSignals();
        std::lock_guard lock(done->mutex);
        done->done = true;
        done->cv.notify_all();
    });
    std::unique_lock lock(done->mutex);
    done->cv.wait_for(lock, std::chrono::duration<double>(bound), [&] { return done->done; });
}

}  // namespace scrivlet::app
