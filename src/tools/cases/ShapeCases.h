#pragma once
// The shape a rewrite must keep: blocks and lines counted, shape loss as the guard judges it,
// blank lines put back, the retry that asks for the shape, and a selection's edge spaces. Plain
// data shared by the guard suite and the shape tests.
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::cases {

struct ShapeLossRow {
    std::string_view name;
    std::string_view draft, rewrite;
    bool lost;
};

inline constexpr std::string_view kThreeBlocks = "one\n\ntwo\n\nthree";
inline constexpr std::string_view kFourLines = "quick update\nauth is done\npayments blocked\nnothing else";

// Blocks run together, in the suite's order.
inline const std::vector<ShapeLossRow> kBlockLossRows = {
    {"three blocks coming back as one is caught", kThreeBlocks, "one two three", true},
    {"three blocks coming back as two is caught", kThreeBlocks, "one two\n\nthree", true},
    {"three blocks kept is not caught", kThreeBlocks, "One.\n\nTwo.\n\nThree.", false},
    {"a one-block draft can never trip it", "just the one thing here", "Just one thing.", false},
    {"splitting a draft into more blocks is not this guard's business", "one\n\ntwo", kThreeBlocks, false},
};

// Lines run together, in the suite's order.
inline const std::vector<ShapeLossRow> kLineLossRows = {
    {"four lines coming back as one is caught", kFourLines, "quick update: auth is done, payments blocked, nothing else.",
     true},
    {"four lines kept is not caught", kFourLines, "Quick update\nAuth is done\nPayments blocked\nNothing else", false},
    {"a one-line draft can never trip the line rule", "just the one line here", "Just one line.", false},
};

// Texts whose blank lines make one boundary each, however the field writes them.
struct BlockCountRow {
    std::string_view name;
    std::vector<std::string_view> texts;  // each later text is judged only while the earlier ones held
    int blocks;
};

inline const std::vector<BlockCountRow> kBlockCountRows = {
    {"runs of blank lines count as one boundary", {"one\n\n\n\ntwo"}, 2},
    {"trailing blank lines do not invent a block", {"one\n\ntwo\n\n   \n\n"}, 2},
    {"blank lines read however the field writes them", {"one\r\n\r\ntwo", "one\n \ntwo", "one\u2029two"}, 2},
};

// Blank lines and single lines in one text.
inline constexpr std::string_view kMixedBreaksName = "blank lines and single lines are counted consistently";
inline constexpr std::string_view kMixedBreaks = "a\n\nb\nc";
inline constexpr int kMixedBreaksLines = 3, kMixedBreaksBlocks = 2;

struct RepairRow {
    std::string_view name;
    std::string_view draft, output, expected;
};

// Paragraphs that came back as lines.
inline const std::vector<RepairRow> kRestoredBlockRows = {
    {"paragraphs that came back as lines get their blank lines back", "One thing.\n\nAnother.\n\nA third.",
     "One thing.\nAnother one.\nA third.", "One thing.\n\nAnother one.\n\nA third."},
    {"but not when the lines don't map one to one", "One thing.\n\nAnother.", "One.\nTwo.\nThree.",
     "One.\nTwo.\nThree."},
};

// A selected fragment's edge spaces: the fragment, its rewrite and the result.
inline const std::vector<RepairRow> kEdgeRows = {
    {"a fragment's leading and trailing spaces are restored", " but only on mobile ", "but only on mobile",
     " but only on mobile "},
    {"spaces the rewrite already has are not doubled", " but only on mobile ", " but only on mobile ",
     " but only on mobile "},
    {"a draft with no edge spaces is left alone", "but only on mobile", "But only on mobile.", "But only on mobile."},
    {"an empty rewrite is not padded into whitespace", "  x  ", "", ""},
};
// An authoritative body written over a selection.
inline const RepairRow kAuthoritativeEdges = {"an authoritative body keeps the edges a selection needs",
                                              " but only on mobile ", "but only on phones", " but only on phones "};

// The retry that asks for the draft's shape back.
inline constexpr std::string_view kFourLineDraft = "quick update\nauth is done\npayments still blocked\nnothing else changed";
inline constexpr std::string_view kThreeBlockDraft = "quick update\n\nauth is done\n\npayments still blocked";
inline constexpr std::string_view kFourLinesJoined = "quick update, auth is done.";

}  // namespace scrivlet::cases
