// The session controller from a trigger to written text, against the service stand-in on
// 127.0.0.1 over real HTTP, with an in-memory field behind the text surface and a panel that
// records every call. The test thread is the main thread and pumps the fixture queue; each run's
// worker is a thread of its own.
#include "core/session/Rewriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <nlohmann/json.hpp>

#include "core/account/AccountData.h"
#include "core/account/LoginGate.h"
#include "core/account/ServiceAnswers.h"
#include "core/account/Reports.h"
#include "core/account/Signals.h"
#include "core/account/SignInTexts.h"
#include "core/account/Team.h"
#include "core/foundation/AppProfiles.h"
#include "core/foundation/FieldLog.h"
#include "core/foundation/Log.h"
#include "core/language/RewriteTrailer.h"
#include "core/memory/Memory.h"
#include "core/session/GuardPass.h"
#include "core/text/Dates.h"
#include "core/text/KeyScrub.h"
#include "core/text/OutsideText.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "platform/Defaults.h"
#include "platform/Notifications.h"
#include "platform/ThreadStarter.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "proxy/FakeUpstream.h"
#include "proxy/ServiceFixture.h"
#include "support/HiddenKey.h"
#include "support/RecordingPanel.h"
#include "support/RewriterTesting.h"

namespace scrivlet {
namespace {

using namespace std::chrono_literals;
using platform::Seconds;
using proxy::Reply;

// One text field, as the surface and the writer see it.
struct Field {
    std::mutex mutex;
    std::string value;
    std::string pasteboard = "what the user had copied";
    TextWriter::Reverted revertEnds = TextWriter::Reverted::restored;  // how every revert ends
    double revertDelay = 0;  // virtual seconds a revert takes
    bool revertEmptiesFirst = false;  // a revert reads empty while it takes, as a value set does
    double readDelay = 0;    // virtual seconds the application takes to answer a read
    int writes = 0;
    std::atomic<int> fed{0};  // pieces of a streamed answer the writer was given
    bool revertedOnMain = false;
    std::vector<std::string> events;  // "revert", in order with what else a test notes

    std::string get() {
        std::lock_guard g(mutex);
        return value;
    }
    void set(std::string v) {
        std::lock_guard g(mutex);
        value = std::move(v);
    }
};

class FieldWriter final : public StreamingTextWriter {
public:
    explicit FieldWriter(std::shared_ptr<Field> field) : field_(std::move(field)) {}
    bool isStreaming() const override { return false; }
    std::vector<std::string> added() const override {
        std::lock_guard g(mutex_);
        return added_;
    }
    void feed(std::string_view piece) override {
        std::lock_guard g(mutex_);
        streamed_ += piece;
        ++field_->fed;
    }
    WriteOutcome finish(const std::optional<std::string>& authoritative) override {
        std::lock_guard g(mutex_);
        auto split = RewriteTrailer::split(streamed_);
        added_ = split.chips;
        const std::string original = field_->get();
        if (check_ && !check_()) return {.via = "untouched", .seconds = 0, .original = original, .stale = true};
        // As the real writer does, a text that repeats the field is not written.
        if ((authoritative ? *authoritative : split.body) == original) return {.via = "untouched", .seconds = 0, .original = original};
        field_->set(authoritative ? *authoritative : split.body);
        std::lock_guard f(field_->mutex);
        ++field_->writes;
        return {.via = "AXValue", .seconds = 0.01, .original = original};
    }
    void rollback() override {}
    void setRunCheck(std::function<bool()> stillCurrent) override {
        std::lock_guard g(mutex_);
        check_ = std::move(stillCurrent);
    }

private:
    std::shared_ptr<Field> field_;
    mutable std::mutex mutex_;
    std::string streamed_;
    std::vector<std::string> added_;
    std::function<bool()> check_;
};

class FieldSurface final : public TextSurface {
public:
    explicit FieldSurface(std::shared_ptr<Field> field) : field(std::move(field)) {}

    std::shared_ptr<Field> field;
    std::optional<std::int32_t> front = 42;
    std::optional<std::uint64_t> window = 1;  // the window in front
    std::optional<std::string> bundleID = std::string("com.example.notes");
    std::string name = "Notes";
    bool hasComposer = true;
    // A list item's label the field shows before its words: the list's, never part of the draft.
    std::string label;
    // False: Tab took the focus from the field to another control of its window.
    bool keyboardInField = true;
    // In a terminal: why the box on its screen takes no key (empty: no box).
    std::string boxRefusal;
    // Set: the field is read with its styling, as a rich field is.
    std::optional<Formatting::Style> style;
    // Where the written text stands at each measurement (none: always in the same place), and
    // how often it was measured.
    std::function<std::optional<Rect>(bool outline)> measure;
    int measured = 0;

    std::optional<std::int32_t> frontmostPid() override { return front; }
    std::optional<std::uint64_t> frontWindow() override { return window; }
    bool holdsKeyboard(const Composer&) override { return keyboardInField; }
    AppIdentity identity(std::int32_t pid) override { return {pid, bundleID, name, std::string("Draft")}; }
    std::int32_t ownPid() override { return 7; }
    std::optional<Composer> locate(std::int32_t, const AppProfile&) override {
        if (!hasComposer) return std::nullopt;
        Composer c(nullptr, "AXTextArea", std::nullopt);
        c.originalFullValue = field->get();
        c.draft = c.originalFullValue.starts_with(label) ? c.originalFullValue.substr(label.size()) : c.originalFullValue;
        c.isEmpty = text::isBlank(c.draft);
        c.style = style;
        return c;
    }
    std::pair<std::string, std::optional<std::string>> focusedDescription(std::int32_t) override {
        return {"AXGroup", std::nullopt};
    }
    std::optional<Composer> selectionComposer(std::int32_t, bool) override { return std::nullopt; }
    bool exposesSelection(std::int32_t) override { return false; }
    std::optional<Composer> copyTerminalSelection(std::int32_t) override { return std::nullopt; }
    std::optional<Composer> locateTUIComposer(std::int32_t, std::string* why) override {
        if (why) *why = boxRefusal;
        return std::nullopt;
    }
    bool terminalShowsInputBox(std::int32_t) override { return false; }
    std::optional<std::string> terminalBoxText(std::int32_t) override { return std::nullopt; }
    std::vector<std::string> conversation(const Composer&, std::size_t, bool) override { return {}; }
    PanelAnchor anchor(const Composer&) override { return {Rect{10, 10, 1, 16}, Rect{0, 0, 400, 200}}; }
    std::optional<Rect> focusedWindowRect(std::int32_t) override { return Rect{0, 0, 800, 600}; }
    std::optional<Rect> textRect(std::string_view, const Composer&, bool outline) override {
        if (!outline) ++measured;
        if (measure) return measure(outline);
        return Rect{0, 0, 300, 40};
    }
    std::optional<WindowCapture> captureWindow(std::int32_t, const std::optional<Rect>&) override { return std::nullopt; }
    std::vector<TextLink> linksOnPasteboard() override { return {}; }
    std::optional<std::string> currentValue(const Composer&) override {
        if (field->readDelay > 0) platform::Clock::current().sleep(Seconds(field->readDelay));
        return field->get();
    }
    std::shared_ptr<StreamingTextWriter> streamingWriter(const Composer&, const std::optional<WriteTarget>&,
                                                         std::optional<std::string>) override {
        return std::make_shared<FieldWriter>(field);
    }
    TextWriter::Reverted revert(std::string_view original, const Composer&, const std::optional<WriteTarget>&) override {
        if (field->revertEmptiesFirst) {
            std::lock_guard g(field->mutex);
            field->value.clear();
            field->events.push_back("emptied");
        }
        if (field->revertDelay > 0) platform::Clock::current().sleep(Seconds(field->revertDelay));
        {
            std::lock_guard g(field->mutex);
            field->revertedOnMain = field->revertedOnMain || platform::MainQueue::current().isMainThread();
            field->events.push_back("revert");
        }
        if (field->revertEnds != TextWriter::Reverted::restored) return field->revertEnds;
        field->set(std::string(original));
        return TextWriter::Reverted::restored;
    }
    void putOnPasteboard(std::string_view plain) override {
        std::lock_guard g(field->mutex);
        field->pasteboard = std::string(plain);
    }
};

using testing::RecordingPanel;

class RewriterRoad : public testing::ServiceFixture {
protected:
    proxy::Options standInOptions() override {
        proxy::Options o;
        o.blocks = proxy::PromptBlocks({{"invariants", "Keep every fact."},
                                        {"standards", "Write well."},
                                        {"examples", "No examples."},
                                        {"generic", "Plain text."},
                                        {"chat", "A chat."},
                                        {"memory-header", "What you know of the writer."}});
        return o;
    }

    void SetUp() override {
        defaults.emplace();  // settings of this test alone
        ServiceFixture::SetUp();
        Log::resetForTesting({true, (dir / "log.txt").string(), "test"});
        Trail::clearForTesting();
        // The account's syncs are not under test here: their passes are dropped.
        AccountData::testing::setPassRunner([](std::function<void()>) {});
        // This stand-in runs no model; the line that says so is tested on its own.
        Account::testing::setEchoNoted(true);
        registered();
        env.emplace();
        field = std::make_shared<Field>();
        surface = std::make_shared<FieldSurface>(field);
        panel = std::make_shared<RecordingPanel>();
        rewriter = Rewriter::create(surface, panel);
        rewriter->arm(platform::Clock::current().now());
    }
    void TearDown() override {
        quiet();
        scrivlet::testing::releaseRewriter(rewriter);
        env.reset();
        AccountData::testing::setPassRunner(nullptr);
        AccountData::testing::reset();
        Log::resetForTesting({});
        ServiceFixture::TearDown();
        defaults.reset();
    }

