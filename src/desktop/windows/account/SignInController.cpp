/*
 * Takes a sign-in from the first button press to the signed-in window as a small state machine,
 * which the window reads back through column(). primary() asks for a sign-in page on a worker,
 * started() checks and opens it, and the poll then asks until finish() or the poll limit ends the
 * attempt. Blocking answers come back to the main queue, and refresh() makes the owner read
 * column() anew. attempt_ ties the steps together: code that ends or replaces a sign-in has to
 * raise it, or an answer still under way would act on the new state.
 */
#include "desktop/windows/account/SignInController.h"

#include <algorithm>
#include <cctype>

#include "core/account/Account.h"
#include "core/account/ServiceAnswers.h"
#include "core/account/ServiceOrigin.h"
#include "core/account/SignInTexts.h"
#include "core/foundation/Log.h"
#include "platform/Pasteboard.h"
#include "platform/ThreadStarter.h"
#include "platform/Workspace.h"

namespace scrivlet::account {

namespace {

// Why the service cannot be reached: the program's own service that could not start names its
// reason (a full disk is no connection problem); otherwise the connection is the thing to check.
std::string offlineLine() { return Account::companionTrouble().value_or(std::string(SignInTexts::kOfflineLine)); }

// Shown by the done pose, which therefore needs no signed-in profile.
constexpr const char* kReviewName = "Maya Lindqvist";

// Forwards to the account, gate and workspace calls and keeps no state of its own, so it makes no
// difference which instance a caller holds.
class LiveSignInAccount final : public SignInAccount {
public:
    bool reachable() override { return Account::reachable(); }
    Account::BrowserStart startBrowserSignIn() override { return Account::startBrowserSignIn(); }
    bool browserSignInDone(const std::string& state) override { return Account::browserSignInDone(state); }
    void stopBrowserSignIn() override { Account::stopBrowserSignIn(); }
    bool safeToOpen(const std::string& url) override { return Account::safeToOpen(url); }
    std::optional<std::string> openPage(const std::string& url) override {
        // The address carries the sign-in's state: whoever reads it can finish the sign-in.
        return platform::Workspace::current()->openPrivateURLFailure(url);
    }
    std::optional<Account::Profile> profile() override { return Account::profile(); }
    std::string webHost() override { return Account::webHost(); }
    std::string webPage(std::string_view path) override { return Account::webPage(path); }
    std::optional<LoginGate::Era> era() override { return LoginGate::era(); }
    bool forgetsAtExit() override { return Account::signInForgottenAtExit(); }
};

// The scheme and host of an address for the log: printable ASCII only, bounded.
std::string printable(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 80)) out += (c > 0x20 && c < 0x7f) ? c : '?';
    return out.empty() ? "(none)" : out;
}

// The host and port of the page, as the browser's address bar shows them.
std::string shownHost(const std::string& url) {
    const auto parsed = Account::parseServiceUrl(url);
    if (!parsed) return printable(url);
    std::string_view authority = parsed->authority;
    // Drops a user part up to the last @ sign, so an authority of a@b:81 is shown as b:81. The
    // view is copied into a string on return, because parsed ends with the function.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    return std::string(authority);
}

// Builds the log line for a page that safeToOpen() turned down. Only scheme and host go in; path
// and query stay out, as they may carry the sign-in's state. Without a scheme both parts stay
// empty, and printable() writes them as "(none)".
std::string refusalLine(const std::string& url) {
    std::string scheme;
    std::string host;
    if (Account::hasScheme(url)) {
        const auto colon = url.find(':');
        scheme = url.substr(0, colon);
        // tolower is undefined for negative values, so each character passes through unsigned
        // char.
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string_view rest = std::string_view(url).substr(colon + 1);
        if (rest.substr(0, 2) == "//") {
            rest.remove_prefix(2);
            // The authority ends at the first slash, question mark or hash; with none of them
            // find_first_of gives npos and the whole rest is kept. This hand-cut host, which may
            // still include a port, is used only when parseServiceUrl() cannot read the address.
            rest = rest.substr(0, rest.find_first_of("/?#"));
            if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
            if (auto parsed = Account::parseServiceUrl(url)) host = parsed->host;
            else host = std::string(rest);
        }
    }
    return "sign-in page not opened — refused scheme " + printable(scheme) + ", host " + printable(host);
}

}  // namespace

std::shared_ptr<SignInAccount> liveSignInAccount() { return std::make_shared<LiveSignInAccount>(); }

std::string shownName(const std::optional<Account::Profile>& profile) {
    if (profile && profile->name && !profile->name->empty()) return *profile->name;
    if (profile && profile->email) return *profile->email;
    return "your account";
}

