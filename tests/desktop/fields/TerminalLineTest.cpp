// A terminal selection taken for the typed line only where BackSpace from the cursor clears it
// and nothing else, and the BackSpace rounds that never send more than the text's length.
#include <gtest/gtest.h>

#include "core/text/Unicode.h"
#include "desktop/fields/TerminalLine.h"

namespace scrivlet {
namespace {

using TerminalLine::InputLine;
using TerminalLine::Round;

const std::string kPrompt = "user@host:~$ ";
const std::string kTyped = "echo can we move the weekly sync";
const std::string kOutput = "please ship it by friday\n";
const std::string kScreen = "user@host:~$ cat notes\n" + kOutput + kPrompt + kTyped + "\n\n";

std::size_t at(std::string_view screen, std::string_view what) {
    return text::utf16Offset(screen, screen.find(what));
}

struct SelectionCase {
    const char* name;
    std::string screen;
    std::string selected;       // its first showing on the screen
    std::optional<std::size_t> caret;  // UTF-16; the end of the typed line when absent
    std::optional<InputLine> line;
    const char* why = "";
};

class TypedSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(TypedSelection, OnlyTheTypedTextAtTheCursorIsTheLine) {
    const auto& c = GetParam();
    const std::size_t from = c.screen.rfind(c.selected);
    ASSERT_NE(from, std::string::npos);
    const Range16 range{text::utf16Offset(c.screen, from), text::utf16Length(c.selected)};
    const std::size_t caret = c.caret.value_or(at(c.screen, kTyped) + text::utf16Length(kTyped));
    std::string why;
    EXPECT_EQ(TerminalLine::typedSelection(c.screen, range, caret, &why), c.line);
    EXPECT_EQ(why, c.why);
}

const std::string kWide = "~/notes ❯ ";

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedSelection,
    ::testing::Values(
        SelectionCase{"TheTypedLine", kScreen, kTyped, {}, InputLine{kPrompt, kTyped}},
        SelectionCase{"WithTheBlankAfterThePrompt", kScreen, " " + kTyped, {}, InputLine{kPrompt, kTyped}},
        SelectionCase{"CursorAfterTrailingBlanks", kPrompt + kTyped + "  \n", kTyped,
                      text::utf16Length(kPrompt + kTyped) + 2, InputLine{kPrompt, kTyped + "  "}},
        SelectionCase{"WidePromptGlyphs", "é😀\n" + kWide + "añade 😀 esto", "añade 😀 esto",
                      text::utf16Length("é😀\n" + kWide + "añade 😀 esto"), InputLine{kWide, "añade 😀 esto"}},
        SelectionCase{"EarlierOutput", kScreen, "please ship it", {}, std::nullopt, "the selection is not on the cursor's line"},
        SelectionCase{"PartOfTheLine", kScreen, "move the weekly sync", {}, std::nullopt,
                      "no prompt stands right before the selection"},
        SelectionCase{"ThePromptTakenIn", kScreen, "$ " + kTyped, {}, std::nullopt,
                      "no prompt stands right before the selection"},
        SelectionCase{"StartOfTheTypedText", kScreen, "echo can we", {}, std::nullopt, "the cursor is not at the selection's end"},
        SelectionCase{"CursorMovedBack", kScreen, kTyped, at(kScreen, kTyped) + 4, std::nullopt,
                      "the cursor is not at the selection's end"},
        SelectionCase{"TextAfterTheCursor", kPrompt + kTyped + " --now", kTyped, text::utf16Length(kPrompt + kTyped),
                      std::nullopt, "the line goes on after the selection"},
        SelectionCase{"OverTwoLines", kScreen, kOutput + kPrompt + kTyped, {}, std::nullopt,
                      "the selection is not on the cursor's line"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypedSelection, RangesOutsideTheScreenAreRefused) {
    std::string why;
    EXPECT_FALSE(TerminalLine::typedSelection(kScreen, {text::utf16Length(kScreen) - 2, 5}, 0, &why));
    EXPECT_EQ(why, "the selection or the cursor is outside the screen");
    EXPECT_FALSE(TerminalLine::typedSelection(kScreen, {at(kScreen, kTyped), 4}, text::utf16Length(kScreen) + 1));
    EXPECT_FALSE(TerminalLine::typedSelection(kScreen, {at(kScreen, kTyped), 0}, at(kScreen, kTyped)));
}

// The typed line selected as people select it stands for the typed text alone; anything else
// selected around it, or a part of it, is not narrowed into it.
TEST(TypedLineWithin, TheTypedTextOfALineSelectedWithItsEdges) {
    const std::string screen = kScreen;  // the typed line, then two empty rows
    const std::size_t caret = at(screen, kTyped) + text::utf16Length(kTyped);
    const Range16 typed{at(screen, kTyped), text::utf16Length(kTyped)};
    struct Case {
        const char* name;
        std::string selected;  // its last showing on the screen
        std::optional<Range16> want;
    };
    const Case cases[] = {
        {"the typed text alone", kTyped, typed},
        {"swept past the end", kTyped + "\n", typed},
        {"swept into the rows below", kTyped + "\n\n", typed},
        {"triple-clicked", kPrompt + kTyped + "\n", typed},
        {"the prompt without the line break", kPrompt + kTyped, typed},
        {"part of the line", "move the weekly sync\n", std::nullopt},
        {"from the middle of the prompt", "host:~$ " + kTyped, std::nullopt},
        {"a line of output", kOutput, std::nullopt},
        {"output and the typed line", kOutput + kPrompt + kTyped, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::size_t from = screen.rfind(c.selected);
        ASSERT_NE(from, std::string::npos) << c.name;
        const Range16 range{text::utf16Offset(screen, from), text::utf16Length(c.selected)};
        EXPECT_EQ(TerminalLine::typedLineWithin(screen, range, caret), c.want) << c.name;
    }
    // A prompt glyph in the typed text is not the prompt's end; a line with the prompt alone is no typed line.
    const std::string redirect = "~/notes ❯ echo a > b";
    EXPECT_EQ(TerminalLine::typedLineWithin(redirect, {0, text::utf16Length(redirect)}, text::utf16Length(redirect)),
              (Range16{at(redirect, "echo"), 10}));
    EXPECT_EQ(TerminalLine::typedLineWithin("$ \n", {0, 3}, 2), std::nullopt);
}

TEST(TypedNow, TheLineAfterThePromptsLastShowing) {
    EXPECT_EQ(TerminalLine::typedNow(kScreen, kPrompt), kTyped);
    // The screen drops the blank after a prompt that stands alone, and a long line goes on over rows.
    EXPECT_EQ(TerminalLine::typedNow("user@host:~$ ls\na b\nuser@host:~$\n", kPrompt), "");
    EXPECT_EQ(TerminalLine::typedNow(kPrompt + "echo can we move th\ne weekly sync", kPrompt), kTyped);
    EXPECT_EQ(TerminalLine::typedNow("the prompt scrolled away", kPrompt), std::nullopt);
    // A short prompt's glyph inside the typed text is not the prompt.
    EXPECT_EQ(TerminalLine::typedNow("$ ls\nnotes\n$ echo $HOME $ ok", "$ "), "echo $HOME $ ok");
}

// Rounds as the clearing of "fix the bug  pls" (16 characters) meets them.
struct RoundCase {
    const char* name;
    std::string shown;
    std::size_t sentBefore;
    Round round;
};

class ClearingRound : public ::testing::TestWithParam<RoundCase> {};

TEST_P(ClearingRound, SendsWhatIsShownNeverMoreThanTheLength) {
    const auto& c = GetParam();
    EXPECT_EQ(TerminalLine::clearingRound(c.shown, "fix the bug  pls", c.sentBefore), c.round);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClearingRound,
    ::testing::Values(RoundCase{"AllShown", "fix the bug  pls", 0, {Round::Kind::send, 16}},
                      RoundCase{"ShownRewrapped", "fix the\nbug pls", 0, {Round::Kind::send, 16}},
                      RoundCase{"AStartLeft", "fix the", 9, {Round::Kind::send, 7}},
                      // The blank typed after the shown start is deleted too, shown or not.
                      RoundCase{"AStartBeforeBlanks", "fix the bug", 3, {Round::Kind::send, 13}},
                      // A stale screen: every BackSpace was sent, the keys have not shown yet.
                      RoundCase{"StaleAfterAll", "fix the bug  pls", 16, {Round::Kind::spent, 0}},
                      RoundCase{"LessLeftThanShown", "fix the bug  pls", 10, {Round::Kind::send, 6}},
                      RoundCase{"Cleared", "", 16, {Round::Kind::cleared, 0}},
                      RoundCase{"ClearedBlanksOnly", "  \n", 16, {Round::Kind::cleared, 0}},
                      RoundCase{"OtherText", "fix that", 8, {Round::Kind::stop, 0}},
                      RoundCase{"TypedOnto", "fix the bug  pls and more", 0, {Round::Kind::stop, 0}},
                      RoundCase{"APartialCharacter", "fix the b", 0, {Round::Kind::send, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClearingRound, CountsCharactersNotBytes) {
    EXPECT_EQ(TerminalLine::clearingRound("añade 😀", "añade 😀 esto", 0), (Round{Round::Kind::send, 8}));
    EXPECT_EQ(TerminalLine::clearingRound("añade 😀 esto", "añade 😀 esto", 0), (Round{Round::Kind::send, 12}));
}

}  // namespace
}  // namespace scrivlet