    // Fires on the given draft and pumps until the run ended.
    void fireOn(std::string draft) {
        field->set(std::move(draft));
        rewriter->fire();
        settle();
    }
    void settle() {
        env->runUntil([&] { return !rewriter->inFlight(); }, Seconds(120));
        env->runFor(Seconds(1));  // the settle polls and the panel's last update
    }
    // Pumps until every thread of the controller ended, then a little longer.
    void quiet() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (rewriter->busyThreads() > 0 && std::chrono::steady_clock::now() < deadline) env->runFor(Seconds(1));
        ASSERT_EQ(rewriter->busyThreads(), 0) << "a thread of the controller never ended";
        env->runFor(Seconds(1));
    }
    bool key(const TriggerKey& k) {
        const bool taken = rewriter->handleKey(k, [&](bool on) { captures = on; });
        env->runPending();
        return taken;
    }
    std::vector<std::string> userMessages() const {
        std::vector<std::string> out;
        for (const auto& r : standIn->requests()) {
            if (r.path != "v1/rewrite") continue;
            auto body = nlohmann::json::parse(r.body, nullptr, false);
            std::string text;
            for (const auto& part : body["messages"][0]["content"])
                if (part.value("type", "") == "text") text += part.value("text", "");
            out.push_back(text);
        }
        return out;
    }
    std::vector<proxy::RecordedRequest> rewrites() const { return standIn->requests("v1/rewrite"); }
    bool logged(std::string_view part) const {
        std::ifstream in(dir / "log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str().find(part) != std::string::npos;
    }

    std::optional<platform::fixture::ScopedDefaultsStore> defaults;
    std::optional<platform::fixture::FixtureEnvironment> env;
    std::shared_ptr<Field> field;
    std::shared_ptr<FieldSurface> surface;
    std::shared_ptr<RecordingPanel> panel;
    std::shared_ptr<Rewriter> rewriter;
    bool captures = false;
};

const std::string kDraft = "can we move the weekly sync to thursday afternoon instead";
const std::string kRewrite = "Can we move the weekly sync to Thursday afternoon instead?";

TEST_F(RewriterRoad, TriggerBecomesWrittenTextAndEscUndoesIt) {
    standIn->scriptRewrite(Reply::answer({"Can we move ", "the weekly sync to Thursday ", "afternoon instead?"}));
    fireOn(kDraft);
    EXPECT_EQ(field->get(), kRewrite);
    EXPECT_EQ(rewriter->lastWritten(), kRewrite);
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
    ASSERT_EQ(userMessages().size(), 1u);
    EXPECT_NE(userMessages()[0].find(kDraft), std::string::npos);

    EXPECT_TRUE(key(TriggerKey::escape()));
    quiet();
    EXPECT_EQ(field->get(), kDraft);
    EXPECT_FALSE(rewriter->session());
    EXPECT_FALSE(panel->visible);
}

// A model's answer may hold terminal controls, escape sequences and characters that hide or
// reorder text, split anywhere over its pieces, in the rewrite and in its change notes. The field
// gets the text without them (without only those the draft lacks, for the invisible ones), the
// guard sees the same, so it finds nothing to retry, and the panel's notes hold none of them.
TEST_F(RewriterRoad, ControlsAndInvisiblesFromTheModelReachNeitherTheFieldNorTheGuardNorThePanel) {
    struct Case {
        const char* what;
        std::string draft;
        std::vector<std::string> pieces;
        std::string written;
        std::string note;  // a model note the panel shows, when not empty
    };
    const std::string isolated = "can we move the \u2067weekly\u2069 sync\u200B to thursday afternoon instead";
    const Case cases[] = {
        {"C0, C1 and CSI, split over pieces", kDraft,
         {"Can we \x1b[3", "1mmove the\u0085 weekly sync\x07 to Thurs\x08" "day afternoon instead?\x1b[0m"}, kRewrite, ""},
        {"OSC and DCS with their parameters", kDraft,
         {"Can we move the weekly sync\x1b]0;PWNED-TITLE\x07 to Thursday\x1b]52;c;cHduZWQ=",
          "\x1b\\ afternoon instead?\x1bP1$r0m\x1b\\\u009B2J"},
         kRewrite, ""},
        {"carriage returns", "first thing\nsecond thing\nthird thing",
         {"First thing\r\nSecond thing\r", "Third thing"}, "First thing\nSecond thing\nThird thing", ""},
        {"an override, an isolate and zero-width characters the draft lacks", kDraft,
         {"Can we move the \u202Eweekly\u202C sync\u200B to \u2066Thursday\u2069 after\uFEFFnoon instead?"}, kRewrite, ""},
        {"the same the draft holds", isolated,
         {"Can we move the \u2067weekly\u2069 sync\u200B to Thursday afternoon instead?"},
         "Can we move the \u2067weekly\u2069 sync\u200B to Thursday afternoon instead?", ""},
        {"a change note holding controls", kDraft,
         {kRewrite + "\n<<<ADDED>>>\nturned it into\x1b[31m a ques", "tion\x07\u202E\r\n"}, kRewrite,
         "turned it into a question"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t sent = rewrites().size();
        standIn->scriptRewrite(Reply::answer(c.pieces));
        fireOn(c.draft);
        EXPECT_EQ(field->get(), c.written) << text::debugQuoted(field->get());
        EXPECT_EQ(rewrites().size(), sent + 1) << "the guard asked again: it saw what the field did not get";
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
        for (std::string note : panel->phase.added) {
            if (note.starts_with(RewriteTrailer::programNotePrefix)) note.erase(0, RewriteTrailer::programNotePrefix.size());
            EXPECT_EQ(note, text::outsideNoteLine(note, "")) << text::debugQuoted(note);
        }
        if (!c.note.empty()) {
            EXPECT_NE(std::find(panel->phase.added.begin(), panel->phase.added.end(), c.note), panel->phase.added.end())
                << ::testing::PrintToString(panel->phase.added);
        }
    }
}

// A model server may send back the key the program hands its service with what shows nothing
// between its characters, or with characters the guard takes out, so that no scrub of the bytes
// finds it and a clean-up joins it again.
// What the program writes, logs, remembers and shows of the answer, its notes and a refusal's
// words holds no run of it.
TEST_F(RewriterRoad, TheServicesKeyHiddenBetweenInvisiblesReachesNoFieldLogMemoryOrPanel) {
    const std::string key = "sk-ant-api03-AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-END";
    text::keepKeyOutOfSight(key);
    Memory::setFileOverride((dir / "memory.json").string());
    const auto holdsRun = [&](std::string_view text) { return testing::showsKeyRun(text, key); };
    auto shapes = testing::hiddenKeyShapes();
    // A character that shows, which the draft never had and the guard takes out again: no scrub
    // of the answer as it came finds a run, and the text the guard hands on holds the key whole.
    shapes.push_back({"an emoji every 8 that the draft never had", 8, "😀"});
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const std::string hidden = testing::hiddenKey(key, shape);
        // The same again when the guard asks once more for the "pls" the answer dropped.
        for (int run = 0; run < 2; ++run)
            standIn->scriptRewrite(Reply::answer({"Can we move the weekly sync to Thursday afternoon instead? Bring the notes. " + hidden.substr(0, 9),
                                                  hidden.substr(9) + "\n<<<ADDED>>>\nchanged \"pls\" to \"" + hidden + "\"\n"}));
        fireOn(kDraft + ", bring the notes pls");
        EXPECT_FALSE(holdsRun(field->get())) << text::debugQuoted(field->get());
        for (const std::string& note : panel->phase.added) EXPECT_FALSE(holdsRun(note)) << text::debugQuoted(note);
        const nlohmann::json refusal = {{"type", "error"}, {"error", {{"type", "invalid_request_error"}, {"message", "bad " + hidden}}}};
        standIn->scriptRewrite(Reply::plain(400, refusal.dump()));
        fireOn(kDraft);
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
        EXPECT_FALSE(holdsRun(text::oneLine(panel->phase.text))) << panel->phase.text;
    }
    quiet();
    std::ifstream memory(dir / "memory.json");
    std::stringstream kept;
    kept << memory.rdbuf();
    EXPECT_FALSE(holdsRun(kept.str()));
    EXPECT_FALSE(holdsRun(FieldLog::report()));
    std::ifstream log(dir / "log.txt");
    std::stringstream logged;
    logged << log.rdbuf();
    EXPECT_FALSE(holdsRun(logged.str()));
    EXPECT_NE(logged.str().find("[key]"), std::string::npos) << "the answer never reached the log";
    Memory::setFileOverride(std::nullopt);
    text::keepKeyOutOfSight({});
}

TEST_F(RewriterRoad, RefusalsOfTheTrigger) {
    struct Case {
        std::string draft;
        std::string message;
    };
    const Case cases[] = {
        {"   ", "Nothing to rewrite yet. Type something first."},
        {"https://example.com/page", "That looks like a web address, so it is left alone."},
        {"Type a message", "Nothing to rewrite yet. Type something first."},
        {std::string(4001, 'a'), "That's 4001 characters, too long to rewrite."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fireOn(c.draft);
        EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed));
        EXPECT_EQ(panel->phase.text, c.message);
        EXPECT_FALSE(rewriter->inFlight());
    }
    surface->hasComposer = false;
    fireOn(kDraft);
    EXPECT_EQ(panel->phase.text, "No text field found in this app.");
    EXPECT_TRUE(rewrites().empty());

