// The whole road on the fixture desktop: a double tap on the trigger monitor fires the session,
// which reads the field through the desktop's text surface, asks the service stand-in on
// 127.0.0.1 over real HTTP, passes the stream through its guards into the real writer and write
// paths, and shows the panel done; Esc through the monitor undoes it. Then the failures of the
// same road, each ending with its message, the draft in the field and the user's clipboard back.
// The test thread is the main thread and pumps the fixture queue; each run's worker and the key
// source are threads of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "core/account/AccountData.h"
#include "core/foundation/AppProfiles.h"
#include "core/foundation/Log.h"
#include "core/memory/Memory.h"
#include "core/prompts/Rules.h"
#include "core/session/GuardPass.h"
#include "core/session/Rewriter.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/shell/TriggerWiring.h"
#include "platform/Defaults.h"
#include "platform/Keys.h"
#include "platform/Pasteboard.h"
#include "platform/PracticeField.h"
#include "platform/ThreadStarter.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "proxy/ServiceFixture.h"
#include "support/RecordingPanel.h"
#include "support/RewriterTesting.h"

namespace scrivlet {
namespace {

using namespace std::chrono_literals;
using platform::KeyEvent;
using platform::KeyGrab;
using platform::Seconds;
using platform::fixture::ElementId;
using platform::fixture::FixtureDesktop;
using proxy::Reply;
using testing::RecordingPanel;
namespace KeyCode = platform::KeyCode;
namespace KeyFlag = platform::KeyFlag;

constexpr std::int32_t kNotes = 101;
constexpr std::int32_t kMail = 102;
constexpr std::int32_t kSlack = 103;
constexpr std::int32_t kTerm = 104;
const std::string kUsersClipboard = "the user's own clipboard";

KeyEvent modifier(std::uint64_t flags) {
    KeyEvent e;
    e.kind = KeyEvent::Kind::flagsChanged;
    e.keyCode = 54;  // right Command
    e.flags = flags;
    return e;
}
KeyEvent keyDown(std::uint16_t code, std::string text = {}) {
    KeyEvent e;
    e.keyCode = code;
    e.text = std::move(text);
    return e;
}

class Road : public testing::ServiceFixture {
protected:
    proxy::Options standInOptions() override { return withCheckoutBlocks(); }

    void SetUp() override {
        defaults.emplace();  // settings and rules of this test alone
        ServiceFixture::SetUp();
        AccountData::testing::setPassRunner([](std::function<void()>) {});
        registered();
        fx.emplace();
        desktop.emplace(fx->clockPtr());
        desktop->install();
        made = fx->clock().monotonic();
        Log::resetForTesting({true, (dir / "log.txt").string(), "test"});
        Trail::clearForTesting();
        auto board = platform::Pasteboard::current();
        board->clear();
        board->setString(platform::PasteboardType::plainText, kUsersClipboard);

        surface = std::make_shared<DesktopTextSurface>();
        panel = std::make_shared<RecordingPanel>();
        rewriter = Rewriter::create(surface, panel, surface);
        rewriter->arm(platform::Clock::current().now());
        monitor = makeTriggerMonitor(rewriter);
        ASSERT_TRUE(monitor->start());
    }
    void TearDown() override {
        quiet();
        monitor->stop();
        monitor.reset();
        scrivlet::testing::releaseRewriter(rewriter);
        fx->advance(Seconds(60));  // every pending clipboard restore runs
        Log::resetForTesting({});
        desktop.reset();
        fx.reset();
        AccountData::testing::setPassRunner(nullptr);
        AccountData::testing::reset();
        ServiceFixture::TearDown();
        defaults.reset();
    }

