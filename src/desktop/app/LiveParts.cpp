/*
 * Forwards the delegate's calls to the caret panel, the rewrite session, the trigger monitor, the
 * tray item and the static account, settings and install functions. The panel and the text surface
 * exist from construction; the session is built over both by createRewriter, and the monitor comes
 * from createMonitor. createRewriter has to run before connectPanel, createMonitor,
 * setOnLogInNeeded and setStandIn, because each of them binds to the session present at that
 * moment and a missing one is passed over silently. shutDown takes the objects apart in a fixed
 * order, saving the waiting statistics, signals and memory once the session is released.
 */
#include "desktop/app/LiveParts.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>

#include "core/account/Account.h"
#include "core/account/AccountData.h"
#include "core/account/MemoryHooks.h"
#include "core/account/Reports.h"
#include "core/account/Signals.h"
#include "core/account/Stats.h"
#include "core/account/Streak.h"
#include "core/foundation/FieldLog.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/guard/Extractors.h"
#include "core/guard/RepairPipeline.h"
#include "core/language/RewriteTrailer.h"
#include "core/memory/Memory.h"
#include "core/session/Rewriter.h"
#include "desktop/app/RelaunchSignal.h"
#include "desktop/app/StatusItem.h"
#include "desktop/fields/BrowserURL.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/fields/StreamingWriter.h"
#include "desktop/panel/CaretPopover.h"
#include "desktop/shell/Announcements.h"
#include "desktop/shell/CrashReports.h"
#include "desktop/shell/Install.h"
#include "desktop/shell/SingleInstance.h"
#include "desktop/shell/TriggerWiring.h"
#include "platform/Accessibility.h"
#include "platform/ThreadStarter.h"
#include "scrivlet/Version.h"

namespace scrivlet::app {

using panel::CaretPopover;

namespace {

// A rewrite cycle allocates and frees a few megabytes on the main thread (the panel's frames, the
// accessibility replies, the prompt and the reply) and a few hundred kilobytes on the workers.
// The allocator keeps the freed pages resident for the next cycle, and over a day of use the heaps
// touch ever more of them: resident memory crept up by one or two kilobytes a rewrite, most of it
// free pages. Half a second after the panel hides, with no run in flight, the free pages of every
// heap go back to the system; a cycle that starts meanwhile keeps them until it ends.
class IdleTrim final : public QObject {
public:
    IdleTrim(QWidget* panel, std::function<bool()> busy) : panel_(panel), busy_(std::move(busy)) {
        // Starting a running single-shot timer restarts its countdown, so hides at 0 ms and 300 ms
        // lead to one trim at 800 ms, not two.
        timer_.setSingleShot(true);
        timer_.setInterval(kIdleMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // Both conditions are read when the timer fires, not when the panel hides. If either
            // fails, the trim is skipped and not scheduled again here; the next hide starts a new
            // countdown.
            if (!panel_->isVisible() && !busy_()) malloc_trim(0);
        });
        // Watching from outside spares the panel any knowledge of the trim. Qt drops the filter by
        // itself when this object is destroyed.
        panel_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == panel_ && event->type() == QEvent::Hide) timer_.start();
        // False lets the event travel on to the panel; true would swallow it, and the panel would
        // miss its own events.
        return false;
    }

private:
    static constexpr int kIdleMs = 500;
    // Not owned, and read when the timer fires, so this object has to be destroyed before the
    // panel.
    QWidget* panel_;
    std::function<bool()> busy_;
    QTimer timer_;
};

}  // namespace

LiveParts::LiveParts(Hooks hooks, std::unique_ptr<StatusItem> statusItem)
    : hooks_(std::move(hooks)),
      panel_(std::make_shared<CaretPopover>()),
      surface_(std::make_shared<DesktopTextSurface>()),
      statusItem_(std::move(statusItem)) {
    // The callback keeps a bare pointer to these parts, which is sound because they own the
    // trimmer. Until a session exists inFlight() answers false, so the trim may run then too.
    idleTrim_ = std::make_unique<IdleTrim>(panel_.get(), [this] { return inFlight(); });
}

