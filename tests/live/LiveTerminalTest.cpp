// Terminals on a private desktop, with the session wired as the application wires it and the
// service stand-in scripted with the rewrite. In a VTE terminal (xfce4-terminal): a selected
// typed bash line is rewritten in place (the shell's history holds the rewrite alone), also under
// output that scrolled off the top, wrapped over rows and under a two-line prompt; a selection in
// earlier output, and a line of a program started from the shell that reads like a prompt's, are
// left as they are with the rewrite on the clipboard; the input box
// of a full-screen program of the test's own, which logs every byte it gets, is cleared by exactly
// as many BackSpaces as it held while another accessibility client reads the screen every 50 ms;
// with nothing selected, a table printed above the prompt and a diagram in vim read as boxes but
// take no key, and the Escape pressed after that refusal is vim's; and no ^C reaches a shell or a
// program. xterm is refused at once.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "LiveSession.h"
#include "core/text/Unicode.h"
#include "desktop/fields/TUIInput.h"
#include "platform/Workspace.h"

namespace scrivlet::live {
namespace {

using proxy::Reply;
namespace fs = std::filesystem;

const std::string kPrompt = "user@host:~$ ";
const std::string kDraft = "can we move the weekly sync to thursday afternoon instead";
const std::string kRewrite = "Can we move the weekly sync to Thursday afternoon instead?";
const std::string kUsersClipboard = "the user's own clipboard";

class LiveTerminals : public LiveSession {
protected:
    LiveTerminals() : LiveSession("live_terminal") {}

    void SetUp() override {
        LiveSession::SetUp();
        clipboard = xclipIn("UTF8_STRING", kUsersClipboard);
    }

    void TearDown() override {
        poller.reset();
        terminal.reset();
        if (server > 0) ::kill(server, SIGTERM);
        clipboard.reset();
        LiveSession::TearDown();
    }

