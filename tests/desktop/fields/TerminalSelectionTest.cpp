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

// How the selection reaches the program: its range as the terminal reports it, an empty range
// (output scrolled off the top), or no selection at all but a copy.
enum class Read { reported, rangeEmpty, byCopy };

struct Case {
    const char* name;
    std::string screen;    // the cursor at its end
    std::string selected;  // its last showing on the screen
    Read read;
    TerminalForeground foreground = TerminalForeground::shell;
    bool inPlace = false;
    std::string logged;  // the write's line for a selection left as it is (what blocked the keys)
    std::vector<platform::TerminalJob> jobs;  // per tab or window, when more is said than `foreground`
    std::string below;   // the screen's rows after the cursor's line (the cursor stays at `screen`'s end)
    std::string typed;   // the typed text a selection of more than it stands for (none: `selected`)
    WriteFailure::Left left = WriteFailure::Left::notAtCursor;  // why a selection at a prompt is left
};

// A case whose selection is the typed line with more around it: rows below the cursor, the typed
// text `typed`, written in place.
Case aroundTheTypedLine(const char* name, std::string screen, std::string below, std::string selected, Read read,
                        std::string typed) {
    Case c{name, std::move(screen), std::move(selected), read, TerminalForeground::shell, true};
    c.below = std::move(below);
    c.typed = std::move(typed);
    return c;
}

