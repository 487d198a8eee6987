// Konsole (scripts/setup installs it) on a private desktop, driven as a user drives it, with the whole
// rewrite wired as the application wires it (the X11 backend, Qt's loop as the main queue, the
// trigger monitor, the service stand-in scripted with the rewrite). Konsole passes its copy key on
// to the program inside when nothing is selected, and its accessibility counts in cells: a double
// tap with nothing selected reaches neither a shell nor a full-screen program as ^C, and a
// selection reads as exactly the text selected, under a page of scrolled-away output. Each case
// prints what it measured: rewritten, stray keys, clipboard, PRIMARY, time and message.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "FakeUpstream.h"
#include "LiveApps.h"
#include "LiveKonsole.h"
#include "LiveSession.h"
#include "ServiceFixture.h"
#include "core/account/AccountData.h"
#include "core/foundation/Log.h"
#include "core/session/Rewriter.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/shell/TriggerWiring.h"
#include "platform/Workspace.h"
#include "backends/x11/SecretServiceStore.h"
#include "support/RecordingPanel.h"
#include "support/RewriterTesting.h"

namespace scrivlet::live {
namespace {

namespace fs = std::filesystem;
using proxy::Reply;

const std::string kSentence = "can we move the weekly sync to thursday afternoon instead";
const std::string kRewrite = "Can we move the weekly sync to Thursday afternoon instead?";
const std::string kUsersClipboard = "the user's own clipboard";
const std::string kEarlierPrimary = "a line the user selected in another window";
// Marks an outcome that the terminals' in-place rule (rewrite in place only the typed line, else
// the clipboard) decides, so a failure there is read for what it is.
const char* const kInPlaceRule = " [decided by the terminal write path's in-place rule]";

class LiveKonsoleRewrite : public LiveSession {
protected:
    LiveKonsoleRewrite() : LiveSession("live_konsole") {}

    void SetUp() override {
        if (!LiveKonsole::installed()) GTEST_SKIP() << "konsole is not installed (scripts/setup)";
        LiveSession::SetUp();
    }

    void TearDown() override {
        if (!rewriter) return;  // skipped before the session started
        endSession();
        konsole.reset();
        clipboard.reset();
        primary.reset();
        LiveSession::TearDown();
    }