// std::make_shared cannot reach the private constructor, hence the plain new. Shared ownership is
// a must: the workers and timers take weak_from_this(), which is empty for an object that no
// shared_ptr owns, and their answers would be dropped.
std::shared_ptr<SignInController> SignInController::create(std::shared_ptr<SignInAccount> account, Hooks hooks) {
    return std::shared_ptr<SignInController>(new SignInController(std::move(account), std::move(hooks)));
}

SignInController::SignInController(std::shared_ptr<SignInAccount> account, Hooks hooks)
    : account_(std::move(account)), hooks_(std::move(hooks)) {}

bool SignInController::returning() const {
    // A stand-in that lost its state file's content keeps no stats, rules or streak to come back to.
    if (Account::serviceStartedAfresh()) return false;
    if (hooks_.everCompleted && hooks_.everCompleted()) return true;
    // An unknown era is an empty optional, which compares unequal to existing, so it counts as a
    // first visit.
    return account_->era() == LoginGate::Era::existing;
}

// Computes the content afresh from the current fields and changes nothing. Members left at their
// defaults are the parts that the stage does not show.
SignInController::Column SignInController::column() const {
    Column c;
    switch (stage_) {
        case Stage::start: {
            const bool back = returning();
            c.title = back ? "Welcome back to Lumeno" : "Let\u2019s get you set up";
            c.body = back ? "Sign in to pick up where you left off: your stats, rules and streak are waiting."
                          : "Lumeno polishes what you write, in every app. Sign in to start: it\u2019s free.";
            // busy_ wins over offline_: after a press on "Try again" the button tells of the
            // browser being opened, although offline_ still holds from the failed try.
            c.button = busy_      ? "Opening your browser\u2026"
                       : offline_ ? "Try again"
                                  : std::string(SignInTexts::kBrowserButton);
            c.buttonEnabled = !busy_;
            c.terms = true;
            break;
        }
        case Stage::browser:
            c.title = "Finish in your browser";
            c.body = pageOpened_ ? shownHost(url_) + " is open in your browser. Sign in there, and this window will notice by itself."
                                 : std::string(kBrowserNotOpened);
            c.spinner = true;
            c.pageLinks = true;
            if (!pageOpened_) {
                c.address = url_;
                c.copyButton = copied_ ? "Copied" : "Copy";
            }
            break;
        case Stage::done:
            c.title = "You\u2019re in";
            c.body = "Signed in as " + doneName_ + ".";
            break;
    }
    c.note = note_;
    if (stage_ != Stage::browser && (posedForgotten_ || account_->forgetsAtExit())) c.forgotten = std::string(SignInTexts::kForgottenAtExit);
    return c;
}

void SignInController::refresh() {
    if (hooks_.rebuild) hooks_.rebuild();
}

// Without a hook the worker is detached and nobody joins it, so it may outlast the controller. A
// body should therefore capture the account and weak references, not this.
void SignInController::runBackground(std::string name, std::function<void()> body) {
    if (hooks_.background) {
        hooks_.background(std::move(name), std::move(body));
        return;
    }
    platform::ThreadStarter::current()
        .start(std::move(name), [body = std::move(body)](std::stop_token) { body(); })
        .detach();
}

// The returned function may be called from a worker. The controller is locked only inside the
// posted task, so a worker never becomes its last owner and never runs its destructor.
std::function<void(std::function<void(SignInController&)>)> SignInController::answerFor(std::uint64_t attempt) {
    return [weak = weak_from_this(), attempt](std::function<void(SignInController&)> apply) {
        platform::MainQueue::current().post([weak, attempt, apply = std::move(apply)] {
            auto self = weak.lock();
            if (!self || self->attempt_ != attempt) return;
            apply(*self);
        });
    };
}

bool SignInController::show(bool visible) {
    if (stage_ == Stage::done) stage_ = Stage::start;
    bool rebuilt = false;
    // A hidden window may still hold the column of an earlier visit, so it is refilled at each
    // opening; a visible one keeps its column and its note.
    if (!visible) {
        note_.reset();
        refresh();
        rebuilt = true;
    }
    if (hooks_.bringFront) hooks_.bringFront();
    if (hooks_.cue) hooks_.cue(Cue::greet);
    checkReachable();
    return rebuilt;
}

