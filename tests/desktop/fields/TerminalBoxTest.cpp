// With nothing selected, a terminal's screen is searched for a program's input box. Box-drawn
// lines are everywhere in a terminal (a table a command printed, a prompt that draws a rule, a
// multiplexer's pane borders, a diagram in an editor), so keys go to a box only where they would
// land in it: a program of its own in the foreground, the terminal's cursor right after the box's
// text, the box ending the screen. Everywhere else not one key is sent, by the box's reading nor
// by the write, and the reason is given.
#include <gtest/gtest.h>

#include "core/formats/WriteResults.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/fields/FieldTestSupport.h"
#include "desktop/fields/TUIInput.h"
#include "desktop/fields/TextWriter.h"
#include "platform/Keys.h"
#include "platform/Pasteboard.h"

namespace scrivlet {
namespace {
namespace terminal_box {

using platform::TerminalForeground;
using platform::TerminalJob;
using K = TerminalJob::Kind;

constexpr std::int32_t kTerm = 305;
const WriteTarget kTarget{kTerm, "Terminal"};

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
std::string numbers(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += std::to_string(i) + "\n";
    return out;
}

const std::string kLine = repeat("─", 60);
const std::string kTable = "┌────────┬──────────────┐\n│ id     │ name         │\n└────────┴──────────────┘\n";
const std::string kTyped = "git commit -m \"fix the login bug in the parser\"";

struct Case {
    const char* name;
    std::string screen;
    std::string cursorAfter;  // the cursor stands right after the last showing of this (empty: at the end)
    std::vector<TerminalJob> jobs;
    std::string why;  // what the panel is told
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TerminalBoxRefused : public testing::FieldTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TerminalBoxRefused, NoKeyIsSentAndTheReasonIsGiven) {
    const auto& c = GetParam();
    std::size_t cursor = text::utf16Length(c.screen);
    if (!c.cursorAfter.empty()) {
        const auto at = c.screen.rfind(c.cursorAfter);
        ASSERT_NE(at, std::string::npos);
        cursor = text::utf16Length(std::string_view(c.screen).substr(0, at + c.cursorAfter.size()));
    }
    const auto t = desktop.addTerminal(
        {.pid = kTerm, .screen = c.screen, .cursorAt = cursor, .foreground = TerminalForeground::program, .jobs = c.jobs});
    desktop.setFrontmost(kTerm);
    ASSERT_TRUE(TUIInput::hasInputBox(c.screen)) << "the screen must show what reads as a box";

    DesktopTextSurface surface;
    std::string why;
    EXPECT_FALSE(surface.locateTUIComposer(kTerm, &why));
    EXPECT_EQ(why, c.why);

    // Nor does the write send a key, whatever composer it is handed: every burst follows a look.
    Composer box(std::make_shared<AXRef>(handle(t.screen)), "AXTextArea", std::nullopt);
    box.draft = box.originalFullValue = TUIInput::extract(c.screen).value_or("x");
    box.become(FieldKind::terminalLine);
    std::string failure;
    try {
        TextWriter::replaceTUILine("Fix the login bug in the parser.", box, kTarget);
    } catch (const TextWriter::WriteException& e) {
        failure = e.what();
    }
    EXPECT_EQ(failure, WriteFailure::keysWithheld(c.why).errorDescription());
    EXPECT_TRUE(desktop.keyLog().empty()) << log();
    EXPECT_EQ(desktop.text(t.screen), c.screen);
    EXPECT_EQ(platform::Pasteboard::current()->string(platform::PasteboardType::plainText),
              "Fix the login bug in the parser.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalBoxRefused,
    ::testing::Values(
        // A one-row table printed by a command, the typed line below it.
        Case{"ABoxTableAboveAShellPrompt", numbers(40) + kTable + "user@host:~/src$ " + kTyped, "",
             {{K::shellPrompt, "bash"}}, "bash (a shell at its prompt) runs in the terminal's foreground"},
        // The same where the foreground is taken for a program: the cursor is not in the box.
        Case{"ABoxTableAboveTheCursor", numbers(40) + kTable + "user@host:~/src$ " + kTyped, "",
             {{K::program, "node"}}, "the terminal's cursor is not inside the box"},
        // A prompt that draws a full-width rule before each command.
        Case{"ARulePrompt",
             numbers(10) + kLine + "\n ~/src  main\n❯ ls\nREADME.md  src\n" + kLine + "\n ~/src  main\n❯ echo please ship it",
             "", {{K::shellPrompt, "zsh"}}, "zsh (a shell at its prompt) runs in the terminal's foreground"},
        // Three stacked panes, the cursor at the end of the middle one's typed line.
        Case{"MultiplexerPanes",
             "~/src$ make\nbuild ok\n" + kLine + "\n~/src$ git status\nclean\n~/src$ echo fix the parser\n" + kLine +
                 "\n~/src$ \n[0] 0:bash*  \"host\" 10:02",
             "echo fix the parser", {{K::multiplexer, "tmux: client"}},
             "tmux: client (a terminal multiplexer) runs in the terminal's foreground"},
        // A file that ends in a box diagram, the cursor on its fifth line.
        Case{"AnEditorWithABoxDiagram",
             "  GNU nano 7.2    design.md\n\n# Design\nThe parser reads\ntokens one by one.\n\n"
             "┌──────────────┐\n│ lexer        │\n└──────────────┘\n\n^G Help   ^O Write Out\n^X Exit   ^R Read File",
             "tokens one by one.", {{K::editor, "nano"}}, "nano (an editor) runs in the terminal's foreground"},
        // In insert mode with the cursor right after the diagram's text: the box reads as an
        // input in every way but the program that draws it.
        Case{"AnEditorsCursorInsideItsDiagram",
             "# Design\n┌──────────────┐\n│ lexer parser │\n└──────────────┘\n~\n-- INSERT --", "lexer parser",
             {{K::editor, "vim"}}, "vim (an editor) runs in the terminal's foreground"},
        // An agent in one tab, a shell in another: which one is in front cannot be told.
        Case{"AProgramInOneTabAShellInAnother",
             "working\n╭" + repeat("─", 40) + "╮\n│ > fix the parser" + std::string(23, ' ') + "│\n╰" + repeat("─", 40) + "╯",
             "fix the parser", {{K::program, "node"}, {K::shellPrompt, "bash"}},
             "bash (a shell at its prompt) runs in another of this terminal's tabs or windows, and which one is in "
             "front cannot be told"}),
    [](const auto& info) { return std::string(info.param.name); });

class TerminalBoxTaken : public testing::FieldTest {};

// A program's own input box with the cursor at the end of its text: cleared exactly, by as many
// Deletes as the box's text has characters, and the rewrite pasted.
TEST_F(TerminalBoxTaken, AProgramsBoxAtTheCursorIsClearedExactly) {
    const std::string typed = "fix the login bug in the parser pls";
    const auto t = desktop.addTerminal({.pid = kTerm,
                                        .screen = numbers(12) + kTable,
                                        .input = typed,
                                        .footer = "? for shortcuts",
                                        .jobs = {{K::program, "node"}}});
    desktop.setFrontmost(kTerm);
    DesktopTextSurface surface;
    std::string why;
    const auto composer = surface.locateTUIComposer(kTerm, &why);
    ASSERT_TRUE(composer) << why;
    EXPECT_EQ(composer->originalFullValue, typed);
    TextWriter::replaceTUILine("Fix the login bug in the parser, please.", *composer, kTarget);
    EXPECT_EQ(desktop.terminalInput(t), "Fix the login bug in the parser, please.");
    std::size_t deletes = 0;
    for (const auto& k : desktop.keyLog()) deletes += k.keyCode == platform::KeyCode::deleteKey ? 1 : 0;
    EXPECT_EQ(deletes, text::graphemeCount(typed)) << log();
    EXPECT_EQ(desktop.keyLog().size(), deletes + 1) << "and the paste";
}

}  // namespace terminal_box
}  // namespace
}  // namespace scrivlet
