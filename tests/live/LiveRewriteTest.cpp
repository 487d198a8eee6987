// The whole rewrite on a private desktop, wired as the application wires it at launch: the X11
// backend, Qt's event loop as the main queue, the install token in the desktop's keyring, the
// trigger monitor joined to the session over the desktop's text surface, and the service stand-in
// on 127.0.0.1 scripted with the rewrite. A double tap of the right Control key in each test
// application rewrites its entry, through the value set and, with every field forced through the
// clipboard, through a staged paste; Esc puts the draft back; the user's clipboard ends as it was.
// The test thread is the main thread: it turns Qt's loop whenever it waits.
#include <gtest/gtest.h>


#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "FakeUpstream.h"
#include "LiveApps.h"
#include "LiveSession.h"
#include "apps/TestAppTexts.h"
#include "core/foundation/AppProfiles.h"
#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "core/session/Rewriter.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/fields/TextWriter.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "backends/x11/SecretServiceStore.h"

namespace scrivlet::live {
namespace {

using proxy::Reply;

const std::string kDraft = "can we move the weekly sync to thursday afternoon instead";
const std::string kRewrite = "Can we move the weekly sync to Thursday afternoon instead?";

struct Clipboard {
    const char* target;
    std::string bytes;
};
const Clipboard kText{"UTF8_STRING", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 the user's own\nsecond line"};
const Clipboard kImage{"image/png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF\x00\x80", 19)};

struct Case {
    AppKind app;
    bool forceClipboard;  // every field read and written through the clipboard
    Clipboard users;      // what the user had copied before the trigger
    const char* via;      // the write path the log names
    int shard = 0;        // LiveUndoPresses: which share of the presses this run takes
};

class LiveRewrite : public LiveSession, public ::testing::WithParamInterface<Case> {
protected:
    LiveRewrite() : LiveSession("live_rewrite") {}

    void TearDown() override {
        xclip.reset();
        selected.reset();
        endSession();
        app.reset();
        LiveSession::TearDown();
    }

    std::optional<std::string> fieldValue() { return accessibility()->string(entry, platform::AXAttribute::value); }
    // The case's test application in front with the draft in its entry, and what the user had
    // copied on the clipboard, served by xclip for the rest of the test.
    void openWithDraft(const Case& c) {
        app = LiveApp::start(c.app);
        ASSERT_TRUE(app && app->activate(30));
        auto focused = app->focused();
        ASSERT_TRUE(focused);
        entry = *focused;
        ASSERT_TRUE(accessibility()->setValue(entry, kDraft));
        ASSERT_TRUE(waitUntil([&] { return fieldValue() == kDraft; }, 5)) << fieldValue().value_or("?");
        xclip = xclipIn(c.users.target, c.users.bytes);
        ASSERT_EQ(xclipOut(c.users.target), c.users.bytes);
        // What the user last selected, elsewhere: a select-all in the field replaces it.
        selected = xclipIn("UTF8_STRING", kSelected, "primary");
        ASSERT_EQ(xclipOut("UTF8_STRING", "primary"), kSelected);
    }
    std::unique_ptr<LiveApp> app;
    platform::AXElement entry;
    std::unique_ptr<BackgroundTool> xclip;
    std::unique_ptr<BackgroundTool> selected;
    const std::string kSelected = "a line the user selected in another window";
};

TEST_P(LiveRewrite, ADoubleTapRewritesTheEntryEscPutsTheDraftBackAndTheClipboardIsAsItWas) {
    const Case& c = GetParam();
    std::optional<scrivlet::testing::ScopedEnv> force;
    if (c.forceClipboard) force.emplace("GW_FORCE_CLIPBOARD", "1");

    ASSERT_NO_FATAL_FAILURE(openWithDraft(c));
    standIn->scriptRewrite(Reply::answer({"Can we move ", "the weekly sync to Thursday ", "afternoon instead?"}));

    ASSERT_TRUE(doubleTapRightControl());
    ASSERT_TRUE(turnUntil([&] { return panel->visible && panel->phase.kind != PanelPhase::Kind::working; }, 60))
        << ::testing::PrintToString(panel->calls);
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
    EXPECT_EQ(fieldValue(), kRewrite);
    EXPECT_EQ(rewriter->lastWritten(), kRewrite);
    EXPECT_NE(log().find(std::string("wrote via ") + c.via), std::string::npos);
    ASSERT_EQ(standIn->countRequests("v1/rewrite"), 1u);
    EXPECT_EQ(standIn->requests().back().header("authorization"), "Bearer " + token);
    // The caret stands after the written text, on every road, so what the user types next follows it.
    const auto caretAt = [&](std::size_t at) {
        return turnUntil([&] { return accessibility()->selectedRange(entry) == Range16{at, 0}; }, 10);
    };
    EXPECT_TRUE(caretAt(text::utf16Length(kRewrite)));

    ASSERT_EQ(runTool({"xdotool", "key", "Escape"}), 0);
    EXPECT_TRUE(turnUntil([&] { return fieldValue() == kDraft; }, 10)) << fieldValue().value_or("?");
    EXPECT_TRUE(caretAt(text::utf16Length(kDraft)));
    EXPECT_TRUE(turnUntil([&] { return !panel->visible && !rewriter->session(); }, 5));

    // Every clipboard restore the run and the undo left pending has run on the main loop.
    EXPECT_TRUE(turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30));
    EXPECT_EQ(xclipOut(c.users.target), c.users.bytes);
    // And the user's selection, which the select-all of a paste write replaced, is back too.
    EXPECT_EQ(xclipOut("UTF8_STRING", "primary"), kSelected);
    EXPECT_EQ(log().find("  clipboard: the user's selection is put back") != std::string::npos, c.forceClipboard);