    // --- the desktop
    ElementId window(std::int32_t pid, std::string bundleID, std::string name, std::string title) {
        desktop->addApp({pid, std::move(bundleID), std::move(name)});
        const auto w = desktop->addWindow(pid, {.title = std::move(title)});
        desktop->setFrontmost(pid);
        return w;
    }
    ElementId field(ElementId window, FixtureDesktop::TextFieldSpec spec) {
        const auto id = desktop->addTextField(window, spec);
        desktop->focus(id);
        return id;
    }
    std::string clipboard() {
        return platform::Pasteboard::current()->string(platform::PasteboardType::plainText).value_or("<none>");
    }
    std::string log() const {
        std::ifstream in(dir / "log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // --- the user's keys, through the key source and the trigger monitor
    Seconds sinceMade() const { return Seconds(fx->clock().monotonic() - made); }
    void userKey(const KeyEvent& event, double in = 0.01) { desktop->scriptUserKey(sinceMade() + Seconds(in), event); }
    void doubleTap() {
        const Seconds at = sinceMade();
        desktop->scriptUserKey(at + Seconds(0.01), modifier(KeyFlag::command));
        desktop->scriptUserKey(at + Seconds(0.05), modifier(0));
        desktop->scriptUserKey(at + Seconds(0.15), modifier(KeyFlag::command));
        desktop->scriptUserKey(at + Seconds(0.20), modifier(0));
        fx->runFor(Seconds(0.3));
    }
    // Double-taps and pumps until the run ended and the panel settled.
    void trigger() {
        doubleTap();
        settle();
    }
    void settle() {
        fx->runUntil([&] { return !rewriter->inFlight(); }, Seconds(120));
        fx->runFor(Seconds(1));
    }
    void escape() {
        userKey(keyDown(KeyCode::escape));
        fx->runFor(Seconds(0.1));
        quiet();
    }
    // Pumps until every thread of the controller ended, then a little longer.
    void quiet() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (rewriter->busyThreads() > 0 && std::chrono::steady_clock::now() < deadline) fx->runFor(Seconds(1));
        ASSERT_EQ(rewriter->busyThreads(), 0) << "a thread of the controller never ended";
        fx->runFor(Seconds(1));
    }
    bool lastKeySwallowed(std::uint16_t code) const {
        const auto keys = desktop->keyLog();
        for (auto k = keys.rbegin(); k != keys.rend(); ++k)
            if (!k->isOwn && k->keyCode == code) return k->swallowed;
        return false;
    }
    std::vector<proxy::RecordedRequest> rewrites() const { return standIn->requests("v1/rewrite"); }
    std::string userMessage(std::size_t i) const {
        const auto all = rewrites();
        if (i >= all.size()) return {};
        auto body = nlohmann::json::parse(all[i].body, nullptr, false);
        std::string text;
        for (const auto& part : body["messages"][0]["content"])
            if (part.value("type", "") == "text") text += part.value("text", "");
        return text;
    }
    std::string systemText(std::size_t i) const {
        const auto all = rewrites();
        if (i >= all.size()) return {};
        return nlohmann::json::parse(all[i].body, nullptr, false)["system"].dump();
    }

    std::optional<platform::fixture::ScopedDefaultsStore> defaults;
    std::optional<platform::fixture::FixtureEnvironment> fx;
    std::optional<FixtureDesktop> desktop;
    platform::MonoTime made;
    std::shared_ptr<DesktopTextSurface> surface;
    std::shared_ptr<RecordingPanel> panel;
    std::shared_ptr<Rewriter> rewriter;
    std::shared_ptr<HotkeyMonitor> monitor;
};

// --- each composer, written and undone ---------------------------------------------------------

TEST_F(Road, PlainFieldIsRewrittenAndEscUndoesIt) {
    const std::string draft = "can we move the weekly sync to thursday afternoon instead";
    const std::string rewrite = "Can we move the weekly sync to Thursday afternoon instead?";
    const auto f = field(window(kNotes, "com.example.notes", "Notes", "Draft"), {.text = draft});
    standIn->scriptRewrite(Reply::answer({"Can we move ", "the weekly sync to Thursday ", "afternoon instead?"}));
    // Before any panel the desktop withholds no key at all.
    EXPECT_TRUE(desktop->withheldKeys().empty());
    trigger();
    EXPECT_EQ(desktop->text(f), rewrite);
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
    EXPECT_NE(userMessage(0).find(draft), std::string::npos);
    EXPECT_EQ(rewriter->lastWritten(), rewrite);
    const auto withheld = desktop->withheldKeys();
    for (const KeyGrab& key : {KeyGrab{KeyCode::escape, 0}, KeyGrab{KeyCode::z, KeyFlag::command, "z"}})
        EXPECT_NE(std::ranges::find(withheld, key), withheld.end()) << key.keyCode;

    escape();
    EXPECT_TRUE(lastKeySwallowed(KeyCode::escape));
    EXPECT_EQ(desktop->text(f), draft);
    EXPECT_FALSE(panel->visible);
    EXPECT_FALSE(rewriter->session());
    EXPECT_TRUE(desktop->withheldKeys().empty());
    // A later Esc belongs to the application again.
    escape();
    EXPECT_FALSE(lastKeySwallowed(KeyCode::escape));
}

// The request does not wait for the panel: it is on its way while a slow panel goes up, and no
// key reaches the field before the panel is up.
TEST_F(Road, TheRewriteIsAskedForWhileThePanelGoesUpAndWrittenOnlyOnceItIsUp) {
    const std::string draft = "can we move the weekly sync to thursday afternoon instead";
    const std::string rewrite = "Can we move the weekly sync to Thursday afternoon instead?";
    const auto f = field(window(kNotes, "com.example.notes", "Notes", "Draft"), {.text = draft});
    standIn->scriptRewrite(Reply::answer({rewrite}));
    bool askedWhileShowing = false;
    std::size_t keysWhileShowing = 0;
    panel->onShow = [&](const PanelPhase& phase) {
        if (phase.kind != PanelPhase::Kind::working) return;
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (rewrites().empty() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
        askedWhileShowing = !rewrites().empty();
        std::this_thread::sleep_for(100ms);
        for (const auto& key : desktop->keyLog()) keysWhileShowing += key.isOwn ? 1 : 0;
    };
    trigger();
    EXPECT_TRUE(askedWhileShowing);
    EXPECT_EQ(keysWhileShowing, 0u);
    EXPECT_EQ(desktop->text(f), rewrite);
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
}

// The undo key stays the program's all the while the rewrite it wrote is held, the panel up or
// gone by itself after 3 s: sampled every tenth of a second over the first 10 s after "done", and
// a ⌘Z pressed anywhere in them is taken.
TEST_F(Road, TheUndoKeyStaysGrabbedWhileThePanelOffersTheUndo) {
    const std::string draft = "can we move the weekly sync to thursday afternoon instead";
    const std::string rewrite = "Can we move the weekly sync to Thursday afternoon instead?";
    const auto f = field(window(kNotes, "com.example.notes", "Notes", "Draft"), {.text = draft});
    const KeyGrab undoGrab{KeyCode::z, KeyFlag::command, "z"};
    auto grabbed = [&] {
        const auto withheld = desktop->withheldKeys();
        return std::ranges::find(withheld, undoGrab) != withheld.end();
    };
    KeyEvent undo = keyDown(KeyCode::z);
    undo.flags = KeyFlag::command;
    for (double pressAt : {0.2, 1.0, 3.3, 6.7, 9.9}) {
        SCOPED_TRACE(pressAt);
        desktop->setText(f, draft);
        standIn->scriptRewrite(Reply::answer({rewrite}));
        trigger();
        ASSERT_EQ(desktop->text(f), rewrite);
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::done));
        int released = 0;
        for (double t = 0; t < pressAt; t += 0.1) {
            if (!grabbed()) ++released;
            fx->runFor(Seconds(0.1));
        }
        EXPECT_EQ(released, 0);
        EXPECT_EQ(panel->visible, pressAt < RecordingPanel::kDoneDelay);
        userKey(undo);
        fx->runFor(Seconds(0.1));
        quiet();
        EXPECT_TRUE(lastKeySwallowed(KeyCode::z));
        EXPECT_EQ(desktop->text(f), draft);
        EXPECT_FALSE(grabbed());  // no rewrite is left to undo
    }
    // Once the field changed under the panel, ⌘Z is the application's again.
    standIn->scriptRewrite(Reply::answer({rewrite}));
    trigger();
    desktop->setText(f, rewrite + " And friday.");
    userKey(undo);
    fx->runFor(Seconds(0.5));
    EXPECT_FALSE(lastKeySwallowed(KeyCode::z));
    EXPECT_EQ(desktop->text(f), rewrite + " And friday.");
}

// A mail's subject above its body, in one window: after the body's rewrite the user clicks into
// the subject. Esc and Ctrl+Z there are the subject's own, taken by no one; the body keeps its
// rewrite. Back in the body, Ctrl+Z takes the rewrite back.
TEST_F(Road, KeysInAnotherFieldOfTheWindowReachThatField) {
    const std::string draft = "can we move the weekly sync to thursday afternoon instead";
    const std::string rewrite = "Can we move the weekly sync to Thursday afternoon instead?";
    const auto w = window(kMail, "com.apple.mail", "Mail", "New Message");
    const auto subject = field(w, {.text = "Weekly sync"});
    const auto body = field(w, {.text = draft});
    standIn->scriptRewrite(Reply::answer({rewrite}));
    trigger();
    ASSERT_EQ(desktop->text(body), rewrite);
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done));
    desktop->focus(subject);
    KeyEvent undo = keyDown(KeyCode::z);
    undo.flags = KeyFlag::command;
    for (const KeyEvent& k : {keyDown(KeyCode::escape), undo}) {
        userKey(k);
        fx->runFor(Seconds(0.3));
        quiet();
        EXPECT_FALSE(lastKeySwallowed(k.keyCode)) << k.keyCode;
        EXPECT_EQ(desktop->text(body), rewrite);
    }
    desktop->focus(body);
    userKey(undo);
    fx->runFor(Seconds(0.3));
    quiet();
    EXPECT_TRUE(lastKeySwallowed(KeyCode::z));
    EXPECT_EQ(desktop->text(body), draft);
}

