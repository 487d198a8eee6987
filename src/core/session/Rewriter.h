#pragma once
// The rewrite session controller: one long-lived object that carries a trigger to written text.
// `fire` refuses or opens a session; `run` sends one request on a worker thread; streamed pieces
// pass the commentary watch and the dash filter into the run's writer; the whole answer passes
// the guard pass; the writer writes it; the completion records it and shows the panel done.
// While the panel is up, `handleKey` answers the register, undo, retry, follow-up and rule keys.
//
// Threads. Every field is the main thread's except the run token (atomic, compared by the worker
// and by the client's executor) and the key snapshot (under its own mutex), which the main thread
// publishes after every change so the key handler, on the key source's thread, never waits for
// the main thread. Each run has one worker thread for its request and its pass; the outcome of a
// pass is applied on the main queue, and only while its run is still the current one. The main
// thread never waits for the write lock: the reverts before a rerun run first on the new run's
// worker, the undo's revert on a thread of its own.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/Enums.h"
#include "core/foundation/Models.h"
#include "core/session/ClaudeClient.h"
#include "core/session/RewritePanel.h"
#include "core/session/TextSurface.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

namespace scrivlet {

class Rewriter : public std::enable_shared_from_this<Rewriter> {
public:
    // The notification posted after every finished rewrite.
    static constexpr const char* didFinish = "LumenoRewriteDidFinish";

    // One open rewrite session. A copy taken when a run starts stays valid while it works.
    struct Session {
        Composer composer;
        AppProfile profile;
        std::vector<std::string> conversation;
        std::optional<std::string> windowTitle;
        std::string originalDraft;
        std::string originalFullValue;
        PanelAnchor anchor;
        std::int32_t pid = 0;
        // The window in front when the session began: another window of the same application
        // (a terminal's second window) is not the session's.
        std::optional<std::uint64_t> window;
        std::string appName;
        // The journal entry of this session's rewrite, once recorded.
        std::optional<std::uint64_t> entry;
    };

    // `account` may be null: the requests then carry no signer's first name.
    static std::shared_ptr<Rewriter> create(std::shared_ptr<TextSurface> surface, std::shared_ptr<RewritePanel> panel,
                                            std::shared_ptr<AccountIdentity> account = nullptr);
    ~Rewriter();
    Rewriter(const Rewriter&) = delete;
    Rewriter& operator=(const Rewriter&) = delete;

    // --- the shell's side (main thread) ---
    void fire();
    // Triggers before this instant are ignored; the distant future until the shell arms it.
    void arm(platform::WallTime at);
    void rebuildClient();
    std::string diagnostics() const;
    std::function<void()> onLogInNeeded;
    // The practice page's stand-in profile.
    std::function<std::optional<AppProfile>()> standIn;

    // --- the session's operations ---
    void askToLogIn();  // any thread
    void begin(const AppIdentity& app, AppProfile profile, Composer composer);
    Formality startingFormality(const std::string& app);
    // `at`: where the panel stands; the front window's middle when none is given.
    void fail(const std::string& message, std::optional<PanelAnchor> at = std::nullopt);  // any thread
    void noteFailure(const std::string& reason);
    PanelAnchor windowAnchor();
    void run(Formality formality, std::optional<std::string> instruction, bool retry);

    // --- keys while the panel listens ---
    // Called on the key source's thread; never waits for the main thread. True: swallowed.
    bool handleKey(const TriggerKey& key, const std::function<void(bool)>& capturesText);
    void pick(Formality formality);  // main thread
    void rerun(Formality formality, std::optional<std::string> instruction, bool remember, bool retry);  // any thread
    void undo();  // any thread
    void openFollowUp(const std::function<void(bool)>& capturesText);  // main thread
    // The window of the panel, while it is up, that the follow-up field holds the keyboard on,
    // the practice field's page included: a key the field leaves (Tab on) is typed again there
    // once it is let go of. Any thread.
    std::optional<std::uint64_t> panelWindow() const;
    // Told which keys the session can take now, whenever that changes: the panel keys while the
    // panel is up, ⌘Z while a rewrite it wrote is held. Told the present state at once. The shell
    // passes it on to the trigger monitor, so a desktop withholds no key the session cannot take.
    using KeyInterest = std::function<void(const WantedKeys&)>;
    void setKeyInterest(KeyInterest interest);  // main thread

    // Runs a sample draft and answer through what a rewrite does on its own thread around its
    // request (the request's prompts and body, the answer's clean-up, the guard's pass, the
    // notes), quietly: the first rewrite after a start then finds ICU's data, the language
    // readers and the patterns built from a text ready, as every later one does. The sample
    // belongs to no account: nothing of the account, the settings or the service is read and no
    // lock of theirs is taken. Any thread; called once at start.
    static void warmUp();
    // The sample warmUp runs: a draft as a person types it, and an answer as the service gives it.
    static constexpr std::string_view kWarmUpDraft =
        "hi ana can we move the weekly sync to thursday afternoon, ill send the slides by 4pm";
    static constexpr std::string_view kWarmUpAnswer =
        "Hi Ana, can we move the weekly sync to Thursday afternoon? I'll send the slides by 4pm.";

