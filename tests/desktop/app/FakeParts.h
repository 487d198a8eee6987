/*
 * Test doubles with no behaviour of their own: a test sets public fields, lets the code under test
 * call the interfaces, then reads back what was recorded. Calls append strings to the shared
 * vector, while many plain queries return a field and leave no entry, so polling does not disturb
 * an expected sequence. Some callbacks handed over are stored in public members, and a test plays
 * the system's part by invoking them; others are dropped and only the call is recorded. Background
 * work runs inline by default, which keeps the recorded order deterministic. Code that depends on
 * time reads platform::Clock::current(), so it follows whichever clock that returns.
 */
#pragma once
// Fakes of the delegate's parts and windows: each call that does something is recorded by name,
// in one list shared with the windows, so a test reads the order the delegate called them in.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/app/AppParts.h"
#include "desktop/app/Seams.h"
#include "platform/Clock.h"

namespace scrivlet::app::testing {

using Calls = std::vector<std::string>;

class FakeParts final : public AppParts {
public:
    // The parameter hides the member of the same name. In the initialiser the moved object is the
    // parameter, so code added to the body would see an emptied pointer unless it wrote
    // this->calls.
    explicit FakeParts(std::shared_ptr<Calls> calls) : calls(std::move(calls)) {}

    std::shared_ptr<Calls> calls;
    void note(std::string what) { calls->push_back(std::move(what)); }

    // --- answers
    bool trusted = true;
    // Answer of claimSingleInstance; the call is recorded whichever way it is set.
    bool claim = true;
    // Answer of sendRelaunchSignal, independent of claim, so a test can combine a refused claim
    // with either outcome of the signal.
    bool bus = true;
    bool visible = false;
    bool busy = false;
    bool signedIn = true;
    // Returned by signInAsked. It is not derived from ask or askKnown, so a test that needs them
    // to agree sets each one.
    bool asked = false;  // the gate asks for a sign-in
    // Returned by askLogin(false); askKnown below is returned by askLogin(true). Keeping two
    // fields lets the answer change between the two calls within one test.
    LoginGate::Ask ask = LoginGate::Ask::skip;
    LoginGate::Ask askKnown = LoginGate::Ask::skip;
    LoginGate::AfterSignIn next = LoginGate::AfterSignIn::welcomeBack;
    std::optional<Account::Profile> loaded;
    // Handed out once: celebrationDue empties it, so a second call gets nullopt unless the test
    // fills it again.
    std::optional<std::string> celebration;
    std::deque<bool> starts;  // startMonitor's answers in turn; true once they run out
    // Empty until createMonitor or setTrigger fills it, so trigger() reports no trigger before the
    // monitor exists.
    std::optional<HotkeyMonitor::Trigger> current;
    // Background bodies run at once on the calling thread, or on threads of their own.
    bool threads = false;
    // Returning true here does not change trusted: isTrusted keeps its old answer until the test
    // sets that field as well.
    bool trustOnRequest = false;  // requestTrust's answer: the switch turned on by the program
    std::function<void()> flushBody;  // flushSignals runs this when set

    // --- what was handed over
    std::map<std::string, std::function<void()>> observers;
    // This and the other stored callbacks are empty until their setter has run, and calling an
    // empty std::function throws std::bad_function_call.
    std::function<void()> relaunch;
    std::function<void()> handOff;
    std::function<void(int)> onTap;
    // Only the latest menu is kept, and setMenu adds nothing to calls, so menu rebuilds do not
    // show up in the recorded order.
    std::vector<shell::MenuItem> lastMenu;
    std::vector<std::pair<std::string, bool>> notices;  // text, streak
    std::vector<double> startTimes;  // monotonic seconds of each startMonitor
    std::optional<platform::WallTime> armedAt;
    std::function<bool(const std::string&)> announcementShow;
    // Flushes are counted here instead of being listed in calls, so their position relative to
    // other calls is visible only through flushBody.
    int flushes = 0;