    // Konsole in front running the command (a bash of the test's own when empty), with what the
    // user had copied on the clipboard and an earlier selection of another window in PRIMARY.
    void open(std::vector<std::string> command = {}) {
        konsole = LiveKonsole::start(dir / "konsole", std::move(command));
        ASSERT_TRUE(konsole) << "Konsole did not come to the front with its screen focused";
        clipboard = xclipIn("UTF8_STRING", kUsersClipboard);
        primary = xclipIn("UTF8_STRING", kEarlierPrimary, "primary");
        ASSERT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    }
    void enter(const std::string& line) {
        ASSERT_NO_FATAL_FAILURE(typeAtPrompt(line));
        ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    }
    // Typed at the shell's prompt once it shows: what is typed while a command still runs is
    // echoed on the screen before the prompt, apart from the line the shell then shows.
    void typeAtPrompt(const std::string& text) {
        const auto atPrompt = [&] {
            const auto screen = konsole->screenText();
            const auto end = screen ? screen->find_last_not_of(" \n") : std::string::npos;
            return end != std::string::npos && (*screen)[end] == '$';
        };
        ASSERT_TRUE(turnUntil(atPrompt, 20)) << "no prompt to type \"" << text << "\" at:\n"
                                             << konsole->screenText().value_or("?");
        ASSERT_NO_FATAL_FAILURE(typeShown(text));
    }
    // Typed and seen on the screen as its last text: a loaded desktop now and then loses a typed
    // letter, and the line is then cleared (readline's Ctrl+U) and typed again.
    void typeShown(const std::string& text) {
        // The line is the last text on the screen, the cursor after it.
        const auto shown = [&] {
            const auto screen = konsole->screenText();
            const auto at = screen ? screen->rfind(text) : std::string::npos;
            return at != std::string::npos &&
                   screen->find_first_not_of(" \n", at + text.size()) == std::string::npos;
        };
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) ASSERT_EQ(runTool({"xdotool", "key", "ctrl+u"}), 0);
            ASSERT_TRUE(konsole->type(text));
            if (turnUntil(shown, 10)) return;
        }
        FAIL() << "\"" << text << "\" never showed at the prompt:\n" << konsole->screenText().value_or("?");
    }
    // Selects the screen's first `text` found after `after` (both in screenText()), and waits for
    // Konsole to put it in PRIMARY.
    void select(const std::string& text, const std::string& after) {
        std::optional<std::size_t> at;
        ASSERT_TRUE(turnUntil(
            [&] {
                const auto screen = konsole->screenText();
                if (!screen) return false;
                const auto anchor = screen->rfind(after);
                if (anchor == std::string::npos) return false;
                const auto found = screen->find(text, anchor + after.size());
                if (found == std::string::npos) return false;
                at = found;
                return true;
            },
            10))
            << konsole->screenText().value_or("?");
        ASSERT_TRUE(konsole->select(*at, text.size()));
        ASSERT_TRUE(turnUntil([&] { return xclipOut("UTF8_STRING", "primary") == text; }, 5))
            << "PRIMARY after the drag: " << xclipOut("UTF8_STRING", "primary").value_or("(none)");
    }
    // A double tap of the right Control key, and the session's end: the milliseconds from the tap
    // to the panel's last word.
    double doubleTapAndSettle() {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(doubleTapRightControl());
        EXPECT_TRUE(turnUntil([&] { return panel->visible && panel->phase.kind != PanelPhase::Kind::working; }, 60))
            << ::testing::PrintToString(panel->calls);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30));
        return ms - 100;
    }
    // A double tap with the sentence selected: the service is asked once, for exactly the
    // sentence, and answers the rewrite; `ms` the tap to the panel's last word.
    void rewriteSentence(double& ms) {
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        ms = doubleTapAndSettle();
        ASSERT_EQ(standIn->countRequests("v1/rewrite"), 1u);
        const std::string body = standIn->requests("v1/rewrite").back().body;
        EXPECT_NE(body.find("<draft>\\n" + kSentence + "\\n</draft>"), std::string::npos) << body;
    }
    // The bash line entered last, as its history file holds it.
    std::string lastHistoryLine() const {
        std::istringstream in(readWhole(konsole->historyFile().string()));
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty()) last = line;
        return last;
    }
    // Enters the line at the prompt as a comment (Alt+#), so the history holds it as it stands.
    std::string promptLineAsEntered() {
        const std::string before = readWhole(konsole->historyFile().string());
        EXPECT_EQ(runTool({"xdotool", "key", "alt+numbersign"}), 0);
        EXPECT_TRUE(turnUntil([&] { return readWhole(konsole->historyFile().string()) != before; }, 10));
        return lastHistoryLine();
    }
    // The sentence typed at the prompt after a page of output, selected whole and rewritten: in
    // place, so the history, once the line is entered as a comment, holds the rewrite alone.
    void rewriteTypedLine(const char* name) {
        ASSERT_NO_FATAL_FAILURE(enter("seq 1 40"));
        ASSERT_NO_FATAL_FAILURE(typeAtPrompt(kSentence));
        ASSERT_NO_FATAL_FAILURE(select(kSentence, "\n$ "));
        double ms = 0;
        ASSERT_NO_FATAL_FAILURE(rewriteSentence(ms));
        const std::string entered = promptLineAsEntered();
        report(name, "history \"" + entered + "\"", "none", ms);
        EXPECT_EQ(entered, "#" + kRewrite) << kInPlaceRule << "\n" << log();
        EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    }
    std::string message() const {
        static const char* kinds[] = {"working", "done", "failed", "asking", "notice"};
        return std::string(kinds[static_cast<int>(panel->phase.kind)]) +
               (panel->phase.text.empty() ? "" : ": " + panel->phase.text);
    }
    void report(const char* name, const std::string& rewritten, const std::string& stray, double ms) {
        const auto clip = xclipOut("UTF8_STRING").value_or("(none)");
        const auto sel = xclipOut("UTF8_STRING", "primary").value_or("(none)");
        std::printf("konsole | %s | rewritten: %s | stray keys: %s | clipboard: %s | PRIMARY: %s | %.0f ms | %s\n", name,
                    rewritten.c_str(), stray.c_str(), clip == kUsersClipboard ? "the user's" : ("\"" + clip + "\"").c_str(),
                    sel.c_str(), ms, message().c_str());
    }

    std::unique_ptr<LiveKonsole> konsole;
    std::unique_ptr<BackgroundTool> clipboard;
    std::unique_ptr<BackgroundTool> primary;
};