// Defined here because the header only forward-declares the types its unique_ptr members hold, and
// deleting them needs the complete types.
LiveParts::~LiveParts() = default;

// Ends with panel_ and surface_ null. Calls that use them unchecked, such as showNotice,
// showFailure and applicationActivated, must not come afterwards; panelVisible and
// fieldReportParts check the panel and still answer.
void LiveParts::shutDown() {
    // The key source stops first, while the session that receives its keys still exists.
    if (monitor_) monitor_->stop();
    announcements_.reset();
    statusItem_.reset();
    relaunch_.reset();
    // The bound has to be set while the session is still held, ahead of the reset that gives it
    // up.
    monitor_.reset();
    // A rewrite still waiting on the service does not hold the end.
    if (rewriter_) rewriter_->boundWorkerJoins(kQuitWorkerBound);
    rewriter_.reset();
    // No rewrite is noted any more: what still waits for its deferred save goes now.
    AccountData::saveStats();
    Signals::saveNoted();
    Memory::saveWaiting();
    // Goes before the panel, since it holds a plain pointer to it.
    idleTrim_.reset();
    panel_.reset();
    surface_.reset();
}

// --- the desktop

bool LiveParts::isTrusted() {
    auto ax = platform::Accessibility::current();
    // With no accessibility object the answer is false, the same as a permission not granted.
    return ax && ax->isTrusted();
}

bool LiveParts::requestTrust() {
    auto ax = platform::Accessibility::current();
    return ax && ax->requestTrust();
}

void LiveParts::openAccessibilitySettings() {
    if (auto ax = platform::Accessibility::current()) ax->openAccessibilitySettings();
}

std::string LiveParts::originalURL() { return Install::originalURL(); }
bool LiveParts::offerToMoveIfNeeded() { return Install::offerToMoveIfNeeded(); }
bool LiveParts::claimSingleInstance() {
    // Every claim result other than held counts as not being the only copy.
    return shell::claimSingleInstance(shell::singleInstanceLockPlaces()) == shell::InstanceClaim::held;
}
// The app:: qualifier matters: without it the name would find this member function and call itself
// forever.
bool LiveParts::sendRelaunchSignal() { return app::sendRelaunchSignal(); }

void LiveParts::listenForRelaunch(std::function<void()> greet) {
    relaunch_ = std::make_unique<RelaunchListener>(std::move(greet));
    // A failed listen is logged and the launch goes on; the listener object is kept either way.
    if (!relaunch_->listen()) Log::line("no session bus — a second launch cannot greet through this copy");
}

void LiveParts::terminate() {
    // Queued, so a quit asked before the loop turns (a second copy) still ends it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void LiveParts::background(std::string name, std::function<void()> body) {
    // The thread is detached and its stop token ignored, so nothing here can wait for the body or
    // cut it short. The body must therefore own, or hold weakly, whatever it uses.
    platform::ThreadStarter::current().start(std::move(name), [body = std::move(body)](std::stop_token) { body(); }).detach();
}

platform::Observer LiveParts::observe(const std::string& name, std::function<void()> action) {
    return platform::NotificationCenter::standard().observe(
        name, platform::Delivery::mainQueue, [action = std::move(action)](const platform::Notification&) { action(); });
}

// --- launch steps

void LiveParts::sendCrashReports() { CrashReports::sendNew(); }

void LiveParts::installSecretStore() {
    // With no factory in the hooks this installs nothing and leaves the account's store as it was.
    if (hooks_.makeSecretStore) Account::installStore(hooks_.makeSecretStore());
}

void LiveParts::installHooks() {
    BrowserURL::install();
    ScreenModelMarker::install();
    Account::installMemoryHooks();
}

void LiveParts::migrateSettings() { Settings::migrateFromLegacyDomainIfNeeded(); }
void LiveParts::decideLoginGate(bool onboardingDone) { LoginGate::decide(onboardingDone); }
std::optional<std::string> LiveParts::celebrationDue() { return Streak::celebrationDue(); }
void LiveParts::markProfileSeen() { Memory::markProfileSeen(); }

// --- the caret panel