// A selection at a prompt left as it is, for the reason `left`.
Case leftAlone(const char* name, std::string screen, std::string selected, Read read, std::string logged,
               WriteFailure::Left left) {
    Case c{name, std::move(screen), std::move(selected), read, TerminalForeground::shell, false, std::move(logged)};
    c.left = left;
    return c;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Writes the rewrite over the terminal's selection: the failure's message, empty when it went in.
std::string writeOver(const std::string& rewrite, const Composer& composer) {
    try {
        TextWriter::write(rewrite, composer, std::nullopt, kTermTarget);
    } catch (const TextWriter::WriteException& e) {
        return e.what();
    }
    return "";
}

class TerminalSelection : public testing::FieldTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TerminalSelection, OnlyAShellsTypedLineIsWrittenInPlace) {
    const auto& c = GetParam();
    const std::string screen = c.screen + c.below;
    const std::string typed = c.typed.empty() ? c.selected : c.typed;
    const auto t = desktop.addTerminal({.pid = kTerm, .screen = screen, .cursorAt = text::utf16Length(c.screen),
                                        .foreground = c.foreground, .jobs = c.jobs});
    const std::size_t at = screen.rfind(c.selected);
    ASSERT_NE(at, std::string::npos);
    desktop.setText(t.screen, screen, Range16{text::utf16Offset(screen, at), text::utf16Length(c.selected)});
    desktop.setBehaviour(t.screen, {.reportsNoSelection = c.read == Read::byCopy,
                                    .reportsEmptyRange = c.read != Read::reported});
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
    const std::string failure = writeOver(rewrite, *composer);
    env.advance(platform::Seconds(5));  // every clipboard restore is due
    const std::string before = c.screen.substr(0, c.screen.size() - typed.size());
    if (c.inPlace) {
        // Only the typed words go to the model: never the prompt, nor the line break after them.
        EXPECT_EQ(composer->draft, typed);
        EXPECT_EQ(failure, "") << log();
        EXPECT_EQ(desktop.text(t.screen), before + rewrite + c.below);
        EXPECT_EQ(desktop.keyLog().size() - keysOfTheRead, text::scalarCount(typed) + 1)
            << "one BackSpace a code point, as the line editor deletes, and the paste";
        EXPECT_EQ(platform::Pasteboard::current()->string(platform::PasteboardType::plainText), kUsers);
        // The undo puts the typed line back.
        EXPECT_TRUE(TextWriter::revert(composer->draft, *composer, kTermTarget)) << log();
        EXPECT_EQ(desktop.text(t.screen), screen);
    } else {
        // What runs in the foreground is named, not taken for a selection in the wrong place.
        const bool blocked = c.foreground != TerminalForeground::shell || !c.jobs.empty();
        EXPECT_EQ(failure, blocked ? WriteFailure::keysWithheld(c.logged).errorDescription()
                                   : WriteFailure::notInPlace(c.left).errorDescription())
            << log();
        EXPECT_EQ(desktop.text(t.screen), screen);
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
        // Part of the typed line that ends at the cursor: the message says it is not the whole line.
        leftAlone("TheEndOfTheTypedLineOnly", kAfterScrolling + kPrompt + kTyped, "thursday afternoon instead",
                  Read::rangeEmpty, "no prompt stands right before the selection", WriteFailure::Left::notWholeLine),
        leftAlone("TheEndOfTheTypedLineReported", kAfterScrolling + kPrompt + kTyped, "thursday afternoon instead",
                  Read::reported, "no prompt stands right before the selection", WriteFailure::Left::notWholeLine),
        // The typed line as people select it: swept past its end (the line break taken in), or
        // triple-clicked (the prompt too); in Chinese as well.
        aroundTheTypedLine("ASweptTypedLine", kAfterScrolling + kPrompt + kTyped, "\n\n", kTyped + "\n", Read::reported,
                           kTyped),
        aroundTheTypedLine("ASweptTypedLineInChinese", kAfterScrolling + kPrompt + "echo 我们把周会改到周四下午吧", "\n",
                           "echo 我们把周会改到周四下午吧\n", Read::reported, "echo 我们把周会改到周四下午吧"),
        aroundTheTypedLine("ATripleClickedTypedLine", kAfterScrolling + kPrompt + kTyped, "\n\n",
                           kPrompt + kTyped + "\n", Read::reported, kTyped),
        aroundTheTypedLine("ATripleClickedTypedLineReadByCopying", kAfterScrolling + kPrompt + kTyped, "\n",
                           kPrompt + kTyped + "\n", Read::byCopy, kTyped),
        aroundTheTypedLine("ATripleClickedLineWithARedirection", kAfterScrolling + "~/notes ❯ echo a > b", "\n",
                           "~/notes ❯ echo a > b\n", Read::reported, "echo a > b"),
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

// The typed line selected at the cursor, and a rewrite written over it.
class ShellLineWrite : public testing::FieldTest {
protected:
    // The failure's message; empty when the write went in.
    std::string writeOver(const std::string& rewrite, bool ignoresDelete = false) {
        const auto t = desktop.addTerminal({.pid = kTerm, .screen = screen, .ignoresDelete = ignoresDelete, .cursorAtEnd = true});
        shown = t.screen;
        desktop.setText(t.screen, screen, Range16{text::utf16Length(screen) - text::utf16Length(kTyped), text::utf16Length(kTyped)});
        desktop.setFrontmost(kTerm);
        platform::Pasteboard::current()->setString(platform::PasteboardType::plainText, kUsers);
        DesktopTextSurface surface;
        const auto composer = surface.selectionComposer(kTerm, true);
        EXPECT_TRUE(composer);
        if (!composer) return "no composer";
        const std::string failure = shell_line::writeOver(rewrite, *composer);
        env.advance(platform::Seconds(5));  // every clipboard restore is due
        return failure;
    }
    const std::string screen = kAfterScrolling + kPrompt + kTyped;
    platform::fixture::ElementId shown = 0;
};

// A rewrite of two lines: a line break pasted at the prompt would run the line, so nothing is
// typed, and the message says why.
TEST_F(ShellLineWrite, OfTwoLinesIsLeftAsItIsWithItsReason) {
    const std::string rewrite = "echo one\necho two";
    EXPECT_EQ(writeOver(rewrite), WriteFailure::notInPlace(WriteFailure::Left::manyLines).errorDescription());
    EXPECT_EQ(desktop.text(shown), screen);
    EXPECT_TRUE(desktop.keyLog().empty());
    EXPECT_EQ(platform::Pasteboard::current()->string(platform::PasteboardType::plainText), rewrite);
    EXPECT_TRUE(logged("  ✗ terminal selection: the rewrite has more than one line"));
}

// A line that takes no BackSpace (a shell busy elsewhere): the write gives up with the line as it
// was typed, and the message names what waits on the clipboard: the rewrite.
TEST_F(ShellLineWrite, ThatTakesNoBackSpaceSaysTheRewriteIsOnTheClipboard) {
    const std::string rewrite = "echo Can we move it?";
    EXPECT_EQ(writeOver(rewrite, true), WriteFailure::rewriteOnClipboard().errorDescription()) << log();
    EXPECT_EQ(desktop.text(shown), screen);
    EXPECT_EQ(platform::Pasteboard::current()->string(platform::PasteboardType::plainText), rewrite);
}

// The user moves to another field of the terminal's window (or another of its windows) while the
// typed line is being cleared: no BackSpace follows after the move, nothing reaches that field, no
// paste goes anywhere, and what the line held waits on the clipboard.
class ShellLineFocus : public ShellLineWrite, public ::testing::WithParamInterface<bool> {};

TEST_P(ShellLineFocus, NoKeyFollowsTheFocusToAnotherField) {
    const bool otherWindow = GetParam();
    const auto t = desktop.addTerminal({.pid = kTerm, .screen = screen, .cursorAtEnd = true});
    desktop.setText(t.screen, screen, Range16{text::utf16Length(screen) - text::utf16Length(kTyped), text::utf16Length(kTyped)});
    desktop.setFrontmost(kTerm);
    platform::Pasteboard::current()->setString(platform::PasteboardType::plainText, kUsers);
    const auto other =
        desktop.addTextField(otherWindow ? desktop.addWindow(kTerm, {.title = "another tab"}) : t.window, {.text = "make test"});
    DesktopTextSurface surface;
    const auto composer = surface.selectionComposer(kTerm, true);
    ASSERT_TRUE(composer);
    desktop.afterOwnKeys(5, [&] { desktop.focus(other); });
    EXPECT_NE(shell_line::writeOver("echo Can we move it?", *composer), "");
    EXPECT_EQ(desktop.text(other), "make test");
    EXPECT_EQ(desktop.keyLog().size(), 5u);
    EXPECT_EQ(platform::Pasteboard::current()->string(platform::PasteboardType::plainText), kTyped);
}

INSTANTIATE_TEST_SUITE_P(Moves, ShellLineFocus, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ToAnotherWindow" : "ToAnotherFieldOfItsWindow"); });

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