void SignInController::checkReachable() {
    // Not tied to an attempt: reachability is news whenever it arrives.
    std::weak_ptr<SignInController> weak = weak_from_this();
    auto account = account_;
    runBackground("sign-in reachability", [weak, account] {
        const bool up = account->reachable();
        platform::MainQueue::current().post([weak, up] {
            auto self = weak.lock();
            // Returns when the answer brings no news: up is true with offline_ false, or up is
            // false with offline_ true. If up is true while offline_ is true, offline_ turns false
            // and the note goes. Outside the start stage the fields change, but the column is not
            // refilled.
            if (!self || up != self->offline_) return;
            self->offline_ = !up;
            if (up) self->note_.reset();
            else self->note_ = offlineLine();
            if (self->stage_ == Stage::start) self->refresh();
        });
    });
}

// Has to be called after show(), which clears the note of a window that was hidden. A reachability
// answer that brings a change can still replace this note later.
void SignInController::explain(std::string note) {
    if (stage_ != Stage::start || busy_) return;
    note_ = std::move(note);
    refresh();
}

void SignInController::primary() {
    if (busy_ || stage_ != Stage::start) return;
    // Set before refresh(), so that the refilled button is already disabled. A second press that
    // still gets through ends at the check above.
    busy_ = true;
    note_.reset();
    refresh();
    startBrowser();
}

void SignInController::startBrowser() {
    const auto attempt = ++attempt_;
    auto answer = answerFor(attempt);
    auto account = account_;
    runBackground("sign-in start", [account, answer] {
        auto result = account->startBrowserSignIn();
        answer([result = std::move(result)](SignInController& self) {
            self.busy_ = false;
            if (auto* ok = std::get_if<Account::BrowserStarted>(&result)) {
                self.started(*ok);
            } else if (auto* failed = std::get_if<Account::BrowserFailed>(&result)) {
                // The service did answer, so the connection is not at fault and the button returns
                // to its usual title.
                self.offline_ = false;
                self.note_ = failed->message.empty() ? std::string(Account::kSignInCouldNotStart) : failed->message;
                self.refresh();
            } else {
                self.offline_ = true;
                self.note_ = offlineLine();
                self.refresh();
            }
        });
    });
}

void SignInController::started(const Account::BrowserStarted& answer) {
    offline_ = false;
    // The service names the page; it is opened only when it cannot leak the sign-in to a stranger.
    if (!account_->safeToOpen(answer.url)) {
        Log::line(refusalLine(answer.url));
        // Ends the attempt before any poll is scheduled, and stops the account's side of the
        // sign-in too.
        ++attempt_;
        account_->stopBrowserSignIn();
        stage_ = Stage::start;
        note_ = std::string(Account::kSignInCouldNotStart);
        refresh();
        return;
    }
    stage_ = Stage::browser;
    state_ = answer.state;
    url_ = answer.url;
    // Assumes success, so the first fill says that the page is open; openPage() corrects this and
    // refills only when the opener reports a failure.
    pageOpened_ = true;
    copied_ = false;
    refresh();
    if (hooks_.cue) hooks_.cue(Cue::think);
    openPage();
    poll(state_);
}

void SignInController::openPage() {
    const auto failure = account_->openPage(url_);
    // The user can still open the address by hand: the listener goes on either way.
    if (failure) Log::line("sign-in page not opened in a browser (" + shownHost(url_) + "): " + *failure);
    else Log::line("sign-in page opened in a browser (" + shownHost(url_) + ")");
    // Refills only when the outcome differs from what the column says. A failure brings in the
    // address with its copy button, and a later success through openAgain() takes them away again.
    if (pageOpened_ == !failure) return;
    pageOpened_ = !failure;
    refresh();
}

void SignInController::copyAddress() {
    if (stage_ != Stage::browser || pageOpened_ || url_.empty()) return;
    switch (platform::copyPlainText(url_)) {
        case platform::CopyOutcome::copied:
            Log::line("sign-in address copied to the clipboard");
            copied_ = true;
            note_.reset();
            break;
        case platform::CopyOutcome::noClipboard:
            Log::line("sign-in address not copied: no clipboard on this desktop");
            note_ = kCopyNotTaken;
            break;
        case platform::CopyOutcome::notTaken:
            Log::line("sign-in address not copied: the clipboard did not take it");
            note_ = kCopyNotTaken;
            break;
    }
    refresh();
}

// Cancels a waiting timer but cannot recall a worker that is already asking; clearing
// pollInFlight_ only changes what polling() reports.
void SignInController::stopPolling() {
    if (pollTimer_) pollTimer_->cancel();
    pollTimer_.reset();
    pollInFlight_ = false;
}

void SignInController::poll(std::string state) {
    stopPolling();
    polls_ = 0;
    schedulePoll(attempt_, std::move(state));
}