    // No frontmost application: only a trail line, no panel call.
    surface->front = std::nullopt;
    const auto before = panel->calls.size();
    rewriter->fire();
    EXPECT_EQ(panel->calls.size(), before);

    // 4000 characters are accepted.
    surface->front = 42;
    surface->hasComposer = true;
    standIn->scriptRewrite(Reply::answer({std::string(4000, 'b')}));
    fireOn(std::string(4000, 'a'));
    EXPECT_EQ(rewrites().size(), 1u);
}

TEST_F(RewriterRoad, RetryableFailureOffersReturnWhichKeepsTheRequestIdentifier) {
    standIn->scriptRewrite(Reply::plain(429, "{}"));
    fireOn(kDraft);
    EXPECT_EQ(panel->phase.text, "Rate limited. Press Return to try again.");
    EXPECT_TRUE(rewriter->canRetry());
    EXPECT_EQ(field->get(), kDraft);

    standIn->scriptRewrite(Reply::answer({kRewrite}));
    EXPECT_TRUE(key(TriggerKey::enter()));
    settle();
    EXPECT_EQ(field->get(), kRewrite);
    auto sent = rewrites();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].header("x-lumeno-request"), sent[1].header("x-lumeno-request"));
}

TEST_F(RewriterRoad, ANewerRunDropsTheOlderRunsAnswerEvenWhenItComesFirst) {
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    ASSERT_EQ(field->get(), kRewrite);

    // Press 1 while the casual run's answer is held, then 3: the neutral run answers first.
    auto hold = std::make_shared<proxy::Gate>();
    Reply held = Reply::answer({"Casual text that must never land."});
    held.gateBeforeHead = hold;
    standIn->scriptRewrite(held);
    standIn->scriptRewrite(Reply::answer({"Formal: " + kRewrite}));
    EXPECT_TRUE(key(TriggerKey::formality(1)));
    ASSERT_TRUE(hold->waitArrived(10000ms));
    EXPECT_TRUE(key(TriggerKey::formality(3)));
    env->runUntil([&] { return field->get().starts_with("Formal"); }, Seconds(60));
    hold->open();
    quiet();
    EXPECT_EQ(field->get(), "Formal: " + kRewrite);
    const auto ids = rewrites();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_NE(ids[1].header("x-lumeno-request"), ids[0].header("x-lumeno-request"));
}

TEST_F(RewriterRoad, AReplyAfterTheStuckGuardIsNeverWritten) {
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    ASSERT_EQ(field->get(), kRewrite);
    // A second trigger on the unchanged rewrite re-rolls; its revert takes longer than the guard.
    field->revertDelay = 50;
    standIn->scriptRewrite(Reply::answer({"Late: " + kRewrite}));
    rewriter->fire();
    env->runUntil([&] { return panel->shows(PanelPhase::Kind::failed); }, Seconds(120));
    EXPECT_EQ(panel->phase.text, "That rewrite did not come back. Try again.");
    EXPECT_FALSE(rewriter->inFlight());
    quiet();
    EXPECT_EQ(field->get(), kDraft);
    // The given-up run's request was closed before the service had it.
    EXPECT_EQ(rewrites().size(), 1u);
}

// The stand-in in front of a model that may write for ever.
class RewriterRoadWithModel : public RewriterRoad {
protected:
    proxy::Options standInOptions() override {
        proxy::Options o = RewriterRoad::standInOptions();
        o.upstream.origin = model.origin();
        return o;
    }
    testing::FakeUpstream model;
};

// A run the stuck guard gives up closes its request, so the stand-in ends the model's call: the
// model stops writing (on the user's key) at once, not when it finishes.
TEST_F(RewriterRoadWithModel, AGivenUpRunEndsTheModelsCall) {
    model.scriptEndless();
    field->set(kDraft);
    rewriter->fire();
    // The pump checks in small steps: nothing is posted to the main queue while the answer streams.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (field->fed.load() == 0 && std::chrono::steady_clock::now() < deadline) env->runFor(Seconds(0.05));
    ASSERT_GT(field->fed.load(), 0) << "no piece of the answer reached the writer within 30 s";
    const auto gaveUp = std::chrono::steady_clock::now();
    rewriter->giveUpForTesting();
    EXPECT_EQ(panel->phase.text, "That rewrite did not come back. Try again.");
    const auto hungUp = model.waitHungUp(60s);
    ASSERT_TRUE(hungUp) << "the model still wrote a minute after the run was given up";
    EXPECT_LT(*hungUp - gaveUp, 2s);
    quiet();
    EXPECT_EQ(field->get(), kDraft);
    EXPECT_TRUE(logged("never finished — releasing the trigger"));
    EXPECT_FALSE(logged("Connection problem"));
}

TEST_F(RewriterRoad, RerunOverAHandEditLeavesTheRewriteOnThePasteboard) {
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    field->set(kRewrite + " and something I typed");
    // The digit reaches the application: the field moved on.
    EXPECT_FALSE(key(TriggerKey::formality(2)));
    // A rerun asked for directly refuses and keeps the rewrite for the user.
    rewriter->rerun(Formality::formal, std::nullopt, false, false);
    quiet();
    EXPECT_EQ(panel->phase.text, "You kept writing, so your text was left as it is. The rewrite is on your clipboard.");
    EXPECT_EQ(field->pasteboard, kRewrite);
    EXPECT_EQ(rewrites().size(), 1u);
}

// An undo that could not put the field back is never silent: the undo from the panel and the
// put-back before a rerun both show the user what happened and what to do, each way it can end,
// and a rerun whose put-back failed sends nothing.
TEST_F(RewriterRoad, AnUndoThatCouldNotPutTheFieldBackSaysSoOnEveryPath) {
    using TextWriter::Reverted;
    struct Case {
        Reverted how;
        const char* says;
    };
    const Case cases[] = {
        {Reverted::onClipboard, "Your original text is on the clipboard: paste it with Ctrl+V within 30 seconds"},
        {Reverted::leftAsIs, "so the rewrite in Notes was left as it is."},
        {Reverted::appLeft, "before the undo was done, so your text was not put back."},
        {Reverted::focusMoved, "another field of Notes, so nothing was typed there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        field->revertEnds = Reverted::restored;
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        fireOn(kDraft);
        field->revertEnds = c.how;

        // The undo from the panel.
        EXPECT_TRUE(key(TriggerKey::undo()));
        quiet();
        EXPECT_EQ(field->get(), kRewrite);
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed));
        EXPECT_TRUE(text::contains(panel->phase.text, c.says)) << panel->phase.text;
        EXPECT_EQ(panel->phase.text, Rewriter::undoFailed(c.how, "Notes", false));
        EXPECT_EQ(std::ranges::count(panel->calls, "say Undone"), 0) << "an undo that did not happen is never said";
        panel->dismiss();

        // The put-back before a rerun.
        field->revertEnds = Reverted::restored;
        field->set(kDraft);
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        fireOn(kDraft);
        const auto sent = rewrites().size();
        field->revertEnds = c.how;
        EXPECT_TRUE(key(TriggerKey::formality(3)));
        settle();
        quiet();
        EXPECT_EQ(panel->phase.text, Rewriter::undoFailed(c.how, "Notes", false));
        EXPECT_EQ(rewrites().size(), sent);
        EXPECT_EQ(field->pasteboard, "what the user had copied");
        panel->dismiss();
        field->set(kDraft);
    }
    EXPECT_FALSE(Rewriter::undoFailed(Reverted::restored, "Notes", false));
    EXPECT_TRUE(text::contains(*Rewriter::undoFailed(Reverted::onClipboard, "Konsole", true), "Ctrl+Shift+V"));
    // The tone picks above taught the application a tone, which the memory keeps for the tests after.
    EXPECT_TRUE(Memory::forget());
}

// The panel goes at the undo's key, so a screen reader hears once that the undo was done, after
// the field was put back; a key that undid nothing says nothing.
TEST_F(RewriterRoad, AnUndoThatPutTheFieldBackIsSaidOnce) {
    struct Case {
        const char* name;
        TriggerKey key;
        std::optional<std::string> editedTo;  // what the user typed after the rewrite
        bool said;
    };
    const Case cases[] = {
        {"esc", TriggerKey::escape(), std::nullopt, true},
        {"ctrl+z", TriggerKey::undo(), std::nullopt, true},
        {"esc after an edit", TriggerKey::escape(), kRewrite + " and more", false},
        {"ctrl+z after an edit", TriggerKey::undo(), kRewrite + " and more", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->set(kDraft);
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        fireOn(kDraft);
        ASSERT_EQ(field->get(), kRewrite);
        if (c.editedTo) field->set(*c.editedTo);
        panel->calls.clear();
        EXPECT_EQ(key(c.key), c.said);
        quiet();
        EXPECT_EQ(field->get(), c.said ? kDraft : *c.editedTo);
        EXPECT_EQ(std::ranges::count(panel->calls, "say Undone"), c.said ? 1 : 0) << ::testing::PrintToString(panel->calls);
        if (c.said) {
            // Said after the panel went, once the field held the draft again.
            const auto dismissed = std::ranges::find(panel->calls, "dismiss");
            EXPECT_LT(dismissed - panel->calls.begin(), std::ranges::find(panel->calls, "say Undone") - panel->calls.begin());
        }
        panel->dismiss();
    }
}

TEST_F(RewriterRoad, NoChangeAnswerLeavesTheDraftAndSaysSo) {
    standIn->scriptRewrite(Reply::answer({"No changes needed."}));
    fireOn(kDraft);
    EXPECT_EQ(field->get(), kDraft);
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done));
    ASSERT_FALSE(panel->phase.added.empty());
    EXPECT_EQ(panel->phase.added.back(), "left it alone");
}