// The panel hid itself (its 3 s were up): the desktop withholds none of its keys any more, and
// Esc, Tab and a letter reach the field; the rewrite stays.
TEST_F(Road, OnceThePanelHidItselfEscAndTabReachTheField) {
    const std::string draft = "can we move the weekly sync to thursday afternoon instead";
    const std::string rewrite = "Can we move the weekly sync to Thursday afternoon instead?";
    const auto f = field(window(kNotes, "com.example.notes", "Notes", "Draft"), {.text = draft});
    standIn->scriptRewrite(Reply::answer({rewrite}));
    trigger();
    ASSERT_EQ(desktop->text(f), rewrite);
    fx->runFor(Seconds(RecordingPanel::kDoneDelay));
    ASSERT_FALSE(panel->visible);
    const auto withheld = desktop->withheldKeys();
    EXPECT_EQ(withheld, (std::vector<KeyGrab>{KeyGrab{KeyCode::z, KeyFlag::command, "z"}}));
    for (const KeyEvent& k : {keyDown(KeyCode::escape), keyDown(KeyCode::tab, "\t"), keyDown(KeyCode::a, "a")}) {
        userKey(k);
        fx->runFor(Seconds(0.3));
        EXPECT_FALSE(lastKeySwallowed(k.keyCode)) << k.keyCode;
    }
    quiet();
    EXPECT_TRUE(desktop->text(f).starts_with(rewrite)) << desktop->text(f);
    EXPECT_FALSE(monitor->capturesText());
}