    // The token the run was sent with sits in the keyring, found by a store of a later run.
    const auto stored = x11::SecretServiceStore().readInstallToken();
    EXPECT_EQ(stored.state, platform::SecretState::found);
    EXPECT_EQ(stored.token, token);
    EXPECT_EQ(log().find("kept in memory"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Paths, LiveRewrite,
                         ::testing::Values(Case{AppKind::gtk, false, kText, "AXValue"},
                                           Case{AppKind::qt, false, kImage, "AXValue"},
                                           Case{AppKind::gtk, true, kImage, "clipboard"},
                                           Case{AppKind::qt, true, kText, "clipboard"}),
                         [](const auto& info) {
                             return std::string(info.param.app == AppKind::gtk ? "gtk" : "qt") +
                                    (info.param.forceClipboard ? "_forced_clipboard" : "_value_set");
                         });

// Another program copies while a rewrite is written through the clipboard, at moments from just
// after the double tap to after the paste (before, during and after the write), and at about the
// moment the program puts the saved clipboard back: it is what the clipboard holds once every
// restore has run (the older copy the run saved is not put back over it, and the clipboard is
// never left empty), and the field ends with the rewrite. Copied once the rewrite has landed, it
// never reaches the field; copied earlier, between the program's last look and the application's
// paste, the application pastes it and the program pastes the rewrite once more over it.
class LiveRewriteNewerCopy : public LiveRewrite {};

TEST_P(LiveRewriteNewerCopy, ACopyAnotherProgramMakesDuringTheWriteStaysOnTheClipboardAndOutOfTheField) {
    const Case& c = GetParam();
    scrivlet::testing::ScopedEnv force("GW_FORCE_CLIPBOARD", "1");
    ASSERT_NO_FATAL_FAILURE(openWithDraft(c));
    const std::string newer = "NEW COPY";
    // Counted from the tap; not before the rewrite is in the field, or not before the program put
    // it on the clipboard (at once then: between the staging and the application's paste).
    enum class NotBefore { tap, staged, landed };
    struct Moment {
        int delayMs;
        NotBefore notBefore;
    };
    for (const Moment moment :
         {Moment{150, NotBefore::landed}, Moment{300, NotBefore::landed}, Moment{450, NotBefore::landed},
          Moment{700, NotBefore::landed}, Moment{150, NotBefore::tap}, Moment{300, NotBefore::tap},
          Moment{450, NotBefore::tap}, Moment{0, NotBefore::staged}, Moment{0, NotBefore::staged}}) {
        const int delayMs = moment.delayMs;
        const bool onceLanded = moment.notBefore == NotBefore::landed;
        SCOPED_TRACE("copied " + std::to_string(delayMs) + " ms after the tap" +
                     (onceLanded ? ", once landed" : moment.notBefore == NotBefore::staged ? ", once staged" : ""));
        ASSERT_TRUE(accessibility()->setValue(entry, kDraft));
        ASSERT_TRUE(turnUntil([&] { return fieldValue() == kDraft; }, 5)) << fieldValue().value_or("?");
        // The xclip before it ended first: one serving the same data would answer for the new one.
        xclip.reset();
        xclip = xclipIn(c.users.target, c.users.bytes);
        ASSERT_EQ(xclipOut(c.users.target), c.users.bytes);
        const auto requests = standIn->countRequests("v1/rewrite");
        panel->calls.clear();
        standIn->scriptRewrite(Reply::answer({kRewrite}));

        std::unique_ptr<BackgroundTool> copier;
        ASSERT_TRUE(doubleTapRightControl());
        // The other program copies from a thread of its own while the main loop turns on.
        const auto tapped = std::chrono::steady_clock::now();
        std::atomic<bool> landed{false};
        const auto logged = log().size();
        std::thread copying([&] {
            while (onceLanded && std::chrono::steady_clock::now() - tapped < std::chrono::seconds(20) && !landed)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The program's own clipboard service says when it took the clipboard: no other
            // program reads the clipboard meanwhile.
            while (moment.notBefore == NotBefore::staged && std::chrono::steady_clock::now() - tapped < std::chrono::seconds(20) &&
                   platform::Pasteboard::current()->ownsClipboard() != true)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_until(std::max(tapped + std::chrono::milliseconds(delayMs), std::chrono::steady_clock::now()));
            copier = BackgroundTool::start({"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", "UTF8_STRING"}, newer);
        });
        std::vector<std::string> seen;
        const bool ended = turnUntil(
            [&] {
                if (auto v = fieldValue(); v && (seen.empty() || seen.back() != *v)) seen.push_back(*v);
                if (!seen.empty() && seen.back() == kRewrite) landed = true;
                return standIn->countRequests("v1/rewrite") > requests && panel->visible &&
                       panel->phase.kind != PanelPhase::Kind::working;
            },
            60);
        copying.join();
        ASSERT_TRUE(ended) << ::testing::PrintToString(panel->calls);
        EXPECT_TRUE(turnUntil(
            [&] {
                if (auto v = fieldValue(); v && (seen.empty() || seen.back() != *v)) seen.push_back(*v);
                return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending();
            },
            30));
        // The copy reached the field only when the application pasted it in place of the rewrite,
        // which the program then pasted over.
        const bool pastedOver = log().find("pasting the rewrite once more", logged) != std::string::npos;
        if (onceLanded) EXPECT_FALSE(pastedOver);
        if (!pastedOver)
            for (const auto& value : seen) EXPECT_EQ(value.find(newer), std::string::npos) << value;
        EXPECT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
        EXPECT_EQ(fieldValue(), kRewrite);
        EXPECT_TRUE(turnUntil([&] { return xclipOut("UTF8_STRING") == newer; }, 5))
            << "the clipboard holds " << xclipOut("UTF8_STRING").value_or("(nothing)");
        // Esc ends the run before the next.
        ASSERT_EQ(runTool({"xdotool", "key", "Escape"}), 0);
        EXPECT_TRUE(turnUntil([&] { return !panel->visible && !rewriter->session(); }, 10));
        EXPECT_TRUE(turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30));
        copier.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LiveRewriteNewerCopy,
                         ::testing::Values(Case{AppKind::gtk, true, kText, "clipboard"},
                                           Case{AppKind::qt, true, kImage, "clipboard"}),
                         [](const auto& info) { return std::string(info.param.app == AppKind::gtk ? "gtk" : "qt"); });

// Ten rewrites, each undone with Ctrl+Z on a keyboard of the user's own, whose Control is still
// held while the undo's select-all and paste go: each next double tap fires, and each rewrite's
// own chords land whole (the undo's chords leave no modifier down behind them).
class LiveRewriteUndo : public LiveRewrite {};

TEST_P(LiveRewriteUndo, EveryRewriteUndoneWithControlZIsFollowedByADoubleTapThatFires) {
    const Case& c = GetParam();
    scrivlet::testing::ScopedEnv force("GW_FORCE_CLIPBOARD", "1");
    ASSERT_NO_FATAL_FAILURE(openWithDraft(c));
    UserKeyboard keyboard;
    ASSERT_TRUE(keyboard.usable());
    const unsigned control = keyboard.keycode(XK_Control_L);
    const unsigned z = keyboard.keycode(XK_z);
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        keyboard.doubleTap(105);  // the right Control
        ASSERT_TRUE(turnUntil([&] { return standIn->countRequests("v1/rewrite") == std::size_t(round); }, 10))
            << "the double tap did not fire";
        ASSERT_TRUE(turnUntil([&] { return panel->visible && panel->phase.kind != PanelPhase::Kind::working; }, 30))
            << ::testing::PrintToString(panel->calls);
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
        ASSERT_EQ(fieldValue(), kRewrite);

        keyboard.press(control);
        keyboard.tap(z);
        EXPECT_TRUE(turnUntil([&] { return fieldValue() == kDraft; }, 10)) << fieldValue().value_or("?");
        EXPECT_TRUE(turnUntil([&] { return rewriter->busyThreads() == 0; }, 10));
        keyboard.release(control);
        ASSERT_FALSE(keyboard.serverHolds(control));
        ASSERT_TRUE(turnUntil([&] { return !ClipboardScope::hasPending(); }, 10));
    }
    // The last undo's clipboard restore runs on the main loop once its worker is done.
    EXPECT_TRUE(turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30));
    EXPECT_TRUE(turnUntil([&] { return xclipOut(c.users.target) == c.users.bytes; }, 5))
        << xclipOut(c.users.target).value_or("?");
}

INSTANTIATE_TEST_SUITE_P(Paths, LiveRewriteUndo, ::testing::Values(Case{AppKind::gtk, true, kText, "clipboard"}),
                         [](const auto&) { return std::string("gtk"); });

// The undo is the program's every time the panel offers it: per application, 50 rewrites, each
// undone by a Ctrl+Z on a keyboard of the user's own pressed at another moment of the first 10 s
// after "done", spread evenly over them. The 50 moments are dealt to kPressShards runs, every
// kPressShards-th moment to each, so each run's moments still span the whole 10 s and the runs take
// about as long; each run is a CTest test in a desktop of its own, and they go side by side.
constexpr int kPresses = 50;
constexpr int kPressShards = UNDO_PRESS_SHARDS;  // from tests/live/CMakeLists.txt

class LiveUndoPresses : public LiveRewrite {};

TEST_P(LiveUndoPresses, ControlZIsTakenAtEveryMomentOfTheFirstTenSeconds) {
    const Case& c = GetParam();
    std::optional<scrivlet::testing::ScopedEnv> force;
    if (c.forceClipboard) force.emplace("GW_FORCE_CLIPBOARD", "1");
    ASSERT_NO_FATAL_FAILURE(openWithDraft(c));
    UserKeyboard keyboard;
    ASSERT_TRUE(keyboard.usable());
    const unsigned control = keyboard.keycode(XK_Control_L);
    const unsigned z = keyboard.keycode(XK_z);
    int pressed = 0;
    int taken = 0;
    int passedOn = 0;
    std::string missed;
    for (int moment = c.shard; moment < kPresses; moment += kPressShards) {
        ++pressed;
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        const auto working = [&] { return std::ranges::count(panel->calls, std::string("show working")); };
        const auto before = working();
        const auto tap = [&] {
            keyboard.doubleTap(105);  // the right Control
            return true;
        };
        tapUntilHeard(tap, [&] { return working() > before; }, turnUntil);
        ASSERT_TRUE(turnUntil([&] { return panel->visible && panel->phase.kind != PanelPhase::Kind::working; }, 30))
            << ::testing::PrintToString(panel->calls);
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
        ASSERT_EQ(fieldValue(), kRewrite);
        const double after = 10.0 * (moment + 0.5) / kPresses;
        turnUntil([] { return false; }, after);
        // Once the panel has gone, a field too busy to answer the key's read in time gets the key
        // (its own undo takes the rewrite back): the program says so, and that press is not the
        // program's to take.
        const std::string unanswered = "the field did not answer and the panel is gone";
        const std::size_t passedOnBefore = occurrences(log(), unanswered);
        keyboard.press(control);
        keyboard.tap(z);
        keyboard.release(control);
        if (turnUntil([&] { return fieldValue() == kDraft && !rewriter->session(); }, 10)) {
            ++taken;
        } else if (fieldValue() == kDraft && occurrences(log(), unanswered) > passedOnBefore) {
            ++passedOn;
        } else {
            // The draft back with the session still open: the application's own undo ran, the
            // program never took the key; the rewrite still there: nothing took it.
            const auto held = fieldValue();
            const std::string what = held == kDraft     ? "the draft"
                                     : held == kRewrite ? "the rewrite"
                                                        : "\"" + held.value_or("?") + "\"";
            missed += " " + std::to_string(after) + " (the field held " + what +
                      (rewriter->session() ? ", the session open)" : ")");
            // The application's own undo may have run: the draft goes back for the next round.
            ASSERT_TRUE(accessibility()->setValue(entry, kDraft));
        }
        ASSERT_TRUE(turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30));
    }
    std::printf("Ctrl+Z taken in %d of %d presses spread over the first 10 s after \"done\"; %d passed on to a field that "
                "did not answer after the panel had gone\n",
                taken, pressed, passedOn);
    EXPECT_EQ(taken + passedOn, pressed) << "missed at (s after done):" << missed;
    EXPECT_TRUE(turnUntil([&] { return xclipOut(c.users.target) == c.users.bytes; }, 5));
}