    bool isTrusted() override { return trusted; }
    bool requestTrust() override {
        note("requestTrust");
        return trustOnRequest;
    }
    void openAccessibilitySettings() override { note("openAccessibilitySettings"); }
    std::string originalURL() override {
        note("originalURL");
        return "/usr/bin/scrivlet";
    }
    bool offerToMoveIfNeeded() override {
        note("offerToMove");
        return false;
    }
    bool claimSingleInstance() override {
        note("claimSingleInstance");
        return claim;
    }
    bool sendRelaunchSignal() override {
        note("sendRelaunchSignal");
        return bus;
    }
    void listenForRelaunch(std::function<void()> greet) override {
        note("listenForRelaunch");
        relaunch = std::move(greet);
    }
    void terminate() override { note("terminate"); }
    // The name is recorded on the calling thread before the body starts, so inline the body's own
    // entries follow it directly. With threads set, the thread is detached and nothing here joins
    // it: the test has to wait for the body by its own means and keep alive whatever the body
    // touches.
    void background(std::string name, std::function<void()> body) override {
        note("background " + name);
        if (threads) std::thread(std::move(body)).detach();
        else body();
    }
    // A second observer under the same name replaces the first. The null handle returned does not
    // tie the entry to anything, so the action stays in the map for as long as the fake lives.
    platform::Observer observe(const std::string& name, std::function<void()> action) override {
        note("observe " + name);
        observers[name] = std::move(action);
        return nullptr;
    }
    void sendCrashReports() override { note("sendCrashReports"); }
    void installSecretStore() override { note("installSecretStore"); }
    void installHooks() override { note("installHooks"); }
    void migrateSettings() override { note("migrateSettings"); }
    void decideLoginGate(bool) override { note("decideLoginGate"); }
    std::optional<std::string> celebrationDue() override { return std::exchange(celebration, std::nullopt); }
    void markProfileSeen() override { note("markProfileSeen"); }
    void logPanelGeometry() override { note("logPanelGeometry"); }
    bool panelVisible() override { return visible; }
    // The entry in calls is the bare word, with the text and streak flag kept in notices;
    // showFailure instead puts its text into the entry itself. The character argument is not kept.
    void showNotice(const std::string& text, NoticeCharacter, bool streak) override {
        note("notice");
        notices.emplace_back(text, streak);
    }
    void showFailure(const std::string& text) override { note("failure " + text); }
    void forgetPanelPosition() override { note("forgetPanelPosition"); }
    void connectPanel(std::function<std::optional<Rect>()>, std::function<void(const Rect&)>,
                      std::function<void()>) override {
        note("connectPanel");
    }
    void finishStrandedExit() override { note("finishStrandedExit"); }
    void createRewriter() override { note("createRewriter"); }
    bool hasRewriter() override { return true; }
    void fire() override { note("fire"); }
    bool inFlight() override { return busy; }
    // Each call overwrites armedAt, so after several calls only the last time remains, while calls
    // holds one "arm" for each.
    void arm(platform::WallTime at) override {
        note("arm");
        armedAt = at;
    }
    void rebuildClient() override { note("rebuildClient"); }
    void setOnLogInNeeded(std::function<void()>) override { note("setOnLogInNeeded"); }
    void setStandIn(std::function<std::optional<AppProfile>()>) override { note("setStandIn"); }
    void applicationActivated() override { note("applicationActivated"); }
    // Resets current as well, so a trigger the test chose beforehand is lost; set a different one
    // after this call.
    void createMonitor(std::function<void()> h) override {
        note("createMonitor");
        handOff = std::move(h);
        current = HotkeyMonitor::Trigger::doubleRightCommand;
    }
    // The time is noted before the answer is picked, so failed attempts count too. With starts
    // holding false, false, three calls return false, false, true and leave three entries in
    // startTimes, whose differences are the gaps between retries.
    bool startMonitor() override {
        note("startMonitor");
        startTimes.push_back(std::chrono::duration<double>(platform::Clock::current().monotonic().time_since_epoch()).count());
        if (starts.empty()) return true;
        bool ok = starts.front();
        starts.pop_front();
        return ok;
    }
    void checkTap() override { note("checkTap"); }
    std::optional<HotkeyMonitor::Trigger> trigger() override { return current; }
    void setTrigger(HotkeyMonitor::Trigger t) override {
        note("setTrigger");
        current = t;
    }
    void setOnTap(std::function<void(int)> fn) override {
        note("setOnTap");
        onTap = std::move(fn);
    }
    void buildStatusItem() override { note("buildStatusItem"); }
    void setMenu(std::vector<shell::MenuItem> menu) override { lastMenu = std::move(menu); }
    bool canCheckForUpdates() override { return false; }
    void checkForUpdates() override { note("checkForUpdates"); }
    std::string displayVersion() override { return "1.0"; }
    shell::FieldReportParts fieldReportParts() override { return {}; }
    void copyToClipboard(const std::string&) override { note("copyToClipboard"); }
    std::optional<std::string> ensureRegistered() override {
        note("ensureRegistered");
        return std::nullopt;
    }
    void refreshAccount() override { note("refreshAccount"); }
    std::optional<Account::Profile> profile() override { return loaded; }
    bool isSignedIn() override { return signedIn; }
    LoginGate::Ask askLogin(bool known) override {
        note(known ? "askLogin known" : "askLogin");
        return known ? askKnown : ask;
    }
    // Both arguments are ignored; the answer is whatever next holds.
    LoginGate::AfterSignIn nextForSignedIn(bool, bool) override { return next; }
    bool signInAsked() override { return asked; }
    void startAccountData() override { note("startAccountData"); }
    // The count goes up before flushBody runs, so the body already sees its own flush: on the
    // first call it reads flushes as 1.
    void flushSignals() override {
        ++flushes;
        if (flushBody) flushBody();
    }
    // Leaves no trace, as does warmGuard below, so a test cannot tell from this fake whether
    // either was called.
    void reportReady() override {}
    void startAnnouncements(std::function<bool(const std::string&)> show) override {
        note("startAnnouncements");
        announcementShow = std::move(show);
    }
    void warmGuard() override {}
};

// show and showExplaining do not touch visible; a test that needs the window to count as open sets
// the field itself.
class FakeSignIn final : public SignInWindow {
public:
    explicit FakeSignIn(std::shared_ptr<Calls> calls) : calls(std::move(calls)) {}
    std::shared_ptr<Calls> calls;
    bool visible = false;
    void show() override { calls->push_back("signIn.show"); }
    // The explanation becomes part of the entry, so an exact match on "signIn.show" finds only the
    // plain show.
    void showExplaining(const std::string& note) override { calls->push_back("signIn.show: " + note); }
    bool isVisible() const override { return visible; }
    void setOnSignedIn(std::function<void()>) override { calls->push_back("signIn.onSignedIn"); }
};

// By default this describes someone who has already seen and completed onboarding; a first-run
// test sets completed and seen to false. As in FakeSignIn, visible changes only when the test
// changes it.
class FakeOnboarding final : public OnboardingWindow {
public:
    explicit FakeOnboarding(std::shared_ptr<Calls> calls) : calls(std::move(calls)) {}
    std::shared_ptr<Calls> calls;
    bool completed = true;
    bool seen = true;
    bool visible = false;
    // Despite the name of consumeTrigger, reading this does not clear it: the answer stays the
    // same for each call until the test changes it.
    bool takesTrigger = false;
    // When the permission page relaunched the program; the note holds for less than 300 s.
    std::optional<platform::MonoTime> resumeNoteAt;
    std::function<void()> finished;