// Every road on which the text that would go in is the draft itself ends saying the field was left
// alone, never as a finished rewrite: the field is not written, nothing celebrates it.
TEST_F(RewriterRoad, ARewriteThatIsTheDraftSaysTheFieldWasLeftAlone) {
    const std::string echoNote = std::string(RewriteTrailer::programNotePrefix) + Account::echoPanelLine();
    struct Road {
        const char* name;
        std::string draft;
        std::string answer;
        bool firstOfRun;  // the no-model line joins it
    };
    const std::string mention = "Thanks @sam, see you at the sync tomorrow.";
    const Road roads[] = {
        {"no model: the echo of the run's first rewrite", kRewrite, kRewrite, true},
        {"a model that hands the draft back", kRewrite, kRewrite, false},
        {"a guard that put the draft back", mention, "Thanks sam, see you at the sync tomorrow.", false},
    };
    int finished = 0;
    auto watch = platform::NotificationCenter::standard().observe(Rewriter::didFinish, platform::Delivery::mainQueue,
                                                                  [&](const platform::Notification&) { ++finished; });
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        if (road.firstOfRun) Account::testing::resetServiceAnswers();
        else Account::testing::setEchoNoted(true);
        standIn->scriptRewrite(Reply::answer({road.answer}));
        const int writes = field->writes;
        fireOn(road.draft);
        EXPECT_EQ(field->get(), road.draft);
        EXPECT_EQ(field->writes, writes);
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
        const auto& added = panel->phase.added;
        EXPECT_EQ(std::count(added.begin(), added.end(), std::string(RewritePass::kLeftAlone)), 1) << ::testing::PrintToString(added);
        EXPECT_EQ(std::count(added.begin(), added.end(), echoNote), road.firstOfRun ? 1 : 0) << ::testing::PrintToString(added);
    }
    EXPECT_EQ(finished, 0);
    Account::testing::resetServiceAnswers();
    Account::testing::setEchoNoted(true);
}

// A service with no model behind it (this stand-in has none, and says so on every answer) sends
// the draft back: the first rewrite of the run says so, whether the echo changed the draft or
// not; later ones do not.
TEST_F(RewriterRoad, AnEchoingServiceIsNamedOnTheFirstRewriteOfTheRunOnly) {
    const std::string echoNote = std::string(RewriteTrailer::programNotePrefix) + Account::echoPanelLine();
    struct Step {
        bool newRun;
        std::string draft;
        std::string answer;
        bool named;
    };
    const Step steps[] = {
        {true, "Can we move  the weekly sync?", "Can we move the weekly sync?", true},
        {false, kDraft, kDraft, false},
        {true, kDraft, kDraft, true},  // unchanged, on a fresh run: named too
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.draft);
        if (step.newRun) Account::testing::resetServiceAnswers();
        standIn->scriptRewrite(Reply::answer({step.answer}));
        fireOn(step.draft);
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
        EXPECT_EQ(Account::modelState(), Account::ModelState::echo);
        const auto& added = panel->phase.added;
        EXPECT_EQ(std::count(added.begin(), added.end(), echoNote), step.named ? 1 : 0) << ::testing::PrintToString(added);
    }
    Account::testing::resetServiceAnswers();
}