    // The terminal started with its command, in front, with its screen element.
    void startTerminal(std::vector<std::string> command) {
        terminal = BackgroundTool::start(std::move(command));
        ASSERT_TRUE(terminal);
        ASSERT_TRUE(turnUntil(
            [&] {
                const auto front = platform::Workspace::current()->frontmost();
                return front && front->pid == terminal->pid();
            },
            30));
    }
    void startXfceTerminal(const std::vector<std::string>& program) {
        std::vector<std::string> command{"xfce4-terminal", "--disable-server", "--geometry=100x30", "-x"};
        command.insert(command.end(), program.begin(), program.end());
        ASSERT_NO_FATAL_FAILURE(startTerminal(command));
        const auto app = accessibility()->application(terminal->pid());
        ASSERT_TRUE(turnUntil([&] { return (screen = accessibility()->focusedElement(app)) && !screen->isNull(); }, 30));
    }
    // A bash of its own: private history file, a prompt of known text, interrupts noted in a file.
    void startShell(const std::string& firstOutput = "", const std::string& promptAbove = "") {
        const auto rc = dir / "bashrc";
        std::ofstream(rc) << "HISTFILE='" << (dir / "history").string() << "'\nHISTSIZE=100\nPROMPT_COMMAND='history -a'\n"
                          << "PS1='" << (promptAbove.empty() ? "" : promptAbove + "\\n") << kPrompt << "'\ntrap 'echo INT >> \"" << (dir / "interrupted").string() << "\"' INT\n"
                          << (firstOutput.empty() ? "" : "echo '" + firstOutput + "'\n");
        ASSERT_NO_FATAL_FAILURE(startXfceTerminal({"bash", "--noprofile", "--rcfile", rc.string(), "-i"}));
        ASSERT_TRUE(turnUntil([&] { return screenText().find(kPrompt) != std::string::npos; }, 20)) << screenText();
    }
    // A terminal of one family in front, running a bash of the test's own (as startShell's) that
    // logs every byte it reads from its terminal to `bytesFile()`. gnome-terminal's window belongs
    // to its server, which the session bus starts as the desktop does; it is ended afterwards.
    void startFamilyShell(const std::string& family) {
        const auto rc = dir / "bashrc";
        std::ofstream(rc) << "unset LD_PRELOAD PTY_LOG\nHISTFILE='" << (dir / "history").string()
                          << "'\nHISTSIZE=100\nPROMPT_COMMAND='history -a'\nPS1='" << kPrompt
                          << "'\ntrap 'echo INT >> \"" << (dir / "interrupted").string() << "\"' INT\n";
        const std::vector<std::string> shell{"env", "LD_PRELOAD=" + std::string(PTY_LOG_LIBRARY),
                                             "PTY_LOG=" + bytesFile().string(), "bash", "--noprofile", "--rcfile",
                                             rc.string(), "-i"};
        std::vector<std::string> command;
        if (family == "xfce4-terminal") command = {"xfce4-terminal", "--disable-server", "--geometry=100x30", "-x"};
        if (family == "gnome-terminal") command = {"gnome-terminal", "--geometry=100x30", "--"};
        if (family == "Terminator") command = {"terminator", "--no-dbus", "--geometry=900x600+0+0", "-x"};
        ASSERT_FALSE(command.empty()) << family;
        command.insert(command.end(), shell.begin(), shell.end());
        terminal = BackgroundTool::start(command);
        ASSERT_TRUE(terminal);
        const auto ownPid = platform::Workspace::current()->ownPid();
        ASSERT_TRUE(turnUntil(
            [&] {
                const auto front = platform::Workspace::current()->frontmost();
                if (!front || front->pid == ownPid || !front->terminalFamily) return false;
                terminalPid = front->pid;
                return true;
            },
            60));
        if (terminalPid != terminal->pid()) server = terminalPid;
        const auto app = accessibility()->application(terminalPid);
        ASSERT_TRUE(turnUntil([&] { return (screen = accessibility()->focusedElement(app)) && !screen->isNull(); }, 30));
        ASSERT_TRUE(turnUntil([&] { return screenText().find(kPrompt) != std::string::npos; }, 20)) << screenText();
    }
    fs::path bytesFile() const { return dir / "pty-bytes"; }
    std::string screenText() { return screen ? accessibility()->string(*screen, "AXValue").value_or("") : ""; }
    // Drags over the last showing of the text on the screen, as the user selects it.
    void select(const std::string& text) {
        const std::string all = screenText();
        const auto at = all.rfind(text);
        ASSERT_NE(at, std::string::npos) << all;
        const std::size_t from = scrivlet::text::utf16Offset(all, at);
        const std::size_t to = from + scrivlet::text::utf16Length(text);
        const auto first = accessibility()->boundsForRange(*screen, {from, 1});
        const auto last = accessibility()->boundsForRange(*screen, {to - 1, 1});
        ASSERT_TRUE(first && last);
        const auto x = [](double v) { return std::to_string(static_cast<int>(v)); };
        ASSERT_EQ(runTool({"xdotool", "mousemove", x(first->x + 1), x(first->y + first->height / 2), "mousedown", "1",
                           "mousemove", x(last->x + last->width / 2 + 1), x(last->y + last->height / 2), "sleep", "0.1",
                           "mousemove", x(last->x + last->width - 1), x(last->y + last->height / 2), "mouseup", "1"}),
                  0);
        ASSERT_TRUE(turnUntil([&] { return xclipOut("UTF8_STRING", "primary") == text; }, 5))
            << xclipOut("UTF8_STRING", "primary").value_or("?");
    }
    // Double-taps the right Control (again while nothing fired) and waits for the panel's verdict;
    // the seconds it took.
    double trigger() {
        const auto start = std::chrono::steady_clock::now();
        const std::size_t fired = occurrences(log(), "trigger fired");
        const auto tap = [] {
            const bool ran = doubleTapRightControl();
            EXPECT_TRUE(ran) << "the key tool failed";
            return ran;
        };
        tapUntilHeard(tap, [&] { return occurrences(log(), "trigger fired") > fired; }, turnUntil);
        EXPECT_TRUE(turnUntil([&] { return panel->visible && panel->phase.kind != PanelPhase::Kind::working; }, 60))
            << ::testing::PrintToString(panel->calls);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void settle() {
        EXPECT_TRUE(turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30));
    }
    // The history's last entry after Alt+# put the line there as a comment.
    // A command typed before it is there already: the comment is the line that comes after them.
    std::string commentedLine() {
        const auto lines = [&] {
            std::vector<std::string> out;
            std::ifstream in(dir / "history");
            for (std::string line; std::getline(in, line);) out.push_back(line);
            return out;
        };
        const std::size_t before = lines().size();
        EXPECT_EQ(runTool({"xdotool", "key", "alt+numbersign"}), 0);
        std::vector<std::string> now;
        turnUntil([&] { return (now = lines()).size() > before; }, 60);
        return now.size() > before ? now.back() : std::string("(nothing came after the " + std::to_string(before) + " lines before)");
    }
    // One row of the measured table: terminal, case, written in place, stray keys, clipboard, PRIMARY,
    // seconds from the double tap to the panel's verdict, and the panel's message.
    void report(const char* terminalName, const char* what, bool rewritten, const std::string& stray, double seconds) {
        std::printf("| %s | %s | %s | %s | %s | %s | %.2f s | %s |\n", terminalName, what, rewritten ? "yes" : "no",
                    stray.c_str(), ::testing::PrintToString(xclipOut("UTF8_STRING").value_or("?")).c_str(),
                    ::testing::PrintToString(xclipOut("UTF8_STRING", "primary").value_or("?")).c_str(), seconds,
                    panel->phase.text.empty() ? "(done)" : panel->phase.text.c_str());
    }
    std::string interrupts() { return fs::exists(dir / "interrupted") ? "^C" : "none"; }