// The follow-up field holds the whole keyboard on the panel's window while it is open, so the
// letters typed go to it and never to the application; each way it closes gives the keyboard
// back at once, and the next letter reaches the field again.
TEST_F(Road, TheFollowUpFieldHoldsTheKeyboardOnThePanelsWindowUntilItCloses) {
    const std::string draft = "can we move the weekly sync to thursday afternoon instead";
    const std::string rewrite = "Can we move the weekly sync to Thursday afternoon instead?";
    const auto f = field(window(kNotes, "com.example.notes", "Notes", "Draft"), {.text = draft});
    window(kMail, "com.apple.mail", "Mail", "Inbox");
    desktop->setFrontmost(kNotes);
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"esc", [&] { userKey(keyDown(KeyCode::escape)); }},
        {"return", [&] {
             standIn->scriptRewrite(Reply::answer({rewrite}));
             userKey(keyDown(KeyCode::returnKey));
         }},
        {"a click elsewhere", [&] { panel->clickElsewhere(); }},
        {"another application in front", [&] { desktop->setFrontmost(kMail); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->setFrontmost(kNotes);
        desktop->focus(f);
        desktop->setText(f, draft);
        standIn->scriptRewrite(Reply::answer({rewrite}));
        trigger();
        ASSERT_EQ(desktop->text(f), rewrite);
        EXPECT_FALSE(desktop->keyboardHeldOn()) << "held before the field opened";
        userKey(keyDown(KeyCode::tab, "\t"));
        fx->runFor(Seconds(0.3));
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::asking)) << ::testing::PrintToString(panel->calls);
        EXPECT_EQ(desktop->keyboardHeldOn(), RecordingPanel::kWindow);
        for (const KeyEvent& k : {keyDown(KeyCode::a, "a"), keyDown(KeyCode::c, "c")}) {
            userKey(k);
            fx->runFor(Seconds(0.1));
            EXPECT_TRUE(lastKeySwallowed(k.keyCode));
        }
        EXPECT_EQ(panel->phase, PanelPhase::asking("ac"));
        EXPECT_EQ(desktop->text(f), rewrite);
        c.close();
        fx->runFor(Seconds(Rewriter::kFollowUpWatch * 2));
        settle();
        quiet();
        EXPECT_FALSE(desktop->keyboardHeldOn()) << "the keyboard stays held";
        EXPECT_FALSE(monitor->capturesText());
        panel->dismiss();
        desktop->setFrontmost(kNotes);
        userKey(keyDown(KeyCode::u, "u"));
        fx->runFor(Seconds(0.1));
        EXPECT_FALSE(lastKeySwallowed(KeyCode::u));
    }
}

const std::string kThread = "On 22 Sep 2026, at 10:14, Vicente Duarte <vicente@example.com> wrote:\n"
                            "> Hi Bruno, can we start in October?";

TEST_F(Road, MailReplyIsWrittenAboveItsThreadAndUndone) {
    const std::string draft = "thanks, october works for us";
    const std::string body = draft + "\n\n" + kThread;
    const auto f = field(window(kMail, "com.apple.mail", "Mail", "Re: Start"),
                         {.text = body, .selection = Range16{0, 0}, .staticTextChildren = true});
    standIn->scriptRewrite(Reply::answer({"Thanks, October ", "works for us."}));
    trigger();
    EXPECT_EQ(desktop->text(f), "Thanks, October works for us.\n\n" + kThread);
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
    // The quoted thread went along as context; the draft alone is rewritten.
    EXPECT_NE(userMessage(0).find("can we start in October"), std::string::npos);

    escape();
    EXPECT_EQ(desktop->text(f), body);
    fx->advance(Seconds(30));
    EXPECT_EQ(clipboard(), kUsersClipboard);
}

TEST_F(Road, ChatSelectionIsRewrittenInPlaceAndKeysStillWorkAfterIt) {
    const std::string full = "intro line. can we move the sync to thursday. outro line";
    const auto f = field(window(kSlack, "com.tinyspeck.slackmacgap", "Slack", "general"),
                         {.text = full, .selection = Range16{12, 33}});
    standIn->scriptRewrite(Reply::answer({"Can we move the sync to Thursday?"}));
    trigger();
    ASSERT_TRUE(rewriter->session());
    EXPECT_TRUE(rewriter->session()->composer.isSelection());
    EXPECT_EQ(desktop->text(f), "intro line. Can we move the sync to Thursday? outro line");

    // The field holds more than the rewritten stretch; a register key still reruns over it.
    standIn->scriptRewrite(Reply::answer({"Could we move the sync to Thursday?"}));
    userKey(keyDown(18, "1"));
    fx->runFor(Seconds(0.1));
    settle();
    EXPECT_TRUE(lastKeySwallowed(18));
    EXPECT_EQ(desktop->text(f), "intro line. Could we move the sync to Thursday? outro line");
    ASSERT_EQ(rewrites().size(), 2u);

    escape();
    EXPECT_TRUE(lastKeySwallowed(KeyCode::escape));
    EXPECT_EQ(desktop->text(f), full);
    fx->advance(Seconds(30));
    EXPECT_EQ(clipboard(), kUsersClipboard);
}

TEST_F(Road, AfterAnEditElsewhereInTheFieldCommandZAndEscBelongToTheApplication) {
    const std::string full = "intro line. can we move the sync to thursday. outro line";
    const auto f = field(window(kSlack, "com.tinyspeck.slackmacgap", "Slack", "general"),
                         {.text = full, .selection = Range16{12, 33}});
    standIn->scriptRewrite(Reply::answer({"Can we move the sync to Thursday?"}));
    trigger();
    ASSERT_EQ(desktop->text(f), "intro line. Can we move the sync to Thursday? outro line");
    // The rewritten sentence is still there; the user changed the words after it.
    const std::string edited = "intro line. Can we move the sync to Thursday? see you there";
    desktop->setText(f, edited);

    KeyEvent undo = keyDown(KeyCode::z);
    undo.flags = KeyFlag::command;
    userKey(undo);
    fx->runFor(Seconds(0.5));
    EXPECT_FALSE(lastKeySwallowed(KeyCode::z));
    EXPECT_TRUE(rewriter->session());
    EXPECT_TRUE(panel->visible);

    escape();
    EXPECT_FALSE(lastKeySwallowed(KeyCode::escape));
    EXPECT_FALSE(panel->visible);
    EXPECT_EQ(desktop->text(f), edited);
    EXPECT_EQ(rewrites().size(), 1u);
}

