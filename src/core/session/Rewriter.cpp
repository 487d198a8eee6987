#include "core/session/Rewriter.h"

#include <cmath>

#include "core/account/AccountProfile.h"
#include "core/account/LoginGate.h"
#include "core/account/Reports.h"
#include "core/account/Signals.h"
#include "core/account/ServiceAnswers.h"
#include "core/account/ServiceOrigin.h"
#include "core/account/SignInTexts.h"
#include "core/account/Stats.h"
#include "core/formats/Formatting.h"
#include "core/formats/WordEdits.h"
#include "core/formats/WriteResults.h"
#include "core/foundation/FieldLog.h"
#include "core/foundation/GenerativeMode.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/guard/Commentary.h"
#include "core/guard/DashFilter.h"
#include "core/guard/NarrationWatch.h"
#include "core/memory/Memory.h"
#include "core/notes/ChoiceNotes.h"
#include "core/language/RewriteTrailer.h"
#include "core/notes/TruthfulNotes.h"
#include "core/prompts/LanguageGuess.h"
#include "core/prompts/PromptBlocks.h"
#include "core/prompts/Rules.h"
#include "core/prompts/UserMessage.h"
#include "core/session/GuardPass.h"
#include "core/text/OutsideText.h"
#include "core/text/Regex.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "core/text/Uuid.h"
#include "platform/Defaults.h"
#include "platform/Notifications.h"
#include "platform/Screens.h"
#include "platform/ThreadStarter.h"

namespace scrivlet {

using platform::MainQueue;
using platform::Seconds;

struct Rewriter::Shared {
    std::atomic<int> runToken{0};
    // The token of the last run the stuck guard gave up: its request is closed.
    std::atomic<int> givenUp{-1};
    // The runs' own writes into the field (the put-back before a rerun, the rewrite), counted as
    // they start and as they end: while one goes in, the field may read as neither the draft nor
    // the rewrite (a value set empties the field before it fills it again).
    std::atomic<unsigned> writesStarted{0};
    std::atomic<unsigned> writesEnded{0};

    // Whether a read taken between `started` (writesStarted before it) and now may have met one
    // of those writes half done.
    bool writeMet(unsigned started) const {
        return started != writesEnded.load() || writesStarted.load() != started;
    }
};

namespace {

// Counts one run's write into the field for as long as it lasts.
class WritingScope {
public:
    explicit WritingScope(Rewriter::Shared& shared) : shared_(shared) { shared_.writesStarted.fetch_add(1); }
    ~WritingScope() { shared_.writesEnded.fetch_add(1); }
    WritingScope(const WritingScope&) = delete;
    WritingScope& operator=(const WritingScope&) = delete;

private:
    Rewriter::Shared& shared_;
};

}  // namespace

// Everything one run carries from the main thread to its worker, its stream and its outcome.
struct Rewriter::RunState {
    explicit RunState(Session s) : session(std::move(s)), context{.profile = session.profile, .composer = session.composer} {}