// A line typed at a shell that notes an interrupt, nothing selected: no ^C, the line still there,
// and neither the earlier PRIMARY of another window nor anything else is read.
TEST_F(LiveKonsoleRewrite, NothingSelectedAtAShellSendsNoInterrupt) {
    const auto interrupted = dir / "interrupted";
    const auto line = dir / "line";
    ASSERT_NO_FATAL_FAILURE(open({"bash", "-c",
                                  "trap 'echo INT >> \"$0\"' INT; IFS= read -r typed; printf '%s' \"$typed\" > \"$1\"; "
                                  "sleep 60",
                                  interrupted.string(), line.string()}));
    ASSERT_NO_FATAL_FAILURE(typeShown("the typed line"));
    const double ms = doubleTapAndSettle();
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    EXPECT_TRUE(panel->phase.text.starts_with("No selection the terminal can read.")) << panel->phase.text;
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(turnUntil([&] { return readWhole(line.string()) == "the typed line"; }, 10)) << readWhole(line.string());
    EXPECT_FALSE(fs::exists(interrupted)) << readWhole(interrupted.string());
    EXPECT_EQ(standIn->countRequests("v1/rewrite"), 0u);
    EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    EXPECT_EQ(xclipOut("UTF8_STRING", "primary"), kEarlierPrimary);
    report("shell, nothing selected", "no (nothing asked)", fs::exists(interrupted) ? "^C" : "none", ms);
}

// The same inside a full-screen program that logs every byte it gets: not one.
TEST_F(LiveKonsoleRewrite, NothingSelectedInAFullScreenProgramSendsItNoByte) {
    const auto bytes = dir / "bytes";
    ASSERT_NO_FATAL_FAILURE(open({BYTE_BOX, bytes.string()}));
    // The box is drawn once the terminal is raw: from here every byte would be logged.
    ASSERT_TRUE(turnUntil([&] { return konsole->screenText().value_or("").find("╰") != std::string::npos; }, 20))
        << konsole->screenText().value_or("?");
    const double ms = doubleTapAndSettle();
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    turnUntil([] { return false; }, 1);  // a key on its way arrives meanwhile
    const std::string got = readWhole(bytes.string());
    EXPECT_EQ(got, "") << "bytes the program got: " << ::testing::PrintToString(got);
    EXPECT_EQ(standIn->countRequests("v1/rewrite"), 0u);
    EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    EXPECT_EQ(xclipOut("UTF8_STRING", "primary"), kEarlierPrimary);
    report("full-screen program, nothing selected", "no (nothing asked)",
           got.empty() ? "none" : "bytes " + ::testing::PrintToString(got), ms);
}

// A sentence selected in earlier output, under a page of scrolled-away lines, while another line
// waits at the prompt: the service is sent exactly the sentence; the prompt's line is left as it
// was and the rewrite goes to the clipboard.
TEST_F(LiveKonsoleRewrite, ASelectionInEarlierOutputReadsAsExactlyTheSelectedText) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enter("seq 1 40"));
    ASSERT_NO_FATAL_FAILURE(enter("echo " + kSentence));
    ASSERT_NO_FATAL_FAILURE(typeAtPrompt("echo please ship it"));
    ASSERT_NO_FATAL_FAILURE(select(kSentence, "$ echo " + kSentence + "\n"));
    double ms = 0;
    ASSERT_NO_FATAL_FAILURE(rewriteSentence(ms));
    const std::string entered = promptLineAsEntered();
    report("selection in earlier output", "prompt line now \"" + entered + "\"", "none", ms);
    EXPECT_EQ(entered, "#echo please ship it") << "the prompt's line changed" << kInPlaceRule;
    EXPECT_EQ(xclipOut("UTF8_STRING"), kRewrite) << "the rewrite is not on the clipboard" << kInPlaceRule;
}