// An undo that cannot put the field back, from Esc and before a rerun: the panel says what
// happened and that the original is on the clipboard to paste, it is there, the rerun sends
// nothing, and the user's own clipboard comes back 30 s later.
TEST_F(Road, AnUndoThatCannotPutTheFieldBackSaysWhereTheOriginalIs) {
    const std::string draft = "can we move the weekly sync to thursday afternoon instead";
    const std::string rewrite = "Can we move the weekly sync to Thursday afternoon instead?";
    struct Path {
        const char* name;
        std::function<void()> undo;
    };
    const Path paths[] = {
        {"Esc", [&] { escape(); }},
        {"a rerun",
         [&] {
             userKey(keyDown(18, "1"));
             fx->runFor(Seconds(0.1));
             settle();
             quiet();
         }},
    };
    const auto notes = window(kNotes, "com.example.notes", "Notes", "Draft");
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        const auto f = field(notes, {.text = draft});
        standIn->scriptRewrite(Reply::answer({rewrite}));
        trigger();
        ASSERT_EQ(desktop->text(f), rewrite);
        const auto sent = rewrites().size();
        // From now on the field takes neither a value set nor a paste: the revert cannot put it back.
        desktop->setBehaviour(f, {.ignoresValueSet = true, .ignoresPaste = true});
        path.undo();
        EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
        EXPECT_EQ(panel->phase.text, Rewriter::undoFailed(TextWriter::Reverted::onClipboard, "Notes", false));
        EXPECT_EQ(rewrites().size(), sent);
        EXPECT_EQ(clipboard(), draft);
        fx->advance(Seconds(30));
        EXPECT_EQ(clipboard(), kUsersClipboard);
        panel->dismiss();
        desktop->destroy(f);
    }
}

TEST_F(Road, TerminalInputBoxIsRewrittenWithoutAScreenshotNoteAndUndone) {
    platform::Defaults::standard().setBool("readAttachments", true);
    std::string screen;
    for (int i = 0; i < 10; ++i) screen += "previous output of the agent\n";
    const auto t = desktop->addTerminal({.pid = kTerm,
                                         .screen = screen,
                                         .input = "fix the bug in the parser pls",
                                         .foreground = platform::TerminalForeground::program});
    desktop->setFrontmost(kTerm);
    standIn->scriptRewrite(Reply::answer({"Fix the bug in the parser, please."}));
    trigger();
    EXPECT_EQ(desktop->terminalInput(t), "Fix the bug in the parser, please.");
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
    // Nothing asks for a permission that is not what stands in the way.
    EXPECT_NE(log().find("  no screenshot: terminal"), std::string::npos);
    for (const auto& note : panel->phase.added) EXPECT_EQ(note.find("Screen Recording"), std::string::npos) << note;

    escape();
    EXPECT_EQ(desktop->terminalInput(t), "fix the bug in the parser pls");
}

// A terminal whose copy and paste keys are unknown is not read: no key reaches it, the typed line
// stays, and the panel says the terminal gave nothing to read.
TEST_F(Road, ATerminalWhoseKeysAreUnknownIsNeitherReadNorSentAKey) {
    const auto t = desktop->addTerminal({.pid = kTerm,
                                         .screen = std::string(300, '.') + "\n",
                                         .input = "fix the bug in the parser pls",
                                         .clipboardKeys = platform::ClipboardKeys::none});
    desktop->setFrontmost(kTerm);
    trigger();
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    EXPECT_TRUE(panel->phase.text.starts_with("No selection the terminal can read.")) << panel->phase.text;
    for (const auto& key : desktop->keyLog()) EXPECT_FALSE(key.isOwn && key.pid == kTerm) << key.keyCode;
    EXPECT_EQ(desktop->terminalInput(t), "fix the bug in the parser pls");
    EXPECT_TRUE(rewrites().empty());
}

// A terminal of the xterm family shows its text to no other program and pastes only at its
// cursor: refused at once, before anything is read (not even its selection) or any key is sent.
TEST_F(Road, XtermIsRefusedBeforeAnythingIsRead) {
    const auto t = desktop->addTerminal({.pid = kTerm,
                                         .screen = std::string(300, '.') + "\n",
                                         .input = "fix the bug in the parser pls",
                                         .clipboardKeys = platform::ClipboardKeys::selection});
    desktop->setFrontmost(kTerm);
    trigger();
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    EXPECT_EQ(panel->phase.text, "xterm shows its text to no other program, so Lumeno cannot rewrite here.");
    EXPECT_NE(log().find("  ✗ this terminal shows its text to no other program — refusing before reading anything"),
              std::string::npos);
    EXPECT_EQ(log().find("selection path"), std::string::npos);
    for (const auto& key : desktop->keyLog()) EXPECT_FALSE(key.isOwn && key.pid == kTerm) << key.keyCode;
    EXPECT_EQ(desktop->terminalInput(t), "fix the bug in the parser pls");
    EXPECT_TRUE(rewrites().empty());
}

// --- threads -------------------------------------------------------------------------------

