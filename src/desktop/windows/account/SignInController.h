#pragma once
// What the sign-in window shows and does, without widgets: its stage, its note, the busy guard,
// the reachability check, the start of a browser sign-in and the poll that notices its end.
//
// Every account call blocks on the network, so each runs on a worker and posts its answer to the
// main queue. An answer is applied only while the controller exists and its attempt is still the
// current one: Cancel, a close, a new start and the completion each move the attempt on, so an
// answer that arrives late changes nothing.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/account/AccountProfile.h"
#include "core/account/LoginGate.h"
#include "core/account/SignIn.h"
#include "platform/MainQueue.h"

namespace scrivlet::account {

// The account as the sign-in window uses it. The three network calls are made on workers; the
// rest on the main thread.
class SignInAccount {
public:
    virtual ~SignInAccount() = default;
    virtual bool reachable() = 0;
    virtual Account::BrowserStart startBrowserSignIn() = 0;
    virtual bool browserSignInDone(const std::string& state) = 0;
    virtual void stopBrowserSignIn() = 0;
    virtual bool safeToOpen(const std::string& url) = 0;
    // Opens a page in the desktop's browser: none when it opened, else what the opener said.
    virtual std::optional<std::string> openPage(const std::string& url) = 0;
    virtual std::optional<Account::Profile> profile() = 0;
    virtual std::string webHost() = 0;
    virtual std::string webPage(std::string_view path) = 0;
    virtual std::optional<LoginGate::Era> era() = 0;
    // The sign-in lasts only until the program quits (no keyring to keep it in).
    virtual bool forgetsAtExit() { return false; }
};

// The account of this program: the browser sign-in, the profile, the gate's era, the workspace.
std::shared_ptr<SignInAccount> liveSignInAccount();

inline constexpr const char* kWindowTitle = "Sign in to Lumeno";
inline constexpr const char* kTookTooLong = "That took too long. Try again.";
inline constexpr const char* kBrowserNotOpened =
    "Lumeno could not open your browser. Open this address in it to sign in, and this window will notice by itself.";
inline constexpr const char* kCopyNotTaken = "The address could not be put on the clipboard. Select it and copy it.";
inline constexpr int kMaxPolls = 450;
inline constexpr double kPollInterval = 2.0;
inline constexpr double kCloseAfterDone = 1.4;

class SignInController : public std::enable_shared_from_this<SignInController> {
public:
    enum class Stage { start, browser, done };
    // The mascot's motions at the moments the window marks.
    enum class Cue { greet, think, cheer };

    // What the column shows, in order.
    struct Column {
        std::string title;
        std::string body;
        // The start stage's button.
        std::string button;
        bool buttonEnabled = false;
        bool spinner = false;    // the browser stage
        bool pageLinks = false;  // "Open the page again" and "Cancel"
        // The browser could not be opened: the page's address, to open by hand, with "Copy".
        std::optional<std::string> address;
        std::string copyButton;
        std::optional<std::string> note;
        // The start and done stages, when the sign-in will not outlive this run: why.
        std::optional<std::string> forgotten;
        bool terms = false;  // the start stage
    };

    struct Hooks {
        std::function<void()> rebuild;      // refill the column
        std::function<void()> bringFront;   // activate and raise the window
        std::function<void()> closeWindow;  // close it (closed() follows)
        std::function<void(Cue)> cue;
        std::function<bool()> everCompleted;  // onboarding was ever completed here
        // Runs a blocking call away from the main thread; a ThreadStarter worker unless set.
        std::function<void(std::string name, std::function<void()> body)> background;
    };

    static std::shared_ptr<SignInController> create(std::shared_ptr<SignInAccount> account, Hooks hooks);

    void setOnSignedIn(std::function<void()> onSignedIn) { onSignedIn_ = std::move(onSignedIn); }

    // The window is about to show: `visible` whether it already does. Answers whether the column
    // was refilled. Starts the reachability check.
    bool show(bool visible);
    // Says why the window shows (the service forgot this computer) under the button, at the start.
    void explain(std::string note);
    void primary();    // "Sign in with your browser" and "Try again"
    void openAgain();  // "Open the page again"
    void copyAddress();  // "Copy", beside the address when the browser could not be opened
    void cancel();     // "Cancel"
    void closed();     // the window closes

    // Off-screen renders: "browser", "notOpened" (the browser could not be opened), "offline",
    // "done", "noKeyring" (the start stage of a sign-in that will not outlive this run), else the
    // start stage.
    void poseForReview(std::string_view state);

    Stage stage() const { return stage_; }
    const std::optional<std::string>& note() const { return note_; }
    bool busy() const { return busy_; }
    bool offline() const { return offline_; }
    bool polling() const { return static_cast<bool>(pollTimer_) || pollInFlight_; }
    int pollCount() const { return polls_; }
    const std::string& pageUrl() const { return url_; }
    bool pageOpened() const { return pageOpened_; }
    bool returning() const;
    Column column() const;

private:
    SignInController(std::shared_ptr<SignInAccount> account, Hooks hooks);

    void checkReachable();
    void startBrowser();
    void started(const Account::BrowserStarted& answer);
    // Opens the page; when the browser cannot be opened, says so and shows the address.
    void openPage();
    void poll(std::string state);
    void schedulePoll(std::uint64_t attempt, std::string state);
    void finish();
    void stopPolling();
    void refresh();
    void runBackground(std::string name, std::function<void()> body);
    // Posts `apply` to the main queue, to run only if the controller lives and `attempt` is current.
    std::function<void(std::function<void(SignInController&)>)> answerFor(std::uint64_t attempt);

    std::shared_ptr<SignInAccount> account_;
    Hooks hooks_;
    std::function<void()> onSignedIn_;

    Stage stage_ = Stage::start;
    std::string state_;
    std::string url_;
    std::string doneName_;
    bool pageOpened_ = true;
    bool copied_ = false;
    std::optional<std::string> note_;
    bool offline_ = false;
    bool busy_ = false;
    bool posedForgotten_ = false;  // a review pose of a sign-in without a keyring

    std::uint64_t attempt_ = 0;
    platform::CancelHandle pollTimer_;
    bool pollInFlight_ = false;
    int polls_ = 0;
};

// "Signed in as …": the profile's name when not empty, else its e-mail, else "your account".
std::string shownName(const std::optional<Account::Profile>& profile);

}  // namespace scrivlet::account