    static bool isRetryable(const ClientError& error);
    static std::shared_ptr<ClaudeClient> makeClient(std::optional<ModelChoice> override = std::nullopt);

    // --- for tests and the field report ---
    bool inFlight() const { return inFlight_; }
    bool canRetry() const { return canRetry_; }
    int runToken() const;
    const std::optional<Session>& session() const { return session_; }
    const std::optional<std::string>& lastWritten() const { return lastWritten_; }
    const std::string& requestID() const { return requestID_; }
    bool retriedAfterCommentary() const { return retriedAfterCommentary_; }
    bool retriedWithoutThread() const { return retriedWithoutThread_; }
    // Waits for every worker and background thread this controller started. A worker may be
    // sleeping on a virtual clock: a test pumps until busyThreads() is 0 before joining.
    void joinWorkersForTesting();
    // At the program's end: the rewriter's end waits this long for workers still running (a
    // request waiting on the network) and lets the rest go. Unset, it waits for every one.
    void boundWorkerJoins(double seconds) { joinBound_ = seconds; }
    int busyThreads() const { return busyThreads_->load(); }
    // Gives the run in flight up now, as its stuck guard does once it is due.
    void giveUpForTesting() { giveUp(runToken()); }

    struct Shared;
    struct RunState;

private:
    Rewriter(std::shared_ptr<TextSurface> surface, std::shared_ptr<RewritePanel> panel,
             std::shared_ptr<AccountIdentity> account);

    void terminalPath(const AppIdentity& app, AppProfile profile);
    PanelLayout layout() const;
    void armStuckGuard(int token);
    void cancelStuckGuard();
    // Releases the trigger from a run that never finished, and closes its request.
    void giveUp(int token);
    void startThread(std::string name, std::function<void()> body);
    void startRun(Formality formality, std::optional<std::string> instruction, bool retry,
                  std::optional<std::string> revertFirst);
    // The steps of starting a run, on the main thread, in the order they run.
    std::shared_ptr<RunState> openRun(Formality formality, bool retry);
    void resolveSurface(RunState& run);
    void buildContext(RunState& run, Formality formality, const std::optional<std::string>& instruction, ModelChoice model);
    void showWorking(const RunState& run, Formality formality);
    Composer withPasteboardLinks(const Composer& composer);
    void chooseClient(RunState& run, ModelChoice model);
    void attachScreenshot(RunState& run);
    void gatherPersonalBlock(RunState& run);
    void openWriter(RunState& run, const Composer& composer, Formality formality, const std::optional<std::string>& instruction);
    // The run's work on its worker thread.
    struct RunTask;
    void rerunOnMain(Formality formality, std::optional<std::string> instruction, bool remember, bool retry);
    // Ends the session and makes a run in flight stale; with `putBack`, the field gets the
    // original again and the rewrite counts as undone.
    void undoOnMain(bool putBack = true);
    void failOnMain(const std::string& message, std::optional<PanelAnchor> at = std::nullopt);

    // Outcomes of a run, on the main thread; each does nothing once its run is stale.
    void succeed(const std::shared_ptr<RunState>& run, const std::string& text, const std::string& via);
    void failRequest(int token, const std::string& message, bool retryable, Formality formality);
    void leaveAlone(const std::shared_ptr<RunState>& run, std::vector<std::string> notes);
    void settle(const std::shared_ptr<RunState>& run, std::string plain, std::vector<std::string> shown, int tries,
                std::optional<Rect> last);
    void remember(const std::optional<std::string>& instruction, const std::vector<std::string>& added);

    // The key snapshot.
    struct Snapshot {
        bool hasSession = false;
        std::int32_t pid = 0;
        std::optional<std::uint64_t> window;
        bool promptOrProofread = false;
        std::shared_ptr<const Composer> composer;
        std::string originalDraft;
        std::string originalFullValue;
        std::optional<std::string> lastWritten;
        bool inFlight = false;
        bool canRetry = false;
        Formality retryFormality = Formality::neutral;
        bool ruleOffered = false;  // the panel shows a rule chip "+" accepts
        // What the panel put up when it showed the session's run (its `showing`), while that is
        // the run's; 0 once it showed anything else. The panel is asked whether it still shows it.
        std::uint64_t runPanel = 0;
        // The follow-up being typed; absent while the field is closed. Both threads change it,
        // the key handler first, so fast keys route in order.
        std::optional<std::string> followUp;
    };
    void publish();
    // Shows the panel; `ofRun`: what it shows is the session's run, whose keys it offers.
    void showPanel(const PanelAnchor& at, PanelLayout layout, const PanelPhase& phase, Formality formality, bool ofRun);
    // The panel showed or hid (main thread): a panel that no longer shows the run ends its keys.
    void panelChanged();
    // Whether the panel shows the snapshot's run now, as the panel itself says.
    bool runOnScreen(const Snapshot& s) const;
    bool holdsRewrite(const Snapshot& s, const std::string& current) const;
    // Whether the field still holds the draft as it was read at the trigger, or what the program
    // wrote: only then may an undo put the original back over it.
    bool holdsDraftOrRewrite(const Snapshot& s, const std::string& current) const;
    // The field's text for a key's decision, or none when it cannot be read within
    // kKeyReadBound: the read runs on a thread of its own, so a slow application never holds
    // the key (and, on a desktop that withholds keys, the whole keyboard) for longer.
    std::optional<std::string> readForKey(std::shared_ptr<const Composer> composer);