TEST_F(Road, ADigitDuringAPracticeFieldWriteIsAnsweredAtOnceAndTheRerunCompletes) {
    const std::string draft = "can we move the weekly sync to thursday afternoon instead";
    desktop->setFrontmost(FixtureDesktop::kOwnPid);
    // The practice page poses as a chat application, whose rewrites take the register keys.
    rewriter->standIn = [] { return std::optional<AppProfile>(AppProfiles::resolve("com.tinyspeck.slackmacgap", std::nullopt, 0)); };
    auto practice = platform::PracticeField::current();
    ASSERT_TRUE(practice);
    practice->setPlainText(draft);
    standIn->scriptRewrite(Reply::answer({"Can we move the weekly sync to Thursday afternoon instead?"}));
    trigger();
    ASSERT_EQ(practice->value(), "Can we move the weekly sync to Thursday afternoon instead?");

    // A practice-field write holds the write lock for 2 s and hops to the main thread meanwhile.
    std::atomic<bool> released{false};
    auto writer = platform::ThreadStarter::current().start("practice-write", [&](std::stop_token) {
        TextWriter::WriteLock lock;
        platform::MainQueue::current().postAndWait([] {});
        platform::Clock::current().sleep(Seconds(2));
        released = true;
    });
    standIn->scriptRewrite(Reply::answer({"Hey, can we move the sync to Thursday afternoon?"}));
    userKey(keyDown(18, "1"), 0.5);
    fx->runFor(Seconds(0.8));
    EXPECT_FALSE(released);
    EXPECT_TRUE(lastKeySwallowed(18)) << "the key waited for the write lock";
    settle();
    writer.join();
    EXPECT_EQ(practice->value(), "Hey, can we move the sync to Thursday afternoon?");
    EXPECT_EQ(rewrites().size(), 2u);
}

// The practice field is read, written and anchored in-process: not one accessibility call about
// this program (each would time out here, as a search of its own tree from the thread waiting in
// the trigger does).
TEST_F(Road, APracticeRewriteNeverAsksAccessibilityAboutThisProgram) {
    desktop->setHung(FixtureDesktop::kOwnPid, true);
    desktop->setFrontmost(FixtureDesktop::kOwnPid);
    rewriter->standIn = [] { return std::optional<AppProfile>(AppProfiles::resolve("com.apple.mail", std::nullopt, 0)); };
    auto practice = platform::PracticeField::current();
    ASSERT_TRUE(practice);
    practice->setPlainText("hi, checking in on the invoice from last month, has it been processed");
    const auto timeouts = platform::Accessibility::timedOutCalls();
    standIn->scriptRewrite(Reply::answer({"Hi, I'm checking in on last month's invoice. Has it been processed?"}));
    trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
    EXPECT_EQ(practice->value(), "Hi, I'm checking in on last month's invoice. Has it been processed?");
    EXPECT_EQ(platform::Accessibility::timedOutCalls(), timeouts);
    EXPECT_NE(log().find("practice field: read in-process"), std::string::npos) << log();
    ASSERT_EQ(rewrites().size(), 1u);
    EXPECT_TRUE(rewrites()[0].body.find("invoice") != std::string::npos);
}

// A double tap in another window of this program (its rules editor, with a text field focused)
// while no practice field is installed ends at once as "no text field" does: not one
// accessibility call about this program (each would wait out its time-out), and no request.
TEST_F(Road, ADoubleTapInThisProgramsOwnWindowWithoutAPracticeFieldEndsAtOnceWithNoFieldFound) {
    platform::PracticeField::install(nullptr);
    desktop->setHung(FixtureDesktop::kOwnPid, true);
    field(desktop->addWindow(FixtureDesktop::kOwnPid, {.title = "Your writing"}), {.text = "never use emoji in slack"});
    desktop->setFrontmost(FixtureDesktop::kOwnPid);
    const auto timeouts = platform::Accessibility::timedOutCalls();
    trigger();
    EXPECT_EQ(platform::Accessibility::timedOutCalls(), timeouts);
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    EXPECT_EQ(panel->phase.text, "No text field found in Lumeno.");
    EXPECT_NE(log().find("\xE2\x9C\x97 no composer found"), std::string::npos) << log();
    EXPECT_TRUE(rewrites().empty());
    EXPECT_EQ(clipboard(), kUsersClipboard);
}

// --- what the service is sent --------------------------------------------------------------

TEST_F(Road, AnAIPromptWithAttachmentsOnSendsTheWindowFirstAndAsksForItsGuidance) {
    platform::Defaults::standard().setBool("readAttachments", true);
    desktop->setCapturePermission(true);
    field(window(kNotes, "com.openai.chat", "ChatGPT", "New chat"),
          {.text = "explain what this regex does and why it fails on long lines", .placeholder = "Ask anything"});
    standIn->scriptRewrite(Reply::answer({"Explain what this regex does and why it fails on long lines."}));
    trigger();
    ASSERT_EQ(rewrites().size(), 1u);
    auto body = nlohmann::json::parse(rewrites()[0].body, nullptr, false);
    EXPECT_NE(body["system"].dump().find("\u27E6screenshotGuidance\u27E7"), std::string::npos) << body["system"].dump();
    const auto& content = body["messages"][0]["content"];
    ASSERT_GE(content.size(), 2u);
    EXPECT_EQ(content[0].value("type", ""), "image");
    EXPECT_EQ(content[1].value("type", ""), "text");
}