TEST_F(RewriterRoad, IsRetryableFollowsTheErrorKind) {
    EXPECT_FALSE(Rewriter::isRetryable(ClientError::httpError(404, "")));
    for (int status : {408, 429, 500, 502}) EXPECT_TRUE(Rewriter::isRetryable(ClientError::httpError(status, "")));
    EXPECT_FALSE(Rewriter::isRetryable(ClientError::httpError(200, "stream error")));
    EXPECT_FALSE(Rewriter::isRetryable(ClientError::refused(std::nullopt, std::nullopt)));
    EXPECT_FALSE(Rewriter::isRetryable(ClientError::serviceCapped()));
    EXPECT_TRUE(Rewriter::isRetryable(ClientError::rateLimited(std::nullopt)));
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

TEST_F(RewriterRoad, FollowUpRerunsWithTheInstructionAndPlusKeepsItAsARule) {
    auto tabUses = [] { return platform::Defaults::standard().integerValue("io.harborkit.scrivlet.tabUses"); };
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    EXPECT_EQ(tabUses(), 0);
    EXPECT_TRUE(key(TriggerKey::text("\t")));
    EXPECT_TRUE(captures);
    for (std::string typed : {"s", "h", "x"}) EXPECT_TRUE(key(TriggerKey::text(typed)));
    EXPECT_TRUE(key(TriggerKey::backspace()));
    EXPECT_TRUE(key(TriggerKey::formality(2)));  // swallowed while typing, nothing more
    EXPECT_EQ(panel->phase, PanelPhase::asking("sh"));
    for (std::string typed : {"o", "r", "t", "e", "r"}) key(TriggerKey::text(typed));

    standIn->scriptRewrite(Reply::answer({"Sync Thursday afternoon instead?"}));
    EXPECT_TRUE(key(TriggerKey::enter()));
    EXPECT_FALSE(captures);
    settle();
    EXPECT_EQ(field->get(), "Sync Thursday afternoon instead?");
    EXPECT_EQ(tabUses(), 1);
    ASSERT_EQ(userMessages().size(), 2u);
    EXPECT_NE(userMessages()[1].find("shorter"), std::string::npos);
    ASSERT_FALSE(panel->calls.empty());
    EXPECT_EQ(panel->calls.back(), "offerRule Notes");

    EXPECT_TRUE(key(TriggerKey::plus()));
    EXPECT_FALSE(panel->chip);
    // With no rule offered, "+" reaches the application.
    EXPECT_FALSE(key(TriggerKey::plus()));
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

TEST_F(RewriterRoad, TheKeysFieldReadIsBoundedAtTwoTenthsOfASecond) {
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    auto& clock = platform::Clock::current();

    // With the panel hidden, ⌘Z goes by the field. An application that takes 5 s to answer: ⌘Z
    // is decided within 0.2 s and reaches it.
    EXPECT_FALSE(key(TriggerKey::other()));
    ASSERT_FALSE(panel->visible);
    field->readDelay = 5;
    auto before = clock.monotonic();
    EXPECT_FALSE(key(TriggerKey::undo()));
    EXPECT_LE(Seconds(clock.monotonic() - before).count(), Rewriter::kKeyReadBound + 0.01);
    EXPECT_EQ(field->get(), kRewrite);
    quiet();

    // One that answers within the bound: ⌘Z is ours and undoes the rewrite.
    field->readDelay = 0.15;
    before = clock.monotonic();
    EXPECT_TRUE(key(TriggerKey::undo()));
    EXPECT_LE(Seconds(clock.monotonic() - before).count(), Rewriter::kKeyReadBound + 0.01);
    quiet();
    EXPECT_EQ(field->get(), kDraft);
}

// While the panel offers the undo, ⌘Z is the program's even when the application answers too
// slowly for the key to read it; the undo reads the field itself right before it writes, and a
// field that moved on meanwhile (the next draft typed while the undo waited its turn) is left
// alone, with the panel saying so.
TEST_F(RewriterRoad, WhileThePanelOffersTheUndoCommandZIsOursAndTheUndoChecksTheFieldFirst) {
    auto& clock = platform::Clock::current();
    auto reverted = [&] {
        std::lock_guard g(field->mutex);
        return std::ranges::count(field->events, std::string("revert")) > 0;
    };
    struct Case {
        const char* name;
        double readDelay;
        std::optional<std::string> typedMeanwhile;
    };
    const Case cases[] = {
        {"a field that answers at once", 0, std::nullopt},
        {"a field that takes 5 s to answer", 5, std::nullopt},
        {"the next draft typed while the undo waited", 0.3, "and the next draft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->readDelay = 0;
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        fireOn(kDraft);
        ASSERT_TRUE(panel->visible);
        {
            std::lock_guard g(field->mutex);
            field->events.clear();
        }
        field->readDelay = c.readDelay;
        const auto before = clock.monotonic();
        EXPECT_TRUE(key(TriggerKey::undo()));
        EXPECT_LE(Seconds(clock.monotonic() - before).count(), Rewriter::kKeyReadBound + 0.01);
        if (c.typedMeanwhile) field->set(*c.typedMeanwhile);
        quiet();
        EXPECT_EQ(field->get(), c.typedMeanwhile.value_or(kDraft));
        EXPECT_EQ(reverted(), !c.typedMeanwhile);
        EXPECT_EQ(panel->shows(PanelPhase::Kind::failed), c.typedMeanwhile.has_value());
        if (c.typedMeanwhile) EXPECT_EQ(panel->phase.text, Rewriter::kUndoLeftAlone);
        EXPECT_EQ(logged("  undo: the field changed since the rewrite — left as it is"), c.typedMeanwhile.has_value());
        panel->dismiss();
    }
}

TEST_F(RewriterRoad, KeysAreAnsweredWhileTheMainThreadIsBusy) {
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    auto& clock = platform::Clock::current();
    const auto start = clock.monotonic();
    std::atomic<double> answeredAt{-1};
    std::atomic<bool> swallowed{false};
    // The main thread runs a task for 10 s; one second in, the user presses Esc.
    platform::MainQueue::current().post([&] { clock.sleep(Seconds(10)); });
    auto keys = platform::ThreadStarter::current().start("keys", [&](std::stop_token) {
        clock.sleep(Seconds(1));
        swallowed = rewriter->handleKey(TriggerKey::escape(), [](bool) {});
        answeredAt = Seconds(clock.monotonic() - start).count();
    });
    env->runFor(Seconds(12));
    keys.join();
    EXPECT_TRUE(swallowed);
    EXPECT_LT(answeredAt.load(), 1 + Rewriter::kKeyReadBound + 0.01);
    quiet();
    EXPECT_EQ(field->get(), kDraft);
}

TEST_F(RewriterRoad, ARerunsRevertRunsOnItsWorkerBeforeItsRequest) {
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    auto hold = std::make_shared<proxy::Gate>();
    Reply held = Reply::answer({"Hey, can we move the weekly sync to Thursday afternoon?"});
    held.gateBeforeHead = hold;
    standIn->scriptRewrite(held);
    EXPECT_TRUE(key(TriggerKey::formality(1)));
    ASSERT_TRUE(env->runUntil([&] { return hold->waitArrived(0ms); }, Seconds(60)));
    // The request reached the service with the field already back to the draft.
    EXPECT_EQ(field->get(), kDraft);
    hold->open();
    settle();
    EXPECT_FALSE(field->revertedOnMain);
    EXPECT_EQ(field->get(), "Hey, can we move the weekly sync to Thursday afternoon?");
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

TEST_F(RewriterRoad, TriggerAfterAHandEditNotesItOnTheFirstRewriteAndStartsANewSession) {
    const auto memoryFile = (dir / "memory.json").string();
    Memory::setFileOverride(memoryFile);
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    ASSERT_TRUE(rewriter->session() && rewriter->session()->entry);
    const auto first = *rewriter->session()->entry;

    // The user rewrote it by hand; the next trigger rewrites their text in a session of its own.
    standIn->scriptRewrite(Reply::answer({"Could we move the sync to Friday morning?"}));
    fireOn("could we move the sync to friday morning");
    quiet();
    ASSERT_TRUE(rewriter->session() && rewriter->session()->entry);
    EXPECT_NE(*rewriter->session()->entry, first);
    EXPECT_EQ(rewriter->session()->originalDraft, "could we move the sync to friday morning");
    const auto journal = Memory::snapshot().journal;
    const auto noted = std::ranges::find_if(journal, [&](const Memory::Signal& s) { return s.entry == first; });
    ASSERT_NE(noted, journal.end());
    EXPECT_TRUE(noted->corrected) << "the hand edit never reached the first rewrite's entry";
    Memory::setFileOverride(std::nullopt);
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

TEST_F(RewriterRoad, EscDuringARunUndoesAndItsAnswerIsNeverWritten) {
    // The answer comes slowly; Esc is pressed as soon as the run started.
    standIn->scriptRewrite(Reply::answer({"Can we move ", "the weekly sync ", "to Thursday afternoon instead?"}, 100ms));
    field->set(kDraft);
    rewriter->fire();
    ASSERT_TRUE(rewriter->inFlight());
    EXPECT_TRUE(key(TriggerKey::escape()));
    EXPECT_FALSE(rewriter->session());
    EXPECT_FALSE(rewriter->inFlight());
    EXPECT_FALSE(panel->visible);
    quiet();
    EXPECT_EQ(field->get(), kDraft);
    EXPECT_EQ(field->writes, 0);
}

TEST_F(RewriterRoad, EscDuringARunPutsBackOnlyTheDraftOrOurRewrite) {
    // What the field holds when Esc comes; the edit without keys goes last (its log line stays).
    struct Case {
        const char* name;
        bool reroll;  // a second trigger on our rewrite: its run puts the draft back first, slowly
        std::string atEsc;
        bool undone;
        bool midPutBack = false;  // Esc comes while that put-back is going in and the field reads empty
    };
    const Case cases[] = {
        {"the draft as read", false, kDraft, true},
        {"the draft with a line break after it", false, kDraft + "\n", true},
        {"our rewrite, before the re-roll put the draft back", true, kRewrite, true},
        {"nothing, while the re-roll's own put-back is going in", true, "", true, true},
        {"a middle-click paste into the draft", false, kDraft + " and friday", false},
    };
    auto emptied = [&] {
        std::lock_guard g(field->mutex);
        return std::ranges::count(field->events, std::string("emptied")) > 0;
    };
    auto reverted = [&] {
        std::lock_guard g(field->mutex);
        return std::ranges::count(field->events, std::string("revert")) > 0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reroll) {
            standIn->scriptRewrite(Reply::answer({kRewrite}));
            fireOn(kDraft);
            ASSERT_EQ(field->get(), kRewrite);
            field->revertDelay = 5;
            field->revertEmptiesFirst = c.midPutBack;
        } else {
            field->set(kDraft);
        }
        {
            std::lock_guard g(field->mutex);
            field->events.clear();
        }
        const int writes = field->writes;
        standIn->scriptRewrite(Reply::answer({"Can we move ", "the weekly sync ", "to Thursday afternoon instead?"}, 100ms));
        rewriter->fire();
        ASSERT_TRUE(rewriter->inFlight());
        if (c.midPutBack) {
            const auto until = std::chrono::steady_clock::now() + 30s;
            while (!emptied() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
            ASSERT_TRUE(emptied());
        } else {
            field->set(c.atEsc);
        }
        EXPECT_EQ(key(TriggerKey::escape()), c.undone);  // what is not undone reaches the application
        EXPECT_FALSE(rewriter->session());
        EXPECT_FALSE(rewriter->inFlight());
        EXPECT_FALSE(panel->visible);
        quiet();
        EXPECT_EQ(field->get(), c.undone ? kDraft : c.atEsc);
        EXPECT_EQ(reverted(), c.undone);
        EXPECT_EQ(field->writes, writes);  // the stopped run's answer is never written
        EXPECT_EQ(logged("  esc: the field no longer holds the rewrite — not undoing"), !c.undone);
        field->revertDelay = 0;
        field->revertEmptiesFirst = false;
    }
}

// The start's warm-up runs the guard's pass over a sample on a thread of its own while the
// program starts: it must neither ask the account for the team's rules (which loads them from
// the service when due) nor say anything in the log. A rewrite's own pass does ask, as the
// contrast shows.
TEST_F(RewriterRoad, TheStartsWarmUpAsksNothingOfTheAccountOrTheService) {
    Account::testing::resetTeam();
    int refreshes = 0;
    Account::testing::setTeamRefreshRunner([&](std::function<void()>) { ++refreshes; });
    const std::size_t requests = standIn->requests().size();
    auto logText = [&] {
        std::ifstream in(dir / "log.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string before = logText();
    Rewriter::warmUp();
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(standIn->requests().size(), requests);
    EXPECT_EQ(logText(), before);

    Composer composer{nullptr, "AXTextField", std::nullopt};
    composer.draft = "can we move the sync";
    RewriteContext context{.profile = AppProfile::generic(), .composer = composer};
    RewritePass::guardPass({.reply = "Can we move the sync?", .draft = composer.draft, .composer = &composer,
                            .context = &context, .appName = "Notes"});
    EXPECT_EQ(refreshes, 1);
    Account::testing::setTeamRefreshRunner(nullptr);
    Account::testing::resetTeam();
}

// A rich field shows a rewrite's marks as its own styling, so it reads the rewrite without
// them: Esc and Ctrl+Z still take that rewrite back.
TEST_F(RewriterRoad, AStyledRewriteInARichFieldIsStillOursToUndo) {
    const std::string styled = "Can we move the **weekly** sync to Thursday afternoon instead?";
    const std::string shown = "Can we move the weekly sync to Thursday afternoon instead?";
    surface->style = Formatting::Style{};
    for (const auto& undoKey : {TriggerKey::escape(), TriggerKey::undo()}) {
        standIn->scriptRewrite(Reply::answer({styled}));
        fireOn(kDraft);
        ASSERT_EQ(field->get(), styled);
        field->set(shown);
        EXPECT_TRUE(key(undoKey));
        quiet();
        EXPECT_EQ(field->get(), kDraft);
        EXPECT_FALSE(logged("  esc: the field no longer holds the rewrite — not undoing"));
    }
    // Plain text that only looks like the rewrite is not ours in a field read without styling.
    surface->style.reset();
    standIn->scriptRewrite(Reply::answer({styled}));
    fireOn(kDraft);
    field->set(shown);
    EXPECT_FALSE(key(TriggerKey::escape()));
    quiet();
    EXPECT_EQ(field->get(), shown);
}

// A list item's words were rewritten after its label, which the field still shows: the rewrite is
// ours to undo, by Esc and by Ctrl+Z.
TEST_F(RewriterRoad, AListItemsRewriteAfterItsLabelIsOursToUndo) {
    surface->label = "2. ";
    for (const auto& undoKey : {TriggerKey::escape(), TriggerKey::undo()}) {
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        fireOn("2. " + kDraft);
        ASSERT_EQ(field->get(), kRewrite);
        field->set("2. " + kRewrite);  // as the document shows it
        EXPECT_TRUE(key(undoKey));
        quiet();
        EXPECT_FALSE(logged("  esc: the field no longer holds the rewrite — not undoing"));
        EXPECT_FALSE(field->get().ends_with(kRewrite)) << field->get();
    }
}

TEST_F(RewriterRoad, KeysThatReachTheApplication) {
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    // Digits other than 1 to 3.
    for (int digit : {4, 0}) EXPECT_FALSE(key(TriggerKey::formality(digit))) << digit;
    EXPECT_TRUE(panel->visible);
    // ⌘Z in another application.
    surface->front = 99;
    EXPECT_FALSE(key(TriggerKey::undo()));
    surface->front = 42;
    // A follow-up of only spaces sends nothing.
    EXPECT_TRUE(key(TriggerKey::text("\t")));
    EXPECT_TRUE(key(TriggerKey::text("  ")));
    EXPECT_TRUE(key(TriggerKey::enter()));
    EXPECT_FALSE(captures);
    EXPECT_EQ(rewrites().size(), 1u);
    // After a hand edit, Esc dismisses without undoing and reaches the application.
    field->set(kRewrite + " See you.");
    EXPECT_FALSE(key(TriggerKey::escape()));
    EXPECT_FALSE(panel->visible);
    EXPECT_EQ(field->get(), kRewrite + " See you.");
}

// A refusal's panel belongs to no run: Escape and Tab reach the application in front (an editor
// leaves its insert mode, a shell completes), and the rewrite written earlier in another
// application is neither undone nor refined, its clipboard left alone.
TEST_F(RewriterRoad, EscapeAndTabAfterARefusalReachTheApplication) {
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    ASSERT_EQ(field->get(), kRewrite);
    platform::Defaults::standard().setBool("allowTerminals", true);
    for (const auto& k : {TriggerKey::escape(), TriggerKey::text("\t")}) {
        // A terminal in front, nothing selected, an editor's diagram on its screen.
        surface->front = 43;
        surface->bundleID = "com.apple.Terminal";
        surface->name = "Terminal";
        surface->boxRefusal = "vim (an editor) runs in the terminal's foreground";
        rewriter->fire();
        env->runPending();
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed));
        EXPECT_EQ(panel->phase.text,
                  "No selection the terminal can read, and the box on the screen is not an input that takes keys: vim (an "
                  "editor) runs in the terminal's foreground. Select the text to rewrite, then try again.");
        EXPECT_FALSE(key(k));
        EXPECT_FALSE(captures);
        EXPECT_FALSE(panel->visible);
        quiet();
        EXPECT_EQ(field->get(), kRewrite);
        EXPECT_EQ(field->pasteboard, "what the user had copied");
        // Back in the application the rewrite was written in: the refusal's panel still acts on
        // nothing there.
        surface->front = 42;
        surface->bundleID = "com.example.notes";
        surface->name = "Notes";
        surface->hasComposer = false;
        rewriter->fire();
        env->runPending();
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed));
        EXPECT_FALSE(key(k));
        EXPECT_FALSE(captures);
        quiet();
        EXPECT_EQ(field->get(), kRewrite);
        surface->hasComposer = true;
    }
    EXPECT_EQ(rewrites().size(), 1u);
}

// The follow-up field refines the rewrite in front and lets go of the keyboard as soon as it is
// no longer the user's to type in: another application in front, another window of the same one
// (a terminal's second window), another control of the same window (a button Tab went to), the
// panel closed, or no key for a minute.
TEST_F(RewriterRoad, TheFollowUpFieldTakesNoKeyOfAnotherApplication) {
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    // With another application, another window of the same one or another control of the window
    // in front, Tab and Escape are its own: nothing opens, nothing is undone.
    const struct {
        std::int32_t pid;
        std::uint64_t window;
        bool inField;
    } elsewhere[] = {{99, 1, true}, {42, 2, true}, {42, 1, false}};
    for (const auto& [pid, window, inField] : elsewhere)
        for (const auto& k : {TriggerKey::text("\t"), TriggerKey::escape()}) {
            if (!panel->visible) {
                standIn->scriptRewrite(Reply::answer({kRewrite}));
                fireOn(kRewrite);
            }
            surface->front = pid;
            surface->window = window;
            surface->keyboardInField = inField;
            EXPECT_FALSE(key(k)) << pid << " " << window << " " << inField;
            EXPECT_FALSE(captures);
            quiet();
            EXPECT_EQ(field->get(), kRewrite) << "nothing undone";
            surface->front = 42;
            surface->window = 1;
            surface->keyboardInField = true;
        }
    const std::function<void()> closers[] = {
        [&] {  // a key typed in another application goes there
            surface->front = 99;
            EXPECT_FALSE(key(TriggerKey::text("e")));
            EXPECT_TRUE(logged("  follow-up closed — the focus left the application"));
            surface->front = 42;
        },
        [&] {  // and one typed in another window of the same application
            surface->window = 2;
            EXPECT_FALSE(key(TriggerKey::text("e")));
            EXPECT_TRUE(logged("  follow-up closed — the focus left the rewritten window"));
            surface->window = 1;
        },
        [&] {  // Return with the focus on a button of the window (Tab went there): the button's
            surface->keyboardInField = false;
            EXPECT_FALSE(key(TriggerKey::enter()));
            EXPECT_TRUE(logged("  follow-up closed — the focus left the rewritten field"));
            surface->keyboardInField = true;
        },
        [&] {  // or Tab took the focus on to a button without a key of ours
            surface->keyboardInField = false;
            env->runFor(Seconds(1));
            EXPECT_TRUE(logged("  follow-up closed — the focus left the rewritten field"));
            surface->keyboardInField = true;
        },
        [&] {  // another window came in front without a key
            surface->window = 2;
            env->runFor(Seconds(1));
            EXPECT_TRUE(logged("  follow-up closed — the focus left the rewritten window"));
            surface->window = 1;
        },
        [&] {  // the panel closed without a key (a click elsewhere)
            panel->dismiss();
            env->runFor(Seconds(1));
            EXPECT_TRUE(logged("  follow-up closed — the panel closed"));
        },
        [&] {  // no key for a minute
            env->runFor(Seconds(Rewriter::kFollowUpIdle + 1));
            EXPECT_TRUE(logged("  follow-up closed — no key for 60 s"));
        },
    };
    for (const auto& close : closers) {
        // The field holds our rewrite: a trigger re-rolls it, and the panel shows that run.
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        fireOn(kRewrite);
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
        EXPECT_TRUE(key(TriggerKey::text("\t")));
        EXPECT_TRUE(captures);
        EXPECT_TRUE(key(TriggerKey::text("s")));
        close();
        EXPECT_FALSE(captures);
        // The next key is the application's again.
        EXPECT_FALSE(key(TriggerKey::enter()));
    }
}

// The panel hides itself (its time up, a click elsewhere) without a key of the program's: from
// that moment its keys are the application's. The desktop is told at once to withhold none of
// them; Esc, Tab, letters and digits reach the application and nothing is undone or opened. Only
// Ctrl+Z stays the program's, in the rewritten field that still holds the rewrite.
TEST_F(RewriterRoad, OnceThePanelHidItselfItsKeysAreTheApplications) {
    std::vector<WantedKeys> told;
    rewriter->setKeyInterest([&](const WantedKeys& k) { told.push_back(k); });
    const std::function<void()> hiders[] = {
        [&] { env->runFor(Seconds(RecordingPanel::kDoneDelay + 0.5)); },
        [&] { panel->clickElsewhere(); },
    };
    for (const auto& hide : hiders) {
        const std::size_t sent = rewrites().size();
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        fireOn(kDraft);
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::done));
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), (WantedKeys{.escape = true, .tab = true, .digits = true, .undo = true}));
        hide();
        ASSERT_FALSE(panel->visible);
        EXPECT_EQ(told.back(), WantedKeys{.undo = true}) << "the grabs go with the panel";
        for (const auto& k : {TriggerKey::escape(), TriggerKey::text("\t"), TriggerKey::text("e"), TriggerKey::formality(2)})
            EXPECT_FALSE(key(k));
        EXPECT_FALSE(captures);
        quiet();
        EXPECT_EQ(field->get(), kRewrite);
        EXPECT_EQ(rewrites().size(), sent + 1);
        EXPECT_TRUE(key(TriggerKey::undo()));
        quiet();
        EXPECT_EQ(field->get(), kDraft);
        EXPECT_EQ(told.back(), WantedKeys{});
    }
}

