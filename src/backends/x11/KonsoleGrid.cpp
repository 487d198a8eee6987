#include "backends/x11/KonsoleGrid.h"

#include <algorithm>
#include <cmath>

#include "core/text/Unicode.h"

namespace scrivlet::x11 {

namespace {

bool wideEastAsian(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The UTF-16 length of the start of `line` that fills `cells` cells; a cell inside a wide
// character ends the start before it.
std::size_t prefix16(std::string_view line, long cells) {
    std::size_t units = 0;
    long used = 0;
    for (std::size_t i = 0; i < line.size();) {
        const char32_t c = text::nextScalar(line, i);
        const int width = cellWidth(c);
        if (width > 0 && used + width > cells) break;
        used += width;
        units += c > 0xFFFF ? 2 : 1;
    }
    return units;
}

// The cells the start of `line` of that UTF-16 length fills.
long cellsOf(std::string_view line, std::size_t units) {
    long cells = 0;
    std::size_t counted = 0;
    for (std::size_t i = 0; i < line.size() && counted < units;) {
        const char32_t c = text::nextScalar(line, i);
        cells += cellWidth(c);
        counted += c > 0xFFFF ? 2 : 1;
    }
    return cells;
}

std::string_view withoutTrailingBlanks(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r' || line.back() == '\0'))
        line.remove_suffix(1);
    return line;
}

}  // namespace

std::size_t caretToUtf16(const std::optional<CellGrid>& grid, std::string_view text, long at, OffsetUnit unit) {
    return grid ? grid->toUtf16(at) : x11::toUtf16(text, at, unit);
}

int cellWidth(char32_t c) {
    if (c == 0x200B || text::isMark(c) || (c >= 0x200C && c <= 0x200F)) return 0;
    if (wideEastAsian(c) || text::isEmojiPresentation(c)) return 2;
    return 1;
}

std::string CellGrid::text() const {
    std::string out;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        if (r && !wrapsAt(r - 1)) out += '\n';
        out += lines[r];
    }
    return out;
}

std::size_t CellGrid::toUtf16(long cell) const {
    if (columns <= 0 || cell < 0) return 0;
    const long row = cell / columns;
    std::size_t offset = 0;
    for (long r = 0; r < row && r < static_cast<long>(lines.size()); ++r)
        offset += text::utf16Length(lines[r]) + (wrapsAt(static_cast<std::size_t>(r)) ? 0 : 1);
    if (row >= static_cast<long>(lines.size())) return offset == 0 || wrapsAt(lines.size() - 1) ? offset : offset - 1;
    return offset + prefix16(lines[row], cell % columns);
}

long CellGrid::toCell(std::size_t offset16) const {
    std::size_t start = 0;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const std::size_t length = text::utf16Length(lines[r]);
        // The end of a row that wraps is the next row's first cell.
        if (offset16 < start + length || (offset16 == start + length && !wrapsAt(r)) || r + 1 == lines.size())
            return static_cast<long>(r) * columns + cellsOf(lines[r], std::min(offset16 - start, length));
        start += length + (wrapsAt(r) ? 0 : 1);
    }
    return 0;
}

std::optional<Range16> CellGrid::selection(long first, long last) const {
    if (first < 0 || last < 0 || columns <= 0) return std::nullopt;
    if (last < first) std::swap(first, last);
    const std::size_t from = toUtf16(first);
    // The end: just after the last cell, within its own row.
    const long row = last / columns;
    std::size_t to = toUtf16(row * columns);
    if (row < static_cast<long>(lines.size())) to += prefix16(lines[row], last % columns + 1);
    else to = toUtf16(last);
    if (to < from) to = from;
    return Range16{from, to - from};
}

std::optional<CellGrid> readCellGrid(const CellGridCalls& calls) {
    const auto count = calls.characterCount();
    if (!count || *count <= 0) return std::nullopt;
    const auto first = calls.characterExtents(0);
    const auto last = calls.characterExtents(*count - 1);
    if (!first || !last || first->width <= 0 || first->height <= 0) return std::nullopt;
    CellGrid grid;
    grid.columns = std::lround((last->x - first->x) / first->width) + 1;
    grid.rows = std::lround((last->y - first->y) / first->height) + 1;
    if (grid.columns <= 0 || grid.rows <= 0 || grid.columns * grid.rows != *count) return std::nullopt;
    grid.top = std::max(0L, calls.firstShownLine().value_or(0));

    const long origin = grid.top * grid.columns;
    const auto whole = calls.text(origin, origin + *count - 1);
    if (!whole) return std::nullopt;
    std::vector<std::string> pieces;
    for (std::size_t from = 0;;) {
        const auto at = whole->find('\n', from);
        pieces.emplace_back(withoutTrailingBlanks(std::string_view(*whole).substr(from, at == std::string::npos ? std::string::npos : at - from)));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    // Every row read ends with a line break but one that wraps into the next, and the last one when
    // its text fills it.
    if (!whole->empty() && whole->back() == '\n') pieces.pop_back();
    if (static_cast<long>(pieces.size()) == grid.rows) {
        grid.lines = std::move(pieces);
        return grid;
    }
    // A row wrapped into the next: each row alone, and which of them run on into the next.
    long joined = 0;
    for (long r = 0; r < grid.rows; ++r) {
        const long at = origin + r * grid.columns;
        const auto row = calls.text(at, at + grid.columns - 1);
        if (!row) return std::nullopt;
        std::string_view line = *row;
        // One row never holds a line break but at its end.
        const auto cut = line.find('\n');
        if (cut != std::string_view::npos) line = line.substr(0, cut);
        std::string shown(withoutTrailingBlanks(line));
        // A row wraps only when it is full: a wide character that did not fit may leave its last cell.
        const long cells = cellsOf(shown, text::utf16Length(shown));
        const bool wraps = cut == std::string_view::npos && r + 1 < grid.rows && cells >= grid.columns - 1;
        // Its blanks at the end are part of the line it runs on in.
        if (wraps) shown.append(static_cast<std::size_t>(std::max(0L, grid.columns - cells)), ' ');
        joined += wraps ? 1 : 0;
        grid.lines.push_back(std::move(shown));
        grid.wraps.push_back(wraps);
    }
    // The joins must make the lines the whole read has; otherwise each row stands alone.
    if (static_cast<long>(pieces.size()) != grid.rows - joined) {
        for (long r = 0; r < grid.rows; ++r)
            if (grid.wraps[r]) grid.lines[r] = std::string(withoutTrailingBlanks(grid.lines[r]));
        grid.wraps.assign(grid.lines.size(), false);
    }
    return grid;
}

}  // namespace scrivlet::x11