TEST_F(Road, AnAIPromptShowsWhatTheRewriteChoseAsChoiceLines) {
    field(window(kNotes, "com.openai.chat", "ChatGPT", "New chat"),
          {.text = "make me a logo for a bakery", .placeholder = "Ask anything"});
    standIn->scriptRewrite(Reply::answer({"Design a minimalist logo for a small bakery, in warm pastel colours, as a "
                                          "square vector image."}));
    trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
    const auto& shown = panel->phase.added;
    EXPECT_TRUE(std::ranges::any_of(shown, [](const std::string& n) { return n.starts_with("chose: "); }))
        << ::testing::PrintToString(shown);
}

TEST_F(Road, WhatWasLearntAndTheRulesGoInOneBlockMemoryFirstAndNoBlockWithoutEither) {
    Memory::setFileOverride((dir / "memory.json").string());
    const std::string draft = "can we move the sync to thursday";
    const auto f = field(window(kSlack, "com.tinyspeck.slackmacgap", "Slack", "general"), {.text = draft});
    auto system = [&](std::size_t i) { return nlohmann::json::parse(rewrites().at(i).body, nullptr, false)["system"]; };

    standIn->scriptRewrite(Reply::answer({"Can we move the sync to Thursday?"}));
    trigger();
    ASSERT_EQ(rewrites().size(), 1u);
    EXPECT_EQ(system(0).size(), 2u) << system(0).dump();
    escape();
    ASSERT_EQ(desktop->text(f), draft);

    Memory::seed({"prefers short sentences"}, {});
    ASSERT_TRUE(PersonalRules::add("Never use emoji", "Slack"));
    standIn->scriptRewrite(Reply::answer({"Can we move the sync to Thursday?"}));
    trigger();
    ASSERT_EQ(rewrites().size(), 2u);
    const auto blocks = system(1);
    ASSERT_EQ(blocks.size(), 3u) << blocks.dump();
    const std::string personal = blocks[2].value("text", "");
    const auto memoryAt = personal.find("\u27E6memory-header\u27E7");
    const auto rulesAt = personal.find("The person has written these standing rules for rewrites in Slack.");
    EXPECT_EQ(memoryAt, 0u) << personal;
    ASSERT_NE(rulesAt, std::string::npos) << personal;
    EXPECT_LT(personal.find("prefers short sentences"), rulesAt);
    EXPECT_GT(personal.find("Never use emoji"), rulesAt);
    Memory::setFileOverride(std::nullopt);
}

TEST_F(Road, AStreamTooLongForAShortChatDraftIsTakenForCommentaryAndRetriedWithTheRefusalNamed) {
    const std::string draft = "ok see you";
    const auto f = field(window(kSlack, "com.tinyspeck.slackmacgap", "Slack", "general"), {.text = draft});
    // Sixty words in pieces of five: past forty words and eight times the draft.
    std::vector<std::string> pieces;
    for (int p = 0; p < 12; ++p) pieces.push_back("and then we could also talk about ");
    standIn->scriptRewrite(Reply::answer(pieces));
    standIn->scriptRewrite(Reply::answer({"Ok, see you!"}));
    trigger();

    ASSERT_EQ(rewrites().size(), 2u);
    EXPECT_EQ(rewrites()[0].body.find(std::string(RewritePass::kRefusalRetry)), std::string::npos);
    EXPECT_NE(rewrites()[1].body.find(std::string(RewritePass::kRefusalRetry)), std::string::npos);
    EXPECT_NE(log().find("retrying once with the refusal named"), std::string::npos);
    EXPECT_EQ(desktop->text(f), "Ok, see you!");
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
}

// --- failures of the road -------------------------------------------------------------------

class RoadFailure : public Road {
protected:
    const std::string draft = "can we move the weekly sync to thursday afternoon instead";

    // Fires on a plain field and checks what every failure leaves behind.
    void failsWith(const std::string& message) {
        const auto f = field(window(kNotes, "com.example.notes", "Notes", "Draft"), {.text = draft});
        trigger();
        EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
        EXPECT_EQ(panel->phase.text, message);
        EXPECT_EQ(desktop->text(f), draft);
        quiet();
        fx->advance(Seconds(60));
        EXPECT_EQ(desktop->text(f), draft) << "written after the failure";
        EXPECT_EQ(clipboard(), kUsersClipboard);
        EXPECT_FALSE(rewriter->inFlight());
    }
};

const std::string kConnection = "Connection problem: couldn\u2019t reach Lumeno. Your text is unchanged. Press Return to try again.";

TEST_F(RoadFailure, ServiceErrorStatuses) {
    standIn->scriptRewrite(Reply::plain(500, "overloaded", {}, "text/plain"));
    failsWith("API error 500: overloaded. Press Return to try again.");
    EXPECT_TRUE(rewriter->canRetry());
}

TEST_F(RoadFailure, ServiceOverItsBudgetIsNotRetried) {
    standIn->scriptRewrite(Reply::plain(503, R"({"error":"capped"})"));
    failsWith("Lumeno is over its monthly budget. Try again next month.");
    EXPECT_FALSE(rewriter->canRetry());
    // Return then reaches the application.
    userKey(keyDown(KeyCode::returnKey));
    fx->runFor(Seconds(0.1));
    EXPECT_FALSE(lastKeySwallowed(KeyCode::returnKey));
    EXPECT_EQ(rewrites().size(), 1u);
}

TEST_F(RoadFailure, StreamCutMidAnswerRollsBackWhatStreamed) {
    Reply reply = Reply::stream({proxy::events::messageStart(), proxy::events::delta("Can we move "),
                                 "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_d"});
    reply.cut = true;
    standIn->scriptRewrite(reply);
    failsWith(kConnection);
}