// After a rewrite the user clicks into another field of the same window (a mail's subject above
// its body): Esc and Ctrl+Z there are that field's, even while the panel still shows.
TEST_F(RewriterRoad, KeysInAnotherFieldOfTheWindowAreThatFieldsOwn) {
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done));
    surface->keyboardInField = false;
    EXPECT_FALSE(key(TriggerKey::undo()));
    EXPECT_FALSE(key(TriggerKey::escape()));
    quiet();
    EXPECT_EQ(field->get(), kRewrite);
    EXPECT_TRUE(logged("  ⌘Z passed on — the focus left the rewritten field"));
    // Back in the rewritten field, Ctrl+Z takes the rewrite back.
    surface->keyboardInField = true;
    EXPECT_TRUE(key(TriggerKey::undo()));
    quiet();
    EXPECT_EQ(field->get(), kDraft);
}

// Esc in the follow-up field closes it and its panel at once and keeps the rewrite; the next Esc
// is the application's. An Esc typed before the field came to open (the main thread busy) keeps
// it from opening at all.
TEST_F(RewriterRoad, EscClosesTheFollowUpFieldAtOnceAndKeepsTheRewrite) {
    for (const bool beforeItOpened : {false, true}) {
        SCOPED_TRACE(beforeItOpened);
        const std::size_t sent = rewrites().size();
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        fireOn(kDraft);
        if (beforeItOpened) {
            EXPECT_TRUE(rewriter->handleKey(TriggerKey::text("\t"), [&](bool on) { captures = on; }));
            EXPECT_TRUE(rewriter->handleKey(TriggerKey::escape(), [&](bool on) { captures = on; }));
            env->runPending();
        } else {
            EXPECT_TRUE(key(TriggerKey::text("\t")));
            EXPECT_TRUE(panel->shows(PanelPhase::Kind::asking));
            EXPECT_TRUE(key(TriggerKey::text("s")));
            EXPECT_TRUE(key(TriggerKey::escape()));
        }
        EXPECT_FALSE(captures);
        EXPECT_FALSE(panel->visible);
        EXPECT_FALSE(key(TriggerKey::text("e")));
        EXPECT_FALSE(key(TriggerKey::escape()));
        env->runFor(Seconds(1));
        quiet();
        EXPECT_EQ(field->get(), kRewrite);
        EXPECT_EQ(rewrites().size(), sent + 1);
        field->set(kDraft);
    }
}