// A selection Konsole still shows after another window took PRIMARY: the screen and PRIMARY
// disagree, so nothing is read, rewritten or sent.
TEST_F(LiveKonsoleRewrite, ASelectionThatIsNotPrimaryIsNotRead) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enter("seq 1 40"));
    ASSERT_NO_FATAL_FAILURE(enter("echo " + kSentence));
    ASSERT_NO_FATAL_FAILURE(select(kSentence, "$ echo " + kSentence + "\n"));
    const std::string later = "a later selection in another window";
    primary = xclipIn("UTF8_STRING", later, "primary");
    ASSERT_EQ(xclipOut("UTF8_STRING", "primary"), later);
    ASSERT_EQ(accessibility()->string(konsole->screen(), platform::AXAttribute::selectedText), kSentence)
        << "Konsole no longer shows its selection";
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    const double ms = doubleTapAndSettle();
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    EXPECT_EQ(standIn->countRequests("v1/rewrite"), 0u);
    EXPECT_NE(log().find("is not PRIMARY (" + std::to_string(later.size()) + " chars) — not read"), std::string::npos);
    EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    EXPECT_EQ(xclipOut("UTF8_STRING", "primary"), later);
    report("selection that is not PRIMARY", "no (nothing asked)", "none", ms);
}

// The typed, unsubmitted line selected whole: rewritten in place, so the history, once the line is
// entered as a comment, holds the rewrite alone.
TEST_F(LiveKonsoleRewrite, ATypedLineSelectedIsRewrittenInPlace) {
    ASSERT_NO_FATAL_FAILURE(open());
    rewriteTypedLine("typed line selected");
}

// A one-row table a command printed, the line typed below it, nothing selected: the table reads as
// a box, but a shell at its prompt takes no key, and the panel says so.
TEST_F(LiveKonsoleRewrite, ABoxTableAboveThePromptTakesNoKey) {
    const auto table = dir / "table.txt";
    std::ofstream(table) << "┌────────┬──────────────┐\n│ id     │ name         │\n└────────┴──────────────┘\n";
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enter("seq 1 40; cat " + table.string()));
    ASSERT_NO_FATAL_FAILURE(typeAtPrompt(kSentence));
    ASSERT_TRUE(turnUntil([&] { return konsole->screenText().value_or("").find(kSentence) != std::string::npos; }, 10));
    const double ms = doubleTapAndSettle();
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    EXPECT_NE(panel->phase.text.find("bash (a shell at its prompt) runs in the terminal's foreground"), std::string::npos)
        << panel->phase.text;
    EXPECT_EQ(log().find("trail: sent"), std::string::npos) << log();
    const std::string entered = promptLineAsEntered();
    report("box table above the prompt", "no (history \"" + entered + "\")", "none", ms);
    EXPECT_EQ(entered, "#" + kSentence);
    EXPECT_EQ(standIn->countRequests("v1/rewrite"), 0u);
    EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
}

