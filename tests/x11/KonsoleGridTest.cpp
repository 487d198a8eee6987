// Konsole's display read as its shown screen: a stand-in for the display that answers as Konsole
// does (cells of the shown screen for selections and the caret, cells of the whole scroll-back for
// its text, rows cut of trailing blanks, rectangles relative to itself), and the selections and
// carets a user makes on it, read back as the text the screen shows there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "backends/x11/KonsoleGrid.h"
#include "desktop/fields/TerminalLine.h"

namespace scrivlet::x11 {
namespace {

constexpr long kColumns = 40;
constexpr long kRows = 6;

// A scroll-back of lines (each one row, unless it is marked as wrapping into the next) of which the
// last kRows are shown, unless `top` says otherwise.
struct FakeDisplay {
    struct Line {
        std::string text;  // at most kColumns cells
        bool wraps = false;
    };
    std::vector<Line> lines;
    std::optional<long> top;  // none: no scroll bar
    long columns = kColumns, rows = kRows;
    long count = kColumns * kRows;

    // Konsole's text of scroll-back cells [from, to]: each line's part without its trailing blanks,
    // and a line break after a line read to its end unless it wraps.
    std::string text(long from, long to) const {
        std::string out;
        for (long line = from / columns; line <= to / columns && line < long(lines.size()); ++line) {
            const long a = line == from / columns ? from % columns : 0;
            const long b = line == to / columns ? to % columns : columns - 1;
            std::string cells;
            long cell = 0;
            for (char32_t c : text::scalars(lines[line].text)) {
                if (cell >= a && cell <= b) cells += text::fromScalar(c);
                cell += cellWidth(c);
            }
            while (!cells.empty() && cells.back() == ' ') cells.pop_back();
            out += cells;
            if (b == columns - 1 && !lines[line].wraps) out += '\n';
        }
        return out;
    }

    CellGridCalls calls() const {
        return {[this]() -> std::optional<long> { return count; },
                [this](long at) -> std::optional<Rect> {
                    return Rect{double(at % columns) * 8, double(at / columns) * 17, 8, 17};
                },
                [this]() { return top; },
                [this](long from, long to) -> std::optional<std::string> { return text(from, to); }};
    }
};

// A shell's screen: `history` lines of earlier output scrolled away above the shown rows.
FakeDisplay shell(int history, std::vector<FakeDisplay::Line> shown) {
    FakeDisplay d;
    for (int i = 1; i <= history; ++i) d.lines.push_back({"old line " + std::to_string(i)});
    for (auto& line : shown) d.lines.push_back(line);
    while (long(d.lines.size()) < history + kRows) d.lines.push_back({""});
    d.top = history;
    return d;
}

long cell(long row, long column) { return row * kColumns + column; }

std::string at(const std::string& text, Range16 r) {
    const auto b = text::byteOffsetOfUtf16(text, r.location), e = text::byteOffsetOfUtf16(text, r.end());
    return text.substr(b, e - b);
}

TEST(KonsoleGrid, SelectionsReadAsTheTextTheScreenShowsThere) {
    const std::string typed = "$ echo can we move the sync instead";
    struct Case {
        const char* name;
        FakeDisplay display;
        long first, last;  // the cells Konsole reports, the last one included
        std::string want;
    };
    const std::vector<Case> cases = {
        {"a word on the first row", shell(0, {{"$ echo please ship it"}}), cell(0, 7), cell(0, 12), "please"},
        {"the typed words to their last letter", shell(0, {{"$ ls"}, {"a.txt"}, {typed}}), cell(2, 7), cell(2, 34),
         "can we move the sync instead"},
        // The fault: earlier output scrolled away moves the text's cells, not the selection's.
        {"the typed words under scrolled-away output", shell(30, {{"$ ls"}, {"a.txt"}, {typed}}), cell(2, 7), cell(2, 34),
         "can we move the sync instead"},
        {"dragged past the row's end: no line break", shell(12, {{typed}, {"$"}}), cell(0, 7), cell(0, 39),
         "can we move the sync instead"},
        {"over two rows", shell(3, {{"first row here"}, {"second row there"}}), cell(0, 6), cell(1, 5),
         "row here\nsecond"},
        {"after wide characters", shell(2, {{"$ echo \xE6\x97\xA5\xE6\x9C\xAC can we"}}), cell(0, 12), cell(0, 17),
         "can we"},
        {"under a line wrapped over two rows",
         shell(5, {{"$ echo " + std::string(33, 'x'), true}, {"yyyy"}, {"$ echo can we go"}}), cell(2, 7),
         cell(2, 15), "can we go"},
        {"the screen scrolled back by the user", [&] {
             auto d = shell(20, {{typed}});
             d.top = 4;  // shows old lines 5 to 10
             return d;
         }(), cell(1, 0), cell(1, 9), "old line 6"},
        {"no scroll bar: the first lines", [&] {
             FakeDisplay d;
             d.lines = {{"$ vim notes"}, {"can we move it"}};
             d.top.reset();
             return d;
         }(), cell(1, 0), cell(1, 5), "can we"},
        {"blank cells only", shell(0, {{"$ ls"}}), cell(0, 10), cell(0, 20), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto grid = readCellGrid(c.display.calls());
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->columns, kColumns);
        EXPECT_EQ(grid->rows, kRows);
        const std::string shown = grid->text();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), kRows - 1 - std::count(grid->wraps.begin(), grid->wraps.end(), true))
            << shown;
        const auto range = grid->selection(c.first, c.last);
        ASSERT_TRUE(range);
        EXPECT_EQ(at(shown, *range), c.want) << shown;
        // And back: the range's ends stand on the cells selected (the first one at least).
        if (!c.want.empty()) {
            EXPECT_EQ(grid->toCell(range->location), c.first);
        }
    }
}