    std::unique_ptr<BackgroundTool> clipboard;
    std::unique_ptr<BackgroundTool> terminal;
    std::unique_ptr<BackgroundTool> poller;
    std::optional<platform::AXElement> screen;
    pid_t terminalPid = 0;
    pid_t server = 0;  // a terminal's server the session bus started for the test
};

// The typed line wherever it stands: on the first rows of a new window, under output that has
// scrolled off the top (where the terminal reports an empty selection range), wrapped over rows,
// under a prompt of two lines.
struct TypedLineCase {
    const char* name;
    std::string before;       // a command entered first, or none
    std::string lastOutput;   // the last line it prints
    std::string promptAbove;  // the first line of a two-line prompt, or none
    std::string draft;        // what follows "echo "
    std::string rewrite;
};

class LiveTypedLine : public LiveTerminals, public ::testing::WithParamInterface<TypedLineCase> {};

TEST_P(LiveTypedLine, IsRewrittenInPlace) {
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startShell("", c.promptAbove));
    if (!c.before.empty()) {
        ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", c.before + "\n"}), 0);
        // The prompt again after the command's output.
        ASSERT_TRUE(turnUntil(
            [&] {
                const std::string shown = screenText();
                const auto at = shown.rfind("\n" + c.lastOutput + "\n");
                return at != std::string::npos && shown.find("user@host:~$", at) != std::string::npos;
            },
            10))
            << screenText();
    }
    standIn->scriptRewrite(Reply::answer({"echo " + c.rewrite}));
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", "echo " + c.draft}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find(c.draft) != std::string::npos; }, 10));
    ASSERT_NO_FATAL_FAILURE(select("echo " + c.draft));
    const double seconds = trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls) << "\n" << log();
    EXPECT_NE(log().find("  terminal family: Linux terminals on VTE"), std::string::npos);
    EXPECT_NE(log().find("  the line reads the rewrite where the draft was"), std::string::npos);
    settle();
    EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    EXPECT_EQ(xclipOut("UTF8_STRING", "primary"), "echo " + c.draft);
    EXPECT_EQ(commentedLine(), "#echo " + c.rewrite);
    report("xfce4-terminal", c.name, true, interrupts(), seconds);
    EXPECT_FALSE(fs::exists(dir / "interrupted"));
}

const std::string kLongDraft = kDraft + ", or friday morning if the whole team can make it then";
const std::string kLongRewrite = kRewrite + " Or Friday morning, if the whole team can make it then?";

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveTypedLine,
    ::testing::Values(TypedLineCase{"typed_line", "", "", "", kDraft, kRewrite},
                      TypedLineCase{"row_3", "echo hi", "hi", "", kDraft, kRewrite},
                      TypedLineCase{"typed_line_after_output", "seq 1 40", "40", "", kDraft, kRewrite},
                      TypedLineCase{"wrapped_after_output", "seq 1 40", "40", "", kLongDraft, kLongRewrite},
                      TypedLineCase{"two_line_prompt", "seq 1 40", "40", "~/notes on main", kDraft, kRewrite}),
    [](const auto& info) { return std::string(info.param.name); });

// A program started from the shell shows a line starting "# " with its cursor at the end, as an
// editor shows a Markdown heading: the line reads as a prompt's, but no shell is in the
// terminal's foreground, so the program gets no key and the rewrite goes to the clipboard.
TEST_F(LiveTerminals, AnEditorsLineIsLeftAloneWithTheRewriteOnTheClipboard) {
    const auto bytes = dir / "bytes";
    ASSERT_NO_FATAL_FAILURE(startShell());
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", std::string(BYTE_BOX) + " " + bytes.string() + " '# " + kDraft + "'\n"}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find("byte box: notes.md") != std::string::npos; }, 20)) << screenText();
    ASSERT_NO_FATAL_FAILURE(select(kDraft));
    const double seconds = trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls) << "\n" << log();
    EXPECT_EQ(panel->phase.text,
              WriteFailure::keysWithheld("byte_box (a program) runs in the terminal's foreground").errorDescription());
    EXPECT_NE(log().find("  ✗ no key sent to the terminal — byte_box (a program) runs in the terminal's foreground"),
              std::string::npos)
        << log();
    settle();
    turnUntil([] { return false; }, 1);  // a key on its way arrives meanwhile
    const std::string got = readWhole(bytes.string());
    EXPECT_EQ(got, "") << "bytes the program got: " << ::testing::PrintToString(got);
    EXPECT_EQ(xclipOut("UTF8_STRING"), kRewrite);
    EXPECT_NE(screenText().find("# " + kDraft), std::string::npos) << screenText();
    report("xfce4-terminal", "an editor's line", false, got.empty() ? "none" : ::testing::PrintToString(got), seconds);
}

// python3's prompt ">>> " with a line typed after it: it reads as a shell's, but python3 is the
// terminal's foreground, so the line is left as it is (no BackSpace took any of it).
TEST_F(LiveTerminals, APythonLineIsLeftAloneWithTheRewriteOnTheClipboard) {
    ASSERT_NO_FATAL_FAILURE(startShell());
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", "/usr/bin/python3 -q\n"}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find(">>>") != std::string::npos; }, 20)) << screenText();
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", kDraft}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find(">>> " + kDraft) != std::string::npos; }, 10)) << screenText();
    ASSERT_NO_FATAL_FAILURE(select(kDraft));
    const double seconds = trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls) << "\n" << log();
    EXPECT_NE(log().find("  ✗ no key sent to the terminal — python3 (a program) runs in the terminal's foreground"),
              std::string::npos)
        << log();
    settle();
    EXPECT_EQ(xclipOut("UTF8_STRING"), kRewrite);
    const bool kept = screenText().find(">>> " + kDraft) != std::string::npos;
    EXPECT_TRUE(kept) << screenText();
    report("xfce4-terminal", "python3's line", false, kept ? "none" : "the line changed", seconds);
}