// Named <application>_<path>_<shard>: tests/live/CMakeLists.txt runs each on a desktop of its own.
std::vector<Case> undoPressRuns() {
    std::vector<Case> runs;
    for (Case c : {Case{AppKind::gtk, false, kText, "AXValue"}, Case{AppKind::qt, true, kText, "clipboard"}}) {
        for (c.shard = 0; c.shard < kPressShards; ++c.shard) runs.push_back(c);
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Paths, LiveUndoPresses, ::testing::ValuesIn(undoPressRuns()), [](const auto& info) {
    return std::string(info.param.app == AppKind::gtk ? "gtk_value_set_" : "qt_forced_clipboard_") +
           std::to_string(info.param.shard);
});

// Qt's loop iterates GLib's default context on the main thread while the session reads and writes
// the field on its own threads: no read may wait for a reply that loop took (the accessibility
// time-out is 2 s; an ordinary read takes milliseconds).
TEST(LiveReadsUnderQtLoop, ReadsAndWritesOnAWorkerNeverWaitOutTheAccessibilityTimeOut) {
    launchQt("live_rewrite");
    auto app = LiveApp::start(AppKind::gtk);
    ASSERT_TRUE(app && app->activate(30));
    const auto entry = app->focused();
    ASSERT_TRUE(entry);

    std::vector<double> readMs;
    int wrong = 0;
    std::atomic<bool> done{false};
    std::jthread worker([&] {
        ComposerLocator locator(false);
        const auto timed = [&](const auto& read) {
            const auto start = std::chrono::steady_clock::now();
            auto r = read();
            readMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            return r;
        };
        for (int i = 0; i < 40; ++i) {
            const std::string text = kDraft + " " + std::to_string(i);
            const auto composer = timed([&] { return locator.locate(app->pid(), AppProfiles::profile(std::nullopt)); });
            if (!composer || !accessibility()->setValue(*entry, text)) ++wrong;
            if (timed([&] { return accessibility()->string(*entry, platform::AXAttribute::value); }) != text) ++wrong;
        }
        done = true;
    });
    ASSERT_TRUE(turnUntil([&] { return done.load(); }, 240));
    worker.join();
    EXPECT_EQ(wrong, 0);
    std::sort(readMs.begin(), readMs.end());
    std::cout << "reads under Qt's loop: " << readMs.size() << ", p50 " << readMs[readMs.size() / 2] << " ms, max "
              << readMs.back() << " ms\n";
    // A reply the loop took costs the whole 2 s time-out; a machine busy far past its cores has
    // stretched an ordinary locate to 1.4 s.
    EXPECT_LT(readMs.back(), 1900.0);
}

// The stand-in running a model, as scripts/run starts it with SCRIVLET_UPSTREAM set: nothing is
// scripted at the stand-in, so the field gets the model's text, not the draft echoed back.
class LiveRewriteThroughModel : public LiveRewrite {
protected:
    proxy::Options standInOptions() override {
        auto options = LiveRewrite::standInOptions();
        options.upstream.origin = model.origin();
        return options;
    }
    scrivlet::testing::FakeUpstream model;
};

TEST_P(LiveRewriteThroughModel, TheFieldGetsTheModelsText) {
    ASSERT_NO_FATAL_FAILURE(openWithDraft(GetParam()));
    model.script(Reply::answer({"Can we move ", "the weekly sync to Thursday ", "afternoon instead?"}));
    ASSERT_TRUE(doubleTapRightControl());
    ASSERT_TRUE(turnUntil([&] { return panel->visible && panel->phase.kind != PanelPhase::Kind::working; }, 60))
        << ::testing::PrintToString(panel->calls);
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
    EXPECT_EQ(fieldValue(), kRewrite);
    ASSERT_EQ(model.requests().size(), 1u);
    EXPECT_EQ(model.requests().front().body.find("\u27E6"), std::string::npos);
    EXPECT_NE(model.requests().front().body.find(kDraft), std::string::npos);
    EXPECT_TRUE(turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30));
}

