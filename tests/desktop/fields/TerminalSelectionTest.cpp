// A terminal selection is rewritten in place only where it is a shell's typed line at the cursor:
// also when the terminal does not say where its selection stands (a VTE terminal, once output has
// scrolled off the top, reports an empty range), and never where a program other than a shell
// runs in the terminal's foreground, whose lines may read like a prompt's ("# " in an editor,
// ">>> " in python3). Everything else leaves the terminal as it is, the rewrite on the clipboard.
#include <gtest/gtest.h>

#include "core/formats/WriteResults.h"
#include "core/text/Unicode.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/fields/FieldTestSupport.h"
#include "desktop/fields/TextWriter.h"
#include "platform/Keys.h"

namespace scrivlet {
namespace {
// Its own names: the test files of the folder build as one.
namespace shell_line {

using platform::TerminalForeground;

constexpr std::int32_t kTerm = 303;
const WriteTarget kTermTarget{kTerm, "Terminal"};
const std::string kPrompt = "user@host:~$ ";
const std::string kSentence = "can we move the weekly sync to thursday afternoon instead";
const std::string kUsers = "the user's own clipboard";

std::string scrolledOutput() {
    std::string out;
    for (int i = 1; i <= 40; ++i) out += std::to_string(i) + "\n";
    return out;
}

enum class Read { rangeEmpty, byCopy };

struct Case {
    const char* name;
    std::string screen;    // the cursor at its end
    std::string selected;  // its last showing on the screen
    Read read;
    TerminalForeground foreground = TerminalForeground::shell;
    bool inPlace = false;
    std::string logged;  // the write's line for a selection left as it is (what blocked the keys)
    std::vector<platform::TerminalJob> jobs;  // per tab or window, when more is said than `foreground`
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TerminalSelection : public testing::FieldTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TerminalSelection, OnlyAShellsTypedLineIsWrittenInPlace) {
    const auto& c = GetParam();
    const auto t = desktop.addTerminal(
        {.pid = kTerm, .screen = c.screen, .cursorAtEnd = true, .foreground = c.foreground, .jobs = c.jobs});
    const std::size_t at = c.screen.rfind(c.selected);
    ASSERT_NE(at, std::string::npos);
    desktop.setText(t.screen, c.screen, Range16{text::utf16Offset(c.screen, at), text::utf16Length(c.selected)});
    desktop.setBehaviour(t.screen, {.reportsNoSelection = c.read == Read::byCopy, .reportsEmptyRange = true});
    desktop.setFrontmost(kTerm);
    platform::Pasteboard::current()->clear();
    platform::Pasteboard::current()->setString(platform::PasteboardType::plainText, kUsers);

    DesktopTextSurface surface;
    auto composer = surface.selectionComposer(kTerm, true);
    if (c.read == Read::byCopy) {
        ASSERT_FALSE(composer);
        composer = surface.copyTerminalSelection(kTerm);
    }
    ASSERT_TRUE(composer) << log();
    const std::size_t keysOfTheRead = desktop.keyLog().size();
    const std::string rewrite = c.inPlace ? "echo Can we move the weekly sync to Thursday afternoon instead?"
                                          : "Can we move the weekly sync to Thursday afternoon instead?";
    std::string failure;
    try {
        TextWriter::write(rewrite, *composer, std::nullopt, kTermTarget);
    } catch (const TextWriter::WriteException& e) {
        failure = e.what();
    }
    env.advance(platform::Seconds(5));  // every clipboard restore is due
    const std::string before = c.screen.substr(0, at);
    if (c.inPlace) {
        EXPECT_EQ(failure, "") << log();
        EXPECT_EQ(desktop.text(t.screen), before + rewrite);
        EXPECT_EQ(desktop.keyLog().size() - keysOfTheRead, text::scalarCount(c.selected) + 1)
            << "one BackSpace a code point, as the line editor deletes, and the paste";
        EXPECT_EQ(platform::Pasteboard::current()->string(platform::PasteboardType::plainText), kUsers);
        // The undo puts the typed line back.
        EXPECT_TRUE(TextWriter::revert(c.selected, *composer, kTermTarget)) << log();
        EXPECT_EQ(desktop.text(t.screen), c.screen);
    } else {
        // What runs in the foreground is named, not taken for a selection in the wrong place.
        const bool blocked = c.foreground != TerminalForeground::shell || !c.jobs.empty();
        EXPECT_EQ(failure, blocked ? WriteFailure::keysWithheld(c.logged).errorDescription()
                                   : WriteFailure::notInPlace().errorDescription())
            << log();
        EXPECT_EQ(desktop.text(t.screen), c.screen);
        EXPECT_EQ(desktop.keyLog().size(), keysOfTheRead) << "no key reaches the terminal";
        EXPECT_EQ(platform::Pasteboard::current()->string(platform::PasteboardType::plainText), rewrite);
        EXPECT_TRUE(logged((blocked ? "  ✗ no key sent to the terminal — " : "  ✗ terminal selection: ") + c.logged)) << log();
    }
}

const std::string kTyped = "echo " + kSentence;
const std::string kAfterScrolling = kPrompt + "seq 1 40\n" + scrolledOutput();
const std::string kEditor = "  GNU nano 7.2                notes.md\n\n" + std::string("# ") + kSentence;

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalSelection,
    ::testing::Values(
        Case{"TypedLineAfterScrollingRangeEmpty", kAfterScrolling + kPrompt + kTyped, kTyped, Read::rangeEmpty,
             TerminalForeground::shell, true},
        Case{"TypedLineAfterScrollingReadByCopying", kAfterScrolling + kPrompt + kTyped, kTyped, Read::byCopy,
             TerminalForeground::shell, true},
        // A VTE terminal reads a line wrapped over rows as one line.
        // A shell deletes a joined emoji one code point a BackSpace.
        Case{"AJoinedEmojiInTheTypedLine", kAfterScrolling + kPrompt + "echo fix 👩‍💻 now", "echo fix 👩‍💻 now",
             Read::rangeEmpty, TerminalForeground::shell, true},
        Case{"LongTypedLine", kAfterScrolling + kPrompt + kTyped + " and friday too, the whole team agrees on it",
             kTyped + " and friday too, the whole team agrees on it", Read::byCopy, TerminalForeground::shell, true},
        Case{"TheSameWordsInOutputWhileTheTypedLineDiffers",
             kAfterScrolling + kPrompt + kTyped + "\n" + kSentence + "\n" + kPrompt + "echo please ship it", kSentence,
             Read::byCopy, TerminalForeground::shell, false, "where the selection stands on the screen is not known"},
        Case{"TheEndOfTheTypedLineOnly", kAfterScrolling + kPrompt + kTyped, "thursday afternoon instead",
             Read::rangeEmpty, TerminalForeground::shell, false, "no prompt stands right before the selection"},
        Case{"AnEditorsLineStartingWithAHash", kEditor, kSentence, Read::byCopy, TerminalForeground::program, false,
             "nano (an editor) runs in the terminal's foreground", {{platform::TerminalJob::Kind::editor, "nano"}}},
        Case{"APythonPrompt", kAfterScrolling + kPrompt + "python3\n>>> " + kTyped, kTyped, Read::rangeEmpty,
             TerminalForeground::program, false, "python3 (a program) runs in the terminal's foreground",
             {{platform::TerminalJob::Kind::program, "python3"}}},
        // A real prompt in this tab, vim in another: which one is in front cannot be told.
        Case{"AnEditorInAnotherTab", kAfterScrolling + kPrompt + kTyped, kTyped, Read::rangeEmpty,
             TerminalForeground::program, false,
             "vim (an editor) runs in another of this terminal's tabs or windows, and which one is in front cannot be told",
             {{platform::TerminalJob::Kind::shellPrompt, "bash"}, {platform::TerminalJob::Kind::editor, "vim"}}},
        // Where the terminal says which tab is in front, a tab behind blocks nothing.
        Case{"AnEditorInATabBehindTheOneInFront", kAfterScrolling + kPrompt + kTyped, kTyped, Read::rangeEmpty,
             TerminalForeground::program, true, "",
             {{platform::TerminalJob::Kind::shellPrompt, "bash", true}, {platform::TerminalJob::Kind::editor, "vim"}}},
        Case{"AnEditorInTheTabInFront", kAfterScrolling + kPrompt + kTyped, kTyped, Read::rangeEmpty,
             TerminalForeground::program, false, "vim (an editor) runs in the terminal's foreground",
             {{platform::TerminalJob::Kind::shellPrompt, "bash"}, {platform::TerminalJob::Kind::editor, "vim", true}}},
        Case{"AnEditorInFrontInAnotherWindow", kAfterScrolling + kPrompt + kTyped, kTyped, Read::rangeEmpty,
             TerminalForeground::program, false,
             "vim (an editor) runs in the front tab of one of this terminal's windows, and which window is in front "
             "cannot be told",
             {{platform::TerminalJob::Kind::shellPrompt, "bash", true}, {platform::TerminalJob::Kind::editor, "vim", true}}},
        Case{"ForegroundNotKnown", kAfterScrolling + kPrompt + kTyped, kTyped, Read::rangeEmpty,
             TerminalForeground::unknown, false, "what the terminal runs in its foreground is not known"}),
    [](const auto& info) { return std::string(info.param.name); });

// A line that takes no BackSpace (a shell busy elsewhere): the write gives up with the line as it
// was typed, and the message names what waits on the clipboard: the rewrite.
class ShellLineGiveUp : public testing::FieldTest {};

TEST_F(ShellLineGiveUp, SaysTheRewriteIsOnTheClipboard) {
    const std::string screen = kAfterScrolling + kPrompt + kTyped;
    const auto t = desktop.addTerminal({.pid = kTerm, .screen = screen, .ignoresDelete = true, .cursorAtEnd = true});
    desktop.setText(t.screen, screen, Range16{text::utf16Length(screen) - text::utf16Length(kTyped), text::utf16Length(kTyped)});
    desktop.setFrontmost(kTerm);
    platform::Pasteboard::current()->setString(platform::PasteboardType::plainText, kUsers);
    DesktopTextSurface surface;
    const auto composer = surface.selectionComposer(kTerm, true);
    ASSERT_TRUE(composer);
    const std::string rewrite = "echo Can we move it?";
    std::string failure;
    try {
        TextWriter::write(rewrite, *composer, std::nullopt, kTermTarget);
    } catch (const TextWriter::WriteException& e) {
        failure = e.what();
    }
    env.advance(platform::Seconds(5));
    EXPECT_EQ(failure, WriteFailure::rewriteOnClipboard().errorDescription()) << log();
    EXPECT_EQ(desktop.text(t.screen), screen);
    EXPECT_EQ(platform::Pasteboard::current()->string(platform::PasteboardType::plainText), rewrite);
}

// An editor started after the rewrite: the undo types nothing into it, and the draft waits on the
// clipboard.
class ShellLineUndo : public testing::FieldTest {};

TEST_F(ShellLineUndo, TypesNothingOnceAProgramIsInTheForeground) {
    const std::string screen = kAfterScrolling + kPrompt + kTyped;
    const auto t = desktop.addTerminal({.pid = kTerm, .screen = screen, .cursorAtEnd = true});
    desktop.setText(t.screen, screen, Range16{text::utf16Length(screen) - text::utf16Length(kTyped), text::utf16Length(kTyped)});
    desktop.setFrontmost(kTerm);
    DesktopTextSurface surface;
    const auto composer = surface.selectionComposer(kTerm, true);
    ASSERT_TRUE(composer);
    TextWriter::write("echo Can we move it?", *composer, std::nullopt, kTermTarget);
    desktop.setTerminalForeground(kTerm, TerminalForeground::program);
    const std::size_t keys = desktop.keyLog().size();
    EXPECT_FALSE(TextWriter::revert(kTyped, *composer, kTermTarget));
    EXPECT_EQ(desktop.keyLog().size(), keys);
    EXPECT_EQ(desktop.text(t.screen), kAfterScrolling + kPrompt + "echo Can we move it?");
    EXPECT_EQ(platform::Pasteboard::current()->string(platform::PasteboardType::plainText), kTyped);
    EXPECT_TRUE(logged("  ✗ undo: agent (a program) runs in the terminal's foreground — the draft is on the clipboard"));
}

}  // namespace shell_line
}  // namespace
}  // namespace scrivlet