TEST_F(RoadFailure, MalformedEventsLeaveNothingToWrite) {
    standIn->scriptRewrite(Reply::stream({proxy::events::messageStart(), "data: {not json\n\n", "data: [1,2]\n\n",
                                          "data: {\"type\":7}\n\n", proxy::events::messageStop()}));
    failsWith("The model returned nothing. Press Return to try again.");
}

TEST_F(RoadFailure, ErrorEventInsideTheStream) {
    standIn->scriptRewrite(Reply::stream({proxy::events::messageStart(), proxy::events::delta("Can we "),
                                          proxy::events::error("Overloaded")}));
    failsWith("The model stopped: Overloaded");
    EXPECT_FALSE(rewriter->canRetry());
}

TEST_F(RoadFailure, StandInDown) {
    pointAt(deadOrigin());
    failsWith(kConnection);
}

TEST_F(RoadFailure, NoInstallTokenSendsNothing) {
    store->saveInstallToken("");
    failsWith("Not set up yet. Check your connection and try again. Press Return to try again.");
    EXPECT_TRUE(rewrites().empty());
}

TEST_F(RoadFailure, StreamStalledPastTheIdleLimit) {
    // The service's idle limit is 30 s of real time, longer than the scheduler's patience with a
    // worker that waits on the network.
    fx->clock().scheduler().setWatchdog(std::chrono::milliseconds(60000));
    auto never = std::make_shared<proxy::Gate>();
    Reply stalled = Reply::stream({proxy::events::messageStart(), proxy::events::delta("Can we move ")});
    stalled.steps.push_back({"", {}, never});
    standIn->scriptRewrite(stalled);
    failsWith(kConnection);
    never->open();
}

TEST_F(RoadFailure, UnreadableFieldIsRefusedBeforeAnyRequest) {
    field(window(kNotes, "com.example.notes", "Notes", "Draft"), {.text = draft});
    desktop->setHung(kNotes, true);
    trigger();
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed));
    EXPECT_EQ(panel->phase.text, "No text field found in this app.");
    EXPECT_TRUE(rewrites().empty());
    EXPECT_EQ(clipboard(), kUsersClipboard);
}

TEST_F(RoadFailure, AFieldWhoseValueIsOnlyEmbeddedObjectsIsRefusedAndLeftAlone) {
    // A mail body's value stands for its paragraphs, one object replacement character each, and
    // the paragraphs show no text to accessibility.
    const auto w = window(kNotes, "com.example.notes", "Notes", "Draft");
    const std::string objects = "\uFFFC\n\uFFFC";
    const auto f = field(w, {.text = objects});
    desktop->addElement(f, {.role = "AXTextField"});
    desktop->addElement(f, {.role = "AXTextField", .attributes = {{"AXValue", " "}}});
    field(w, {.role = "AXTextField", .text = "the subject line"});
    desktop->focus(f);
    trigger();
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed));
    EXPECT_EQ(panel->phase.text, "Lumeno could not read the text in this field.");
    EXPECT_TRUE(rewrites().empty());
    fx->advance(Seconds(60));
    EXPECT_EQ(desktop->text(f), objects);
    EXPECT_EQ(clipboard(), kUsersClipboard);
}

// A refusal that names the field the caret is in stands by that field, not at the window's
// middle: at the caret, or at the field's top-left edge where its caret cannot be measured or is
// reported away from it. (Recorded before: a page field's refusal showed 400 points below it.)
TEST_F(RoadFailure, ARefusalOfTheFocusedFieldStandsByThatField) {
    const std::string html = "<p>can we move the sync</p><p>see you then</p>";
    const auto w = window(kNotes, "com.example.notes", "Notes", "Draft");
    struct Case {
        const char* name;
        FixtureDesktop::TextFieldSpec spec;
        std::optional<Rect> caret;  // window-system coordinates of the 900 pt screen
        std::optional<Rect> field;
    } cases[] = {
        {"the selection measured in the field", {.frame = {120, 160, 400, 100}}, Rect{120, 708, 400, 32}, Rect{120, 640, 400, 100}},
        {"a caret reported 500 points below the field",
         {.frame = {120, 160, 400, 100}, .rangeBoundsShift = {0, 500}}, std::nullopt, Rect{120, 640, 400, 100}},
        {"a page-tall field without a caret", {.frame = {120, 160, 400, 700}, .rangeBounds = FixtureDesktop::RangeBounds::none},
         std::nullopt, Rect{120, 718, 40, 22}},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        k.spec.role = "AXGroup";
        k.spec.valueSettable = false;
        k.spec.editable = true;
        k.spec.html = html;
        k.spec.behaviour = {.paragraphObjects = true};
        const auto f = field(w, k.spec);
        // A selection from the first paragraph into the second: refused by name.
        ASSERT_TRUE(platform::Accessibility::current()->setSelectedRange(desktop->handle(f), {16, 10}));
        trigger();
        EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed));
        EXPECT_NE(panel->phase.text.find("reaches into another paragraph"), std::string::npos) << panel->phase.text;
        EXPECT_EQ(panel->anchor.caret, k.caret);
        EXPECT_EQ(panel->anchor.field, k.field);
        EXPECT_TRUE(rewrites().empty());
        EXPECT_EQ(desktop->text(f), "can we move the sync\nsee you then");
        desktop->destroy(f);
        quiet();
    }
}

}  // namespace
}  // namespace scrivlet