INSTANTIATE_TEST_SUITE_P(Paths, LiveRewriteThroughModel, ::testing::Values(Case{AppKind::gtk, false, kText, "AXValue"}),
                         [](const auto&) { return std::string("gtk"); });

// The field probes write and undo on the main thread, whose loop then turns only inside the write
// path's own waits: the staged paste and the revert's paste land because the clipboard's own
// thread serves them to the application, and the user's copy is back afterwards.
class LiveMainThreadWrite : public LiveRewrite {};

TEST_P(LiveMainThreadWrite, APasteAndARevertMadeOnTheMainThreadLand) {
    const Case& c = GetParam();
    scrivlet::testing::ScopedEnv force("GW_FORCE_CLIPBOARD", "1");
    ASSERT_NO_FATAL_FAILURE(openWithDraft(c));

    const AppIdentity identity = surface->identity(app->pid());
    const auto composer = surface->locate(app->pid(), AppProfiles::resolve(identity.bundleID, identity.windowTitle,
                                                                            identity.pid));
    ASSERT_TRUE(composer);
    const WriteTarget target{identity.pid, identity.name};

    const auto written = TextWriter::write(kRewrite, *composer, kDraft, target);
    EXPECT_EQ(written.strategy, TextWriter::Strategy::clipboard);
    EXPECT_EQ(fieldValue(), kRewrite);
    EXPECT_TRUE(TextWriter::revert(kDraft, *composer, target));
    EXPECT_EQ(fieldValue(), kDraft);

    EXPECT_TRUE(turnUntil([&] { return !ClipboardScope::hasPending(); }, 30));
    EXPECT_EQ(xclipOut(c.users.target), c.users.bytes);
}