// Arms a single timer, and the next one is armed only after this poll's answer. Polls of one
// attempt therefore never overlap, and a slow service stretches the interval beyond kPollInterval.
void SignInController::schedulePoll(std::uint64_t attempt, std::string state) {
    std::weak_ptr<SignInController> weak = weak_from_this();
    pollTimer_ = platform::MainQueue::current().postAfter(
        platform::Seconds(kPollInterval), [weak, attempt, state = std::move(state)] {
            auto self = weak.lock();
            if (!self || self->attempt_ != attempt) return;
            // The timer has fired, so pollInFlight_ takes over from its handle and polling() stays
            // true while the worker asks.
            self->pollTimer_.reset();
            self->pollInFlight_ = true;
            auto answer = self->answerFor(attempt);
            auto account = self->account_;
            self->runBackground("sign-in poll", [account, answer, state] {
                const bool done = account->browserSignInDone(state);
                answer([done, state](SignInController& self2) {
                    self2.pollInFlight_ = false;
                    if (done) {
                        self2.finish();
                        return;
                    }
                    // With kMaxPolls at 450, the 449th unfinished answer still schedules another
                    // poll and the 450th gives up. At 2 seconds each that is at least 900 seconds,
                    // or 15 minutes, with the network time on top.
                    if (++self2.polls_ < kMaxPolls) {
                        self2.schedulePoll(self2.attempt_, state);
                        return;
                    }
                    ++self2.attempt_;
                    self2.account_->stopBrowserSignIn();
                    self2.stage_ = Stage::start;
                    self2.note_ = kTookTooLong;
                    self2.refresh();
                });
            });
        });
}

// Keeps the page and the attempt: polling goes on with its count untouched, so opening the page
// again does not extend the time limit.
void SignInController::openAgain() {
    if (stage_ == Stage::browser && !url_.empty()) openPage();
}

void SignInController::cancel() {
    ++attempt_;
    stopPolling();
    // The answer that would have cleared busy_ is now dropped, so it is cleared here; otherwise
    // primary() would ignore each later press.
    busy_ = false;
    account_->stopBrowserSignIn();
    stage_ = Stage::start;
    note_.reset();
    refresh();
}

void SignInController::finish() {
    ++attempt_;
    stopPolling();
    // Read before refresh(), because column() builds the done text from it.
    doneName_ = shownName(account_->profile());
    stage_ = Stage::done;
    note_.reset();
    refresh();
    if (hooks_.bringFront) hooks_.bringFront();
    if (hooks_.cue) hooks_.cue(Cue::cheer);
    // Not tied to the attempt: a close in the meantime still hands over to the owner.
    std::weak_ptr<SignInController> weak = weak_from_this();
    platform::MainQueue::current().postAfter(platform::Seconds(kCloseAfterDone), [weak] {
        auto self = weak.lock();
        if (!self || self->stage_ != Stage::done) return;
        // Back to start before the close, so that the closed() it leads to and the next show()
        // find no finished sign-in. If the user closed the window within the 1.4 seconds, the
        // stage was still done and the owner is told all the same.
        self->stage_ = Stage::start;
        if (self->hooks_.closeWindow) self->hooks_.closeWindow();
        if (self->onSignedIn_) self->onSignedIn_();
    });
}

// Does not refresh, as the window is going away and show() refills it next time. The done stage is
// left alone because the timer set in finish() looks for it.
void SignInController::closed() {
    ++attempt_;
    stopPolling();
    busy_ = false;
    if (stage_ != Stage::done) {
        account_->stopBrowserSignIn();
        stage_ = Stage::start;
    }
}

// Resets what the column reads, then changes only what the pose needs. It starts no worker, timer
// or browser, and raising the attempt keeps a running sign-in's late answers out of the picture.
void SignInController::poseForReview(std::string_view state) {
    ++attempt_;
    stopPolling();
    busy_ = false;
    pageOpened_ = true;
    copied_ = false;
    note_.reset();
    offline_ = false;
    stage_ = Stage::start;
    if (state == "browser") {
        stage_ = Stage::browser;
        state_ = "x";
        url_ = account_->webPage("/signin/app");
    } else if (state == "notOpened") {
        stage_ = Stage::browser;
        state_ = "x";
        url_ = account_->webPage("/signin/app?s=x");
        pageOpened_ = false;
    } else if (state == "offline") {
        offline_ = true;
        // Uses the fixed text instead of offlineLine(), so the render does not depend on how the
        // program's own service is doing.
        note_ = std::string(SignInTexts::kOfflineLine);
    } else if (state == "done") {
        stage_ = Stage::done;
        doneName_ = kReviewName;
    }
    posedForgotten_ = state == "noKeyring";
    refresh();
}

}  // namespace scrivlet::account
