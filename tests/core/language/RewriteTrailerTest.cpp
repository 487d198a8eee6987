#include "core/language/RewriteTrailer.h"

#include <gtest/gtest.h>

#include <map>

#include "tools/cases/NoteCases.h"
#include "tools/cases/TargetAndRoutingCases.h"
#include "tools/cases/TrailerCases.h"

namespace scrivlet::RewriteTrailer {
namespace {

using List = std::vector<std::string>;
const std::string M(marker);

std::string repeated(std::string_view s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

TEST(RewriteTrailer, SplitsBodyAndNotes) {
    // The suite's rows, each meeting what its check asks; where this test pins the exact split,
    // the pin is keyed to the row's name.
    struct Pin {
        std::string body;
        List chips;
    };
    const std::string w16 = repeated("word ", 16);
    const std::map<std::string_view, Pin> pins{
        {"body stops at the marker", {"The rewrite.", {"named the sections"}}},
        {"chips parse", {"The rewrite.", {"named the sections", "set the format"}}},
        {"flagged lines come first in the combined list",
         {"The rewrite.", {"assumed: four weeks, three sessions, a gym", "chose: portrait, window light", "set the layout"}}},
        {"over-long trailer is discarded, body kept", {"The rewrite.", {}}},
        {"marker first keeps a misplaced rewrite", {"What is the capital of Portugal?", {}}},
        {"marker first with only chips yields no body", {"", {"left it alone"}}},
        {"a flagged line with eight words is still a chip, not a body",
         {"", {"assumed: general fitness, four weeks, three sessions a week, a gym"}}},
        {"but a long line with no body is still not typed into the field", {"assumed: " + w16.substr(0, w16.size() - 1), {}}},
    };
    for (const auto* rows : {&cases::splitRows(), &cases::laterSplitRows()}) {
        for (const auto& row : *rows) {
            const Split s = split(row.reply);
            EXPECT_TRUE(cases::meets(row, s)) << row.name;
            if (const auto pin = pins.find(row.name); pin != pins.end()) {
                EXPECT_EQ(s.body, pin->second.body) << row.name;
                EXPECT_EQ(s.chips, pin->second.chips) << row.name;
            }
        }
    }

    struct Case {
        std::string name, reply, body;
        List chips;
    };
    const std::vector<Case> cases{
        {"no marker is all body, untrimmed", "  Just the rewrite.\n", "  Just the rewrite.\n", {}},
        {"bullets are stripped", "x\n" + M + "\n- named the sections\n  \u2022 set it \n* ok.", "x",
         {"named the sections", "set it", "ok"}},
        {"five well-formed lines", M + "\none\ntwo\nthree\nassumed: a\nchose: b", "",
         {"assumed: a", "chose: b", "one", "two", "three"}},
        {"only the marker", "  " + M + "  \n ", "", {}},
        {"a change line of seven words with no body is written", M + "\nmoved the ask to the very top",
         "moved the ask to the very top", {}},
    };
    for (const Case& c : cases) {
        const Split s = split(c.reply);
        EXPECT_EQ(s.body, c.body) << c.name;
        EXPECT_EQ(s.chips, c.chips) << c.name;
    }
}

// The exact cut of the suite's over-long flagged line.
TEST(RewriteTrailer, LongLinesAreCutForThePanel) {
    const Split s = split(cases::trailer_detail::kLongFlagged);
    ASSERT_EQ(s.chips.size(), 2u);
    const std::string& cut = s.chips[0];
    EXPECT_EQ(cut, "assumed: " + repeated("word ", 12) + "wo\u2026");
    EXPECT_EQ(s.flagged(), List{cut});
    EXPECT_EQ(s.changes(), List{"set the layout"});
}

TEST(RewriteTrailer, FlaggedLines) {
    struct Case {
        std::string line;
        bool flagged;
    };
    const std::vector<Case> cases{
        {"Assumed: four weeks", true}, {"picked:x", true},        {"guessed the budget", true},
        {"invented: a name", true},    {"chose: portrait", true}, {"assumed", false},
        {"pickedx", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isFlagged(c.line), c.flagged) << c.line;
    for (const auto& row : cases::kFlagRows) EXPECT_EQ(isFlagged(row.line), row.flagged) << row.name;
    const auto& note = cases::kProgramNoteNotFlagged;
    EXPECT_EQ(isFlagged(note.line), note.flagged) << note.name;
}

TEST(RewriteTrailer, MarksAndLabels) {
    const auto guess = mark("assumed: x");
    const auto choice = mark("chose: x");
    ASSERT_TRUE(guess && choice);
    EXPECT_EQ(guess->glyph, "Guessed:");
    EXPECT_EQ(choice->glyph, "Chose:");
    EXPECT_EQ(guess->text, "x");
    EXPECT_FALSE(mark("moved the ask up front").has_value());
    EXPECT_EQ(mark("Picked:  Two Options ")->text, "Two Options");

    struct Case {
        std::string line, shown;
    };
    const std::vector<Case> cases{
        {"assumed: four weeks, a gym", "Guessed: four weeks, a gym"},
        {"chose: portrait, window light", "Chose: portrait, window light"},
        {"guessed the budget", "Guessed: the budget"},
        {"left it alone", "left it alone"},
        {" Left It Alone ", " Left It Alone "},
        {"moved the ask up front", "Changed: moved the ask up front"},
        {"chose the table format", "Changed: chose the table format"},
    };
    for (const Case& c : cases) EXPECT_EQ(marked(c.line), c.shown) << c.line;
    for (const auto& row : {cases::kProgramNoteShown, cases::kModelNoteIsAChange})
        EXPECT_EQ(marked(row.line), row.shown) << row.name;
}

TEST(RewriteTrailer, PlainPhrasesForTheMemory) {
    EXPECT_EQ(plain("named the sections"), "split it into clear parts");
    EXPECT_EQ(plain("moved the ask up front"), "put your request first");
    EXPECT_EQ(plain("Set the WORD COUNT"), "said how long it should be");
    EXPECT_EQ(plain("Tightened the wording"), "Tightened the wording");
}

TEST(RewriteTrailer, NoPartOfTheMarkerStreams) {
    const std::string body(cases::kStreamedBody);
    for (std::size_t k = 1; k <= M.size(); ++k) EXPECT_EQ(safeStreamPrefix(body + M.substr(0, k)), body) << k;
    const std::string full = "The rewrite.\n" + M + "\nnamed it";
    for (std::size_t k = 0; k <= full.size(); ++k) {
        const std::string shown = safeStreamPrefix(full.substr(0, k));
        EXPECT_EQ(shown.find('<'), std::string::npos) << k;
    }
    EXPECT_EQ(safeStreamPrefix(cases::kAngleText), cases::kAngleText);
    EXPECT_EQ(safeStreamPrefix("a <<<"), "a ");
    EXPECT_EQ(safeStreamPrefix(""), "");
}

}  // namespace
}  // namespace scrivlet::RewriteTrailer
