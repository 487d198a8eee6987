/*
 * Checks how texts are measured in blocks and lines, and the guard steps that care about that
 * shape: taking out blank lines a rewrite gained, putting back ones it lost, wording a retry,
 * judging shape loss and keeping the draft's outer white space. A last test covers phrases that
 * promise something. Small inline tables hold the edge cases, while longer rows come from
 * tools/cases. Each test only calls functions and compares results, so no test depends on another.
 */
#include "core/guard/Shape.h"

#include <gtest/gtest.h>

#include "tools/cases/RepairCases.h"

#include "core/text/TextOps.h"
#include "tools/cases/ShapeCases.h"

namespace scrivlet::OutputGuard {
namespace {

// A block is a run of lines with text, and a line holding only white space ends it just as an
// empty one does. "one\n\ntwo\n \nthree" has five physical lines, yet counts 3 blocks and 3 lines,
// because blank lines are not counted.
TEST(Shape, BlocksAndLines) {
    struct Case {
        std::string text;
        int blocks, lines;
    };
    const std::vector<Case> cases{
        {"one\n\ntwo\n \nthree", 3, 3},
        {"one\ntwo", 1, 2},
        {"", 0, 0},
        {"body\n<<<ADDED>>>\n\nnote", 2, 2},  // the notes marker is no line of its own
        {"  \n\t\n", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blockCount(c.text), c.blocks) << c.text;
        EXPECT_EQ(lineCount(c.text), c.lines) << c.text;
    }
    // Each boundary of the shared rows is one line break between two lines.
    for (const auto& row : cases::kBlockCountRows) {
        for (const auto text : row.texts) {
            EXPECT_EQ(blockCount(text), row.blocks) << row.name;
            EXPECT_EQ(lineCount(text), 2) << row.name;
        }
    }
    EXPECT_EQ(blockCount(cases::kMixedBreaks), cases::kMixedBreaksBlocks);
    EXPECT_EQ(lineCount(cases::kMixedBreaks), cases::kMixedBreaksLines);
}

// The draft comes first and decides: blank lines leave the output only when the draft has none
// itself, which is why (b, b) comes back unchanged.
TEST(Shape, InventedBlankLinesComeOut) {
    const std::string a(cases::kOneBlock);
    const std::string b(cases::kGainedBlank);
    EXPECT_EQ(collapsingInventedBlocks(a, b), a);
    EXPECT_EQ(collapsingInventedBlocks(b, b), b);
    EXPECT_EQ(collapsingInventedBlocks(a, a), a);
    // The blank line shrinks to one line break, not to a space, so the greeting still stands on
    // its own line although the draft is a single line.
    EXPECT_EQ(collapsingInventedBlocks("just one line", "Hi Ana,\n\nSure, sending it now."), "Hi Ana,\nSure, sending it now.");
    // The lines themselves are kept as they are, white space included.
    EXPECT_EQ(collapsingInventedBlocks("x", "  a \n\n\tb"), "  a \n\tb");
}

TEST(Shape, LostBlankLinesGoBack) {
    struct Case {
        std::string draft, output, expected;
    };
    for (const auto& row : cases::kRestoredBlockRows)
        EXPECT_EQ(restoringBlocks(row.draft, row.output), row.expected) << row.name;
    // A blank line goes back only where output lines pair up with draft blocks. In the first row
    // two one-line blocks meet two lines. In the second the counts also agree, 2 and 2, but the
    // draft's blocks hold two lines each. In the last the draft is one block, so there is nothing
    // to restore.
    const std::vector<Case> cases{
        {"first\n\nsecond", "First\nSecond", "First\n\nSecond"},
        {"a\nb\n\nc\nd", "A\nB", "A\nB"},  // the draft's blocks are not single lines
        {"one", "One\nTwo", "One\nTwo"},
    };
    for (const Case& c : cases) EXPECT_EQ(restoringBlocks(c.draft, c.output), c.expected) << c.draft;
}

TEST(Shape, TheRetryAsksForTheDraftsShape) {
    // A draft without blank lines is described by its lines, one with blank lines by its blocks,
    // and `want` carries the same number that the text asks for.
    const auto lines = reshapeInstruction(cases::kFourLineDraft);
    EXPECT_EQ(lines.want, 4);
    EXPECT_TRUE(textops::contains(lines.text, "4 separate lines"));
    EXPECT_FALSE(textops::contains(lines.text, "blocks"));
    EXPECT_TRUE(shapeLost(cases::kFourLineDraft, cases::kFourLinesJoined));

    const auto blocks = reshapeInstruction(cases::kThreeBlockDraft);
    EXPECT_EQ(blocks.want, 3);
    // The full wording is compared, so any edit to the instruction has to be made here too. The
    // count stands in it twice.
    EXPECT_EQ(blocks.text,
              "The draft is written as 3 blocks separated by blank lines, one topic each. Return the rewrite as 3 "
              "blocks in the same order, separated by blank lines. Do not run them together into one paragraph.");
    EXPECT_EQ(reshapeInstruction("a\nb").text,
              "The draft is written as 2 separate lines, one point each. Return the rewrite as 2 lines in the same "
              "order, each on its own line. Do not join them into one sentence or one paragraph.");
}

TEST(Shape, ShapeLossAsTheGuardJudgesIt) {
    // Looping over pointers avoids copying the tables, and it compiles only while both tables have
    // the same type.
    for (const auto* rows : {&cases::kBlockLossRows, &cases::kLineLossRows})
        for (const auto& row : *rows) EXPECT_EQ(shapeLost(row.draft, row.rewrite), row.lost) << row.name;
    // An empty draft has no shape to lose, but an empty rewrite of a two-line draft does count as
    // a loss.
    EXPECT_FALSE(shapeLost("", ""));
    EXPECT_TRUE(shapeLost("a\nb", ""));
}

TEST(Shape, ASelectionKeepsItsEdges) {
    struct Case {
        std::string draft, text, expected;
    };
    for (const auto& row : cases::kEdgeRows)
        EXPECT_EQ(restoringEdges(row.draft, row.output), row.expected) << row.name;
    const auto& edges = cases::kAuthoritativeEdges;
    EXPECT_EQ(restoringEdges(edges.draft, edges.output), edges.expected);
    // Each end is handled by itself. In the first row the text already starts with a space, so
    // only the trailing one is added and the front is not doubled. Text made only of white space
    // comes back as it is.
    const std::vector<Case> cases{
        {" but only on mobile ", " but only on phones", " but only on phones "},
        {"\n\tx \n", "y", "\n\ty \n"},
        {" x", "\ny", "\ny"},  // the text's own edge white space is never replaced
        {"x", "   ", "   "},
    };
    // The brackets make leading and trailing spaces visible in a failure message.
    for (const Case& c : cases) EXPECT_EQ(restoringEdges(c.draft, c.text), c.expected) << "[" << c.draft << "]";
}

TEST(Shape, PromisesAreWholePhrases) {
    struct Case {
        std::string reply;
        bool promise;
    };
    // A phrase may be followed by punctuation, as in "Friday!", but not by more letters: "on its
    // way" contains "on it" and still does not count.
    const std::vector<Case> rows{
        {"hey, I'll", true},  // the phrase's own trailing space is supplied at the end
        {"hi, we will mention it to Sam", false},  // "ill " in "will ", "on it" in "mention it"
        {"hi, the files are unsorted", false},
        {"hi, I\u2019ll check", false},  // a typographic apostrophe splits the contraction
        {"ok by Friday!", true},
        {"on its way", false},
    };
    for (const Case& c : rows) EXPECT_EQ(promisedSomething(c.reply), c.promise) << c.reply;
    for (const auto& reply : cases::kPromises) EXPECT_TRUE(promisedSomething(reply)) << reply;
    for (const auto& reply : cases::kNotPromises) EXPECT_FALSE(promisedSomething(reply)) << reply;
}

}  // namespace
}  // namespace scrivlet::OutputGuard