// Nothing selected at a shell with a typed line: nothing is asked, no key reaches the shell and
// the line is still there.
TEST_F(LiveTerminals, NothingSelectedAsksNothingAndSendsNoKey) {
    ASSERT_NO_FATAL_FAILURE(startShell());
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", "echo " + kDraft}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find(kDraft) != std::string::npos; }, 10));
    const double seconds = trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    EXPECT_TRUE(panel->phase.text.starts_with("No selection the terminal can read.")) << panel->phase.text;
    settle();
    EXPECT_EQ(standIn->countRequests("v1/rewrite"), 0u);
    EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    EXPECT_EQ(commentedLine(), "#echo " + kDraft);
    report("xfce4-terminal", "nothing selected", false, interrupts(), seconds);
    EXPECT_FALSE(fs::exists(dir / "interrupted"));
}

// A one-row table a command printed, the typed line below it, nothing selected: the table reads
// as a box, but a shell at its prompt takes no key and the panel says so.
TEST_F(LiveTerminals, ABoxTableAboveThePromptTakesNoKey) {
    const auto table = dir / "table.txt";
    std::ofstream(table) << "┌────────┬──────────────┐\n│ id     │ name         │\n└────────┴──────────────┘\n";
    ASSERT_NO_FATAL_FAILURE(startShell());
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", "seq 1 40; cat " + table.string() + "\n"}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find("└") != std::string::npos; }, 20)) << screenText();
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", "echo " + kDraft}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find(kDraft) != std::string::npos; }, 10));
    const double seconds = trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls) << "\n" << log();
    EXPECT_NE(panel->phase.text.find("bash (a shell at its prompt) runs in the terminal's foreground"), std::string::npos)
        << panel->phase.text;
    settle();
    EXPECT_EQ(standIn->countRequests("v1/rewrite"), 0u);
    EXPECT_EQ(commentedLine(), "#echo " + kDraft);
    report("xfce4-terminal", "box table above the prompt", false, interrupts(), seconds);
    EXPECT_FALSE(fs::exists(dir / "interrupted"));
}

// vim in insert mode on a file that ends in a box diagram: no key reaches vim, and the Escape
// pressed after the refusal is vim's (it leaves insert mode, so ":wq" saves and quits instead of
// going into the file as text).
TEST_F(LiveTerminals, AnEditorsBoxDiagramTakesNoKeyAndEscapeAfterTheRefusalIsTheEditors) {
    const auto file = dir / "design.md";
    std::string content;
    for (int i = 1; i <= 40; ++i) content += "line " + std::to_string(i) + " of the design\n";
    content += "┌──────────────┐\n│ lexer parser │\n└──────────────┘\n";
    std::ofstream(file) << content;
    ASSERT_NO_FATAL_FAILURE(startShell());
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", "vim -u NONE -i NONE -N '+normal! 43Gzbk' +startinsert! " + file.string() + "\n"}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find("-- INSERT --") != std::string::npos; }, 20)) << screenText();
    // The diagram at the bottom of vim's window, right above its mode line: it reads as a box.
    ASSERT_TRUE(turnUntil([&] { return TUIInput::hasInputBox(screenText()); }, 10)) << screenText();
    const double seconds = trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls) << "\n" << log();
    EXPECT_NE(panel->phase.text.find("(an editor) runs in the terminal's foreground"), std::string::npos) << panel->phase.text;
    ASSERT_TRUE(panel->visible);
    ASSERT_EQ(runTool({"xdotool", "key", "Escape"}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find("-- INSERT --") == std::string::npos; }, 10)) << screenText();
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", ":wq\n"}), 0);
    // vim's screen gives way to the shell's once it quits.
    EXPECT_TRUE(turnUntil([&] { return screenText().find("line 40 of the design") == std::string::npos; }, 20)) << screenText();
    settle();
    std::ifstream in(file);
    std::stringstream now;
    now << in.rdbuf();
    EXPECT_EQ(now.str(), content) << "the file as vim saved it";
    EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    report("xfce4-terminal", "vim with a box diagram, Escape after", false, now.str() == content ? "none" : "the file changed",
           seconds);
}

// Box-drawn text at the bottom of what a multiplexer, an editor or a pager shows, nothing
// selected: refused, naming the program, and not one key sent; the typed line, the file and the
// pager stay as they were.
struct BoxScreenCase {
    const char* name;
    std::string start;    // typed at the shell, with Return
    std::string typed;    // typed after the box shows, without Return
    std::string blocker;  // what the refusal names
    std::string leave;    // the key that ends the program; none: the multiplexer's server is ended
};

class LiveBoxScreen : public LiveTerminals, public ::testing::WithParamInterface<BoxScreenCase> {};

