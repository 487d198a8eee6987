// The input box of a full-screen program in a terminal: finding it at the bottom of the screen,
// reading the typed text out of it with its wraps joined, refusing what is not typed text, the
// attachment chips of an input line, and the walks that find a terminal's screen and input field.
#include <gtest/gtest.h>

#include <string>

#include "core/text/Unicode.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/TUIInput.h"
#include "FieldTestSupport.h"
#include "tools/cases/RegisterCases.h"
#include "tools/cases/TerminalCases.h"

namespace scrivlet {
namespace {

namespace fixture = platform::fixture;

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// A box `width` characters wide (borders included) around the lines, each padded to the border.
std::string box(const std::vector<std::string>& lines, std::size_t width = 30) { return cases::boxed(lines, width); }

std::string show(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "nil"; }

using cases::ExtractCase;

TEST(TerminalInput, ScreensGiveTheTypedTextOrNothing) {
    const ExtractCase own[] = {
        {"an empty input box holds nothing", cases::kEmptyBoxScreen, std::nullopt},
        // Boxes of rules only lose their prompt marker and keep each line.
        {"rules only", "─────────────────\n❯ make it shorter\n  and kinder\n─────────────────\n", "make it shorter\nand kinder"},
        {"side borders with a one-blank gap", box({" > a line that stops", " > one blank short "}, 23) + "\n status",
         "a line that stops\none blank short"},
        {"a handle split by the wrap joins without a blank", box({" > ask @sam-rivera-des", "   igner about it"}, 24),
         "ask @sam-rivera-designer about it"},
        {"a placeholder phrase under the box does not refuse it",
         box({" > keep going"}) + "\n  esc to interrupt", "keep going"},
        {"a placeholder phrase inside the box refuses it", box({" > fix it", "  esc to interrupt"}), std::nullopt},
        {"ask anything with other text refuses it", box({" > Ask anything, or fix it"}, 40), std::nullopt},
        {"4000 characters pass", box({" > " + std::string(4000, 'a')}, 4005), std::string(4000, 'a')},
        {"4001 characters give nothing", box({" > " + std::string(4001, 'a')}, 4006), std::nullopt},
        {"a closing rule with 5 lines below is found", box({" > hi"}) + repeat("\nx", 5), "hi"},
        {"a closing rule with 6 lines below is not", box({" > hi"}) + repeat("\nx", 6), std::nullopt},
        {"rules 12 lines apart pair", box({" > hi", "", "", "", "", "", "", "", "", "", ""}), "hi"},
        {"rules 13 lines apart do not", box({" > hi", "", "", "", "", "", "", "", "", "", "", ""}), std::nullopt},
        {"two adjacent rules are no box", "text\n" + repeat("─", 10) + "\n" + repeat("─", 10) + "\n", std::nullopt},
        {"a rule under 8 characters is no rule", "───────\n > hi\n───────", std::nullopt},
        {"a line 70% box drawing is a rule", "───────abc\n > hi\n───────abc", "hi"},
        {"a line under 70% box drawing is not", "──────abcd\n > hi\n──────abcd", std::nullopt},
        // Bad input.
        {"invalid UTF-8 reads with replacement characters", box({" > caf\xC3 ok"}), "caf\uFFFD ok"},
        // The first line runs up to its border and ends in a plain word: a wrap, joined with a blank.
        {"lines of different widths", "╭──────────╮\n│ > first line of it│\n│   second │\n╰──────╯", "first line of it second"},
    };
    std::vector<ExtractCase> all(std::begin(own), std::end(own));
    all.push_back({"finds the input inside the box", cases::kBusyScreen, cases::kBusyTyped});
    for (const auto& shared : {cases::wrapCases(), cases::refusedCases()})
        for (const auto& c : shared) all.push_back({c.name, c.screen, c.typed});
    for (const auto& c : all) {
        EXPECT_EQ(show(TUIInput::extract(c.screen)), show(c.typed)) << c.name;
        if (c.typed) {
            EXPECT_TRUE(TUIInput::hasInputBox(c.screen)) << c.name;
        }
    }
}

TEST(TerminalInput, ABoxIsRecognisedWhateverItHolds) {
    const std::pair<std::string, bool> rows[] = {
        {cases::kBusyScreen, true},
        {cases::kEmptyBoxScreen, true},  // a program is running, with nothing typed
        {cases::kShellScreen, false},
        {cases::kCommandRuleScreen, false},
        {"a\nb", false},
    };
    for (const auto& [text, box] : rows) EXPECT_EQ(TUIInput::hasInputBox(text), box) << text;
}

// What a screen of a mebibyte without a box costs is the stress table's; here, that it finds none.
TEST(TerminalInput, AScreenOfAMebibyteWithoutABoxHoldsNoInput) {
    const std::string scrollback = repeat(std::string(1023, 'x') + "\n", 1024);
    EXPECT_FALSE(TUIInput::extract(scrollback));
    EXPECT_FALSE(TUIInput::extract(std::string(1 << 20, 'y')));  // one line, no line feed at all
}

TEST(TerminalInput, AttachmentChipsComeWithTheirUtf16Ranges) {
    using A = TUIInput::Attachment;
    const std::pair<std::string, std::vector<A>> rows[] = {
        {std::string(cases::kChipsLine), {{"[Image #1]", {8, 10}}, {"[Pasted text #2 +40 lines]", {23, 26}}}},
        {"😀 [Image #1]", {{"[Image #1]", {3, 10}}}},  // the emoji is two UTF-16 units
        {"é😀[File a.txt] [Imagery] [PDF]", {{"[File a.txt]", {3, 12}}, {"[PDF]", {26, 5}}}},
        {"[Image " + std::string(60, 'n') + "]", {}},  // more than 60 characters after the kind
        {"[Image " + std::string(59, 'n') + "]", {{"[Image " + std::string(59, 'n') + "]", {0, 67}}}},
        {"[Image #1\n]", {}},
    };
    for (const auto& [line, chips] : rows) EXPECT_EQ(TUIInput::attachments(line), chips) << line;
}

class TerminalWalks : public testing::FieldTest {};

// The focused text area is the screen, whatever it holds (a screen of short lines holds little);
// without one, the longest text area of more than 200 characters.
TEST_F(TerminalWalks, TheScreenIsTheFocusedTextAreaElseTheLongestOfMoreThan200Characters) {
    const auto term = desktop.addTerminal({.pid = 301, .screen = cases::kBusyScreen});
    auto found = ComposerLocator::terminalScreen(301);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text, cases::kBusyScreen);
    EXPECT_EQ(TUIInput::extract(found->text), cases::kBusyTyped);
    EXPECT_EQ(desktop.idOf(found->element), term.screen);