INSTANTIATE_TEST_SUITE_P(Paths, LiveMainThreadWrite,
                         ::testing::Values(Case{AppKind::gtk, true, kText, "clipboard"},
                                           Case{AppKind::qt, true, kImage, "clipboard"}),
                         [](const auto& info) { return std::string(info.param.app == AppKind::gtk ? "gtk" : "qt"); });

// The rich field of each test application: its bold word is read through accessibility, kept
// through a rewrite pasted as HTML beside the plain text, and put back by the undo.
class LiveRichText : public LiveRewrite {
protected:
    // The bold stretches of the field, as text.
    std::vector<std::string> boldWords() {
        const auto value = fieldValue().value_or("");
        const auto attributed = accessibility()->attributedText(entry, Range16{0, text::utf16Length(value)});
        std::vector<std::string> out;
        if (!attributed) return out;
        for (const auto& run : attributed->runs)
            if (run.bold) {
                const auto from = text::byteOffsetOfUtf16(attributed->text, run.range.location);
                const auto to = text::byteOffsetOfUtf16(attributed->text, run.range.end());
                out.emplace_back(text::trim(std::string_view(attributed->text).substr(from, to - from)));
            }
        return out;
    }
};

TEST_P(LiveRichText, BoldIsKeptThroughARewriteAndItsUndo) {
    const Case& c = GetParam();
    app = LiveApp::start(c.app, {.extraArgs = {"--rich"}});
    ASSERT_TRUE(app && app->activate(30));
    auto focused = app->focused();
    ASSERT_TRUE(focused);
    entry = *focused;
    ASSERT_TRUE(waitUntil([&] { return fieldValue() == kRichText; }, 10)) << fieldValue().value_or("?");
    ASSERT_EQ(boldWords(), std::vector<std::string>{"noon"});
    xclip = xclipIn(c.users.target, c.users.bytes);
    ASSERT_EQ(xclipOut(c.users.target), c.users.bytes);

    const AppIdentity identity = surface->identity(app->pid());
    const auto composer = surface->locate(app->pid(), AppProfiles::resolve(identity.bundleID, identity.windowTitle,
                                                                            identity.pid));
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->formattedDraft, "Meet me at **noon** tomorrow");
    const WriteTarget target{identity.pid, identity.name};

    const auto written = TextWriter::write("Meet me at **noon** tomorrow, please.", *composer, composer->originalFullValue, target);
    EXPECT_EQ(written.strategy, TextWriter::Strategy::clipboard);
    EXPECT_EQ(fieldValue(), "Meet me at noon tomorrow, please.");
    EXPECT_EQ(boldWords(), std::vector<std::string>{"noon"});

    EXPECT_TRUE(TextWriter::revert(written.before, *composer, target));
    EXPECT_EQ(fieldValue(), kRichText);
    EXPECT_EQ(boldWords(), std::vector<std::string>{"noon"});

    EXPECT_TRUE(turnUntil([&] { return !ClipboardScope::hasPending(); }, 30));
    EXPECT_EQ(xclipOut(c.users.target), c.users.bytes);
}