TEST_P(LiveBoxScreen, TakesNoKey) {
    const auto& c = GetParam();
    std::string content;
    for (int i = 1; i <= 60; ++i) content += "line " + std::to_string(i) + " of the design\n";
    content += "┌──────────────┐\n│ lexer parser │\n└──────────────┘\n";
    std::ofstream(dir / "design.md") << content;
    std::ofstream(dir / "table.txt") << "┌────────┬──────────────┐\n│ id     │ name         │\n└────────┴──────────────┘\n";
    ASSERT_NO_FATAL_FAILURE(startShell());
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", "cd " + (dir / "").string() + "; " + c.start + "\n"}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find("└") != std::string::npos; }, 20)) << screenText();
    if (!c.typed.empty()) {
        ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", c.typed}), 0);
        ASSERT_TRUE(turnUntil([&] { return screenText().find(c.typed) != std::string::npos; }, 10)) << screenText();
    }
    const std::string before = screenText();
    const double seconds = trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls) << "\n" << log();
    EXPECT_NE(panel->phase.text.find(c.blocker), std::string::npos) << panel->phase.text;
    settle();
    const bool keySent = log().find("trail: sent") != std::string::npos;
    EXPECT_FALSE(keySent) << log();
    const bool kept = screenText() == before;
    EXPECT_TRUE(kept) << screenText();
    if (c.leave.empty()) {
        ASSERT_EQ(runTool({"tmux", "-L", "boxes", "kill-server"}), 0);
    } else {
        ASSERT_EQ(runTool({"xdotool", "key", c.leave}), 0);
        // Left unchanged, the program quits without asking.
        EXPECT_TRUE(turnUntil([&] { return screenText().find("lexer parser") == std::string::npos; }, 10)) << screenText();
    }
    std::ifstream in(dir / "design.md");
    std::stringstream now;
    now << in.rdbuf();
    EXPECT_EQ(now.str(), content);
    report("xfce4-terminal", c.name, false, keySent ? "keys sent" : "none", seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveBoxScreen,
    ::testing::Values(
        BoxScreenCase{"tmux_three_panes", "tmux -L boxes -f /dev/null new-session 'bash --norc' \\; split-window -v 'bash --norc' \\; split-window -v 'cat table.txt; exec bash --norc'",
                      "echo " + kDraft, "(a terminal multiplexer)", ""},
        BoxScreenCase{"nano_box_diagram", "nano --ignorercfiles +62 design.md", "", "(an editor)", "ctrl+x"},
        BoxScreenCase{"less_box_diagram", "less +G design.md", "", "(a pager)", "q"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveTerminals, EscPutsTheTypedLineBack) {
    ASSERT_NO_FATAL_FAILURE(startShell());
    standIn->scriptRewrite(Reply::answer({"echo " + kRewrite}));
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", "echo " + kDraft}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find(kDraft) != std::string::npos; }, 10));
    ASSERT_NO_FATAL_FAILURE(select("echo " + kDraft));
    trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls);
    ASSERT_EQ(runTool({"xdotool", "key", "Escape"}), 0);
    EXPECT_TRUE(turnUntil([&] { return !panel->visible && !rewriter->session(); }, 10));
    settle();
    EXPECT_NE(log().find("  terminal undo: restored=true"), std::string::npos);
    EXPECT_EQ(commentedLine(), "#echo " + kDraft);
    EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    EXPECT_FALSE(fs::exists(dir / "interrupted"));
}

// Two windows of one terminal process: after an in-place rewrite in the first, the user brings
// the second in front with the pointer (no key, so the panel stays). Tab there completes the
// second window's command, and Escape there undoes nothing in the first: both keys are the second
// window's.
TEST_F(LiveTerminals, TabAndEscapeInAnotherWindowOfTheTerminalAreThatWindows) {
    ASSERT_NO_FATAL_FAILURE(startShell());
    const auto workspace = platform::Workspace::current();
    const auto first = workspace->frontWindow();
    ASSERT_TRUE(first);
    ASSERT_EQ(runTool({"xdotool", "key", "ctrl+shift+n"}), 0);
    std::optional<std::uint64_t> second;
    ASSERT_TRUE(turnUntil([&] { return (second = workspace->frontWindow()) && second != first; }, 30));
    const auto app = accessibility()->application(terminal->pid());
    const auto focusedText = [&] {
        const auto focused = app ? accessibility()->focusedElement(app) : std::nullopt;
        return focused ? accessibility()->string(*focused, "AXValue").value_or("") : std::string();
    };
    ASSERT_TRUE(turnUntil([&] { return focusedText().find_first_of("$#") != std::string::npos; }, 20)) << focusedText();  // its prompt
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", "ech"}), 0);
    const auto inFront = [&](const std::optional<std::uint64_t>& window) {
        ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", std::to_string(*window)}), 0);
        ASSERT_TRUE(turnUntil([&] { return workspace->frontWindow() == window; }, 10));
    };
    // A rewrite in the first window, the typed line selected; `seconds` the tap to the verdict.
    double seconds = 0;
    const auto rewriteInFirst = [&](const std::string& typed, const std::string& rewrite) {
        ASSERT_NO_FATAL_FAILURE(inFront(first));
        standIn->scriptRewrite(Reply::answer({rewrite}));
        ASSERT_NO_FATAL_FAILURE(select(typed));
        seconds = trigger();
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls) << "\n" << log();
        settle();
        ASSERT_NO_FATAL_FAILURE(inFront(second));
        ASSERT_TRUE(panel->visible) << "the pointer closed no panel";
    };
    ASSERT_NO_FATAL_FAILURE(inFront(first));
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", "echo " + kDraft}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find(kDraft) != std::string::npos; }, 10));
    ASSERT_NO_FATAL_FAILURE(rewriteInFirst("echo " + kDraft, "echo " + kRewrite));
    ASSERT_EQ(runTool({"xdotool", "key", "Tab"}), 0);
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", "second window"}), 0);
    const bool completed = turnUntil([&] { return focusedText().find("echo second window") != std::string::npos; }, 10);
    EXPECT_TRUE(completed) << focusedText() << "\n" << log();

    const std::string again = "echo Can we instead move the weekly sync to Thursday afternoon?";
    ASSERT_NO_FATAL_FAILURE(rewriteInFirst("echo " + kRewrite, again));
    ASSERT_EQ(runTool({"xdotool", "key", "Escape"}), 0);
    settle();
    EXPECT_EQ(log().find("captured esc"), std::string::npos) << log();
    ASSERT_NO_FATAL_FAILURE(inFront(first));
    const std::string line = commentedLine();
    EXPECT_EQ(line, "#" + again) << "the first window's rewrite stands";
    report("xfce4-terminal", "Tab and Escape in a second window", completed && line == "#" + again, interrupts(), seconds);
}