// Return tries a failed request again only while the panel that offers it is on screen and the
// user is in the field; after the panel hid, or in another field, Return is the application's.
TEST_F(RewriterRoad, ReturnRetriesOnlyWhileThePanelOffersIt) {
    std::vector<WantedKeys> told;
    rewriter->setKeyInterest([&](const WantedKeys& k) { told.push_back(k); });
    const std::function<void()> away[] = {
        [&] { env->runFor(Seconds(RecordingPanel::kFailedDelay + 0.5)); },
        [&] { panel->clickElsewhere(); },
        [&] { surface->keyboardInField = false; },
    };
    for (const auto& leave : away) {
        const std::size_t sent = rewrites().size();
        standIn->scriptRewrite(Reply::plain(429, "{}"));
        fireOn(kDraft);
        ASSERT_EQ(panel->phase.text, "Rate limited. Press Return to try again.");
        EXPECT_EQ(panel->calls.back(), "moveClear") << "off the typed line";
        EXPECT_TRUE(told.back().enter);
        EXPECT_FALSE(told.back().escape) << "nothing of ours to undo";
        leave();
        EXPECT_FALSE(key(TriggerKey::enter()));
        env->runFor(Seconds(1));
        EXPECT_FALSE(rewriter->inFlight());
        EXPECT_EQ(rewrites().size(), sent + 1);
        EXPECT_EQ(field->get(), kDraft);
        surface->keyboardInField = true;
    }
}

// A refusal's panel offers no key: the desktop is told to withhold none.
TEST_F(RewriterRoad, ARefusalsPanelWithholdsNoKey) {
    std::vector<WantedKeys> told;
    rewriter->setKeyInterest([&](const WantedKeys& k) { told.push_back(k); });
    fireOn("   ");
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed));
    EXPECT_EQ(told.back(), WantedKeys{});
}

TEST_F(RewriterRoad, CommandZWithThePanelHiddenStillUndoes) {
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    // Any other key hides the panel; the rewrite stays in the field.
    EXPECT_FALSE(key(TriggerKey::other()));
    ASSERT_FALSE(panel->visible);
    EXPECT_TRUE(key(TriggerKey::undo()));
    quiet();
    EXPECT_EQ(field->get(), kDraft);
    EXPECT_FALSE(rewriter->session());
}

TEST_F(RewriterRoad, DigitsInAPromptPanelAndBeforeAnySession) {
    // A refusal shows a panel that belongs to no session: a digit reaches the application and the
    // panel never turns to working.
    fireOn("   ");
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed));
    EXPECT_FALSE(key(TriggerKey::formality(2)));
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed));

    surface->bundleID = "com.openai.chat";
    standIn->scriptRewrite(Reply::answer({"Explain what this regex does and why it fails on long lines."}));
    fireOn("explain what this regex does and why it fails on long lines");
    ASSERT_EQ(rewrites().size(), 1u);
    EXPECT_FALSE(key(TriggerKey::formality(1)));
    EXPECT_EQ(rewrites().size(), 1u);
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// --- refusals of the trigger ---------------------------------------------------------------

TEST_F(RewriterRoad, TriggersWhileSettlingOrWhileARunIsInFlightShowNothing) {
    field->set(kDraft);
    rewriter->arm(platform::Clock::current().now() + std::chrono::seconds(10));
    rewriter->fire();
    env->runFor(Seconds(1));
    EXPECT_TRUE(panel->calls.empty()) << ::testing::PrintToString(panel->calls);
    EXPECT_FALSE(rewriter->inFlight());
    EXPECT_NE(Trail::text().find("ignored: settling"), std::string::npos);

    // A second trigger neither shows anything nor cancels the run it finds.
    rewriter->arm(platform::Clock::current().now());
    auto hold = std::make_shared<proxy::Gate>();
    Reply held = Reply::answer({kRewrite});
    held.gateBeforeHead = hold;
    standIn->scriptRewrite(held);
    rewriter->fire();
    ASSERT_TRUE(hold->waitArrived(10000ms));
    const auto calls = panel->calls;
    const int token = rewriter->runToken();
    rewriter->fire();
    env->runPending();
    EXPECT_EQ(panel->calls, calls);
    EXPECT_EQ(rewriter->runToken(), token);
    EXPECT_TRUE(logged("  ignored — a rewrite is already in flight"));
    hold->open();
    settle();
    EXPECT_EQ(field->get(), kRewrite);
    EXPECT_EQ(rewrites().size(), 1u);
}

TEST_F(RewriterRoad, SignedOutTriggerOffersTheSignInExceptInTheProgramsOwnWindow) {
    platform::Defaults::standard().setString(LoginGate::kEraKey, "new");
    bool opened = false;
    rewriter->onLogInNeeded = [&] { opened = true; };
    fireOn(kDraft);
    quiet();
    const std::string headline(SignInTexts::kCard.headline);
    EXPECT_EQ(panel->calls, (std::vector<std::string>{"show notice " + headline, "signIn " + headline}));
    EXPECT_EQ(panel->lastLayout, PanelLayout::prompt);
    EXPECT_TRUE(rewrites().empty());
    EXPECT_EQ(field->get(), kDraft);
    ASSERT_TRUE(panel->signIn);
    panel->signIn();
    EXPECT_TRUE(opened);

    // The practice field in the program's own window is never gated.
    surface->front = surface->ownPid();
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    EXPECT_EQ(rewrites().size(), 1u);
    EXPECT_EQ(field->get(), kRewrite);
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
}

TEST_F(RewriterRoad, BlockedApplicationsAndUnreadableTerminalsAreRefused) {
    const struct {
        const char* bundleID;
        const char* name;
        bool allowTerminals;
        std::string log;
        std::string message;
    } cases[] = {
        {"com.apple.Terminal", "Terminal", false, "  ✗ blocked app — refusing to rewrite",
         "Terminals are off. Enable in the menu bar."},
        {"org.keepassxc.KeePassXC", "KeePassXC", true, "  ✗ blocked app — refusing to rewrite",
         "Lumeno doesn't rewrite text in KeePassXC."},
        {"com.apple.Terminal", "Terminal", true, "  terminal with no selection the terminal itself owns",
         "No selection the terminal can read. In a full-screen app, hold Shift while selecting, then try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::filesystem::remove(dir / "log.txt");
        Log::resetForTesting({true, (dir / "log.txt").string(), "test"});
        surface->bundleID = c.bundleID;
        surface->name = c.name;
        platform::Defaults::standard().setBool("allowTerminals", c.allowTerminals);
        fireOn(kDraft);
        EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed));
        EXPECT_EQ(panel->phase.text, c.message);
        EXPECT_TRUE(logged(c.log));
        EXPECT_FALSE(rewriter->inFlight());
        EXPECT_FALSE(rewriter->session());
    }
    EXPECT_TRUE(rewrites().empty());
    EXPECT_EQ(field->get(), kDraft);
}

TEST_F(RewriterRoad, TheDetailedSignalsOfARewriteAndOfATriggerThatFoundNoField) {
    Signals::setDetailed(true);
    surface->bundleID = "com.tinyspeck.slackmacgap";
    surface->name = "Slack";
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    fireOn(kDraft);
    ASSERT_FALSE(Signals::pending().empty());
    auto done = Signals::pending().back();
    EXPECT_EQ(done.at, text::formatLocalDateHour(platform::Clock::current().now()));
    EXPECT_EQ(done.app, "com.tinyspeck.slackmacgap");
    EXPECT_EQ(done.mode, "Chat");
    EXPECT_EQ(done.surface, "none");
    EXPECT_EQ(done.registerLevel, 3);
    EXPECT_EQ(done.draftWords, 10);
    EXPECT_EQ(done.resultWords, 10);
    EXPECT_EQ(done.outcome, "done");
    EXPECT_FALSE(done.retried);
    EXPECT_EQ(done.writeStrategy, "AXValue");
    EXPECT_GE(done.latencyMS, 0);

    // No field: the failure describes the session still in place and goes into the field log.
    surface->hasComposer = false;
    fireOn(kDraft);
    EXPECT_TRUE(logged("  ✗ no composer found"));
    auto noField = Signals::pending().back();
    EXPECT_EQ(noField.outcome, "noField");
    EXPECT_EQ(noField.app, "com.tinyspeck.slackmacgap");
    EXPECT_EQ(noField.draftWords, 10);
    EXPECT_EQ(noField.resultWords, 0);
    EXPECT_EQ(noField.writeStrategy, "none");
    EXPECT_EQ(noField.latencyMS, 0);
    EXPECT_EQ(Signals::pendingCounts()["outcome:noField"], 1);
    const auto entries = FieldLog::entries();
    ASSERT_TRUE(entries.contains("com.tinyspeck.slackmacgap"));
    const auto& entry = entries.at("com.tinyspeck.slackmacgap");
    EXPECT_EQ(entry.failed, 1);
    EXPECT_EQ(entry.worked, 1);
    EXPECT_EQ(entry.lastRole, "AXGroup");
}

