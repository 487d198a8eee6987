#pragma once
// The trailer of change notes after the marker line: how a reply splits into the body and its
// note lines, which lines are flagged, and the cut of an over-long flagged line. The cases the
// guard suite prints and the trailer tests walk; each row states only what its check asks.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/language/RewriteTrailer.h"
#include "core/text/Unicode.h"
#include "tools/cases/CaseText.h"

namespace scrivlet::cases {

namespace trailer_detail {
inline const std::string M(RewriteTrailer::marker);
inline const std::string kFlaggedReply =
    "The rewrite.\n" + M + "\nset the layout\nassumed: four weeks, three sessions, a gym\nchose: portrait, window light";
inline const std::string kW16 = repeated("word ", 16);
inline const std::string kLongFlagged = "The rewrite.\n" + M + "\nassumed: " + kW16 + "\nset the layout";
}  // namespace trailer_detail

struct SplitRow {
    std::string_view name;
    std::string reply;
    std::optional<std::string> body;
    std::optional<std::string> bodyContains;
    std::optional<std::vector<std::string>> chips;  // the note lines, exactly
    std::optional<std::size_t> chipCount;
    std::optional<std::vector<std::string>> flagged;
    std::optional<std::size_t> flaggedCount;
    std::optional<std::vector<std::string>> changes;
    std::optional<std::string> firstChip;
    // The first note line begins and ends so, and has fewer characters than this.
    std::optional<std::string> firstChipStarts, firstChipEnds;
    std::optional<std::size_t> firstChipUnder;
};

// Whether a split meets everything the row asks of it.
inline bool meets(const SplitRow& row, const RewriteTrailer::Split& s) {
    if (row.body && s.body != *row.body) return false;
    if (row.bodyContains && s.body.find(*row.bodyContains) == std::string::npos) return false;
    if (row.chips && s.chips != *row.chips) return false;
    if (row.chipCount && s.chips.size() != *row.chipCount) return false;
    if (row.flagged && s.flagged() != *row.flagged) return false;
    if (row.flaggedCount && s.flagged().size() != *row.flaggedCount) return false;
    if (row.changes && s.changes() != *row.changes) return false;
    const bool wantsFirst = row.firstChip || row.firstChipStarts || row.firstChipEnds || row.firstChipUnder;
    if (wantsFirst && s.chips.empty()) return false;
    if (!wantsFirst) return true;
    const std::string& first = s.chips.front();
    if (row.firstChip && first != *row.firstChip) return false;
    if (row.firstChipStarts && first.rfind(*row.firstChipStarts, 0) != 0) return false;
    if (row.firstChipEnds && !first.ends_with(*row.firstChipEnds)) return false;
    if (row.firstChipUnder && text::graphemeCount(first) >= *row.firstChipUnder) return false;
    return true;
}

inline const std::vector<SplitRow>& splitRows() {
    using namespace trailer_detail;
    using L = std::vector<std::string>;
    const std::string sixLong = "The rewrite.\n" + M + "\n" + repeated("a very long explanatory sentence\n", 6);
    static const std::vector<SplitRow> rows = {
        {.name = "no marker means no change", .reply = "Just the rewrite.", .body = "Just the rewrite."},
        {.name = "no marker means no chips", .reply = "Just the rewrite.", .chips = L{}},
        {.name = "body stops at the marker", .reply = "The rewrite.\n" + M + "\nnamed the sections", .body = "The rewrite."},
        {.name = "chips parse", .reply = "The rewrite.\n" + M + "\nnamed the sections\nset the format",
         .chips = L{"named the sections", "set the format"}},
        {.name = "bullets are stripped", .reply = "x\n" + M + "\n- named the sections", .chips = L{"named the sections"}},
        {.name = "marker first keeps a misplaced rewrite", .reply = M + "\nWhat is the capital of Portugal?",
         .bodyContains = "capital of Portugal"},
        {.name = "marker first with only chips yields no body", .reply = M + "\nleft it alone", .body = ""},
        {.name = "marker first with only chips still yields the chips", .reply = M + "\nleft it alone",
         .chips = L{"left it alone"}},
        {.name = "over-long trailer is discarded, body kept", .reply = sixLong, .body = "The rewrite."},
        {.name = "over-long trailer yields no chips", .reply = sixLong, .chips = L{}},
        {.name = "a flagged line is classified by its prefix", .reply = kFlaggedReply,
         .flagged = L{"assumed: four weeks, three sessions, a gym", "chose: portrait, window light"}},
        {.name = "change lines are the rest", .reply = kFlaggedReply, .changes = L{"set the layout"}},
        {.name = "flagged lines come first in the combined list", .reply = kFlaggedReply,
         .firstChip = "assumed: four weeks, three sessions, a gym"},
    };
    return rows;
}

// Checked after the isFlagged rows.
inline const std::vector<SplitRow>& laterSplitRows() {
    using namespace trailer_detail;
    const std::string eightWords = M + "\nassumed: general fitness, four weeks, three sessions a week, a gym";
    static const std::vector<SplitRow> rows = {
        {.name = "five lines parse as a trailer", .reply = "x\n" + M + "\none\ntwo\nthree\nassumed: a\nchose: b",
         .chipCount = 5},
        {.name = "a flagged line with eight words is still a chip, not a body", .reply = eightWords, .body = ""},
        {.name = "and its chips survive", .reply = eightWords, .flaggedCount = 1},
        {.name = "a flagged line past the length cap is cut to fit, body kept", .reply = kLongFlagged,
         .body = "The rewrite.", .chipCount = 2},
        {.name = "the cut line keeps its prefix and ends in an ellipsis", .reply = kLongFlagged,
         .firstChipStarts = "assumed: word", .firstChipEnds = "\u2026", .firstChipUnder = 73},
        {.name = "a cut line is still classified as flagged", .reply = kLongFlagged, .flaggedCount = 1},
        {.name = "but a long line with no body is still not typed into the field", .reply = M + "\nassumed: " + kW16,
         .bodyContains = "word"},
    };
    return rows;
}

struct FlagRow {
    std::string_view name;
    std::string_view line;
    bool flagged;
};

inline const std::vector<FlagRow> kFlagRows = {
    {"assumed without a colon still counts as flagged", "assumed four weeks", true},
    {"chose without a colon is an ordinary change line", "chose the table format", false},
    {"a change line is never flagged", "named the sections", false},
    {"a prefix mid-line does not flag", "kept what was assumed", false},
};

// The flag prefixes the system prompt teaches and the parser recognises, in the suite's order.
inline constexpr std::string_view kFlagPrefixes[] = {"assumed:", "chose:"};

}  // namespace scrivlet::cases