// Konsole says which tab is in front: vim in a tab behind blocks nothing, and the typed line of the
// tab in front is rewritten in place; with vim's tab in front, its box diagram gets no byte.
TEST_F(LiveKonsoleRewrite, AnEditorInATabBehindBlocksNothing) {
    // A file that ends in a box diagram, so that at its end the box stands at the screen's bottom.
    const auto file = dir / "diagram.txt";
    std::string diagram;
    for (int i = 1; i <= 60; ++i) diagram += "note " + std::to_string(i) + "\n";
    diagram += "┌──────────────────────────┐\n│ parser → lexer → tokens  │\n└──────────────────────────┘\n";
    std::ofstream(file) << diagram;
    ASSERT_NO_FATAL_FAILURE(open());
    const std::string service = "org.kde.konsole-" + std::to_string(konsole->pid());
    const auto call = [&](const std::string& path, const std::string& method, std::vector<std::string> args = {}) {
        std::vector<std::string> command = {"gdbus", "call", "--session", "-d", service, "-o", path, "-m", method};
        command.insert(command.end(), args.begin(), args.end());
        return toolOutput(command).value_or("");
    };
    // A second tab, running vim on a file that ends in a box diagram.
    const std::string created = call("/Windows/1", "org.kde.konsole.Window.newSession");
    const auto digits = created.find_first_of("0123456789");
    ASSERT_NE(digits, std::string::npos) << created;
    const std::string tab = created.substr(digits, created.find_first_not_of("0123456789", digits) - digits);
    call("/Sessions/" + tab, "org.kde.konsole.Session.runCommand", {"vim -u NONE -i NONE -N + " + file.string()});
    // Switched to by keys, as a user does: the display's focus follows them.
    call("/Windows/1", "org.kde.konsole.Window.setCurrentSession", {"1"});
    ASSERT_EQ(runTool({"xdotool", "key", "ctrl+Page_Down"}), 0);
    ASSERT_TRUE(turnUntil([&] { return konsole->focusedText().value_or("").find("parser → lexer") != std::string::npos; }, 20))
        << konsole->focusedText().value_or("?");
    // The first tab in front again, the line typed there.
    ASSERT_EQ(runTool({"xdotool", "key", "ctrl+Page_Up"}), 0);
    ASSERT_TRUE(turnUntil([&] { return konsole->focusedText().value_or("").find("parser → lexer") == std::string::npos; }, 20));
    ASSERT_NO_FATAL_FAILURE(rewriteTypedLine("typed line, vim in a tab behind"));

    // vim's tab in front, in insert mode: nothing selected, no key, and Escape after the refusal
    // is vim's (it leaves insert mode, so ":wq" saves the file as it was).
    ASSERT_EQ(runTool({"xdotool", "key", "ctrl+Page_Down"}), 0);
    ASSERT_TRUE(turnUntil([&] { return konsole->focusedText().value_or("").find("parser → lexer") != std::string::npos; }, 20));
    ASSERT_EQ(runTool({"xdotool", "key", "G", "i"}), 0);
    ASSERT_TRUE(turnUntil([&] { return konsole->focusedText().value_or("").find("-- INSERT --") != std::string::npos; }, 10));
    panel->dismiss();  // the earlier run's panel, closed as a click elsewhere closes it
    const auto refused = doubleTapAndSettle();
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    ASSERT_EQ(runTool({"xdotool", "key", "Escape"}), 0);
    ASSERT_TRUE(konsole->type(":wq"));
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    ASSERT_TRUE(turnUntil([&] { return konsole->focusedText().value_or("").find("parser → lexer") == std::string::npos; }, 20));
    const std::string kept = readWhole(file.string());
    report("vim box diagram, tab in front", kept == diagram ? "no (file kept)" : "file changed", "none", refused);
    EXPECT_EQ(kept, diagram);
}

// The typed line below the first row, and wrapped over rows: the selection and the cursor are
// both read in cells of the screen, and a wrapped line reads as one line, as PRIMARY holds it.
struct KonsoleLineCase {
    const char* name;
    std::string before;  // a command entered first, or none
    std::string typed;
    std::string rewrite;
};

class LiveKonsoleLine : public LiveKonsoleRewrite, public ::testing::WithParamInterface<KonsoleLineCase> {};

TEST_P(LiveKonsoleLine, IsRewrittenInPlace) {
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open());
    if (!c.before.empty()) ASSERT_NO_FATAL_FAILURE(enter(c.before));
    ASSERT_NO_FATAL_FAILURE(typeAtPrompt(c.typed));
    ASSERT_NO_FATAL_FAILURE(select(c.typed, "$ "));
    standIn->scriptRewrite(Reply::answer({c.rewrite}));
    const double ms = doubleTapAndSettle();
    ASSERT_EQ(standIn->countRequests("v1/rewrite"), 1u);
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls) << "\n" << log();
    const std::string entered = promptLineAsEntered();
    report(c.name, "history \"" + entered + "\"", "none", ms);
    EXPECT_EQ(entered, "#" + c.rewrite) << kInPlaceRule;
    EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
}

const std::string kLong = kSentence + ", or on friday morning if the whole team can make it then, since the review of the "
                                      "quarterly plan has moved to thursday and most of us would rather not miss it either";
const std::string kLongRewrite = "Can we move the weekly sync to Thursday afternoon, or Friday morning if the whole team "
                                 "can make it? The quarterly plan review moved to Thursday, and most of us would rather "
                                 "not miss it.";