TEST(KonsoleGrid, TheCaretStandsWhereTheScreenShowsIt) {
    const auto d = shell(25, {{"$ ls"}, {"a.txt"}, {"$ echo hi"}});
    const auto grid = readCellGrid(d.calls());
    ASSERT_TRUE(grid);
    const std::string shown = grid->text();
    EXPECT_EQ(shown.substr(0, grid->toUtf16(cell(2, 9))), "$ ls\na.txt\n$ echo hi");
    EXPECT_EQ(shown.substr(0, grid->toUtf16(cell(2, 2))), "$ ls\na.txt\n$ ");
    // Past the last row: the text's end.
    EXPECT_EQ(grid->toUtf16(cell(kRows + 3, 0)), text::utf16Length(shown));
}

// A line of the shell cut into the rows it fills, each but the last wrapping into the next.
std::vector<FakeDisplay::Line> wrapped(const std::string& line) {
    std::vector<FakeDisplay::Line> rows{{""}};
    long used = 0;
    for (char32_t c : text::scalars(line)) {
        if (used + cellWidth(c) > kColumns) {
            rows.back().wraps = true;
            rows.push_back({""});
            used = 0;
        }
        rows.back().text += text::fromScalar(c);
        used += cellWidth(c);
    }
    return rows;
}

// The typed line selected from its first letter to its last, with the cursor after it, wherever
// the prompt stands: the selection and the caret both come in cells of the shown screen, and both
// must land on the text's cursor line for the line to be taken as the typed one (the caret read
// as an offset of the text stood rows away from the selection below the first row).
TEST(KonsoleGrid, TheTypedLineAndItsCursorMeetWhereverThePromptStands) {
    const std::string sentence = "can we move the weekly sync to thursday afternoon instead";
    struct Case {
        const char* name;
        std::vector<FakeDisplay::Line> above;  // the shown rows above the prompt's
        std::string prompt;
        std::string typed;
        int history = 8;
    };
    const std::vector<Case> cases = {
        {"the prompt on the first row", {}, "$ ", "echo hi there"},
        {"the prompt on row 2", {{"$ clear"}}, "$ ", "echo " + sentence.substr(0, 30)},
        {"the prompt on row 3", {{"$ echo hi"}, {"hi"}}, "$ ", "echo can we move it"},
        {"the prompt on a middle row", {{"$ seq 1 2"}, {"1"}, {"2"}}, "$ ", "echo ok", 0},
        {"a two-line prompt", {{"$ ls"}, {"user@host ~/notes"}}, "❯ ", "echo can we"},
        // 64 cells over two rows, and a line whose first row ends in a blank.
        {"a typed line wrapped over two rows", {{"$ seq 1 40"}}, "$ ", "echo " + sentence},
        {"wrapped where a blank fills the row's last cell", {}, "$ ", "echo can we move the weekly sync to a day"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = c.above;
        const auto line = wrapped(c.prompt + c.typed);
        rows.insert(rows.end(), line.begin(), line.end());
        const auto display = shell(c.history, rows);
        const auto grid = readCellGrid(display.calls());
        ASSERT_TRUE(grid);
        const std::string shown = grid->text();
        ASSERT_NE(shown.find(c.prompt + c.typed), std::string::npos) << "the typed line reads as one line:\n" << shown;
        // Cells of the typed text's first and last letters, and of the cursor after it.
        const long promptRow = static_cast<long>(c.above.size());
        long first = -1, last = -1;
        long cellNow = promptRow * kColumns, letters = 0;
        const long promptLetters = static_cast<long>(text::scalars(c.prompt).size());
        for (const auto& row : line) {
            for (char32_t ch : text::scalars(row.text)) {
                if (letters == promptLetters) first = cellNow;
                last = cellNow;
                cellNow += cellWidth(ch);
                ++letters;
            }
            cellNow = (cellNow + kColumns - 1) / kColumns * kColumns;
        }
        const long caretCell = last + 1;
        const auto range = grid->selection(first, last);
        ASSERT_TRUE(range);
        EXPECT_EQ(at(shown, *range), c.typed);
        const std::size_t caret = caretToUtf16(grid, shown, caretCell, OffsetUnit::utf16);
        std::string why;
        const auto typed = TerminalLine::typedSelection(shown, *range, caret, &why);
        ASSERT_TRUE(typed) << why << "\n" << shown;
        EXPECT_EQ(typed->typed, c.typed);
        EXPECT_EQ(TerminalLine::typedNow(shown, typed->before), c.typed);
        // Back from the text to the cells: the first letter's.
        EXPECT_EQ(grid->toCell(range->location), first);
    }
    // A display without a grid counts its caret in its unit over its text.
    EXPECT_EQ(caretToUtf16(std::nullopt, "añade 😀 esto", 8, OffsetUnit::codePoints), 9u);
}

TEST(KonsoleGrid, WhatIsNoGridIsNotRead) {
    auto odd = shell(0, {{"$ ls"}});
    odd.count = kColumns * kRows - 1;  // not the product of the rectangles' rows and columns
    EXPECT_FALSE(readCellGrid(odd.calls()));
    auto none = odd.calls();
    none.characterCount = [] { return std::optional<long>(); };
    EXPECT_FALSE(readCellGrid(none));
    auto failing = shell(0, {{"$ ls"}}).calls();
    failing.text = [](long, long) { return std::optional<std::string>(); };
    EXPECT_FALSE(readCellGrid(failing));
    EXPECT_FALSE(CellGrid{}.selection(-1, 3));
}

}  // namespace
}  // namespace scrivlet::x11
