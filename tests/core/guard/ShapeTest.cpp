#include "core/guard/Shape.h"

#include <gtest/gtest.h>

#include "core/text/TextOps.h"

namespace scrivlet::OutputGuard {
namespace {

// The guard's shape test: a draft of two or more blocks came back with fewer, or else a draft of
// two or more lines came back with fewer.
bool shapeLost(std::string_view draft, std::string_view rewrite) {
    const int d = blockCount(draft);
    if (d > 1 && blockCount(rewrite) < d) return true;
    const int l = lineCount(draft);
    return l >= 2 && lineCount(rewrite) < l;
}

TEST(Shape, BlocksAndLines) {
    struct Case {
        std::string text;
        int blocks, lines;
    };
    const std::vector<Case> cases{
        {"one\n\ntwo\n \nthree", 3, 3},
        {"one\ntwo", 1, 2},
        {"", 0, 0},
        {"one\n\n\n\ntwo", 2, 2},
        {"one\n\ntwo\n\n   \n\n", 2, 2},
        {"one\r\n\r\ntwo", 2, 2},
        {"one\n \ntwo", 2, 2},
        {"one\u2029two", 2, 2},
        {"a\n\nb\nc", 2, 3},
        {"body\n<<<ADDED>>>\n\nnote", 2, 2},  // the notes marker is no line of its own
        {"  \n\t\n", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blockCount(c.text), c.blocks) << c.text;
        EXPECT_EQ(lineCount(c.text), c.lines) << c.text;
    }
}

TEST(Shape, InventedBlankLinesComeOut) {
    const std::string a = "line one\nline two\nline three";
    const std::string b = "line one\n\nline two\nline three";
    EXPECT_EQ(collapsingInventedBlocks(a, b), a);
    EXPECT_EQ(collapsingInventedBlocks(b, b), b);
    EXPECT_EQ(collapsingInventedBlocks(a, a), a);
    EXPECT_EQ(collapsingInventedBlocks("just one line", "Hi Ana,\n\nSure, sending it now."), "Hi Ana,\nSure, sending it now.");
    // The lines themselves are kept as they are, white space included.
    EXPECT_EQ(collapsingInventedBlocks("x", "  a \n\n\tb"), "  a \n\tb");
}

TEST(Shape, LostBlankLinesGoBack) {
    struct Case {
        std::string draft, output, expected;
    };
    const std::vector<Case> cases{
        {"One thing.\n\nAnother.\n\nA third.", "One thing.\nAnother one.\nA third.", "One thing.\n\nAnother one.\n\nA third."},
        {"One thing.\n\nAnother.", "One.\nTwo.\nThree.", "One.\nTwo.\nThree."},
        {"first\n\nsecond", "First\nSecond", "First\n\nSecond"},
        {"a\nb\n\nc\nd", "A\nB", "A\nB"},  // the draft's blocks are not single lines
        {"one", "One\nTwo", "One\nTwo"},
    };
    for (const Case& c : cases) EXPECT_EQ(restoringBlocks(c.draft, c.output), c.expected) << c.draft;
}

TEST(Shape, TheRetryAsksForTheDraftsShape) {
    const std::string l4 = "quick update\nauth is done\npayments still blocked\nnothing else changed";
    const auto lines = reshapeInstruction(l4);
    EXPECT_EQ(lines.want, 4);
    EXPECT_TRUE(textops::contains(lines.text, "4 separate lines"));
    EXPECT_FALSE(textops::contains(lines.text, "blocks"));
    EXPECT_TRUE(shapeLost(l4, "quick update, auth is done."));

    const auto blocks = reshapeInstruction("quick update\n\nauth is done\n\npayments still blocked");
    EXPECT_EQ(blocks.want, 3);
    EXPECT_EQ(blocks.text,
              "The draft is written as 3 blocks separated by blank lines, one topic each. Return the rewrite as 3 "
              "blocks in the same order, separated by blank lines. Do not run them together into one paragraph.");
    EXPECT_EQ(reshapeInstruction("a\nb").text,
              "The draft is written as 2 separate lines, one point each. Return the rewrite as 2 lines in the same "
              "order, each on its own line. Do not join them into one sentence or one paragraph.");
}

TEST(Shape, ShapeLossAsTheGuardJudgesIt) {
    struct Case {
        std::string draft, rewrite;
        bool lost;
    };
    const std::string b3 = "one\n\ntwo\n\nthree";
    const std::string q4 = "quick update\nauth is done\npayments blocked\nnothing else";
    const std::vector<Case> cases{
        {b3, "one two three", true},
        {b3, "one two\n\nthree", true},
        {b3, "One.\n\nTwo.\n\nThree.", false},
        {"just the one thing here", "Just one thing.", false},
        {"one\n\ntwo", b3, false},
        {q4, "quick update: auth is done, payments blocked, nothing else.", true},
        {q4, "Quick update\nAuth is done\nPayments blocked\nNothing else", false},
        {"just the one line here", "Just one line.", false},
    };
    for (const Case& c : cases) EXPECT_EQ(shapeLost(c.draft, c.rewrite), c.lost) << c.draft << " / " << c.rewrite;
}

TEST(Shape, ASelectionKeepsItsEdges) {
    struct Case {
        std::string draft, text, expected;
    };
    const std::vector<Case> cases{
        {" but only on mobile ", "but only on mobile", " but only on mobile "},
        {" but only on mobile ", " but only on mobile ", " but only on mobile "},
        {" but only on mobile ", " but only on phones", " but only on phones "},
        {" but only on mobile ", "but only on phones", " but only on phones "},
        {"but only on mobile", "But only on mobile.", "But only on mobile."},
        {"  x  ", "", ""},
        {"\n\tx \n", "y", "\n\ty \n"},
        {" x", "\ny", "\ny"},  // the text's own edge white space is never replaced
        {"x", "   ", "   "},
    };
    for (const Case& c : cases) EXPECT_EQ(restoringEdges(c.draft, c.text), c.expected) << "[" << c.draft << "]";
}

TEST(Shape, PromisesAreWholePhrases) {
    struct Case {
        std::string reply;
        bool promise;
    };
    const std::vector<Case> cases{
        {"hey, will take a look at the build", true},
        {"hi Henrique, on it", true},
        {"hey, I'll get to it today", true},
        {"hi, no problem", true},
        {"hey, I'll", true},  // the phrase's own trailing space is supplied at the end
        {"hey Henrique, saw your message about the build", false},
        {"hi Marcus, about the deck", false},
        {"hey, morning", false},
        {"hi, we will mention it to Sam", false},  // "ill " in "will ", "on it" in "mention it"
        {"hi, the files are unsorted", false},
        {"hi, I\u2019ll check", false},  // a typographic apostrophe splits the contraction
        {"ok by Friday!", true},
        {"on its way", false},
    };
    for (const Case& c : cases) EXPECT_EQ(promisedSomething(c.reply), c.promise) << c.reply;
}

}  // namespace
}  // namespace scrivlet::OutputGuard