void LiveParts::logPanelGeometry() { CaretPopover::logGeometry(); }
bool LiveParts::panelVisible() { return panel_ && panel_->isVisible(); }

void LiveParts::showNotice(const std::string& text, NoticeCharacter character, bool streak) {
    panel_->noticeCharacter = character == NoticeCharacter::run ? kit::Mascot::Motion::run : kit::Mascot::Motion::cheer;
    // Written on every notice, so a plain one shown after a streak notice clears the week instead
    // of inheriting it.
    panel_->noticeStreak = streak ? std::optional(Streak::week()) : std::nullopt;
    panel_->show(PanelAnchor{}, PanelLayout::prompt, PanelPhase::notice(text), Settings::formality());
    panel_->setGlow(true);
}

void LiveParts::showFailure(const std::string& text) {
    // The trailing underscore is there because register is a reserved word in C++.
    panel_->show(PanelAnchor{}, PanelLayout::register_, PanelPhase::failed(text), Settings::formality());
}

void LiveParts::forgetPanelPosition() { panel_->forgetPosition(); }

void LiveParts::connectPanel(std::function<std::optional<Rect>()> homeRect, std::function<void(const Rect&)> onAppear,
                             std::function<void()> onReturned) {
    // Taken once, here: if no session exists yet the weak pointer stays empty and picks and undos
    // do nothing, even after one is created. A strong copy would let the panel's callbacks keep
    // the session alive past its reset in shutDown.
    std::weak_ptr<Rewriter> rewriter = rewriter_;
    panel_->onPick = [rewriter](Formality f) {
        if (auto r = rewriter.lock()) r->pick(f);
    };
    panel_->onUndo = [rewriter] {
        if (auto r = rewriter.lock()) r->undo();
    };
    panel_->homeRect = std::move(homeRect);
    panel_->onAppear = std::move(onAppear);
    panel_->onReturned = std::move(onReturned);
}

void LiveParts::finishStrandedExit() { panel_->finishStrandedExit(); }

// --- the session

void LiveParts::createRewriter() { rewriter_ = Rewriter::create(surface_, panel_, surface_); }
void LiveParts::fire() {
    if (rewriter_) rewriter_->fire();
}
// No session counts as idle.
bool LiveParts::inFlight() { return rewriter_ && rewriter_->inFlight(); }
void LiveParts::arm(platform::WallTime at) {
    if (rewriter_) rewriter_->arm(at);
}
void LiveParts::rebuildClient() {
    if (rewriter_) rewriter_->rebuildClient();
}
void LiveParts::setOnLogInNeeded(std::function<void()> onLogInNeeded) {
    // Without a session the callback is dropped, not kept for a later one.
    if (rewriter_) rewriter_->onLogInNeeded = std::move(onLogInNeeded);
}
void LiveParts::setStandIn(std::function<std::optional<AppProfile>()> standIn) {
    if (rewriter_) rewriter_->standIn = std::move(standIn);
}
void LiveParts::applicationActivated() {
    surface_->forgetComposers();
    // Noted before the dismissal, while isVisible() still tells whether there was something to
    // dismiss. The dismissal itself runs in both cases.
    if (panel_->isVisible()) Trail::note("panel: dismissed, another application came to the front");
    panel_->dismiss();
}

// --- the trigger monitor

void LiveParts::createMonitor(std::function<void()> handOff) {
    monitor_ = HotkeyMonitor::create(HotkeyMonitor::Trigger::doubleRightCommand, std::move(handOff));
    // The keys are connected only at this point; a session created later would not receive them
    // from this monitor.
    if (rewriter_) connectKeys(*monitor_, rewriter_);
}
// False covers both a monitor that was not created and one that failed to start.
bool LiveParts::startMonitor() { return monitor_ && monitor_->start(); }
void LiveParts::checkTap() {
    if (monitor_) monitor_->checkTap();
}
std::optional<HotkeyMonitor::Trigger> LiveParts::trigger() {
    return monitor_ ? std::optional(monitor_->trigger()) : std::nullopt;
}
void LiveParts::setTrigger(HotkeyMonitor::Trigger trigger) {
    if (monitor_) monitor_->setTrigger(trigger);
}
void LiveParts::setOnTap(std::function<void(int)> onTap) {
    if (monitor_) monitor_->setOnTap(std::move(onTap));
}