// The field log keeps an app the table does not know under the name the desktop gives it, never
// the generic profile's placeholder; a known app keeps the table's name.
TEST_F(RewriterRoad, TheFieldLogNamesEachApp) {
    FieldLog::reset();
    struct Case {
        const char* bundleID;
        const char* name;
        bool composer;
        const char* logged;
    };
    const Case cases[] = {
        {"org.xfce.mousepad", "Mousepad", true, "Mousepad"},
        {"com.tinyspeck.slackmacgap", "slack", true, "Slack"},
        {"scrivlet-test-gtk3", "Scrivlet GTK 3 test", false, "Scrivlet GTK 3 test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        surface->bundleID = c.bundleID;
        surface->name = c.name;
        surface->hasComposer = c.composer;
        if (c.composer) standIn->scriptRewrite(Reply::answer({kRewrite}));
        fireOn(kDraft);
        const auto entries = FieldLog::entries();
        ASSERT_TRUE(entries.contains(c.bundleID));
        EXPECT_EQ(entries.at(c.bundleID).name, c.logged);
    }
    const std::string report = FieldLog::report();
    EXPECT_NE(report.find("Apps where it works: Mousepad, Slack\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  Scrivlet GTK 3 test  [scrivlet-test-gtk3]"), std::string::npos) << report;
    EXPECT_EQ(report.find("this app"), std::string::npos) << report;
}

// --- completion ----------------------------------------------------------------------------

TEST_F(RewriterRoad, NotesShowTheProgramsFirstThenTheModelsThenTheLearnedRegisterOnce) {
    Memory::setFileOverride((dir / "memory.json").string());
    const std::string draft = "ask @ana to send the deck before friday";
    standIn->scriptRewrite(Reply::answer({"Ask @ana to send the deck before Friday."}));
    fireOn(draft);
    // Two earlier formal picks in this application; the third makes Formal its starting register.
    Memory::notePickedTone(5, "Notes");
    Memory::notePickedTone(5, "Notes");
    const std::string handleNote = std::string(RewriteTrailer::programNotePrefix) +
                                   "put back \"@ana\" as you typed it: the rewrite had dropped the @";
    const std::string learned = std::string(RewriteTrailer::programNotePrefix) + "rewrites in Notes now start Formal.";
    standIn->scriptRewrite(
        Reply::answer({"Please ask ana to send the deck before Friday.\n<<<ADDED>>>\nadded: please"}));
    EXPECT_TRUE(key(TriggerKey::formality(3)));
    settle();
    ASSERT_EQ(field->get(), "Please ask @ana to send the deck before Friday.");
    const auto shown = panel->phase.added;
    ASSERT_GE(shown.size(), 3u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown.front(), handleNote);
    EXPECT_EQ(shown.back(), learned);
    for (std::size_t i = 1; i + 1 < shown.size(); ++i)
        EXPECT_FALSE(shown[i].starts_with(RewriteTrailer::programNotePrefix)) << shown[i];

    // The same register again: nothing new was learnt, so the note does not come back.
    standIn->scriptRewrite(Reply::answer({"Please ask @ana to send over the deck before Friday."}));
    EXPECT_TRUE(key(TriggerKey::formality(3)));
    settle();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done));
    for (const auto& note : panel->phase.added) EXPECT_NE(note, learned);
    Memory::setFileOverride(std::nullopt);
}

TEST_F(RewriterRoad, AKeptRewriteIsContributedAfterAMinuteUnlessUndoneOrReplaced) {
    // The register of each rewrite is part of what is sent: a tone an earlier test taught the
    // application (the memory outlives a test) is forgotten first.
    Memory::forget();
    platform::Defaults::standard().setBool(Account::kContributeKey, true);
    auto contributed = [&] {
        std::vector<std::string> out;
        for (const auto& r : standIn->requests())
            if (r.method == "POST" && r.path == "v1/contribute") {
                auto body = nlohmann::json::parse(r.body, nullptr, false);
                out.push_back(body.value("rewrite", "") + " (" + body.value("register", "") + ")");
            }
        return out;
    };
    const std::string formal = "Could we move the weekly sync to Thursday afternoon instead?";
    const struct {
        const char* name;
        std::function<void()> within;  // what the user does in the minute after the rewrite
        std::vector<std::string> sent;
    } cases[] = {
        {"kept", [] {}, {kRewrite + " (Neutral)"}},
        {"undone", [&] { EXPECT_TRUE(key(TriggerKey::escape())); }, {}},
        {"replaced by a second rewrite",
         [&] {
             standIn->scriptRewrite(Reply::answer({formal}));
             EXPECT_TRUE(key(TriggerKey::formality(3)));
             settle();
         },
         {formal + " (Formal)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = contributed().size();
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        fireOn(kDraft);
        ASSERT_EQ(field->get(), kRewrite);
        // Within the panel's time, whose keys those are; then half the minute passes.
        c.within();
        env->runFor(Seconds(30));
        quiet();
        EXPECT_EQ(contributed().size(), before) << "sent before its minute was up";
        env->runFor(Seconds(61));
        quiet();
        const auto all = contributed();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.sent);
        field->set(kDraft);
    }
}

TEST_F(RewriterRoad, ThePanelShowsDoneOnceTheWrittenTextStopsMoving) {
    using Measure = std::function<std::optional<Rect>(bool outline)>;
    int n = 0;
    const struct {
        const char* name;
        Measure measure;
        int measurements;
        bool movesClear;
    } cases[] = {
        {"in place", [](bool) { return std::optional<Rect>(Rect{0, 0, 300, 40}); }, 2, true},
        {"still moving", [&](bool) { return std::optional<Rect>(Rect{0, 10.0 * n, 300, 40}); }, 9, true},
        {"only the field's outline",
         [](bool outline) { return outline ? std::optional<Rect>(Rect{0, 0, 400, 200}) : std::nullopt; }, 9, true},
        {"nothing to measure", [](bool) { return std::optional<Rect>(); }, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool doneEarly = false;
        surface->measured = 0;
        surface->measure = [&](bool outline) {
            if (!outline) n = surface->measured;
            doneEarly = doneEarly || panel->shows(PanelPhase::Kind::done);
            return c.measure(outline);
        };
        const auto moves = std::ranges::count(panel->calls, std::string("moveClear"));
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        fireOn(kDraft);
        EXPECT_TRUE(panel->shows(PanelPhase::Kind::done));
        EXPECT_FALSE(doneEarly);
        EXPECT_EQ(surface->measured, c.measurements);
        EXPECT_EQ(std::ranges::count(panel->calls, std::string("moveClear")) - moves, c.movesClear ? 1 : 0);
    }
}

TEST_F(RewriterRoad, AFailureOfARunMadeStaleLeavesThePanelToTheNewerRun) {
    auto hold = std::make_shared<proxy::Gate>();
    Reply limited = Reply::plain(429, "{}");
    limited.gateBeforeHead = hold;
    standIn->scriptRewrite(limited);
    standIn->scriptRewrite(Reply::answer({"Formal: " + kRewrite}));
    field->set(kDraft);
    rewriter->fire();
    ASSERT_TRUE(hold->waitArrived(10000ms));
    EXPECT_TRUE(key(TriggerKey::formality(3)));
    env->runUntil([&] { return panel->shows(PanelPhase::Kind::done); }, Seconds(60));
    hold->open();
    quiet();
    EXPECT_EQ(field->get(), "Formal: " + kRewrite);
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::done));
    EXPECT_FALSE(rewriter->canRetry());
    for (const auto& call : panel->calls) EXPECT_EQ(call.find("failed"), std::string::npos) << call;
}

// --- keys ----------------------------------------------------------------------------------

TEST_F(RewriterRoad, ARerunOverNewTextAfterAFailureLeavesThePasteboardAlone) {
    standIn->scriptRewrite(Reply::plain(429, "{}"));
    fireOn(kDraft);
    ASSERT_TRUE(rewriter->session());
    ASSERT_FALSE(rewriter->lastWritten());
    field->set(kDraft + " and more I typed");
    EXPECT_TRUE(key(TriggerKey::formality(2)));
    quiet();
    EXPECT_EQ(panel->phase.text, "You kept writing, so your text was left as it is.");
    EXPECT_EQ(field->pasteboard, "what the user had copied");
    EXPECT_EQ(field->get(), kDraft + " and more I typed");
    EXPECT_EQ(rewrites().size(), 1u);
    EXPECT_FALSE(rewriter->inFlight());
}

}  // namespace
}  // namespace scrivlet