    Session session;  // the session as it was when the run started
    RewriteContext context;
    int token = 0;
    std::shared_ptr<ClaudeClient> client;
    std::optional<ImageCapture> image;
    std::optional<std::string> personal;  // memory block and rules block
    std::optional<std::string> rulesBlock;
    std::string rulesApp;
    std::string requestID;
    OutputGuard::NarrationWatch watch;
    OutputGuard::DashFilter dash;
    std::shared_ptr<StreamingTextWriter> writer;
    std::vector<std::string> notes;
    std::optional<std::string> instruction;
    Formality formality = Formality::neutral;
    ModelChoice model = ModelChoice::haiku45;
    platform::MonoTime start;
    bool retriedAfterCommentary = false;
    bool retriedWithoutThread = false;
    bool refined = false;
    // The field to put back before the request (a rerun or a re-roll over our rewrite).
    std::optional<std::string> revertFirst;
    // The panel shows the run working: set on the main thread once it is up.
    std::atomic<bool> panelUp{false};
};

namespace {

bool toldNoScreenRecording = false;

constexpr std::string_view kKeptWriting = "You kept writing, so your text was left as it is.";
constexpr std::string_view kKeptWritingClipboard =
    "You kept writing, so your text was left as it is. The rewrite is on your clipboard.";

MainQueue& mainQueue() { return MainQueue::current(); }

std::string modeLabel(RewriteMode mode) {
    switch (mode) {
        case RewriteMode::aiPrompt: return "AI prompt";
        case RewriteMode::email: return "Email";
        case RewriteMode::chat: return "Chat";
        case RewriteMode::document: return "Document";
        case RewriteMode::generic: return "Text";
    }
    return "Text";
}

int registerNumber(Formality f) { return f == Formality::casual ? 1 : f == Formality::formal ? 5 : 3; }
Formality fromNumber(int n) { return n < 3 ? Formality::casual : n == 3 ? Formality::neutral : Formality::formal; }
// "Casual", "Neutral" or "Formal", as the notes, the logs and the contribution name a register.
std::string registerName(Formality f) { return text::capitalizedFirst(name(f)); }

std::optional<std::string> surfaceName(const std::optional<SurfaceKind>& s) {
    return s ? std::optional<std::string>(std::string(rawValue(*s))) : std::nullopt;
}

int words(std::string_view text) { return static_cast<int>(text::words(text).size()); }

double msSince(platform::MonoTime start) {
    return Seconds(platform::Clock::current().monotonic() - start).count() * 1000;
}

std::string trimmedCopy(std::string_view s) { return text::trimmed(s); }

bool promptOrProofread(const AppProfile& p) { return p.mode == RewriteMode::aiPrompt || p.proofread; }

int countMatches(std::string_view pattern, std::string_view text) {
    return static_cast<int>(text::Regex::cached(pattern).count(text));
}

// The name the field log keeps an app under: the app table's, or for an app the table does not
// know, the one its desktop entry or window class gives (the generic profile's is a placeholder).
std::string fieldLogName(const AppProfile& profile, const AppIdentity& app) {
    const bool known = !profile.name().empty() && profile.name() != AppProfile::generic().name();
    return known || app.name.empty() || app.name == "?" ? profile.name() : app.name;
}

// What the guard sees of an answer: none of the characters that hide or reorder text unless the
// draft holds them (the client took out the control characters already).
std::string guardInput(const std::string& answer, std::string_view draft) {
    std::string text = text::fromOutside(answer, draft);
    return text == answer ? text : text::trimmed(text);
}

// The model's change notes as the panel may show them: the same, a line each.
std::vector<std::string> outsideNotes(const std::vector<std::string>& notes, std::string_view draft) {
    std::vector<std::string> out;
    for (const auto& note : notes)
        if (std::string line = text::outsideNoteLine(note, draft); !line.empty()) out.push_back(std::move(line));
    return out;
}

// Runs `body` with the controller on the main queue, when the controller still exists then.
void postTo(const std::weak_ptr<Rewriter>& weak, std::function<void(Rewriter&)> body) {
    MainQueue::current().post([weak, body = std::move(body)] {
        if (auto self = weak.lock()) body(*self);
    });
}

}  // namespace

// --- creation ------------------------------------------------------------------------------------

void Rewriter::warmUp() {
    Log::Quiet quiet;
    Composer composer{nullptr, "AXTextField", std::nullopt};
    composer.draft = std::string(kWarmUpDraft);
    RewriteContext context{.profile = AppProfile::generic(), .composer = composer};
    context.mode = context.profile.mode;
    context.language = "English";
    ClaudeClient::Rewrite request;
    request.systemPrefix = Prompts::systemPrefix();
    request.systemTail = Prompts::modeTail(context.mode, context.style, context.profile.target, context.profile.surface,
                                           false, context.language);
    request.user = Prompts::userMessage(context);
    const std::string body = ClaudeClient::sampleBody(request);
    const std::string reply = guardInput(std::string(kWarmUpAnswer), composer.draft);
    const RewritePass::PassOutcome outcome = RewritePass::guardPass({.reply = reply,
                                                                     .draft = composer.draft,
                                                                     .composer = &composer,
                                                                     .context = &context,
                                                                     .appName = "Notes",
                                                                     .teamRules = false});
    const auto notes = RewriteTrailer::truthful({}, composer.draft, outcome.text.empty() ? reply : outcome.text, true);
    (void)body;
    (void)notes;
}

std::shared_ptr<Rewriter> Rewriter::create(std::shared_ptr<TextSurface> surface, std::shared_ptr<RewritePanel> panel,
                                           std::shared_ptr<AccountIdentity> account) {
    auto rewriter = std::shared_ptr<Rewriter>(new Rewriter(std::move(surface), std::move(panel), std::move(account)));
    rewriter->panel_->setOnChange([weak = std::weak_ptr<Rewriter>(rewriter)] {
        if (auto self = weak.lock()) self->panelChanged();
    });
    return rewriter;
}

Rewriter::Rewriter(std::shared_ptr<TextSurface> surface, std::shared_ptr<RewritePanel> panel,
                   std::shared_ptr<AccountIdentity> account)
    : surface_(std::move(surface)),
      account_(std::move(account)),
      panel_(std::move(panel)),
      client_(makeClient()),
      shared_(std::make_shared<Shared>()),
      requestID_(text::upper(text::newUuid())),
      armedAt_(platform::WallTime::max()) {}

// A worker holds what it uses (the run's shared state, the surface, the rewriter weakly), never
// the rewriter itself, so one still waiting on the network when the program ends is let go after
// the bound rather than holding the end for its time-out.
Rewriter::~Rewriter() {
    std::vector<Worker> threads;
    {
        std::lock_guard guard(threadsMutex_);
        threads.swap(threads_);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(joinBound_.value_or(0));
    int letGo = 0;
    for (auto& t : threads) {
        if (!t.thread.joinable()) continue;
        if (!joinBound_) {
            t.thread.join();
            continue;
        }
        while (!t.done->load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (t.done->load()) {
            t.thread.join();
        } else {
            t.thread.detach();
            ++letGo;
        }
    }
    if (letGo) Log::line("rewriter: " + std::to_string(letGo) + " worker(s) still running at the end are let go");
}

void Rewriter::joinWorkersForTesting() {
    std::vector<Worker> threads;
    {
        std::lock_guard guard(threadsMutex_);
        threads.swap(threads_);
    }
    for (auto& t : threads)
        if (t.thread.joinable()) t.thread.join();
}

void Rewriter::startThread(std::string name, std::function<void()> body) {
    busyThreads_->fetch_add(1);
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto thread = platform::ThreadStarter::current().start(std::move(name), [busy = busyThreads_, done, body = std::move(body)](std::stop_token) {
        body();
        busy->fetch_sub(1);
        done->store(true);
    });
    std::lock_guard guard(threadsMutex_);
    // Threads that ended are joined as new ones start, so the list stays short.
    for (auto& t : threads_)
        if (t.done->load() && t.thread.joinable()) t.thread.join();
    std::erase_if(threads_, [](const Worker& t) { return !t.thread.joinable(); });
    threads_.push_back({std::move(thread), std::move(done)});
}

void Rewriter::arm(platform::WallTime at) { armedAt_ = at; }

int Rewriter::runToken() const { return shared_->runToken.load(); }

std::shared_ptr<ClaudeClient> Rewriter::makeClient(std::optional<ModelChoice> override) {
    const ModelChoice model = override ? *override : Settings::model();
    const std::string id(rawValue(model));
    const bool fast = platform::Defaults::standard().boolValue("fastMode") &&
                      (id.starts_with("claude-opus-5") || id.starts_with("claude-opus-4-8"));
    return std::make_shared<ClaudeClient>(ClaudeClient::Config{id, 4096, "low", fast, 30},
                                          ClaudeClient::Backend::hostedByAccount());
}

void Rewriter::rebuildClient() {
    client_ = makeClient();
    Log::line("model=" + std::string(rawValue(Settings::model())) +
              " fastMode=" + (platform::Defaults::standard().boolValue("fastMode") ? "true" : "false"));
}

std::string Rewriter::diagnostics() const {
    const bool armed = platform::Clock::current().now() >= armedAt_;
    return std::string("rewriter: inFlight=") + (inFlight_ ? "true" : "false") +
           " run=" + std::to_string(shared_->runToken.load()) + " armed=" + (armed ? "true" : "false");
}

PanelLayout Rewriter::layout() const {
    return session_ && promptOrProofread(session_->profile) ? PanelLayout::prompt : PanelLayout::register_;
}

// --- the trigger ---------------------------------------------------------------------------------

void Rewriter::fire() {
    Trail::note(std::string("trigger: fire (inFlight=") + (inFlight_ ? "true" : "false") + ")");
    if (platform::Clock::current().now() < armedAt_) {
        Log::line("trigger ignored — still settling");
        Trail::note("ignored: settling");
        return;
    }
    if (inFlight_) {
        Log::line("  ignored — a rewrite is already in flight");
        Trail::note("ignored: a rewrite is already in flight");
        return;
    }
    auto pid = surface_->frontmostPid();
    if (!pid) {
        Trail::note("ignored: no frontmost app");
        return;
    }
    // Whatever this trigger shows (a refusal, the sign-in card) belongs to no earlier run: the
    // panel's keys stop acting on one.
    runPanel_ = 0;
    publish();
    const AppIdentity app = surface_->identity(*pid);
    if (LoginGate::refusesRewrite(*pid == surface_->ownPid())) {
        askToLogIn();
        return;
    }
    AppProfile profile = AppProfiles::resolve(app.bundleID, app.windowTitle, app.pid);
    if (standIn) {
        if (auto stand = standIn()) {
            Log::line("  standing in for " + stand->name());
            profile.mode = stand->mode;
            profile.target = stand->target;
            profile.surface = stand->surface;
        }
    }
    Log::line("trigger fired");
    Log::line("  app=" + app.name + " profile=" + profile.name() + " mode=" + modeLabel(profile.mode) +
              " surface=" + surfaceName(profile.surface).value_or("none") + " target=" + std::string(name(profile.target)));

    if (AppProfiles::isBlocked(app.bundleID, Settings::allowTerminals())) {
        Log::line("  ✗ blocked app — refusing to rewrite");
        fail(AppProfiles::isTerminal(app.bundleID) ? "Terminals are off. Enable in the menu bar."
                                                    : "Lumeno doesn't rewrite text in " + app.name + ".");
        return;
    }
    if (AppProfiles::isTerminal(app.bundleID)) {
        terminalPath(app, std::move(profile));
        return;
    }

    auto composer = surface_->locate(app.pid, profile);
    if (!composer) {
        Log::line("  ✗ no composer found");
        auto [role, hint] = surface_->focusedDescription(app.pid);
        FieldLog::noteFailure(fieldLogName(profile, app), app.bundleID, role, hint.value_or(""));
        noteFailure("noField");
        fail("No text field found in " + profile.name() + ".");
        return;
    }
    if (composer->unreadable) {
        Log::line("  ✗ the field's text could not be read — refusing rather than writing over it");
        noteFailure("noField");
        // The field was found: saying none was would send the user looking for the wrong fault.
        // The panel stands by that field (the one it names), not at the window's middle.
        const PanelAnchor at = surface_->anchor(*composer);
        fail(composer->refusal.value_or(std::string(kFieldUnreadable)),
             at.caret || at.field ? std::optional<PanelAnchor>(at) : std::nullopt);
        return;
    }
    const std::string& draft = composer->formattedDraft ? *composer->formattedDraft : composer->draft;
    if (composer->isEmpty) {
        Log::line("  composer empty — nothing to rewrite");
        fail("Nothing to rewrite yet. Type something first.");
        return;
    }
    if (OutputGuard::looksLikeAddress(composer->draft)) {
        Log::line("  draft is a web address — refusing");
        fail("That looks like a web address, so it is left alone.");
        return;
    }
    if (OutputGuard::isPlaceholderOnly(composer->draft)) {
        Log::line("  draft is a placeholder — nothing to rewrite");
        fail("Nothing to rewrite yet. Type something first.");
        return;
    }
    if (const std::size_t n = text::graphemeCount(composer->draft); n > 4000) {
        Log::line("  ✗ draft too long (" + std::to_string(n) + " chars)");
        fail("That's " + std::to_string(n) + " characters, too long to rewrite.");
        return;
    }

    std::function<void()> correction;
    if (session_ && session_->pid == app.pid && lastWritten_) {
        const std::string ours = trimmedCopy(*lastWritten_);
        const bool reroll = ours == trimmedCopy(draft) ||
                            (composer->style && trimmedCopy(Formatting::plain(*lastWritten_)) == trimmedCopy(composer->draft));
        if (reroll) {
            Log::line("  field matches our last rewrite — re-rolling from the original draft");
            // The revert runs on the new run's worker, before its request: the main thread never
            // waits for the write lock.
            startRun(startingFormality(session_->appName), std::nullopt, false, session_->originalFullValue);
            return;
        }
        correction = [entry = session_->entry, ours = *lastWritten_, theirs = composer->draft] {
            if (entry) Memory::noteCorrection(*entry, ours, theirs);
            else Memory::noteCorrection(ours, theirs);
        };
    }
    begin(app, std::move(profile), std::move(*composer));
    // The hand edit is noted once the new run is on its way: noting it saves the writing memory,
    // which the trigger need not wait for.
    if (correction) startThread("correction", std::move(correction));
}

void Rewriter::terminalPath(const AppIdentity& app, AppProfile profile) {
    Log::line("  terminal family: " + app.terminalFamily.value_or("none given"));
    if (app.hidesText) {
        // Nothing could be read but a selection of unknown age, and nothing written verified.
        Log::line("  ✗ this terminal shows its text to no other program — refusing before reading anything");
        fail("xterm shows its text to no other program, so Lumeno cannot rewrite here.");
        return;
    }
    bool isBox = false;
    auto composer = surface_->selectionComposer(app.pid, true);
    if (!composer) {
        Log::line(std::string("  no selection via accessibility (exposes attribute: ") +
                  (surface_->exposesSelection(app.pid) ? "true" : "false") + ") — trying ⌘C");
        composer = surface_->copyTerminalSelection(app.pid);
    }
    std::string boxRefused;
    if (!composer && Settings::rewriteTUIInput()) {
        composer = surface_->locateTUIComposer(app.pid, &boxRefused);
        if (composer) {
            isBox = true;
            Log::line("  read the input line of a full-screen program");
        }
    }
    if (!composer) {
        Log::line("  terminal with no selection the terminal itself owns");
        // A box was on the screen, but keys would not have reached it: saying so keeps the user
        // from trying again and again on a table or an editor's drawing.
        if (!boxRefused.empty())
            fail("No selection the terminal can read, and the box on the screen is not an input that takes keys: " +
                 boxRefused + ". Select the text to rewrite, then try again.");
        else
            fail("No selection the terminal can read. In a full-screen app, hold Shift while selecting, then try again.");
        return;
    }
    if (!isBox && !surface_->terminalShowsInputBox(app.pid)) {
        Log::line("  terminal selection at a shell prompt — proofreading, not a prompt");
        profile.mode = RewriteMode::generic;
        profile.target = PromptTarget::unknown;
        profile.surface = std::nullopt;
        profile.proofread = true;
    }
    begin(app, std::move(profile), std::move(*composer));
}

void Rewriter::begin(const AppIdentity& app, AppProfile profile, Composer composer) {
    refinedWith_.reset();
    const auto start = platform::Clock::current().monotonic();
    retriedAfterCommentary_ = false;
    retriedWithoutThread_ = false;
    FieldLog::noteSuccess(fieldLogName(profile, app), app.bundleID);
    std::vector<std::string> conversation;
    if (!composer.isTerminal()) conversation = surface_->conversation(composer, 2500, profile.mode == RewriteMode::email);
    if (!composer.quotedThread.empty()) {
        conversation.insert(conversation.begin(), std::string(text::graphemePrefix(composer.quotedThread, 2500)));
        Log::line("  reply context: " + std::to_string(text::graphemeCount(conversation.front())) + " chars of quoted thread");
    }
    std::string line = "  composer role=" + composer.role() + " draft=" + std::to_string(text::graphemeCount(composer.draft)) + " chars";
    if (composer.isSelection()) line += " SELECTION of " + std::to_string(text::graphemeCount(composer.originalFullValue));
    if (composer.isTerminal()) line += " TERMINAL";
    Log::line(line);
    Log::line("  context " + std::to_string(conversation.size()) + " blocks in " +
              std::to_string(static_cast<long long>(std::llround(msSince(start)))) + "ms");

    Session s{.composer = composer,
              .profile = std::move(profile),
              .conversation = std::move(conversation),
              .windowTitle = app.windowTitle,
              .originalDraft = composer.formattedDraft ? *composer.formattedDraft : composer.draft,
              .originalFullValue = composer.originalFullValue,
              .anchor = surface_->anchor(composer),
              .pid = app.pid,
              .window = surface_->frontWindow(),
              .appName = app.name,
              .entry = std::nullopt};
    session_ = std::move(s);
    lastWritten_.reset();
    startRun(startingFormality(app.name), std::nullopt, false, std::nullopt);
}

Formality Rewriter::startingFormality(const std::string& app) {
    if (session_ && session_->profile.proofread) return Formality::neutral;
    const Formality setting = Settings::formality();
    auto learned = Memory::pickedTone(app);
    if (!learned) return setting;
    const Formality f = fromNumber(*learned);
    if (f != setting) Log::line("  tone " + registerName(f) + " learned for " + app);
    return f;
}

void Rewriter::askToLogIn() {
    if (!mainQueue().isMainThread()) {
        mainQueue().post([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->askToLogIn();
        });
        return;
    }
    Log::line("  ✗ not signed in — offering the sign-in instead of rewriting");
    Trail::note("refused: not logged in");
    startThread("account-refresh", [] { Account::refreshAccount(); });
    showPanel(windowAnchor(), PanelLayout::prompt, PanelPhase::notice(std::string(SignInTexts::kCard.headline)),
              Settings::formality(), false);
    panel_->offerSignIn(SignInTexts::kCard, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            if (self->onLogInNeeded) self->onLogInNeeded();
    });
    publish();
}

std::optional<std::string> Rewriter::undoFailed(TextWriter::Reverted how, const std::string& app, bool terminal) {
    const std::string named = app.empty() ? std::string("the app") : app;
    switch (how) {
        case TextWriter::Reverted::restored: return std::nullopt;
        case TextWriter::Reverted::onClipboard:
            return std::string("The undo could not put your text back. Your original text is on the clipboard: paste it "
                               "with ") +
                   (terminal ? "Ctrl+Shift+V" : "Ctrl+V") + " within 30 seconds, after which your own clipboard comes back.";
        case TextWriter::Reverted::leftAsIs:
            return "The undo could not put your text back, so the rewrite in " + named + " was left as it is.";
        case TextWriter::Reverted::appLeft:
            return "You left " + named + " before the undo was done, so your text was not put back.";
        case TextWriter::Reverted::focusMoved:
            return "You moved to another field of " + named +
                   ", so nothing was typed there and your text was not put back.";
    }
    return std::nullopt;
}

void Rewriter::fail(const std::string& message, std::optional<PanelAnchor> at) {
    Trail::note("fail: " + std::string(text::graphemePrefix(message, 60)));
    if (!mainQueue().isMainThread()) {
        mainQueue().post([weak = weak_from_this(), message, at] {
            if (auto self = weak.lock()) self->failOnMain(message, at);
        });
        return;
    }
    failOnMain(message, at);
}

void Rewriter::failOnMain(const std::string& message, std::optional<PanelAnchor> at) {
    canRetry_ = false;
    showPanel(at ? *at : windowAnchor(), layout(), PanelPhase::failed(message), Settings::formality(), false);
    publish();
}

void Rewriter::noteFailure(const std::string& reason) {
    const std::optional<std::string> app =
        session_ && !session_->profile.bundleID().empty() ? std::optional<std::string>(session_->profile.bundleID()) : std::nullopt;
    Signals::Note note{.app = app,
                       .mode = session_ ? modeLabel(session_->profile.mode) : "generic",
                       .surface = session_ ? surfaceName(session_->profile.surface) : std::nullopt,
                       .registerLevel = registerNumber(Settings::formality()),
                       .draftWords = session_ ? words(session_->originalDraft) : 0,
                       .resultWords = 0,
                       .outcome = reason,
                       .retried = retriedAfterCommentary_,
                       .writeStrategy = "none",
                       .latency = 0};
    Signals::note(note);
}

PanelAnchor Rewriter::windowAnchor() {
    auto pid = surface_->frontmostPid();
    if (!pid) return {};
    auto window = surface_->focusedWindowRect(*pid);
    if (!window) return {};
    Rect mark{window->x + window->width / 2 - 1, window->y + window->height / 4, 2, 1};
    return PanelAnchor{std::nullopt, mark};
}

void Rewriter::armStuckGuard(int token) {
    cancelStuckGuard();
    stuckGuard_ = mainQueue().postAfter(Seconds(45), [weak = weak_from_this(), token] {
        if (auto self = weak.lock()) self->giveUp(token);
    });
}

void Rewriter::giveUp(int token) {
    if (!inFlight_ || shared_->runToken.load() != token) return;
    Log::line("  ✗ run " + std::to_string(token) + " never finished — releasing the trigger");
    Trail::note("run " + std::to_string(token) + " never finished — released");
    inFlight_ = false;
    // The run is given up: its request is closed, so the model stops working (and spending) for
    // it, and its late reply must not write over whatever the user did since.
    shared_->givenUp.store(token);
    shared_->runToken.fetch_add(1);
    fail("That rewrite did not come back. Try again.");
    publish();
}

void Rewriter::cancelStuckGuard() {
    if (stuckGuard_) stuckGuard_->cancel();
    stuckGuard_.reset();
}

// --- one request ---------------------------------------------------------------------------------

bool Rewriter::isRetryable(const ClientError& error) {
    switch (error.kind()) {
        // A service that stopped for good answers no retry until Lumeno starts again.
        case ClientError::Kind::transport: return !Account::serviceStopped();
        // Without its token a sign-in is over until the person signs in again.
        case ClientError::Kind::notRegistered: return !error.tokenMissingHere();
        case ClientError::Kind::rateLimited:
        case ClientError::Kind::emptyResponse: return true;
        case ClientError::Kind::httpError: return error.status() == 408 || error.status() == 429 || error.status() >= 500;
        case ClientError::Kind::refused:
        case ClientError::Kind::serviceCapped: return false;
    }
    return false;
}

void Rewriter::run(Formality formality, std::optional<std::string> instruction, bool retry) {
    startRun(formality, std::move(instruction), retry, std::nullopt);
}

// The request, its stream into the writer, the guard pass over the whole answer and the write.
// It holds the controller weakly: every outcome goes back to the main queue, where it acts only
// while its run is still the current one.
struct Rewriter::RunTask {
    std::weak_ptr<Rewriter> owner;
    std::shared_ptr<Shared> shared;
    std::shared_ptr<TextSurface> surface;
    std::shared_ptr<RunState> run;
    std::int32_t ownPid = 0;

    void operator()() const;

    void post(std::function<void(Rewriter&)> body) const { postTo(owner, std::move(body)); }
    static void awaitPanel(const RunState& run);
    bool putBackFirst() const;
    ClaudeClient::Rewrite request() const;
    ClaudeClient::Result streamReply() const;
    void requestFailed(const ClientError& error) const;
    RewritePass::PassOutcome passGuard(const std::string& reply) const;
    void settleWithoutWriting(const RewritePass::PassOutcome& outcome) const;
    void writeBack(const std::string& text) const;
};

void Rewriter::startRun(Formality formality, std::optional<std::string> instruction, bool retry,
                        std::optional<std::string> revertFirst) {
    if (!session_) return;
    auto run = openRun(formality, retry);
    resolveSurface(*run);
    const ModelChoice model = Settings::model(run->session.profile.surface);
    buildContext(*run, formality, instruction, model);
    const Composer writerComposer = withPasteboardLinks(run->session.composer);
    chooseClient(*run, model);
    if (run->session.profile.mode == RewriteMode::aiPrompt) attachScreenshot(*run);
    gatherPersonalBlock(*run);
    openWriter(*run, writerComposer, formality, instruction);

    run->requestID = requestID_;
    run->instruction = std::move(instruction);
    run->formality = formality;
    run->start = platform::Clock::current().monotonic();
    run->retriedAfterCommentary = retriedAfterCommentary_;
    run->retriedWithoutThread = retriedWithoutThread_;
    run->refined = refinedWith_.has_value();
    run->revertFirst = std::move(revertFirst);
    publish();
    // The request goes out first and the panel goes up while it is on its way; the run sends no
    // key to the field before the panel is up.
    startThread("rewrite-run", RunTask{.owner = weak_from_this(), .shared = shared_, .surface = surface_, .run = run,
                                       .ownPid = surface_->ownPid()});
    showWorking(*run, formality);
    run->panelUp.store(true);
}

// A new current run: a request identifier unless it retries, the run token, the stuck guard, and
// the copy of the session the run works on.
std::shared_ptr<Rewriter::RunState> Rewriter::openRun(Formality formality, bool retry) {
    if (!retry) requestID_ = text::upper(text::newUuid());
    canRetry_ = false;
    ruleOffered_ = false;
    retryFormality_ = formality;
    const int token = shared_->runToken.fetch_add(1) + 1;
    inFlight_ = true;
    armStuckGuard(token);

    auto run = std::make_shared<RunState>(*session_);
    run->token = token;
    return run;
}

// The surface kind, corrected from the draft, the conversation or what the app shows; the open
// session keeps the correction.
void Rewriter::resolveSurface(RunState& run) {
    Session& s = run.session;
    const auto pid = s.pid;
    auto kind = GenerativeMode::resolve(s.profile.surface, s.originalDraft, s.conversation, s.profile.mediaCapableChat,
                                        [pid] { return GenerativeMode::modelMarker(pid); });
    if (!kind || kind == s.profile.surface) return;
    Log::line("  surface " + surfaceName(s.profile.surface).value_or("?") + " → " + std::string(rawValue(*kind)));
    s.profile.surface = kind;
    session_->profile.surface = kind;
}

// What the prompt is built from: the session's composer holding the original draft again, the
// thread, the register, the language and the follow-up or retry instruction.
void Rewriter::buildContext(RunState& run, Formality formality, const std::optional<std::string>& instruction,
                            ModelChoice model) {
    const Session& s = run.session;
    Composer requestComposer = s.composer;
    if (requestComposer.formattedDraft) requestComposer.formattedDraft = s.originalDraft;
    else requestComposer.draft = s.originalDraft;
    requestComposer.isEmpty = false;

    RewriteContext& ctx = run.context;
    ctx = RewriteContext{.profile = s.profile, .composer = std::move(requestComposer)};
    ctx.conversation = s.conversation;
    ctx.windowTitle = s.windowTitle;
    ctx.mode = s.profile.mode;
    ctx.formality = formality;
    ctx.language = LanguageGuess::detect(s.originalDraft);
    ctx.style = Settings::expansionStyle();
    ctx.instruction = instruction;
    ctx.signerFirstName = account_ ? account_->firstName() : std::nullopt;
    ctx.withholdThread = retriedWithoutThread_;
    ctx.thorough = model == ModelChoice::sonnet5 && Settings::model() == ModelChoice::sonnet5;
    Log::line("  language: " + ctx.language.value_or("not named"));
    if (s.composer.formattedDraft) {
        const std::string& f = *s.composer.formattedDraft;
        Log::line("  formatting kept: " + std::to_string(countMatches(R"(\*\*[^*]+\*\*)", f)) + " bold, " +
                  std::to_string(countMatches("`[^`]+`", f)) + " code, " +
                  std::to_string(countMatches(R"(\]\(https?://)", f)) + " web link(s), " +
                  std::to_string(countMatches(R"(\]\(mailto:)", f)) + " email link(s)");
    }
}

// The panel shows the run working, and follows the field while it works.
void Rewriter::showWorking(const RunState& run, Formality formality) {
    const Session& s = run.session;
    panel_->setLiveAnchor([surface = surface_, composer = s.composer]() -> std::optional<PanelAnchor> {
        return surface->anchor(composer);
    });
    showPanel(s.anchor, layout(), PanelPhase::working(), formality, true);
}

// The writer's composer: the session's, with the links the pasteboard holds when the tree shows
// none and the run is asked to look there.
Composer Rewriter::withPasteboardLinks(const Composer& composer) {
    Composer writerComposer = composer;
    if (!std::getenv("SCRIVLET_SCAN_LINKS") || !composer.links.empty() || !composer.softLineBreaks ||
        !composer.wantsRichText || text::graphemeCount(composer.draft) < 12 || composer.isSelection())
        return writerComposer;
    Log::line("  no links in the tree — asking the pasteboard");
    auto links = surface_->linksOnPasteboard();
    if (links.empty()) {
        Log::line("  pasteboard had none either");
    } else {
        Log::line("  " + std::to_string(links.size()) + " link(s) read off the pasteboard (the app exposes none)");
        writerComposer.links = std::move(links);
    }
    return writerComposer;
}

// The controller's client serves the stored model; another model gets a client of its own.
void Rewriter::chooseClient(RunState& run, ModelChoice model) {
    if (model == Settings::model()) {
        run.client = client_;
    } else {
        run.client = makeClient(model);
        Log::line("  using " + std::string(rawValue(model)) + " for this " +
                  surfaceName(run.session.profile.surface).value_or("?") + " surface");
    }
    run.model = model;
}

// An AI prompt sees the window it is written in, when attachments are read and the screen may be.
void Rewriter::attachScreenshot(RunState& run) {
    const Session& s = run.session;
    if (!platform::Defaults::standard().boolValue("readAttachments")) {
        Log::line("  no screenshot: Read attachments is off");
        return;
    }
    if (s.composer.isTerminal()) {
        // The permission is not what stands in the way here, so nothing asks for it.
        Log::line("  no screenshot: terminal");
        return;
    }
    auto screens = platform::Screens::current();
    if (screens && screens->capturePreflight()) {
        if (auto capture = surface_->captureWindow(s.pid, s.anchor.field)) {
            run.image = capture->image;
            Log::line("  screenshot " + std::to_string(std::lround(capture->width)) + "x" +
                      std::to_string(std::lround(capture->height)) + " ≈" +
                      std::to_string(static_cast<long long>(capture->width * capture->height / 750)) + " tokens");
        }
        return;
    }
    Log::line("  no screenshot: no Screen Recording permission");
    if (toldNoScreenRecording) return;
    toldNoScreenRecording = true;
    run.notes.push_back(std::string(RewriteTrailer::programNotePrefix) +
                        "it could not see attachments. Allow Screen Recording for Lumeno in System "
                        "Settings, then restart it.");
}

// The personal system block: what the memory has learnt, then the user's rules for this app and
// surface, whose texts also stand in the context.
void Rewriter::gatherPersonalBlock(RunState& run) {
    const Session& s = run.session;
    run.rulesApp = s.profile.name().empty() || s.profile.name() == AppProfile::generic().name() ? s.appName : s.profile.name();
    const auto surfaceRaw = surfaceName(s.profile.surface);
    run.rulesBlock = Rules::personalBlock(run.rulesApp, surfaceRaw);
    if (run.rulesBlock) {
        Log::line("  your rules for " + run.rulesApp + " included");
        for (const auto& rule : Rules::applying(PersonalRules::current(), run.rulesApp, surfaceRaw))
            run.context.standingRules.push_back(rule.text);
    }
    std::optional<std::string> memoryBlock;
    if (Settings::learns()) {
        std::lock_guard guard(Memory::lock());
        memoryBlock = Memory::renderBlock(modeLabel(s.profile.mode), surfaceRaw);
    }
    if (memoryBlock && run.rulesBlock) run.personal = *memoryBlock + "\n\n" + *run.rulesBlock;
    else if (memoryBlock) run.personal = memoryBlock;
    else run.personal = run.rulesBlock;
}

// The run's writer, which writes nothing once its run went stale.
void Rewriter::openWriter(RunState& run, const Composer& composer, Formality formality,
                          const std::optional<std::string>& instruction) {
    const Session& s = run.session;
    run.writer = surface_->streamingWriter(composer, WriteTarget{s.pid, s.appName}, modeLabel(s.profile.mode));
    run.writer->setRunCheck([sharedState = shared_, token = run.token] { return sharedState->runToken.load() == token; });
    std::string line = "  run #" + std::to_string(run.token) + " formality=" + registerName(formality) +
                       " streaming=" + (run.writer->isStreaming() ? "true" : "false");
    if (instruction) line += " instruction=\"" + *instruction + "\"";
    Log::line(line);
}

// --- the run's work off the main thread -------------------------------------------------------------

// A run, from the request to the outcome on the main queue.
void Rewriter::RunTask::operator()() const {
    if (!putBackFirst()) return;
    ClaudeClient::Result result = streamReply();
    if (auto* error = std::get_if<ClientError>(&result)) return requestFailed(*error);
    const std::string reply = guardInput(std::get<std::string>(result), run->session.originalDraft);
    if (shared->runToken.load() != run->token) return;
    const RewritePass::PassOutcome outcome = passGuard(reply);
    if (outcome.kind == RewritePass::PassOutcome::Kind::write) writeBack(outcome.text);
    else settleWithoutWriting(outcome);
}

// Before the run's first key: the main thread puts the panel up right after it started the run,
// in a few milliseconds, waiting meanwhile neither for the run nor for time to pass. So the wait
// is in real time, and a second at most.
void Rewriter::RunTask::awaitPanel(const RunState& run) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!run.panelUp.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// A rerun or a re-roll puts the field back first, before anything is sent.
bool Rewriter::RunTask::putBackFirst() const {
    const Session& s = run->session;
    if (!run->revertFirst) return true;
    awaitPanel(*run);
    const auto how = [&] {
        WritingScope writing(*shared);
        return surface->revert(*run->revertFirst, s.composer, WriteTarget{s.pid, s.appName});
    }();
    const auto message = undoFailed(how, s.appName, s.composer.isTerminal());
    if (!message) return true;
    Log::line("  ✗ the field could not be put back — not rerunning");
    post([token = run->token, message = *message](Rewriter& self) {
        if (self.shared_->runToken.load() != token) return;
        self.inFlight_ = false;
        self.cancelStuckGuard();
        self.fail(message);
        self.publish();
    });
    return false;
}

// The system blocks with their placeholders, the tagged user message and the run's attachments.
ClaudeClient::Rewrite Rewriter::RunTask::request() const {
    const RewriteContext& ctx = run->context;
    ClaudeClient::Rewrite request;
    request.systemPrefix = Prompts::systemPrefix();
    request.systemTail =
        Prompts::modeTail(ctx.mode, ctx.style, ctx.profile.target, ctx.profile.surface, run->image.has_value(), ctx.language);
    request.systemPersonal = run->personal;
    request.user = Prompts::userMessage(ctx);
    request.image = run->image;
    request.surface = surfaceName(ctx.profile.surface);
    request.app = run->rulesApp;
    request.practice = run->session.pid == ownPid;
    request.requestID = run->requestID;
    request.wanted = [shared = shared, token = run->token] { return shared->givenUp.load() != token; };
    return request;
}

// Sends the request and waits for the whole answer, while each piece goes on to the writer.
ClaudeClient::Result Rewriter::RunTask::streamReply() const {
    // Each piece, on the client's executor: dropped once the run is stale or the watch tripped,
    // else dash-filtered into the writer (also when nothing is left of it).
    auto onDelta = [shared = shared, run = run](const std::string& piece) {
        if (shared->runToken.load() != run->token) return;
        if (!run->watch.take(piece, run->session.originalDraft, run->context.mode)) return;
        if (run->writer->isStreaming()) awaitPanel(*run);
        run->writer->feed(run->dash.filter(piece));
    };
    // The wait is cut into short sleeps on the program's clock, so a virtual clock sees the
    // worker waiting and keeps moving while the service answers.
    auto pending = run->client->rewrite(request(), onDelta);
    while (pending.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
        platform::Clock::current().sleep(Seconds(0.002));
    return pending.get();
}

void Rewriter::RunTask::requestFailed(const ClientError& error) const {
    // A run given up was told to the user then; its closed request is no failure of its own.
    if (shared->givenUp.load() != run->token) Log::line("  ✗ " + error.errorDescription());
    run->writer->rollback();
    post([token = run->token, message = error.errorDescription(), retryable = isRetryable(error),
          formality = run->formality](Rewriter& self) { self.failRequest(token, message, retryable, formality); });
}

// The guard pass over the whole answer; its notes join the run's.
RewritePass::PassOutcome Rewriter::RunTask::passGuard(const std::string& reply) const {
    const Session& s = run->session;
    RewritePass::PassOutcome outcome = RewritePass::guardPass({.reply = reply,
                                                               .draft = s.originalDraft,
                                                               .composer = &s.composer,
                                                               .context = &run->context,
                                                               .formality = run->formality,
                                                               .instruction = run->instruction,
                                                               .rules = run->rulesBlock,
                                                               .appName = s.appName,
                                                               .watchTripped = run->watch.tripped,
                                                               .retriedAfterCommentary = run->retriedAfterCommentary,
                                                               .retriedWithoutThread = run->retriedWithoutThread,
                                                               .refined = run->refined});
    run->notes.insert(run->notes.end(), outcome.notes.begin(), outcome.notes.end());
    return outcome;
}

// An answer the pass does not write: the writer rolls back, and the main thread leaves the draft
// alone, retries once or shows the failure.
void Rewriter::RunTask::settleWithoutWriting(const RewritePass::PassOutcome& outcome) const {
    using Kind = RewritePass::PassOutcome::Kind;
    run->writer->rollback();
    switch (outcome.kind) {
        case Kind::leaveAlone:
            post([run = run](Rewriter& self) { self.leaveAlone(run, run->notes); });
            return;
        case Kind::retry:
            post([run = run, outcome](Rewriter& self) {
                if (self.shared_->runToken.load() != run->token) return;
                self.retriedAfterCommentary_ = true;
                if (outcome.withoutThread) self.retriedWithoutThread_ = true;
                self.inFlight_ = false;
                self.rerunOnMain(run->formality, outcome.instruction, true, true);
            });
            return;
        case Kind::fail:
            post([run = run, outcome](Rewriter& self) {
                if (self.shared_->runToken.load() != run->token) return;
                self.inFlight_ = false;
                self.cancelStuckGuard();
                if (outcome.failureReason) self.noteFailure(*outcome.failureReason);
                self.failOnMain(outcome.message);
            });
            return;
        case Kind::write: return;
    }
}

// Writes the answer in place; the completion follows on the main thread.
void Rewriter::RunTask::writeBack(const std::string& text) const {
    // The spaces the stream's filter still holds back go in first.
    awaitPanel(*run);
    if (std::string spaces = run->dash.flush(); !spaces.empty()) run->writer->feed(spaces);
    try {
        WriteOutcome written = [&] {
            WritingScope writing(*shared);
            return run->writer->finish(text);
        }();
        if (written.stale) return;  // a newer run or the user took over while we waited
        // The answer was the draft itself, so the field was never written: saying done would claim
        // a change that did not happen, whichever road (no model, a model that handed the draft
        // back, a guard that put it back) led here.
        if (written.leftAlone()) {
            post([run = run](Rewriter& self) { self.leaveAlone(run, run->notes); });
            return;
        }
        Log::line("  wrote via " + written.via + " in " + std::to_string(std::lround(written.seconds * 1000)) + "ms");
        post([run = run, text, via = written.via](Rewriter& self) { self.succeed(run, text, via); });
    } catch (const std::exception& e) {
        Log::line(std::string("  ✗ ") + e.what());
        run->writer->rollback();
        post([token = run->token, message = std::string(e.what()), formality = run->formality](Rewriter& self) {
            self.failRequest(token, message, false, formality);
        });
    }
}

namespace {

// An echo is no finding: the first rewrite of the run says that no model looked at the draft.
void addEchoNote(std::vector<std::string>& notes) {
    if (!Account::takeEchoNote()) return;
    Log::line("  no model behind the service: the draft came back as written");
    // A program note: the panel shows it in every layout.
    notes.push_back(std::string(RewriteTrailer::programNotePrefix) + Account::echoPanelLine());
}

}  // namespace

// --- completion ----------------------------------------------------------------------------------

void Rewriter::leaveAlone(const std::shared_ptr<RunState>& run, std::vector<std::string> notes) {
    if (shared_->runToken.load() != run->token) return;
    cancelStuckGuard();
    inFlight_ = false;
    notes.emplace_back(RewritePass::kLeftAlone);
    addEchoNote(notes);
    panel_->update(PanelPhase::done(std::move(notes)), run->formality);
    publish();
}

void Rewriter::failRequest(int token, const std::string& message, bool retryable, Formality formality) {
    if (shared_->runToken.load() != token) return;
    cancelStuckGuard();
    inFlight_ = false;
    std::string shown = message;
    if (retryable) {
        canRetry_ = session_.has_value();
        if (session_) {
            shown = trimmedCopy(message);
            if (!shown.ends_with(".")) shown += ".";
            shown += " Press Return to try again.";
        }
    } else {
        canRetry_ = false;
    }
    panel_->update(PanelPhase::failed(shown), formality);
    // The panel that offers Return stands off the typed line it is about, where the user can read
    // both before pressing it.
    if (canRetry_ && session_->anchor.caret) {
        Rect line = *session_->anchor.caret;
        if (const auto& field = session_->anchor.field) line = {field->x, line.y, field->width, line.height};
        panel_->moveClear(line);
    }
    publish();
}

void Rewriter::succeed(const std::shared_ptr<RunState>& run, const std::string& text, const std::string& via) {
    if (shared_->runToken.load() != run->token) return;
    cancelStuckGuard();
    inFlight_ = false;
    lastWritten_ = text;
    const Session& s = run->session;

    if (pendingContribution_) pendingContribution_->cancel();
    pendingContribution_.reset();
    if (platform::Defaults::standard().boolValue("contributeRewrites")) {
        Account::Contribution c{.draft = s.originalDraft,
                                .rewrite = text,
                                .mode = modeLabel(run->context.mode),
                                .surface = surfaceName(run->context.profile.surface),
                                .model = std::string(rawValue(run->model)),
                                .registerLabel = registerName(run->formality)};
        pendingContribution_ = mainQueue().postAfter(Seconds(60), [weak = weak_from_this(), c] {
            if (auto self = weak.lock()) self->startThread("contribution", [c] { Account::contribute(c); });
        });
    }

    Stats::note(s.originalDraft, text, Stats::place(s.appName, run->context.profile.name()));

    const bool meaning = run->context.mode != RewriteMode::aiPrompt && !refinedWith_;
    const std::vector<std::string> modelNotes = outsideNotes(run->writer->added(), s.originalDraft);
    std::vector<std::string> notes = RewriteTrailer::truthful(modelNotes, s.originalDraft, text, meaning);
    if (run->context.mode == RewriteMode::aiPrompt) notes = RewriteTrailer::flaggingAdditions(notes, s.originalDraft, text);

    if (run->instruction) {
        auto defaults = platform::Defaults::standard();
        defaults.setInteger("io.harborkit.scrivlet.tabUses", defaults.integerValue("io.harborkit.scrivlet.tabUses") + 1);
    }
    remember(run->instruction, notes);

    Log::line("  total " + std::to_string(std::lround(msSince(run->start))) + "ms");
    if (!notes.empty()) Log::line("  added: " + text::join(notes, " · "));

    Signals::note({.app = s.profile.bundleID().empty() ? std::nullopt : std::optional<std::string>(s.profile.bundleID()),
                   .mode = modeLabel(run->context.mode),
                   .surface = surfaceName(s.profile.surface),
                   .registerLevel = registerNumber(run->formality),
                   .draftWords = words(s.originalDraft),
                   .resultWords = words(text),
                   .outcome = "done",
                   .retried = retriedAfterCommentary_,
                   .writeStrategy = via,
                   .latency = msSince(run->start) / 1000});

    std::string plain = s.composer.style ? Formatting::plain(text) : text;
    std::vector<std::string> shown = run->notes;
    shown.insert(shown.end(), notes.begin(), notes.end());
    if (learnedToneNote_) {
        shown.push_back(*learnedToneNote_);
        learnedToneNote_.reset();
    }
    addEchoNote(shown);
    publish();
    mainQueue().postAfter(Seconds(0.06), [weak = weak_from_this(), run, plain = std::move(plain), shown = std::move(shown)] {
        if (auto self = weak.lock()) self->settle(run, plain, shown, 0, std::nullopt);
    });
}

void Rewriter::settle(const std::shared_ptr<RunState>& run, std::string plain, std::vector<std::string> shown, int tries,
                      std::optional<Rect> last) {
    if (shared_->runToken.load() != run->token) return;
    auto again = [&](std::optional<Rect> next) {
        mainQueue().postAfter(Seconds(0.06), [weak = weak_from_this(), run, plain, shown, tries, next] {
            if (auto self = weak.lock()) self->settle(run, plain, shown, tries + 1, next);
        });
    };
    auto done = [&](std::optional<Rect> rect) {
        panel_->update(PanelPhase::done(shown), run->formality);
        platform::NotificationCenter::standard().post(didFinish);
        if (rect) panel_->moveClear(*rect);
        if (refinedWith_ && run->instruction && trimmedCopy(*run->instruction) == *refinedWith_) {
            const std::string rule = *refinedWith_;
            refinedWith_.reset();
            const std::string app = run->session.appName;
            ruleOffered_ = true;
            panel_->offerRule(app, [weak = weak_from_this(), rule, app] {
                PersonalRules::add(rule, app);
                Log::line("  refine kept as a rule for " + app);
                if (auto self = weak.lock()) {
                    self->ruleOffered_ = false;
                    self->publish();
                }
            });
        }
        publish();
    };

    const Composer& composer = run->session.composer;
    if (auto rect = surface_->textRect(plain, composer, false)) {
        if (last && std::abs(rect->maxY() - last->maxY()) < 2 && std::abs(rect->x - last->x) < 2) return done(rect);
        if (tries < 8) return again(rect);
        return done(rect);
    }
    if (last) {
        if (tries < 8) return again(last);
        return done(last);
    }
    auto outline = surface_->textRect(plain, composer, true);
    if (!outline) return done(std::nullopt);
    if (tries < 8) return again(std::nullopt);
    done(outline);
}

void Rewriter::remember(const std::optional<std::string>& instruction, const std::vector<std::string>& added) {
    if (!session_) return;
    if (!session_->entry) {
        session_->entry = Memory::record(session_->originalDraft, session_->appName, modeLabel(session_->profile.mode),
                                         surfaceName(session_->profile.surface), instruction,
                                         registerNumber(Settings::formality()), added);
    } else {
        Memory::noteInstruction(*session_->entry, instruction);
    }
    startThread("distil", [] { Memory::distilIfDue(); });
}

// --- keys while the panel listens -----------------------------------------------------------------

void Rewriter::showPanel(const PanelAnchor& at, PanelLayout layout, const PanelPhase& phase, Formality formality,
                         bool ofRun) {
    showingOwn_ = true;
    panel_->show(at, layout, phase, formality);
    showingOwn_ = false;
    runPanel_ = ofRun && panel_->isUp() ? panel_->showing() : 0;
    publish();
}

void Rewriter::panelChanged() {
    if (showingOwn_) return;  // showPanel records what it put up
    if (runPanel_ && panel_->showing() != runPanel_) runPanel_ = 0;
    if (!runPanel_) {
        bool closed = false;
        {
            std::lock_guard guard(snapshotMutex_);
            closed = snapshot_.followUp.has_value();
            snapshot_.followUp.reset();
        }
        if (closed) {
            if (followUpSwitch_) followUpSwitch_(false);
            Log::line("  follow-up closed — the panel closed");
        }
    }
    publish();
}

bool Rewriter::runOnScreen(const Snapshot& s) const { return s.runPanel != 0 && panel_->showing() == s.runPanel; }

void Rewriter::publish() {
    WantedKeys interest;
    {
        std::lock_guard guard(snapshotMutex_);
        Snapshot& s = snapshot_;
        s.hasSession = session_.has_value();
        s.pid = session_ ? session_->pid : 0;
        s.window = session_ ? session_->window : std::nullopt;
        s.promptOrProofread = session_ && promptOrProofread(session_->profile);
        s.composer = session_ ? std::make_shared<const Composer>(session_->composer) : nullptr;
        s.originalDraft = session_ ? session_->originalDraft : std::string();
        s.originalFullValue = session_ ? session_->originalFullValue : std::string();
        s.lastWritten = lastWritten_;
        s.inFlight = inFlight_;
        s.canRetry = canRetry_;
        s.retryFormality = retryFormality_;
        s.runPanel = s.hasSession ? runPanel_ : 0;
        s.ruleOffered = ruleOffered_;
        // Only keys the session can take now: a key withheld and then passed on still reaches the
        // application wrapped in a focus change, which a terminal reports to its program.
        const bool run = runOnScreen(s);
        interest.escape = run && (s.inFlight || s.lastWritten);
        interest.tab = run && !s.inFlight && s.lastWritten;
        interest.digits = run && !s.promptOrProofread;
        interest.enter = run && s.canRetry && !s.inFlight;
        interest.plus = run && s.ruleOffered;
        interest.undo = s.hasSession && s.lastWritten.has_value();
    }
    // Outside the snapshot's lock: the desktop may take a moment to withhold new keys, and the
    // key handler reads the snapshot meanwhile.
    if (keyInterest_ && toldInterest_ != interest) {
        toldInterest_ = interest;
        keyInterest_(interest);
    }
}

void Rewriter::setKeyInterest(KeyInterest interest) {
    keyInterest_ = std::move(interest);
    toldInterest_.reset();
    publish();
}

bool Rewriter::holdsRewrite(const Snapshot& s, const std::string& current) const {
    if (!s.lastWritten) return false;
    const Composer& c = *s.composer;
    switch (c.kind()) {
        case FieldKind::terminalLine: return TextWriter::squeezed(current) == TextWriter::squeezed(*s.lastWritten);
        case FieldKind::valueSelection:
        case FieldKind::documentSelection:
        case FieldKind::blockSelection:
        case FieldKind::terminalSelection:
        case FieldKind::mailReply: {
            // The field holds more than the rewritten stretch: compare with the whole text the
            // rewrite made of it. A draft that cannot be placed counts as moved on.
            auto whole = TextWriter::splice(*s.lastWritten, c.draft, c.originalFullValue, c.selectedRange);
            if (!whole) return false;
            return TextWriter::normalised(text::trim(*whole)) == TextWriter::normalised(text::trim(current));
        }
        case FieldKind::value:
        case FieldKind::documentParagraph:
        case FieldKind::blockField:
        case FieldKind::refused: break;
    }
    const std::string field = trimmedCopy(current);
    if (field == trimmedCopy(*s.lastWritten)) return true;
    // A list item's label ("2. ", "• ") stands before its words in the field, never in the draft
    // or the rewrite: the write left it where it was.
    if (const auto& whole = c.originalFullValue; whole.size() > c.draft.size() && !c.draft.empty() && whole.ends_with(c.draft) &&
                                                 field == trimmedCopy(whole.substr(0, whole.size() - c.draft.size()) + *s.lastWritten))
        return true;
    // A field read with its styling shows what was written without its marks: the bold of the
    // rewrite is the field's own bold there, not asterisks.
    return c.style && field == trimmedCopy(Formatting::plain(*s.lastWritten));
}

bool Rewriter::holdsDraftOrRewrite(const Snapshot& s, const std::string& current) const {
    const bool draft = s.composer && s.composer->isTUI()
                           ? TextWriter::squeezed(current) == TextWriter::squeezed(s.originalFullValue)
                           : trimmedCopy(current) == trimmedCopy(s.originalFullValue);
    return draft || holdsRewrite(s, current);
}

std::optional<std::string> Rewriter::readForKey(std::shared_ptr<const Composer> composer) {
    struct Read {
        std::mutex mutex;
        bool done = false;
        std::optional<std::string> value;
    };
    auto read = std::make_shared<Read>();
    startThread("key-read", [surface = surface_, composer = std::move(composer), read] {
        auto value = surface->currentValue(*composer);
        std::lock_guard guard(read->mutex);
        read->value = std::move(value);
        read->done = true;
    });
    // Waited for on the program's clock, in short slices: a virtual clock sees the wait.
    auto& clock = platform::Clock::current();
    const auto deadline = clock.monotonic() + std::chrono::duration_cast<platform::MonoTime::duration>(Seconds(kKeyReadBound));
    for (;;) {
        {
            std::lock_guard guard(read->mutex);
            if (read->done) return std::move(read->value);
        }
        if (clock.monotonic() >= deadline) break;
        clock.sleep(Seconds(0.005));
    }
    Log::line("  the field did not answer within 0.2 s — the key goes by what is known");
    return std::nullopt;
}

// One key's decision: the snapshot it is decided on, and the field, read at most once for it.
struct Rewriter::KeyPress {
    const TriggerKey& key;
    const std::function<void(bool)>& capturesText;
    Snapshot s;
    bool read = false;
    std::optional<std::string> current;
    bool movedOn = false;  // the field no longer holds what was written
};

bool Rewriter::handleKey(const TriggerKey& key, const std::function<void(bool)>& capturesText) {
    using K = TriggerKey::Kind;
    KeyPress press{.key = key, .capturesText = capturesText};
    {
        std::lock_guard guard(snapshotMutex_);
        press.s = snapshot_;
    }
    if (key.kind == K::undo) return undoKey(press);
    if (!panel_->isUp()) return false;
    if (press.s.followUp) return followUpKey(press);

    // The user moved on: no key of ours rewrites or undoes any more.
    press.movedOn = fieldMovedOn(press);
    const bool isTab = key.kind == K::text && key.typed == "\t";
    if (press.movedOn && (key.kind == K::formality || isTab || key.kind == K::plus)) {
        Log::line("  key after the field moved on — passed through, panel dismissed");
        dismissFromKey();
        return false;
    }

    switch (key.kind) {
        case K::formality: return toneKey(press);
        case K::text:
            if (isTab) return tabKey(press);
            break;
        case K::escape: return escapeKey(press);
        case K::enter: return returnKey(press);
        case K::plus: return plusKey(press);
        default: break;
    }
    dismissFromKey();
    return false;
}

const std::optional<std::string>& Rewriter::fieldFor(KeyPress& press) {
    if (!press.read) {
        press.read = true;
        if (press.s.composer) press.current = readForKey(press.s.composer);
    }
    return press.current;
}

bool Rewriter::fieldMovedOn(KeyPress& press) {
    const Snapshot& s = press.s;
    if (s.inFlight || !s.hasSession || !s.lastWritten) return false;
    const auto& now = fieldFor(press);
    return now && !holdsRewrite(s, *now);
}

void Rewriter::dismissFromKey() {
    Trail::note("panel: dismissed by a key");
    {
        // The panel goes on the main thread; the keys typed meanwhile act on no run.
        std::lock_guard guard(snapshotMutex_);
        snapshot_.runPanel = 0;
    }
    postTo(weak_from_this(), [](Rewriter& self) {
        self.panel_->dismiss();
        self.publish();
    });
}

void Rewriter::takeUndoFromKey(bool putBack) {
    // The undo is the key handler's at once: later keys see no session any more.
    {
        std::lock_guard guard(snapshotMutex_);
        snapshot_.lastWritten.reset();
        snapshot_.hasSession = false;
        snapshot_.runPanel = 0;
    }
    postTo(weak_from_this(), [putBack](Rewriter& self) { self.undoOnMain(putBack); });
}

// ⌘Z, panel or not, while the field still holds our rewrite in the same app. A field that does
// not answer in time goes by what is known: while the panel offers the undo, the key is ours (a
// slow application must not run its own undo instead), and the undo checks the field itself
// right before it writes.
bool Rewriter::undoKey(KeyPress& press) {
    const Snapshot& s = press.s;
    if (!s.hasSession || !s.lastWritten) return false;
    if (const auto left = focusLeft(s)) {
        Log::line("  ⌘Z passed on — " + std::string(*left));
        return false;
    }
    const auto& now = fieldFor(press);
    if (now ? !holdsRewrite(s, *now) : !runOnScreen(s)) {
        Log::line("  ⌘Z passed on — " + std::string(now ? "the field no longer holds our rewrite"
                                                        : "the field did not answer and the panel is gone"));
        return false;
    }
    Log::line("  ⌘Z claimed — reverting our rewrite");
    Trail::note("key: ⌘Z taken, undoing");
    takeUndoFromKey();
    return true;
}

// The follow-up field takes every key.
bool Rewriter::followUpKey(KeyPress& press) {
    using K = TriggerKey::Kind;
    const TriggerKey& key = press.key;
    auto setFollowUp = [&](std::optional<std::string> value) {
        std::lock_guard guard(snapshotMutex_);
        snapshot_.followUp = std::move(value);
    };
    // The field takes keys only from the window it refines: typing elsewhere (another
    // application, or another window of the same one) closes it, and that key goes where it was
    // typed.
    if (const auto left = focusLeft(press.s)) {
        closeFollowUp(press.capturesText, *left);
        dismissFromKey();
        return false;
    }
    touchFollowUp();
    switch (key.kind) {
        case K::text:
        case K::backspace: {
            std::string typed = *press.s.followUp;
            if (key.kind == K::text) typed += key.typed;
            else if (!typed.empty()) typed = std::string(text::graphemePrefix(typed, text::graphemeCount(typed) - 1));
            setFollowUp(typed);
            postTo(weak_from_this(), [typed](Rewriter& self) { self.panel_->update(PanelPhase::asking(typed), Settings::formality()); });
            return true;
        }
        case K::escape:
            // The field closes with its panel; the rewrite stays.
            setFollowUp(std::nullopt);
            press.capturesText(false);
            Log::line("  follow-up closed — esc");
            dismissFromKey();
            return true;
        case K::enter: {
            setFollowUp(std::nullopt);
            press.capturesText(false);
            const std::string typed = *press.s.followUp;
            if (text::isBlank(typed)) return true;
            Log::line("  follow-up: \"" + typed + "\"");
            postTo(weak_from_this(), [typed](Rewriter& self) {
                self.refinedWith_ = trimmedCopy(typed);
                self.rerunOnMain(Settings::formality(), typed, true, false);
            });
            return true;
        }
        default: return true;
    }
}

bool Rewriter::toneKey(KeyPress& press) {
    const int digit = press.key.digit;
    if (digit < 1 || digit > 3 || press.s.promptOrProofread) return false;
    // A digit while the panel shows a message of no run reaches the application.
    if (!panelKeysAreOurs(press)) return false;
    const Formality f = formalityFromPanelKey(digit).value_or(Formality::neutral);
    Log::line("  captured key " + std::to_string(digit) + " (" + registerName(f) + ") — swallowed, re-running");
    Trail::note("key: tone " + std::to_string(digit) + " taken");
    postTo(weak_from_this(), [f](Rewriter& self) {
        self.panel_->update(PanelPhase::working(), f);
        self.pick(f);
    });
    return true;
}

// Tab opens the follow-up field, to refine a rewrite this run wrote in the application in front;
// anywhere else it is the application's.
bool Rewriter::tabKey(KeyPress& press) {
    if (!panelKeysAreOurs(press) || press.s.inFlight || !press.s.lastWritten) {
        Log::line("  tab: no rewrite of ours to refine — passed on");
        dismissFromKey();
        return false;
    }
    {
        std::lock_guard guard(snapshotMutex_);
        snapshot_.followUp = std::string();
    }
    press.capturesText(true);
    postTo(weak_from_this(), [capturesText = press.capturesText](Rewriter& self) { self.openFollowUp(capturesText); });
    return true;
}

// Whether the panel shows a run of the session in the window in front: only then may a panel key
// act on that session. A refusal's panel, or one left up while the user went to another
// application or another window of the same one, leaves every key to what is in front.
bool Rewriter::panelKeysAreOurs(const KeyPress& press) const {
    const Snapshot& s = press.s;
    return s.hasSession && runOnScreen(s) && inSessionWindow(s);
}

std::optional<std::string_view> Rewriter::focusLeft(const Snapshot& s) const {
    if (surface_->frontmostPid() != s.pid) return "the focus left the application";
    if (s.window && surface_->frontWindow() != s.window) return "the focus left the rewritten window";
    if (s.composer && !surface_->holdsKeyboard(*s.composer)) return "the focus left the rewritten field";
    return std::nullopt;
}

bool Rewriter::inSessionWindow(const Snapshot& s) const { return !focusLeft(s); }

// What the follow-up field's watch checks: the application, the window and the field it refines.
Rewriter::Snapshot Rewriter::followUpWatch(std::int32_t pid, std::optional<std::uint64_t> window) const {
    std::lock_guard guard(snapshotMutex_);
    return Snapshot{.hasSession = true, .pid = pid, .window = window, .composer = snapshot_.composer};
}

bool Rewriter::escapeKey(KeyPress& press) {
    const Snapshot& s = press.s;
    // Escape undoes only what is ours: a rewrite written, or one on its way (a writer that
    // streams may have begun). After a refusal, or a rewrite left on the clipboard, it is the
    // application's (an editor leaves its insert mode with it).
    if (!panelKeysAreOurs(press) || (!s.inFlight && !s.lastWritten)) {
        Log::line("  esc: no rewrite of ours to undo — passed on");
        dismissFromKey();
        return false;
    }
    if (press.movedOn) {
        Log::line("  esc: the field no longer holds the rewrite — not undoing");
        dismissFromKey();
        return false;
    }
    // During a run the field is put back only while it holds the draft or what we wrote: an edit
    // made meanwhile without keys (a drag, a middle-click paste) stays, and only the run ends.
    // A read that met the run's own write going in saw that write half done, not an edit.
    const unsigned writesBefore = shared_->writesStarted.load();
    if (s.inFlight && s.hasSession && fieldFor(press) && !holdsDraftOrRewrite(s, *fieldFor(press)) &&
        !shared_->writeMet(writesBefore)) {
        Log::line("  esc: the field no longer holds the rewrite — not undoing");
        takeUndoFromKey(false);
        return false;
    }
    Log::line("  captured esc — swallowed, undoing");
    Trail::note("key: esc taken, undoing");
    takeUndoFromKey();
    return true;
}

// Return after a failure retries, while the field still holds the original.
bool Rewriter::returnKey(KeyPress& press) {
    const Snapshot& s = press.s;
    if (!s.canRetry || s.inFlight || !panelKeysAreOurs(press)) {
        dismissFromKey();
        return false;
    }
    {
        std::lock_guard guard(snapshotMutex_);
        snapshot_.canRetry = false;
    }
    if (fieldFor(press) && *fieldFor(press) != s.originalFullValue) {
        postTo(weak_from_this(), [](Rewriter& self) { self.canRetry_ = false; });
        dismissFromKey();
        return false;
    }
    Log::line("  captured return on a failure — retrying");
    Trail::note("key: return taken, retrying");
    const Formality f = s.retryFormality;
    postTo(weak_from_this(), [f](Rewriter& self) {
        self.canRetry_ = false;
        self.rerunOnMain(f, std::nullopt, false, true);
    });
    return true;
}

// "+" accepts the rule chip the panel offers.
bool Rewriter::plusKey(KeyPress& press) {
    if (!press.s.ruleOffered || !panelKeysAreOurs(press)) {
        dismissFromKey();
        return false;
    }
    {
        std::lock_guard guard(snapshotMutex_);
        snapshot_.ruleOffered = false;
    }
    postTo(weak_from_this(), [](Rewriter& self) {
        if (self.panel_->acceptChip()) Trail::note("key: + taken, rule chip accepted");
        self.ruleOffered_ = false;
        self.publish();
    });
    return true;
}

void Rewriter::pick(Formality formality) {
    if (session_ && !promptOrProofread(session_->profile)) {
        const std::string& app = session_->appName;
        auto before = Memory::pickedTone(app);
        Memory::notePickedTone(registerNumber(formality), app);
        auto after = Memory::pickedTone(app);
        if (after && after != before) {
            const std::string name = registerName(fromNumber(*after));
            learnedToneNote_ = std::string(RewriteTrailer::programNotePrefix) + "rewrites in " + app + " now start " + name + ".";
            Log::line("  tone " + name + " now learned for " + app);
        }
    }
    if (!session_) {
        // Nothing to rerun: the panel must not stay working.
        panel_->dismiss();
        publish();
        return;
    }
    rerunOnMain(formality, std::nullopt, true, false);
}

void Rewriter::rerun(Formality formality, std::optional<std::string> instruction, bool remember, bool retry) {
    if (!mainQueue().isMainThread()) {
        mainQueue().post([weak = weak_from_this(), formality, instruction, remember, retry] {
            if (auto self = weak.lock()) self->rerunOnMain(formality, instruction, remember, retry);
        });
        return;
    }
    rerunOnMain(formality, std::move(instruction), remember, retry);
}

void Rewriter::rerunOnMain(Formality formality, std::optional<std::string> instruction, bool remember, bool retry) {
    if (!session_) return;
    if (remember) platform::Defaults::standard().setInteger("formality", registerNumber(formality));
    const Session& s = *session_;
    auto current = surface_->currentValue(s.composer);
    std::optional<std::string> revertFirst;
    Snapshot snap;
    {
        std::lock_guard guard(snapshotMutex_);
        snap = snapshot_;
    }
    snap.lastWritten = lastWritten_;
    snap.composer = std::make_shared<const Composer>(s.composer);
    if (current && *current == s.originalFullValue) {
        Log::line("  field still holds the original — no revert before the rerun");
    } else if (!current || (lastWritten_ ? holdsRewrite(snap, *current) : text::isBlank(*current))) {
        Log::line("  field holds " + std::to_string(current ? text::graphemeCount(*current) : 0) + " chars, read " +
                  std::to_string(text::graphemeCount(s.originalFullValue)) + " chars — reverting before the rerun");
        revertFirst = s.originalFullValue;
    } else {
        Log::line("  ✗ field holds " + std::to_string(text::graphemeCount(*current)) +
                  " chars that are neither the draft nor our rewrite — not reverting, not rerunning");
        inFlight_ = false;
        if (lastWritten_) {
            // The message promises the rewrite on the clipboard: put it there first, under the
            // write lock, which the main thread never waits for.
            std::weak_ptr<Rewriter> weak = weak_from_this();
            startThread("keep-on-clipboard", [weak, surface = surface_, plain = Formatting::plain(*lastWritten_)] {
                surface->putOnPasteboard(plain);
                MainQueue::current().post([weak] {
                    if (auto self = weak.lock()) self->failOnMain(std::string(kKeptWritingClipboard));
                });
            });
            Trail::note("fail: " + std::string(text::graphemePrefix(kKeptWritingClipboard, 60)));
        } else {
            fail(std::string(kKeptWriting));
        }
        publish();
        return;
    }
    startRun(formality, std::move(instruction), retry, std::move(revertFirst));
}

void Rewriter::undo() {
    if (!mainQueue().isMainThread()) {
        mainQueue().post([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->undoOnMain();
        });
        return;
    }
    undoOnMain();
}

void Rewriter::undoOnMain(bool putBack) {
    if (putBack) {
        if (session_ && session_->entry) Memory::noteUndone(*session_->entry);
        Signals::noteKept(false);
        if (pendingContribution_) pendingContribution_->cancel();
        pendingContribution_.reset();
    }
    // A run still in flight is made stale, so an undone rewrite's answer is never written.
    const bool wasInFlight = inFlight_;
    if (inFlight_) {
        shared_->runToken.fetch_add(1);
        inFlight_ = false;
        cancelStuckGuard();
    }
    // Only what was written, or may have been by a run on its way, is put back.
    if (session_ && putBack && (lastWritten_ || wasInFlight)) {
        // What the field must still hold for the undo to write: the rewrite (or the draft a
        // re-run put back). Checked on the undo's own thread right before it writes, as every
        // write is: the user may have gone on to the next draft while the undo waited its turn.
        std::optional<Snapshot> expected;
        if (lastWritten_ && !wasInFlight) {
            expected.emplace();
            expected->lastWritten = lastWritten_;
            expected->composer = std::make_shared<const Composer>(session_->composer);
            expected->originalFullValue = session_->originalFullValue;
        }
        startThread("undo", [weak = weak_from_this(), surface = surface_, original = session_->originalFullValue,
                             composer = session_->composer, target = WriteTarget{session_->pid, session_->appName},
                             expected = std::move(expected)] {
            if (expected) {
                auto self = weak.lock();
                const auto now = surface->currentValue(composer);
                if (self && now && !self->holdsDraftOrRewrite(*expected, *now)) {
                    Log::line("  undo: the field changed since the rewrite — left as it is");
                    self->fail(std::string(kUndoLeftAlone));
                    return;
                }
            }
            const auto how = surface->revert(original, composer, target);
            if (auto message = undoFailed(how, target.appName, composer.isTerminal())) {
                Log::line("  ✗ the undo did not put the field back — telling the user");
                if (auto self = weak.lock()) self->fail(*message);
                return;
            }
            // The panel went at the key; only a screen reader's user would not know the undo
            // was done, and the text it put back may go unread.
            postTo(weak, [](Rewriter& self) { self.panel_->say(std::string(kUndone)); });
        });
    }
    session_.reset();
    lastWritten_.reset();
    ruleOffered_ = false;
    runPanel_ = 0;
    panel_->dismiss();
    {
        std::lock_guard guard(snapshotMutex_);
        snapshot_.followUp.reset();
    }
    publish();
}

std::optional<std::uint64_t> Rewriter::panelWindow() const {
    return panel_->window();
}

void Rewriter::openFollowUp(const std::function<void(bool)>& capturesText) {
    if (!session_ || inFlight_) {
        {
            std::lock_guard guard(snapshotMutex_);
            snapshot_.followUp.reset();
        }
        capturesText(false);
        return;
    }
    {
        // A key may have closed the field (Esc) before it came to open here: it stays closed.
        std::lock_guard guard(snapshotMutex_);
        if (!snapshot_.followUp) {
            capturesText(false);
            return;
        }
    }
    followUpSwitch_ = capturesText;
    capturesText(true);
    showPanel(session_->anchor, layout(), PanelPhase::asking(""), Settings::formality(), true);
    int generation = 0;
    {
        std::lock_guard guard(snapshotMutex_);
        followUpTouched_ = platform::Clock::current().monotonic();
        generation = ++followUpGeneration_;
    }
    watchFollowUp(capturesText, session_->pid, session_->window, generation);
}

void Rewriter::touchFollowUp() {
    std::lock_guard guard(snapshotMutex_);
    followUpTouched_ = platform::Clock::current().monotonic();
}

void Rewriter::closeFollowUp(const std::function<void(bool)>& capturesText, std::string_view why) {
    {
        std::lock_guard guard(snapshotMutex_);
        if (!snapshot_.followUp) return;
        snapshot_.followUp.reset();
    }
    capturesText(false);
    Log::line("  follow-up closed — " + std::string(why));
}

// While the follow-up field takes every key, it lets go as soon as it is no longer the user's
// to type in: the panel closed (a click elsewhere, say), another application or another window of
// the same one came in front, or no key came for a while.
void Rewriter::watchFollowUp(const std::function<void(bool)>& capturesText, std::int32_t pid,
                             std::optional<std::uint64_t> window, int generation) {
    mainQueue().postAfter(Seconds(kFollowUpWatch), [weak = weak_from_this(), capturesText, pid, window, generation] {
        auto self = weak.lock();
        if (!self) return;
        platform::MonoTime touched;
        bool open = false;
        {
            std::lock_guard guard(self->snapshotMutex_);
            if (self->followUpGeneration_ != generation) return;  // a newer field watches itself
            touched = self->followUpTouched_;
            open = self->snapshot_.followUp.has_value();
        }
        if (!open) {
            // Closed without its switch (an undo ended the session): the capture ends too.
            capturesText(false);
            return;
        }
        std::optional<std::string> why;
        if (!self->panel_->isUp()) why = "the panel closed";
        else if (auto left = self->focusLeft(self->followUpWatch(pid, window))) why = std::string(*left);
        else if (platform::Clock::current().monotonic() - touched > Seconds(kFollowUpIdle))
            why = "no key for " + std::to_string(static_cast<int>(kFollowUpIdle)) + " s";
        if (!why) return self->watchFollowUp(capturesText, pid, window, generation);
        self->closeFollowUp(capturesText, *why);
        if (self->panel_->isVisible()) self->panel_->dismiss();
        self->publish();
    });
}

}  // namespace scrivlet