// --- the tray item

void LiveParts::buildStatusItem() {
    // An item handed to the constructor is kept with the handlers it already has; the hooks are
    // copied only into one made here.
    if (!statusItem_)
        statusItem_ = std::make_unique<StatusItem>(StatusItem::Handlers{hooks_.menuAction, hooks_.menuWillOpen, hooks_.trayClicked});
    statusItem_->show();
}
void LiveParts::setMenu(std::vector<shell::MenuItem> menu) {
    // A menu set before the item exists is lost, so it has to be set again after buildStatusItem.
    if (statusItem_) statusItem_->setMenu(menu);
}
bool LiveParts::canCheckForUpdates() { return updates_.canCheck(); }
void LiveParts::checkForUpdates() { updates_.checkForUpdates(); }
std::string LiveParts::displayVersion() { return Install::displayVersion().value_or(""); }

shell::FieldReportParts LiveParts::fieldReportParts() {
    shell::FieldReportParts parts;
    parts.fieldLog = FieldLog::report();
    parts.version = kVersion;
    parts.system = shell::osPrettyName();
    // The panel and the session may be absent; their sections are then empty strings and the rest
    // of the report is still filled in.
    parts.panelDiagnostics = panel_ ? panel_->diagnostics() : std::string();
    parts.sessionDiagnostics = rewriter_ ? rewriter_->diagnostics() : std::string();
    parts.trail = Trail::lines();
    return parts;
}

void LiveParts::copyToClipboard(const std::string& text) { shell::copyFieldReport(text); }

// --- the account

std::optional<std::string> LiveParts::ensureRegistered() {
    // The result reads the opposite way to a success flag: nullopt means registered, a string is
    // the failure. The text is copied because what() is valid only as long as the exception.
    try {
        Account::ensureRegistered();
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}
void LiveParts::refreshAccount() { Account::refreshAccount(); }
std::optional<Account::Profile> LiveParts::profile() { return Account::profile(); }
bool LiveParts::isSignedIn() { return LoginGate::isSignedIn(); }
LoginGate::Ask LiveParts::askLogin(bool known) { return LoginGate::ask(known); }
LoginGate::AfterSignIn LiveParts::nextForSignedIn(bool onboarded, bool permissionsOK) {
    return LoginGate::nextForSignedIn(onboarded, permissionsOK);
}
// True needs both halves: a recorded era with someone signed in gives false, and so does no era
// with nobody signed in.
bool LiveParts::signInAsked() { return LoginGate::era().has_value() && !LoginGate::isSignedIn(); }
void LiveParts::startAccountData() { AccountData::start(); }
void LiveParts::flushSignals() { Account::flushSignals(); }
void LiveParts::reportReady() { Account::reportReady(); }

void LiveParts::startAnnouncements(std::function<bool(const std::string&)> show) {
    // A second call replaces the announcements held here, releasing this object's hold on the
    // earlier ones.
    announcements_ = Announcements::create(std::move(show));
    announcements_->start();
}

// The results are thrown away; the calls matter for the work they do ahead of the first rewrite.
// No member is touched, so this can run on a background thread even while shutDown empties the
// parts.
void LiveParts::warmGuard() {
    for (const auto& p : OutputGuard::fixedPatterns()) OutputGuard::compiled(p);
    for (const auto& p : OutputGuard::detectorAndRepairPatterns()) OutputGuard::compiled(p);
    Rewriter::warmUp();
    // The write's own look at the answer before it reaches the field (its notes split off, whether
    // it only repeats the draft, whether a link's words survived): pure text work on the same sample.
    Composer composer{nullptr, "AXTextField", std::nullopt};
    composer.draft = std::string(Rewriter::kWarmUpDraft);
    const auto split = RewriteTrailer::split(Rewriter::kWarmUpAnswer);
    (void)repeatsDraft(split.body, composer);
    (void)lostLinksNote({{"weekly sync", "https://example.com/sync"}}, split.body);
}

}  // namespace scrivlet::app