    // The steps of a key's decision, on the key source's thread.
    struct KeyPress;
    const std::optional<std::string>& fieldFor(KeyPress& press);
    bool fieldMovedOn(KeyPress& press);
    bool panelKeysAreOurs(const KeyPress& press) const;
    // Why the user is no longer in the session's window (another application, or another window
    // of the same one, is in front); none while they are.
    std::optional<std::string_view> focusLeft(const Snapshot& s) const;
    Snapshot followUpWatch(std::int32_t pid, std::optional<std::uint64_t> window) const;
    bool inSessionWindow(const Snapshot& s) const;
    // The follow-up field: a key typed in it, its closing, and the watch that closes it.
    void touchFollowUp();
    void closeFollowUp(const std::function<void(bool)>& capturesText, std::string_view why);
    void watchFollowUp(const std::function<void(bool)>& capturesText, std::int32_t pid, std::optional<std::uint64_t> window,
                       int generation);
    void dismissFromKey();
    void takeUndoFromKey(bool putBack = true);
    bool undoKey(KeyPress& press);
    bool followUpKey(KeyPress& press);
    bool toneKey(KeyPress& press);
    bool tabKey(KeyPress& press);
    bool escapeKey(KeyPress& press);
    bool returnKey(KeyPress& press);
    bool plusKey(KeyPress& press);

public:
    static constexpr double kKeyReadBound = 0.2;  // seconds
    static constexpr double kFollowUpWatch = 0.25;  // seconds between the follow-up field's checks
    static constexpr double kFollowUpIdle = 60;     // seconds without a key that close it
    // The panel's message when the field was found but its text could not be read.
    static constexpr std::string_view kFieldUnreadable = "Lumeno could not read the text in this field.";
    // What a screen reader hears once an undo put the field back.
    static constexpr std::string_view kUndone = "Undone";
    // The panel's message when the field no longer held the rewrite as the undo was about to write.
    static constexpr std::string_view kUndoLeftAlone = "Your text changed after the rewrite, so the undo left it as it is.";
    // The panel's message when an undo could not put the field back: what happened and what the
    // user can do (`app` names the application; a terminal pastes with Ctrl+Shift+V). None when
    // the field was restored.
    static std::optional<std::string> undoFailed(TextWriter::Reverted how, const std::string& app, bool terminal);

private:

    std::shared_ptr<TextSurface> surface_;
    std::shared_ptr<AccountIdentity> account_;
    std::shared_ptr<RewritePanel> panel_;
    std::shared_ptr<ClaudeClient> client_;
    std::shared_ptr<Shared> shared_;

    std::optional<Session> session_;
    bool inFlight_ = false;
    bool canRetry_ = false;
    Formality retryFormality_ = Formality::neutral;
    bool retriedAfterCommentary_ = false;
    bool retriedWithoutThread_ = false;
    std::string requestID_;
    platform::CancelHandle pendingContribution_;
    platform::CancelHandle stuckGuard_;
    std::optional<std::string> lastWritten_;
    platform::WallTime armedAt_;
    std::optional<std::string> refinedWith_;
    std::optional<std::string> learnedToneNote_;
    bool ruleOffered_ = false;
    // The panel's `showing` while it shows the session's run; 0 once it hid or showed anything
    // else (it says so at once), a later trigger's refusal included.
    std::uint64_t runPanel_ = 0;
    bool showingOwn_ = false;  // within showPanel
    std::function<void(bool)> followUpSwitch_;  // the follow-up field's capture switch
    platform::MonoTime followUpTouched_;  // the follow-up field's last key (under snapshotMutex_)
    int followUpGeneration_ = 0;          // the field opened last (under snapshotMutex_)

    mutable std::mutex snapshotMutex_;
    Snapshot snapshot_;
    KeyInterest keyInterest_;
    std::optional<WantedKeys> toldInterest_;  // what keyInterest_ was last told

    // Held by each worker too: a worker let go at the end still counts itself out.
    std::shared_ptr<std::atomic<int>> busyThreads_ = std::make_shared<std::atomic<int>>(0);
    std::mutex threadsMutex_;
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> threads_;
    std::optional<double> joinBound_;
};

}  // namespace scrivlet