TEST_F(LiveTerminals, ASelectionInEarlierOutputIsLeftAloneWithTheRewriteOnTheClipboard) {
    ASSERT_NO_FATAL_FAILURE(startShell(kDraft));
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", "echo please ship it"}), 0);
    ASSERT_TRUE(turnUntil([&] { return screenText().find("please ship it") != std::string::npos; }, 10));
    ASSERT_NO_FATAL_FAILURE(select(kDraft));
    const double seconds = trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    EXPECT_EQ(panel->phase.text, WriteFailure::notInPlace().errorDescription());
    settle();
    EXPECT_EQ(xclipOut("UTF8_STRING"), kRewrite);
    EXPECT_EQ(xclipOut("UTF8_STRING", "primary"), kDraft);
    EXPECT_EQ(commentedLine(), "#echo please ship it");
    report("xfce4-terminal", "selection in output", false, interrupts(), seconds);
    EXPECT_FALSE(fs::exists(dir / "interrupted"));
}

TEST_F(LiveTerminals, AFullScreenProgramsBoxIsClearedExactlyWhileAnotherClientReads) {
    const auto bytes = dir / "bytes";
    ASSERT_NO_FATAL_FAILURE(startXfceTerminal({BYTE_BOX, bytes.string()}));
    ASSERT_TRUE(turnUntil([&] { return screenText().find("╰") != std::string::npos; }, 20)) << screenText();
    poller = BackgroundTool::start({SCREEN_POLLER, std::to_string(terminal->pid())});
    standIn->scriptRewrite(Reply::answer({kRewrite}));
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", kDraft}), 0);
    ASSERT_TRUE(turnUntil([&] { return readWhole(bytes.string()) == kDraft; }, 10)) << readWhole(bytes.string());
    const double seconds = trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls) << "\n" << log();
    settle();
    // Every byte the program got: the typed draft, one BackSpace for each of its characters, and
    // the rewrite in a bracketed paste; nothing else.
    const std::string got = readWhole(bytes.string());
    EXPECT_EQ(got, kDraft + std::string(kDraft.size(), '\x7f') + "\x1b[200~" + kRewrite + "\x1b[201~")
        << ::testing::PrintToString(got);
    EXPECT_NE(screenText().find("│ > " + kRewrite), std::string::npos) << screenText();
    EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    std::string stray = got;
    for (const std::string& expected : {kDraft, std::string(kDraft.size(), '\x7f'), "\x1b[200~" + kRewrite + "\x1b[201~"})
        if (stray.starts_with(expected)) stray.erase(0, expected.size());
    report("xfce4-terminal", "full-screen box", screenText().find("│ > " + kRewrite) != std::string::npos, stray.empty() ? "none" : ::testing::PrintToString(stray), seconds);
}

// Each terminal family with a typed bash line, selected as people select it, every byte the
// shell reads from its terminal logged: with nothing selected no key arrives (no ^C: Terminator
// passes its copy key on like Konsole); a line swept past its end and a triple-clicked line are
// the typed line, rewritten in place with only the typed words sent to the model; part of the line
// is left as it is, and the message says it is not the whole line.
enum class Selected { nothing, sweptLine, tripleClicked, partOfLine };

struct FamilyCase {
    const char* terminal;
    Selected selected;
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.terminal << " " << static_cast<int>(c.selected); }

std::string familyCaseName(const ::testing::TestParamInfo<FamilyCase>& info) {
    std::string name = info.param.terminal;
    std::erase(name, '-');
    std::erase(name, '4');
    switch (info.param.selected) {
        case Selected::nothing: return name + "_nothing_selected";
        case Selected::sweptLine: return name + "_swept_line";
        case Selected::tripleClicked: return name + "_triple_clicked";
        case Selected::partOfLine: return name + "_part_of_line";
    }
    return name;
}

// Bytes as a row shows them: a run of BackSpaces (0x7F) as its count, the rest escaped.
std::string shownBytes(const std::string& bytes) {
    std::string out, plain;
    for (std::size_t i = 0; i < bytes.size();) {
        if (bytes[i] != '\x7f') {
            plain += bytes[i++];
            continue;
        }
        const std::size_t from = i;
        while (i < bytes.size() && bytes[i] == '\x7f') ++i;
        if (!plain.empty()) out += ::testing::PrintToString(plain) + " ";
        plain.clear();
        out += std::to_string(i - from) + "×0x7F ";
    }
    if (!plain.empty() || out.empty()) out += ::testing::PrintToString(plain);
    return out;
}

class LiveTerminalFamilies : public LiveTerminals, public ::testing::WithParamInterface<FamilyCase> {
protected:
    // Where the character at the UTF-16 offset stands on the screen: its middle, as xdotool takes it.
    std::pair<std::string, std::string> at(std::size_t offset) {
        const auto box = accessibility()->boundsForRange(*screen, {offset, 1});
        EXPECT_TRUE(box);
        if (!box) return {"0", "0"};
        return {std::to_string(static_cast<int>(box->x + box->width / 2)),
                std::to_string(static_cast<int>(box->y + box->height / 2))};
    }
};

