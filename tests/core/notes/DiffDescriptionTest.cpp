/*
 * Feeds pairs of draft and rewrite to describe() and checks the short English lines it makes about
 * the edit. A table of rows runs through one parameterised test, and each row compares the whole
 * list, so wording, order and number of lines all count. The helpers quoted() and listed(), whose
 * output style also shows in the expected lines, are checked directly with small inputs. The last
 * test hands the shared suite's rows to the same describe() call.
 */
#include "core/notes/DiffDescription.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

namespace scrivlet::RewriteDiff {
namespace {

using Lines = std::vector<std::string>;

// One row of the table. Rows are filled by position, so a new field in the middle would shift the
// values of the rows below. The name becomes part of the test's name, which GoogleTest wants
// unique within the suite and made of letters, digits and underscores.
struct DescribeCase {
    std::string name;
    std::string draft;
    std::string rewrite;
    // The largest number of lines describe() may return. Rows use 9 where a list must come out
    // uncut, and 0 must give an empty list even though the texts differ.
    int limit;
    Lines expected;
    // GoogleTest finds this through argument lookup and prints the parameter with it, so a failing
    // row shows its two texts instead of the raw bytes of the struct.
    friend void PrintTo(const DescribeCase& c, std::ostream* os) { *os << c.draft << " -> " << c.rewrite; }
};

class Describe : public testing::TestWithParam<DescribeCase> {};

// Compares complete vectors, so a right line in the wrong place fails as well.
TEST_P(Describe, SaysWhatTheEditDid) {
    const DescribeCase& c = GetParam();
    EXPECT_EQ(describe(c.draft, c.rewrite, c.limit), c.expected);
}

// Lines come out in a fixed order: changes of wording, then splits or joins, then capitals, then
// punctuation, and the limit cuts from the end. Up to two plain swaps are named; with three, as
// when b, d and f become x, y and z, a single line counts them, while the added "m n" keeps its
// own line. Swaps with a known kind, such as a spelling fix or a written-out short form, get a
// line each and are not counted together. Three capitalised words are still named, but four give
// the general line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Describe,
    testing::Values(
        DescribeCase{"SplitCapitalisedAndStops", "update: deploy went out at 2, the cache bug is fixed",
                     "Update: Deploy went out at 2. The cache bug is fixed.", 3,
                     {"split into 2 sentences", "capitalised Update, Deploy and The", "added full stops"}},
        // The cut "USD)" is quoted without its half bracket; "mon" to "Monday." is written out, and
        // the added full stop is a fourth line that falls outside the limit.
        DescribeCase{"CutWrittenOutAndLimit", "the total was 1,200 (incl. 200 USD) and they want it by mon",
                     "The total was 1,200 (incl. 200) and they want it by Monday.", 3,
                     {"cut \u201CUSD\u201D", "wrote out mon", "capitalised The"}},
        DescribeCase{"FourthLineWithoutLimit", "the total was 1,200 (incl. 200 USD) and they want it by mon",
                     "The total was 1,200 (incl. 200) and they want it by Monday.", 9,
                     {"cut \u201CUSD\u201D", "wrote out mon", "capitalised The", "added a full stop"}},
        DescribeCase{"CapitalsTheWriterTypedAreNoLowerCasing", "this broke AGAIN, can someone look before the demo",
                     "This broke AGAIN. Can someone look before the demo?", 3,
                     {"split into 2 sentences", "capitalised This and Can", "added a full stop and a question mark"}},
        DescribeCase{"LowerCased", "the NASA team", "the nasa team", 3, {"lower-cased nasa"}},
        // Four of ten draft words aligned: mostly reworded, and no capitals or punctuation lines.
        DescribeCase{"MostlyReworded", "one two three four five six seven eight nine ten",
                     "One two three four, and then something else entirely different here.", 5,
                     {"reworded most of it"}},
        // Five of ten aligned is exactly half: the detailed lines are made.
        DescribeCase{"HalfAlignedIsDetailed", "one two three four five six seven eight nine ten",
                     "one two three four five alpha beta gamma delta epsilon", 5,
                     {"changed \u201Csix seven eight nine\u2026\u201D to \u201Calpha beta gamma delta\u2026\u201D"}},
        // Seven draft words never count as mostly reworded.
        DescribeCase{"SevenWordsAreNeverMostlyReworded", "a b c d e f g", "v w x y z q r", 5,
                     {"changed \u201Ca b c d\u2026\u201D to \u201Cv w x y\u2026\u201D"}},
        DescribeCase{"TwoSwaps", "send it asap and tell kim", "send it by Friday and tell Jo", 3,
                     {"changed \u201Casap\u201D to \u201Cby Friday\u201D", "changed \u201Ckim\u201D to \u201CJo\u201D"}},
        DescribeCase{"ThreeSwapsAreCounted", "send it asap and tell kim and call bob",
                     "send it by Friday and tell Jo and call Al", 3, {"reworded 3 phrases"}},
        // A phrase cut in one place and added in another, differing only in case and a full stop.
        DescribeCase{"MovedPhrase", "the report is late. please check it", "Please check it. The report is late", 3,
                     {"moved \u201Cplease check it\u201D", "capitalised The"}},
        DescribeCase{"ThreeMovedPhrasesNameTwo", "alpha one two three beta four five six gamma seven",
                     "one alpha two three four beta five six seven gamma", 5, {"moved \u201Cone\u201D and \u201Cfour\u201D"}},
        DescribeCase{"FourCapitalsAreSentenceStartsAndNames", "hi anna. we met bob in paris. see you",
                     "Hi Anna. We met Bob in paris. see you", 3, {"capitalised sentence starts and names"}},
        DescribeCase{"OneWordCapitalisedTwiceCountsOnce", "paris and paris", "Paris and Paris", 3,
                     {"capitalised Paris"}},
        DescribeCase{"ApostropheAdded", "dont", "don't", 3, {"added the apostrophe in don't"}},
        DescribeCase{"ApostropheTakenOutIsOnlySpacing", "don't", "dont", 3, {"changed the spacing"}},
        DescribeCase{"IdenticalTexts", "same text", "same text", 3, {"changed the spacing"}},
        DescribeCase{"PunctuationTakenOut", "ok, fine!", "ok fine", 3, {"took out some punctuation"}},
        DescribeCase{"KindsOfReplacements", "u said teh sky has colour and we can't wait",
                     "you said the sky has color and we cannot wait", 9,
                     {"fixed the spelling of the", "wrote out u", "wrote out can't", "changed the spelling to color"}},
        DescribeCase{"Contracted", "we are done", "we're done", 3, {"contracted we're"}},
        DescribeCase{"CutsAndAdditionsCounted", "a b c d e f g h i j k l", "a x c y e z g h i j k l m n", 9,
                     {"reworded 3 phrases", "added \u201Cm n\u201D"}},
        DescribeCase{"JoinedSentences", "one. two. three.", "one, two and three.", 5,
                     {"added \u201Cand\u201D", "joined some sentences", "added a comma"}},
        DescribeCase{"SplitIntoLines", "a b c", "a\nb\nc", 3, {"split into 3 lines"}},
        DescribeCase{"ZeroLimit", "a", "b", 0, Lines{}}),
    [](const testing::TestParamInfo<DescribeCase>& info) { return info.param.name; });

// The second argument counts words, not characters: "incl. 200" passes whole at 4, while "as soon
// as we possibly can" has six words and is cut after the fourth with an ellipsis.
TEST(DiffDescription, Quoted) {
    struct Case {
        std::string text;
        int max;
        std::string expected;
    };
    // Half of a bracket or quote pair and a trailing comma are dropped from the ends, but the full
    // pair in "(fine)" stays. Text made of punctuation alone is kept, since trimming "..." would
    // leave nothing to quote. Spacing inside the phrase is untouched, as the two blanks in "two
    // words" show.
    const std::vector<Case> cases{
        {"USD)", 4, "\u201CUSD\u201D"},
        {"(incl. 200", 4, "\u201Cincl. 200\u201D"},
        {"as soon as we possibly can", 4, "\u201Cas soon as we\u2026\u201D"},
        {"...", 4, "\u201C...\u201D"},
        {"(fine)", 4, "\u201C(fine)\u201D"},
        {"\"quoted", 4, "\u201Cquoted\u201D"},
        {"it's", 4, "\u201Cit's\u201D"},
        {"  two  words, ", 4, "\u201Ctwo  words\u201D"},
    };
    for (const Case& c : cases) EXPECT_EQ(quoted(c.text, c.max), c.expected) << c.text;
}

// Covers the join at each length where its form changes: nothing, a lone item, a pair joined by
// "and", and a longer list with commas but none before the "and".
TEST(DiffDescription, Listed) {
    EXPECT_EQ(listed({}), "");
    EXPECT_EQ(listed({"a"}), "a");
    EXPECT_EQ(listed({"a", "b"}), "a and b");
    EXPECT_EQ(listed({"a", "b", "c"}), "a, b and c");
}

}  // namespace
}  // namespace scrivlet::RewriteDiff

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(DiffDescription, TheSuiteRows) {
    // The limit is fixed at 3 for these rows, so a row's expected list has to be written for at
    // most three lines.
    suite::expectSuiteRows(cases::FidelityOp::describe, [](const cases::FidelityRow& r) { return cases::listOutcome(RewriteDiff::describe(r.draft, r.output, 3)); });
}

}  // namespace
}  // namespace scrivlet