    void show() override { calls->push_back("onboarding.show"); }
    void resumePermissions() override { calls->push_back("onboarding.resume"); }
    void goToPermissionPage() override { calls->push_back("onboarding.permissionPage"); }
    bool consumeTrigger() override { return takesTrigger; }
    // Stores the callback without adding to calls, unlike setHasAccessibility, which records the
    // call and drops its callback.
    void setOnFinished(std::function<void()> f) override { finished = std::move(f); }
    void setHasAccessibility(std::function<bool()>) override { calls->push_back("onboarding.hasAccessibility"); }
    std::optional<AppProfile> activeStandIn() override { return std::nullopt; }
    void connectPracticeField() override { calls->push_back("onboarding.practiceField"); }
    bool isVisible() const override { return visible; }
    void close() override { calls->push_back("onboarding.close"); }
    bool everCompleted() override { return completed; }
    bool hasBeenSeen() override { return seen; }
    // The exchange clears the note whether or not it is still fresh, so a second call returns
    // false. The limit is exclusive: a note set at 100 s counts at 399 s (299 elapsed) but not at
    // 400 s (300 elapsed). With no note the clock is not read.
    bool consumeResumeNote() override {
        auto at = std::exchange(resumeNoteAt, std::nullopt);
        return at && platform::Clock::current().monotonic() - *at < std::chrono::seconds(300);
    }
};

class FakeWelcomeBack final : public WelcomeBack {
public:
    explicit FakeWelcomeBack(std::shared_ptr<Calls> calls) : calls(std::move(calls)) {}
    std::shared_ptr<Calls> calls;
    void present() override { calls->push_back("welcomeBack.present"); }
};

class FakeMain final : public MainWindow {
public:
    explicit FakeMain(std::shared_ptr<Calls> calls) : calls(std::move(calls)) {}
    std::shared_ptr<Calls> calls;
    MainTab tab = MainTab::overview;
    // The tab is remembered so that current() reports the last one shown; close does not reset it.
    // Any tab other than overview and writing is recorded as "main.settings", so a new tab needs
    // its own branch here.
    void show(MainTab t) override {
        tab = t;
        calls->push_back(t == MainTab::overview ? "main.overview" : t == MainTab::writing ? "main.writing" : "main.settings");
    }
    MainTab current() const override { return tab; }
    // Stays false even after show, so callers always see a main window that does not exist yet.
    bool exists() const override { return false; }
    void close() override { calls->push_back("main.close"); }
    void forget() override {}
    void setWhenSignedOut(std::function<void()>) override { calls->push_back("main.whenSignedOut"); }
    void restoreMinimised() override { calls->push_back("main.restore"); }
};

class FakePanes final : public Panes {
public:
    explicit FakePanes(std::shared_ptr<Calls> calls) : calls(std::move(calls)) {}
    std::shared_ptr<Calls> calls;
    void setProfileNoticeOpen(std::function<void()>) override { calls->push_back("panes.noticeOpen"); }
    void startProfileNotice() override { calls->push_back("panes.startNotice"); }
    void setRevealCallbacks(std::function<void()>, std::function<bool()>) override { calls->push_back("panes.reveal"); }
    void offerRevealIfFirstTime() override { calls->push_back("panes.offerReveal"); }
    // The three callbacks are kept, so a test can act as the settings pane: read the trigger, pick
    // another, or report a change. The other setters in this class record the call and discard
    // what they were given.
    void setSettingsCallbacks(std::function<std::optional<HotkeyMonitor::Trigger>()> trigger,
                              std::function<void(HotkeyMonitor::Trigger)> setTrigger, std::function<void()> onChange) override {
        calls->push_back("panes.settings");
        readTrigger = std::move(trigger);
        pickTrigger = std::move(setTrigger);
        changed = std::move(onChange);
    }
    void handToMainWindow() override { calls->push_back("panes.handToMain"); }
    std::function<std::optional<HotkeyMonitor::Trigger>()> readTrigger;
    std::function<void(HotkeyMonitor::Trigger)> pickTrigger;
    std::function<void()> changed;
};

class FakeRules final : public RulesEditor {
public:
    explicit FakeRules(std::shared_ptr<Calls> calls) : calls(std::move(calls)) {}
    std::shared_ptr<Calls> calls;
    void handToMainWindow() override { calls->push_back("rules.handToMain"); }
};

// start records the call but leaves shown alone, so isShown follows only what the test sets.
class FakePill final : public TypingPill {
public:
    explicit FakePill(std::shared_ptr<Calls> calls) : calls(std::move(calls)) {}
    std::shared_ptr<Calls> calls;
    bool shown = false;
    bool isShown() const override { return shown; }
    void setTrigger(HotkeyMonitor::Trigger) override { calls->push_back("pill.setTrigger"); }
    // The press number is part of the entry, for example "pill.tap 2", so a test can check which
    // press arrived as well as its place in the order.
    void tap(int press) override { calls->push_back("pill.tap " + std::to_string(press)); }
    void start() override { calls->push_back("pill.start"); }
    void setOnFire(std::function<void()>) override { calls->push_back("pill.onFire"); }
    void setIsBusy(std::function<bool()>) override { calls->push_back("pill.isBusy"); }
    void connectLocalField() override { calls->push_back("pill.localField"); }
    // Always without a position, so code that asks for the pill's place takes its no-position
    // path.
    std::optional<Rect> home() const override { return std::nullopt; }
    void handOff(const Rect&) override {}
    void panelReturned() override {}
};

}  // namespace scrivlet::app::testing