    const auto small = desktop.addTerminal({.pid = 302, .screen = std::string(150, 's')});
    found = ComposerLocator::terminalScreen(302);
    ASSERT_TRUE(found);
    EXPECT_EQ(desktop.idOf(found->element), small.screen);
    desktop.focus(small.window);
    EXPECT_FALSE(ComposerLocator::terminalScreen(302));
    const auto longer = desktop.addTextField(small.window, {.text = std::string(300, 'l')});
    desktop.addTextField(small.window, {.text = std::string(250, 'm')});
    found = ComposerLocator::terminalScreen(302);
    ASSERT_TRUE(found);
    EXPECT_EQ(desktop.idOf(found->element), longer);
    EXPECT_FALSE(ComposerLocator::terminalScreen(999));
}

TEST_F(TerminalWalks, TheInputFieldIsTheFirstSettableTextElement) {
    const auto term = desktop.addTerminal({.pid = 301, .screen = std::string(300, 's')});
    EXPECT_FALSE(ComposerLocator::terminalInput(301));  // the screen is read-only
    const auto input = desktop.addTextField(term.window, {.role = "AXTextField", .text = "ls"});
    desktop.addTextField(term.window, {.role = "AXTextArea", .text = "later"});
    auto found = ComposerLocator::terminalInput(301);
    ASSERT_TRUE(found);
    EXPECT_EQ(desktop.idOf(*found), input);
}

TEST_F(TerminalWalks, AWalkStopsAtItsDepth) {
    const auto app = desktop.addApp({.pid = 303, .name = "Deep"});
    auto parent = desktop.addWindow(app, {});
    for (int level = 2; level <= 14; ++level) parent = desktop.addElement(parent, {});
    desktop.addTextField(parent, {.text = std::string(300, 'd')});  // level 15
    EXPECT_FALSE(ComposerLocator::terminalScreen(303));
    EXPECT_FALSE(ComposerLocator::terminalInput(303));
}

}  // namespace
}  // namespace scrivlet