TEST_P(LiveTerminalFamilies, TheSelectionsPeopleMake) {
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startFamilyShell(c.terminal));
    const std::string typed = "echo " + kDraft;
    const std::string part = "thursday afternoon instead";
    const std::string partRewritten = "on " + part;
    standIn->scriptRewrite(Reply::answer({c.selected == Selected::partOfLine ? partRewritten : "echo " + kRewrite}));
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "15", typed}), 0);
    ASSERT_TRUE(turnUntil([&] { return readWhole(bytesFile().string()).ends_with(typed); }, 20))
        << ::testing::PrintToString(readWhole(bytesFile().string()));
    ASSERT_TRUE(turnUntil([&] { return screenText().find(typed) != std::string::npos; }, 10)) << screenText();
    const std::size_t typedBytes = readWhole(bytesFile().string()).size();
    const std::string shown = screenText();
    const std::size_t lineAt = scrivlet::text::utf16Offset(shown, shown.rfind(kPrompt + typed));
    const std::size_t typedAt = lineAt + scrivlet::text::utf16Length(kPrompt);
    const std::size_t typedEnd = typedAt + scrivlet::text::utf16Length(typed);
    switch (c.selected) {
        case Selected::nothing: break;
        case Selected::sweptLine: {
            // From the typed text's first character down to the row below: the line break is taken too.
            const auto [x0, y0] = at(typedAt);
            const auto [x1, y1] = at(typedEnd - 1);
            const auto box = accessibility()->boundsForRange(*screen, {typedEnd - 1, 1});
            ASSERT_TRUE(box);
            const std::string below = std::to_string(static_cast<int>(box->y + box->height * 1.6));
            ASSERT_EQ(runTool({"xdotool", "mousemove", x0, y0, "mousedown", "1", "mousemove", x1, y1, "sleep", "0.1",
                               "mousemove", x1, below, "sleep", "0.1", "mouseup", "1"}),
                      0);
            ASSERT_TRUE(turnUntil([&] { return xclipOut("UTF8_STRING", "primary").value_or("").starts_with(typed + "\n"); }, 5))
                << ::testing::PrintToString(xclipOut("UTF8_STRING", "primary").value_or("?"));
            break;
        }
        case Selected::tripleClicked: {
            const auto [x, y] = at(typedAt + 8);
            ASSERT_EQ(runTool({"xdotool", "mousemove", x, y, "click", "--repeat", "3", "--delay", "80", "1"}), 0);
            ASSERT_TRUE(turnUntil([&] { return xclipOut("UTF8_STRING", "primary").value_or("").starts_with(kPrompt + typed); }, 5))
                << ::testing::PrintToString(xclipOut("UTF8_STRING", "primary").value_or("?"));
            break;
        }
        case Selected::partOfLine: ASSERT_NO_FATAL_FAILURE(select(part)); break;
    }
    const std::string primary = xclipOut("UTF8_STRING", "primary").value_or("");
    const double seconds = trigger();
    settle();
    turnUntil([] { return false; }, 1);  // a key on its way arrives meanwhile
    const std::string got = readWhole(bytesFile().string()).substr(typedBytes);
    const bool inPlace = c.selected == Selected::sweptLine || c.selected == Selected::tripleClicked;
    EXPECT_EQ(got.find('\x03'), std::string::npos) << "a ^C reached the shell: " << ::testing::PrintToString(got);
    EXPECT_FALSE(fs::exists(dir / "interrupted")) << "a ^C reached the shell as an interrupt";
    if (inPlace) {
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::done)) << ::testing::PrintToString(panel->calls) << "\n" << log();
        // Only the typed words went to the model.
        const auto requests = standIn->requests("v1/rewrite");
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().body.find("user@host"), std::string::npos) << requests.back().body;
        EXPECT_NE(requests.back().body.find(kDraft), std::string::npos);
        // One BackSpace a character typed, then the rewrite pasted.
        EXPECT_EQ(static_cast<std::size_t>(std::count(got.begin(), got.end(), '\x7f')), typed.size())
            << ::testing::PrintToString(got);
        EXPECT_NE(got.find("echo " + kRewrite), std::string::npos) << ::testing::PrintToString(got);
        EXPECT_TRUE(turnUntil([&] { return screenText().find(kPrompt + "echo " + kRewrite) != std::string::npos; }, 10))
            << screenText();
        EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    } else {
        ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls) << "\n" << log();
        EXPECT_EQ(got, "") << ::testing::PrintToString(got);
        if (c.selected == Selected::nothing) {
            EXPECT_TRUE(panel->phase.text.starts_with("No selection the terminal can read.")) << panel->phase.text;
            EXPECT_EQ(standIn->countRequests("v1/rewrite"), 0u);
            EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
        } else {
            EXPECT_EQ(panel->phase.text, WriteFailure::notInPlace(WriteFailure::Left::notWholeLine).errorDescription());
            EXPECT_EQ(xclipOut("UTF8_STRING"), partRewritten);
        }
        EXPECT_NE(screenText().find(kPrompt + typed), std::string::npos) << screenText();
    }
    // A ^C the line discipline turns into an interrupt reaches the shell as a signal, not a byte.
    std::printf("| %s | %s | %s | %s | %s | %s | %.2f s | %s |\n", c.terminal, familyCaseName({c, 0}).c_str(),
                inPlace ? "yes" : "no", ::testing::PrintToString(primary).c_str(), shownBytes(got).c_str(),
                interrupts().c_str(),
                seconds, panel->phase.text.empty() ? "(done)" : panel->phase.text.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LiveTerminalFamilies,
    ::testing::Values(FamilyCase{"xfce4-terminal", Selected::nothing}, FamilyCase{"xfce4-terminal", Selected::sweptLine},
                      FamilyCase{"xfce4-terminal", Selected::tripleClicked}, FamilyCase{"xfce4-terminal", Selected::partOfLine},
                      FamilyCase{"gnome-terminal", Selected::nothing}, FamilyCase{"gnome-terminal", Selected::sweptLine},
                      FamilyCase{"gnome-terminal", Selected::tripleClicked}, FamilyCase{"gnome-terminal", Selected::partOfLine},
                      FamilyCase{"Terminator", Selected::nothing}, FamilyCase{"Terminator", Selected::sweptLine},
                      FamilyCase{"Terminator", Selected::tripleClicked}, FamilyCase{"Terminator", Selected::partOfLine}),
    familyCaseName);