INSTANTIATE_TEST_SUITE_P(Cases, LiveKonsoleLine,
                         ::testing::Values(KonsoleLineCase{"row_3", "echo hi", kSentence, kRewrite},
                                           KonsoleLineCase{"two_line_prompt", "PS1='~/notes on main\\n$ '", kSentence,
                                                           kRewrite},
                                           KonsoleLineCase{"wrapped", "", kLong, kLongRewrite}),
                         [](const auto& info) { return std::string(info.param.name); });

// nano, started from the shell, showing a file whose line starts "# ": the line reads as a
// prompt's, but nano is the terminal's foreground, so it gets no key and the rewrite goes to the
// clipboard.
TEST_F(LiveKonsoleRewrite, AnEditorsLineIsLeftAloneWithTheRewriteOnTheClipboard) {
    if (!fs::exists("/usr/bin/nano")) GTEST_SKIP() << "nano is not installed (scripts/setup)";
    const auto file = dir / "notes.md";
    std::ofstream(file) << "# " << kSentence << "\n";
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enter("nano --ignorercfiles +1,60 " + file.string()));
    ASSERT_NO_FATAL_FAILURE(select(kSentence, "# "));
    double ms = 0;
    ASSERT_NO_FATAL_FAILURE(rewriteSentence(ms));
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    EXPECT_NE(log().find("  ✗ no key sent to the terminal — nano (an editor) runs in the terminal's foreground"), std::string::npos)
        << log();
    const std::string shown = konsole->screenText().value_or("");
    const bool unchanged = shown.find("# " + kSentence) != std::string::npos && shown.find("Modified") == std::string::npos;
    report("nano, a line starting \"# \"", unchanged ? "no (the line as it was)" : "the line changed", "none", ms);
    EXPECT_TRUE(unchanged) << shown << kInPlaceRule;
    EXPECT_EQ(xclipOut("UTF8_STRING"), kRewrite) << kInPlaceRule;
    // nano leaves without saving anything.
    ASSERT_EQ(runTool({"xdotool", "key", "ctrl+x"}), 0);
    EXPECT_EQ(readWhole(file.string()), "# " + kSentence + "\n");
}

// A full-screen program's input box, typed into with nothing selected, while another accessibility
// client reads the screen every 50 ms: the program gets one BackSpace a character of the draft and
// the rewrite in one paste, nothing else.
TEST_F(LiveKonsoleRewrite, AFullScreenProgramsBoxIsClearedExactlyWhileAnotherClientReads) {
    const auto bytes = dir / "bytes";
    ASSERT_NO_FATAL_FAILURE(open({BYTE_BOX, bytes.string()}));
    ASSERT_TRUE(turnUntil([&] { return konsole->screenText().value_or("").find("╰") != std::string::npos; }, 20))
        << konsole->screenText().value_or("?");
    const auto poller = BackgroundTool::start({SCREEN_POLLER, std::to_string(konsole->pid())});
    ASSERT_TRUE(konsole->type(kSentence));
    ASSERT_TRUE(turnUntil([&] { return readWhole(bytes.string()) == kSentence; }, 10)) << readWhole(bytes.string());
    double ms = 0;
    ASSERT_NO_FATAL_FAILURE(rewriteSentence(ms));
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
    turnUntil([] { return false; }, 1);  // a key on its way arrives meanwhile
    const std::string got = readWhole(bytes.string());
    const std::string cleared = kSentence + std::string(kSentence.size(), '\x7f');
    EXPECT_EQ(got, cleared + "\x1b[200~" + kRewrite + "\x1b[201~") << ::testing::PrintToString(got);
    const bool shown = konsole->screenText().value_or("").find("│ > " + kRewrite) != std::string::npos;
    EXPECT_TRUE(shown) << konsole->screenText().value_or("?");
    EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    std::string stray = got;
    for (const std::string& expected : {cleared, "\x1b[200~" + kRewrite + "\x1b[201~"})
        if (stray.starts_with(expected)) stray.erase(0, expected.size());
    report("full-screen box, read every 50 ms", shown ? "yes" : "no", stray.empty() ? "none" : ::testing::PrintToString(stray), ms);
}

}  // namespace
}  // namespace scrivlet::live