// Another application is brought forward while a clipboard write waits for its field to settle,
// in a field that clears its block before pasting: no key of the write reaches that application
// (select-all and Delete there would erase its text), and the write ends as "You left …".
class LiveFrontChange : public LiveRewrite {};

TEST_P(LiveFrontChange, AnApplicationBroughtForwardMidWriteGetsNoKey) {
    const Case& c = GetParam();
    const std::string notes = "the other application's notes";
    auto other = LiveApp::start(AppKind::qt);
    ASSERT_TRUE(other && other->activate(30));
    auto otherField = other->focused();
    ASSERT_TRUE(otherField);
    ASSERT_TRUE(accessibility()->setValue(*otherField, notes));
    ASSERT_NO_FATAL_FAILURE(openWithDraft(c));

    const AppIdentity identity = surface->identity(app->pid());
    auto composer = surface->locate(app->pid(), AppProfiles::resolve(identity.bundleID, identity.windowTitle, identity.pid));
    ASSERT_TRUE(composer);
    composer->preferClipboard = true;
    composer->blockEditor = true;
    // Read at the trigger while the field was still changing: the write waits for it to settle.
    composer->originalFullValue = "can we move the weekly sync";
    const WriteTarget target{identity.pid, identity.name};

    // Comes forward a moment after the write began: past its first check, before its keys.
    std::thread forward([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        other->activate(10);
    });
    std::string message;
    try {
        TextWriter::write("Can we move the weekly sync?\nThursday afternoon, say.", *composer, kDraft, target);
    } catch (const TextWriter::WriteException& e) {
        message = e.what();
    }
    forward.join();
    EXPECT_EQ(accessibility()->string(*otherField, platform::AXAttribute::value), notes);
    EXPECT_EQ(message, WriteFailure::appChanged(identity.name).errorDescription());
    EXPECT_EQ(fieldValue(), kDraft);
    EXPECT_TRUE(turnUntil([&] { return !ClipboardScope::hasPending(); }, 30));
    EXPECT_EQ(xclipOut(c.users.target), c.users.bytes);
}

INSTANTIATE_TEST_SUITE_P(Fields, LiveRichText,
                         ::testing::Values(Case{AppKind::gtk, false, kText, "clipboard"},
                                           Case{AppKind::qt, false, kImage, "clipboard"}),
                         [](const auto& info) { return std::string(info.param.app == AppKind::gtk ? "gtk" : "qt"); });

INSTANTIATE_TEST_SUITE_P(Paths, LiveFrontChange, ::testing::Values(Case{AppKind::gtk, true, kText, "clipboard"}),
                         [](const auto& info) { return std::string("gtk"); });

}  // namespace
}  // namespace scrivlet::live
