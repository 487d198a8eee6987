#pragma once
// Konsole's terminal display over accessibility counts in cells, not in characters of its text:
// a selection and the caret are cells of the screen as shown, row × columns + column from its
// top-left corner (a selection's end cell included), while its text calls take cells of the whole
// scroll-back, counted from the scroll-back's first line, and answer lines cut of their trailing
// blanks; a cell's rectangle is relative to the display, not to the screen. So a screen with
// earlier output scrolled away reads as the scroll-back's first page, and its selection, taken
// at those cells from that text, is some other stretch of it (one character short, at best).
//
// The grid here is the shown screen read as the user sees it: each shown row's text, trailing
// blanks dropped, joined by "\n" (a row that wraps into the next runs on into it without one, as
// a terminal's text reads elsewhere, so a long typed line is one line), with the cells mapped to
// offsets of that text and back. It is read through calls handed in, so the mapping is tested
// without a display.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/x11/AtspiUnits.h"
#include "platform/Geometry.h"

namespace scrivlet::x11 {

// How many cells a character takes in a terminal's row: none for a combining mark, two for a wide
// East Asian character or an emoji shown as a picture, else one.
int cellWidth(char32_t c);

struct CellGrid {
    long columns = 0;
    long rows = 0;
    long top = 0;                    // the scroll-back's line shown in the first row
    // Each shown row, trailing blanks dropped, but for a row that wraps: it fills its columns.
    std::vector<std::string> lines;
    std::vector<bool> wraps;  // whether row r runs on into row r + 1 (rows past its end do not)

    bool wrapsAt(std::size_t row) const { return row < wraps.size() && wraps[row]; }
    // The rows joined by "\n", a wrapping row and the next without it: what the screen reads as.
    std::string text() const;
    // A cell of the screen (row × columns + column) as a UTF-16 offset into text(): a cell past a
    // row's text is that row's end, one inside a wide character that character's start, one past
    // the last row the text's end.
    std::size_t toUtf16(long cell) const;
    // The cell a UTF-16 offset of text() stands on (a row's end stands on the cell after its
    // text); offsets past the end stand on the last row's end.
    long toCell(std::size_t offset16) const;
    // A selection from cell `first` to cell `last`, both included, as a range of text(); none when
    // either is negative. Blank cells past a row's text select nothing, so the last row's line
    // break is never part of it.
    std::optional<Range16> selection(long first, long last) const;
};

// A caret offset the display answers, as a UTF-16 offset of the text read (`text`): a cell of the
// shown screen where that text is a grid's, else an offset in the toolkit's unit.
std::size_t caretToUtf16(const std::optional<CellGrid>& grid, std::string_view text, long at, OffsetUnit unit);

// The display's own calls, in its cells.
struct CellGridCalls {
    std::function<std::optional<long>()> characterCount;        // rows × columns of the shown screen
    std::function<std::optional<Rect>(long)> characterExtents;  // a shown cell's rectangle
    std::function<std::optional<long>()> firstShownLine;        // the scroll bar's value; none: no scroll bar
    std::function<std::optional<std::string>(long, long)> text; // the text of scroll-back cells [from, to]
};

// The shown screen: its size from the first and the last cell's rectangles (a count that is not
// their product is no grid), the first shown line from the scroll bar, and its rows from one read
// of the screen's cells, or one read a row where that read does not come as one line a row (a
// long line wrapped over rows comes as one): a row read alone that fills its columns and ends
// without a line break wraps into the next, where the rows so joined make as many lines as the
// one read has. None when a call fails.
std::optional<CellGrid> readCellGrid(const CellGridCalls& calls);

}  // namespace scrivlet::x11
