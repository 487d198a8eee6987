// The accessibility backend's decisions that need no application: offsets per toolkit, Gecko's
// padding, Chromium's selection, the selection set, the role table and the focus search.
#include <gtest/gtest.h>

#include <atspi/atspi-constants.h>

#include <map>
#include <vector>

#include "core/text/Unicode.h"
#include "backends/x11/AtspiUnits.h"

namespace scrivlet::x11 {
namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
const std::string kPad = "\xEF\xBB\xBF";         // U+FEFF

TEST(AtspiUnits, ToolkitsAndTheirUnits) {
    EXPECT_EQ(toolkitFor("GTK", "3.24.38").unit, OffsetUnit::codePoints);
    EXPECT_FALSE(toolkitFor("GTK", "3.24.38").gtk4);
    EXPECT_TRUE(toolkitFor("GTK", "4.8.3").gtk4);
    EXPECT_EQ(toolkitFor("Qt", "6.4.2").unit, OffsetUnit::utf16);
    EXPECT_EQ(toolkitFor("LibreOffice", "7.4").unit, OffsetUnit::utf16);
    EXPECT_EQ(toolkitFor("Gecko", "115").unit, OffsetUnit::geckoUtf16);
    EXPECT_EQ(toolkitFor("Chromium", "120").unit, OffsetUnit::codePoints);
    EXPECT_TRUE(toolkitFor("Chromium", "120").chromium);
    EXPECT_EQ(toolkitFor("", "").unit, OffsetUnit::codePoints);
}

// Each toolkit's range over a text with a character outside the basic plane comes out in UTF-16.
TEST(AtspiUnits, RangesComeOutInUtf16) {
    struct Case {
        const char* name;
        std::string raw;
        std::string toolkit;
        long count;  // what the toolkit answers as its character count
        long start, end;
        std::string clean;
        Range16 want;
    };
    std::string cafe = "Caf\xC3\xA9 " + kEmoji + " ok.";  // "Café 😀 ok."
    std::vector<Case> cases = {
        // GTK counts code points: "ok" is at code points 7..9, UTF-16 units 8..10.
        {"gtk", cafe, "GTK", 10, 7, 9, cafe, {8, 2}},
        {"gtk, range over the emoji", cafe, "GTK", 10, 5, 6, cafe, {5, 2}},
        // Qt and LibreOffice count UTF-16 units already.
        {"qt", "a" + kEmoji + "b", "Qt", 4, 3, 4, "a" + kEmoji + "b", {3, 1}},
        {"libreoffice", kEmoji + "xy", "LibreOffice", 4, 2, 4, kEmoji + "xy", {2, 2}},
        // Gecko pads the emoji: the padding goes, a real U+FEFF elsewhere stays.
        {"gecko", kEmoji + kPad + "a" + kPad + "b", "Gecko", 5, 3, 5, kEmoji + "a" + kPad + "b", {3, 2}},
        {"empty range", cafe, "GTK", 10, 6, 6, cafe, {7, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Toolkit t = toolkitFor(c.toolkit, "");
        std::string clean = cleanText(c.raw, t.unit);
        EXPECT_EQ(clean, c.clean);
        OffsetUnit unit = confirmUnit(t.unit, clean, c.count);
        EXPECT_EQ(rangeToUtf16(clean, c.start, c.end, unit), c.want);
        // And back.
        EXPECT_EQ(fromUtf16(clean, c.want.location, unit), c.start);
        EXPECT_EQ(fromUtf16(clean, c.want.end(), unit), c.end);
    }
    EXPECT_EQ(rangeToUtf16("abc", 2, 1, OffsetUnit::utf16), std::nullopt);
    EXPECT_EQ(rangeToUtf16("abc", -1, 1, OffsetUnit::utf16), std::nullopt);
    EXPECT_EQ(rangeToUtf16("abc", 1, 99, OffsetUnit::utf16), (Range16{1, 2}));  // clamped
}

// The character count settles a toolkit that counts otherwise than its name says.
TEST(AtspiUnits, TheCharacterCountConfirmsTheUnit) {
    std::string text = "a" + kEmoji + "b";  // 3 code points, 4 UTF-16 units
    EXPECT_EQ(confirmUnit(OffsetUnit::codePoints, text, 4), OffsetUnit::utf16);
    EXPECT_EQ(confirmUnit(OffsetUnit::utf16, text, 3), OffsetUnit::codePoints);
    EXPECT_EQ(confirmUnit(OffsetUnit::utf16, text, 7), OffsetUnit::utf16);  // neither: the toolkit's
    EXPECT_EQ(confirmUnit(OffsetUnit::codePoints, "abc", 3), OffsetUnit::codePoints);
    EXPECT_EQ(confirmUnit(OffsetUnit::geckoUtf16, text, 4), OffsetUnit::geckoUtf16);
}

TEST(AtspiUnits, ChromiumSelectionIsPlacedFromTheCaret) {
    std::string text = kEmoji + " hello world";  // "hello" at UTF-16 3..8
    EXPECT_EQ(selectionFromCaret(text, 8, "hello"), (Range16{3, 5}));   // ends at the caret
    EXPECT_EQ(selectionFromCaret(text, 3, "hello"), (Range16{3, 5}));   // starts at the caret
    EXPECT_EQ(selectionFromCaret(text, 8, "world"), std::nullopt);      // not there
    EXPECT_EQ(selectionFromCaret(text, 5, ""), (Range16{5, 0}));
    EXPECT_EQ(selectionFromCaret(text, 99, "hello"), std::nullopt);
}

TEST(AtspiUnits, SelectionSetKeepsExactlyOneRange) {
    std::vector<std::string> calls;
    auto ops = [&](std::optional<int> count) {
        return SelectionOps{[&](long at) { return calls.push_back("caret " + std::to_string(at)), true; },
                            [&](long s, long e) {
                                return calls.push_back("add " + std::to_string(s) + "-" + std::to_string(e)), true;
                            },
                            [&, count] { return calls.push_back("count"), count; }};
    };
    Toolkit gtk3 = toolkitFor("GTK", "3.24");
    EXPECT_EQ(setSelection(gtk3, 2, 5, ops(1)), SelectionSet::done);
    EXPECT_EQ(calls, (std::vector<std::string>{"caret 2", "add 2-5", "count"}));
    calls.clear();
    EXPECT_EQ(setSelection(gtk3, 2, 5, ops(2)), SelectionSet::failed);  // a second range stayed
    calls.clear();
    EXPECT_EQ(setSelection(gtk3, 2, 5, ops(std::nullopt)), SelectionSet::failed);
    calls.clear();
    EXPECT_EQ(setSelection(toolkitFor("GTK", "4.8"), 2, 5, ops(1)), SelectionSet::notSettable);
    EXPECT_TRUE(calls.empty());  // GTK 4 never answers such a call: none is made
}

TEST(AtspiUnits, RoleTable) {
    struct Case {
        int role;
        bool multiLine, editable;
        std::optional<std::string> want;
    };
    std::vector<Case> cases = {
        {ATSPI_ROLE_TEXT, false, true, "AXTextField"},
        {ATSPI_ROLE_TEXT, true, true, "AXTextArea"},
        {ATSPI_ROLE_ENTRY, false, true, "AXTextField"},
        {ATSPI_ROLE_HEADING, true, true, "AXTextArea"},
        {ATSPI_ROLE_HEADING, false, true, "AXTextField"},
        {ATSPI_ROLE_BLOCK_QUOTE, true, true, "AXBlockQuote"},
        {ATSPI_ROLE_HEADING, false, false, std::nullopt},
        {ATSPI_ROLE_TERMINAL, false, false, "AXTextArea"},
        {ATSPI_ROLE_COMBO_BOX, false, false, "AXComboBox"},
        {ATSPI_ROLE_DOCUMENT_WEB, false, false, "AXWebArea"},
        {ATSPI_ROLE_PANEL, false, false, "AXGroup"},
        {ATSPI_ROLE_SECTION, false, true, "AXGroup"},
        {ATSPI_ROLE_LABEL, false, false, "AXStaticText"},
        {ATSPI_ROLE_STATIC, false, false, "AXStaticText"},
        {ATSPI_ROLE_LINK, false, false, "AXLink"},
        {ATSPI_ROLE_LIST, false, true, "AXList"},
        {ATSPI_ROLE_LIST_ITEM, false, true, "AXListItem"},
        {ATSPI_ROLE_IMAGE, false, false, "AXImage"},
        {ATSPI_ROLE_COMMENT, false, false, "AXComment"},
        {ATSPI_ROLE_PASSWORD_TEXT, false, true, "AXSecureTextField"},
        {ATSPI_ROLE_APPLICATION, false, false, "AXApplication"},
        {ATSPI_ROLE_SEPARATOR, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(roleName({c.role, c.multiLine, c.editable}), c.want);
    }
}

// The states are read for the roles a multi-line or editable element can have, and skipped for
// the containers, runs and links a walk over a document passes.
TEST(AtspiUnits, OnlyTheRolesOfFieldsAreReadWithTheirStates) {
    for (int role : {ATSPI_ROLE_TEXT, ATSPI_ROLE_ENTRY, ATSPI_ROLE_PARAGRAPH, ATSPI_ROLE_HEADING, ATSPI_ROLE_EDITBAR,
                     ATSPI_ROLE_DOCUMENT_TEXT, ATSPI_ROLE_DOCUMENT_FRAME})
        EXPECT_TRUE(roleNameReadsStates(role)) << role;
    for (int role : {ATSPI_ROLE_SECTION, ATSPI_ROLE_PANEL, ATSPI_ROLE_STATIC, ATSPI_ROLE_LABEL, ATSPI_ROLE_LINK,
                     ATSPI_ROLE_LIST_ITEM, ATSPI_ROLE_FRAME, ATSPI_ROLE_PUSH_BUTTON, ATSPI_ROLE_TERMINAL,
                     ATSPI_ROLE_PASSWORD_TEXT, ATSPI_ROLE_DOCUMENT_WEB, ATSPI_ROLE_SEPARATOR})
        EXPECT_FALSE(roleNameReadsStates(role)) << role;
}

TEST(AtspiUnits, TheOffsetTableAgreesWithEachConversion) {
    for (std::string text : {std::string("a\U0001F600b c\u00E9"), std::string("x\xFF\xC3y\U0001F44D"), std::string()}) {
        for (OffsetUnit unit : {OffsetUnit::codePoints, OffsetUnit::utf16, OffsetUnit::geckoUtf16}) {
            const auto table = utf16Offsets(text, unit);
            ASSERT_FALSE(table.empty());
            EXPECT_EQ(table.back(), text::utf16Length(text));
            for (std::size_t k = 0; k < table.size(); ++k)
                EXPECT_EQ(table[k], toUtf16(text, static_cast<long>(k), unit)) << k << " in " << text::debugQuoted(text);
        }
    }
}

TEST(AtspiUnits, RunStylesAsEachToolkitNamesThem) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> attributes;
        RunStyle want;
    };
    const std::vector<Case> cases = {
        {{{"weight", "700"}}, {.bold = true}},                      // GTK, Chromium, LibreOffice
        {{{"font-weight", "700"}}, {.bold = true}},                 // Gecko
        {{{"font-weight", "bold"}}, {.bold = true}},                // a weight by its name
        {{{"weight", "600"}}, {.bold = true}},                      // semibold counts
        {{{"weight", "400"}}, {}},
        {{{"weight", "normal"}}, {}},
        {{{"weight", "7OO"}}, {}},                                  // not a number, not a name
        {{{"style", "italic"}}, {.italic = true}},
        {{{"font-style", "oblique 10deg"}}, {.italic = true}},
        {{{"style", "normal"}}, {}},
        {{{"underline", "single"}}, {.underline = true}},
        {{{"text-underline-style", "solid"}}, {.underline = true}},  // Gecko
        {{{"text-underline-type", "single"}}, {.underline = true}},  // Qt
        {{{"underline", "none"}}, {}},
        {{{"underline", "error"}}, {}},                             // GTK's spelling mark
        {{{"weight", "700"}, {"style", "italic"}, {"underline", "double"}, {"family-name", "Sans"}},
         {.bold = true, .italic = true, .underline = true}},
        {{{"family-name", "Bold Sans"}, {"size", "700"}}, {}},      // other attributes say nothing
    };
    for (const auto& c : cases) {
        RunStyle style;
        for (const auto& [name, value] : c.attributes) addToStyle(style, name, value);
        EXPECT_EQ(style, c.want) << c.attributes.front().first << "=" << c.attributes.front().second;
    }
}

// A small accessible tree: each node's states and children; the walk's references are counted.
struct Tree {
    struct Node {
        FocusStates states;
        std::vector<int> children;
    };
    std::map<int, Node> nodes;
    std::map<int, int> held;  // references handed out and not given back

    FocusTree<int> view() {
        FocusTree<int> t;
        t.states = [this](int n) { return nodes.at(n).states; };
        t.children = [this](int n) {
            for (int c : nodes.at(n).children) ++held[c];
            return nodes.at(n).children;
        };
        t.release = [this](int n) { --held[n]; };
        return t;
    }
};

TEST(AtspiUnits, TheFocusIsTheShowingEditorInsideAFocusedContainerNotAHiddenStatusBar) {
    const FocusStates showing{false, true, false}, focusedShowing{true, true, false};
    Tree tree;
    tree.nodes = {
        {0, {{}, {1}}},                                  // the application
        {1, {showing, {2, 5}}},                          // its window
        {2, {focusedShowing, {3, 4}}},                   // a focused container
        {3, {showing, {}}},                              // the toolbar
        {4, {{true, true, true}, {}}},                   // the editor: focused, showing, editable
        {5, {{true, false, false}, {}}},                 // the status bar: focused, not showing
    };
    auto view = tree.view();
    EXPECT_EQ(findFocusedNode(0, view, 100, 10), 4);
    // Every reference the walk took is given back, but the answer's.
    for (const auto& [node, count] : tree.held) EXPECT_EQ(count, node == 4 ? 1 : 0) << node;

    // Within its bounds: too shallow to reach the editor, the container is the answer.
    Tree shallow = tree;
    shallow.held.clear();
    auto shallowView = shallow.view();
    EXPECT_EQ(findFocusedNode(0, shallowView, 100, 2), 2);
}

TEST(AtspiUnits, OfTheFocusClaimsTheShowingEditableThenTheDeepestWins) {
    const FocusStates plain{true, true, false}, editable{true, true, true}, hidden{true, false, true};
    struct Case {
        const char* name;
        std::vector<FocusClaim> claims;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases{
        {"a label's link after the entry", {{editable, 4}, {plain, 6}}, 0},
        {"the deeper of two", {{plain, 3}, {plain, 5}, {plain, 4}}, 1},
        {"the later of equals", {{plain, 3}, {plain, 3}}, 1},
        {"a hidden editable is none", {{plain, 2}, {hidden, 5}}, 0},
        {"nothing showing", {{hidden, 2}}, std::nullopt},
        {"no claim", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pickFocusClaim(c.claims), c.expected) << c.name;
}

}  // namespace
}  // namespace scrivlet::x11