// xterm, refused at once in each case: no rewrite asked for, no key sent, the clipboard and the
// selection as they were, and the typed text still there.
enum class XtermCase { typedLine, selectionInOutput, fullScreenBox };

std::string xtermCaseName(const ::testing::TestParamInfo<XtermCase>& info) {
    switch (info.param) {
        case XtermCase::typedLine: return "typed_line";
        case XtermCase::selectionInOutput: return "selection_in_output";
        case XtermCase::fullScreenBox: return "full_screen_box";
    }
    return "?";
}

class LiveXterm : public LiveTerminals, public ::testing::WithParamInterface<XtermCase> {};

TEST_P(LiveXterm, IsRefusedBeforeAnythingIsRead) {
    const XtermCase c = GetParam();
    const auto line = dir / "line";
    const auto bytes = dir / "bytes";
    if (c == XtermCase::fullScreenBox) {
        ASSERT_NO_FATAL_FAILURE(startTerminal({"xterm", "-geometry", "100x30+0+0", "-e", BYTE_BOX, bytes.string()}));
    } else {
        // A shell waiting for a line, which notes an interrupt, and the line once Return ends it.
        ASSERT_NO_FATAL_FAILURE(startTerminal(
            {"xterm", "-geometry", "100x30+0+0", "-e", "bash", "-c",
             "echo \"$2\"; trap 'echo INT >> \"$0\"' INT; IFS= read -r typed; printf '%s' \"$typed\" > \"$1\"; sleep 60",
             (dir / "interrupted").string(), line.string(), kDraft}));
    }
    std::unique_ptr<BackgroundTool> older;
    if (c == XtermCase::selectionInOutput) {
        // Three clicks on the first row select the line the shell printed there.
        ASSERT_TRUE(turnUntil([&] { return !visibleWindows(terminal->pid()).empty(); }, 10));
        const auto window = visibleWindows(terminal->pid()).front();
        ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(window.x + 30), std::to_string(window.y + 6), "click",
                           "--repeat", "3", "--delay", "80", "1"}),
                  0);
        ASSERT_TRUE(turnUntil([&] { return xclipOut("UTF8_STRING", "primary").value_or("").starts_with(kDraft); }, 5))
            << xclipOut("UTF8_STRING", "primary").value_or("?");
    } else {
        older = xclipIn("UTF8_STRING", "an older selection elsewhere", "primary");
    }
    const std::string primary = xclipOut("UTF8_STRING", "primary").value_or("?");
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "20", "the typed line"}), 0);
    if (c == XtermCase::fullScreenBox)
        ASSERT_TRUE(turnUntil([&] { return readWhole(bytes.string()) == "the typed line"; }, 10));
    const double seconds = trigger();
    ASSERT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    EXPECT_EQ(panel->phase.text, "xterm shows its text to no other program, so Lumeno cannot rewrite here.");
    EXPECT_NE(log().find("  terminal family: the xterm family"), std::string::npos);
    EXPECT_EQ(log().find("⌘C"), std::string::npos);
    settle();
    EXPECT_EQ(xclipOut("UTF8_STRING"), kUsersClipboard);
    EXPECT_EQ(xclipOut("UTF8_STRING", "primary"), primary);
    EXPECT_EQ(standIn->countRequests("v1/rewrite"), 0u);
    const std::string name = xtermCaseName({c, 0});
    if (c == XtermCase::fullScreenBox) {
        const std::string got = readWhole(bytes.string());
        EXPECT_EQ(got, "the typed line") << ::testing::PrintToString(got);
        report("xterm", name.c_str(), false, got == "the typed line" ? "none" : ::testing::PrintToString(got.substr(14)),
               seconds);
        return;
    }
    report("xterm", name.c_str(), false, interrupts(), seconds);
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(turnUntil([&] { return readWhole(line.string()) == "the typed line"; }, 10)) << readWhole(line.string());
    EXPECT_FALSE(fs::exists(dir / "interrupted"));
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveXterm,
                         ::testing::Values(XtermCase::typedLine, XtermCase::selectionInOutput, XtermCase::fullScreenBox),
                         xtermCaseName);

}  // namespace
}  // namespace scrivlet::live
