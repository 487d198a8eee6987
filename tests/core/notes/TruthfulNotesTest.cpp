/*
 * Checks the filter that turns a model's notes about an edit into lines the edit bears out.
 * truthful() drops claims the two texts contradict, puts the program's own prefixed notes first,
 * fills gaps from the word diff and, when asked, adds warnings about changed meaning.
 * Parameterised rows compare its complete output, and separate tests cover reflected(), which
 * trims assumed and chosen items, and britishSpelling(). Another test compiles the fixed note
 * patterns, and the shared suite's rows close the run.
 */
#include "core/notes/TruthfulNotes.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include "core/language/RewriteTrailer.h"
#include "core/notes/NotePatterns.h"
#include "core/text/Regex.h"
#include "core/text/TextOps.h"

namespace scrivlet::RewriteTrailer {
namespace {

using Lines = std::vector<std::string>;

// Marks a line as the program's own, not the model's. The hex escape ends at the "n" because that
// is no hex digit; a prefix word starting with a letter from a to f would be swallowed into the
// escape and change the first character.
const std::string appNote = "\x01note:";
const std::string linkedInDraft = "write me a linkedin post about our new scheduling thing";
const std::string linkedInRewrite = "Write me a LinkedIn post about our new scheduling feature.";

// Looks for a whole line equal to the given one, so a line that merely contains the text does not
// count.
bool containsLine(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The program's own notes among the filter's lines, without their prefix.
Lines programNotes(const Lines& lines) {
    // Keeps the filter's order. isProgramNote() decides which lines qualify, while the length of
    // appNote decides how much is cut off, so the two have to agree on the prefix or the remaining
    // text would start at the wrong place.
    Lines out;
    for (const std::string& l : lines)
        if (isProgramNote(l)) out.push_back(l.substr(appNote.size()));
    return out;
}

// One run of the filter: the notes as the model gave them, the two texts, and the exact lines that
// must come out. Notes may already contain a prefixed program line, which is how rows test that
// such lines survive.
struct FilterCase {
    std::string name;
    Lines notes;
    std::string draft;
    std::string rewrite;
    Lines expected;
    // Asks for the meaning warnings. It stays last with a default so that rows which leave it out
    // run without them.
    bool meaning = false;
    friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.draft << " -> " << c.rewrite; }
};

// Shared by the Claims and MeaningNotes instantiations, so rows with and without meaning warnings
// get the same full comparison.
class Filter : public testing::TestWithParam<FilterCase> {};

// Order is part of the check: program notes, then the model's surviving lines, then a sign-off
// note, then lines from the diff.
TEST_P(Filter, KeepsWhatTheEditBearsOut) {
    const FilterCase& c = GetParam();
    EXPECT_EQ(truthful(c.notes, c.draft, c.rewrite, c.meaning), c.expected);
}

// Differences in spacing do not count as an edit, so "a  b" and " a" with "b" on the next line are
// the same text and claims of change are dropped. If no model line survives, the diff supplies the
// answer: the vague note about the failed deploy gives way to three concrete lines. Beside a
// surviving model line, the diff in these rows adds only a word swap, such as "asap" to "by
// Friday", and only if the model has not named it. Spelling is made British after a line is
// accepted, so "capitalized sentences" still gets through.
INSTANTIATE_TEST_SUITE_P(
    Claims, Filter,
    testing::Values(
        FilterCase{"UnchangedTextSaysOnlyLeftItAlone", {"cut the throat-clearing", "left it alone"}, "ok", "ok",
                   {"left it alone"}},
        FilterCase{"UnchangedTextKeepsProgramNotesFirst", {"tightened it", appNote + "x"}, "ok", "ok\n",
                   {appNote + "x", "left it alone"}},
        FilterCase{"UnchangedTextWithOnlyProgramNotes", {appNote + "x"}, "a  b", " a\nb", {appNote + "x"}},
        FilterCase{"AOneWordSwapUnderLeftItAloneIsNamed", {"left it alone"}, "ok", "yep",
                   {"changed \u201Cok\u201D to \u201Cyep\u201D"}},
        FilterCase{"ShortenedNeedsFewerWords", {"shortened it"}, "a b", "a b c", {"added \u201Cc\u201D"}},
        FilterCase{"AProgramNoteSurvivesAndComesFirst", {appNote + "x"}, "a", "b",
                   {appNote + "x", "changed \u201Ca\u201D to \u201Cb\u201D"}},
        FilterCase{"ALeakedGeneratorParameterIsDropped", {"set the lighting", "ar 16:9 --v 6"},
                   "a founder --ar 16:9 --v 6", "a founder in low light --ar 16:9 --v 6", {"set the lighting"}},
        FilterCase{"AnAddedSignOffClaimIsDropped",
                   {"capitalised the start", "added a sign-off"},
                   "the report is attached. thanks",
                   "The report is attached.\n\nThanks,\nBryn",
                   {"capitalised the start"}},
        FilterCase{"AChoiceTheRewriteDoesNotShowIsDropped",
                   {"chose: memoisation or caching as the approach"},
                   "make this faster",
                   "Make this function faster without changing its output.",
                   {"added \u201Cfunction\u201D and \u201Cwithout changing its output\u201D", "capitalised Make",
                    "added a full stop"}},
        FilterCase{"AChoiceTheDraftAlreadyMadeIsDropped",
                   {"chose: asked for the rates by Friday"},
                   "can we move the call to wed? and i need the rates before friday",
                   "Could we move the call to Wednesday? I also need the rates before Friday.",
                   {"changed \u201Ccan\u201D to \u201CCould\u201D", "changed \u201Cwed? and\u201D to \u201CWednesday\u201D",
                    "added \u201Calso\u201D"}},
        FilterCase{"AVagueLineGivesWayToTheDiff",
                   {"fixed small things in the wording"},
                   "the deploy failed again, its the cache",
                   "The deploy failed again. It's the cache problem.",
                   {"added \u201Cproblem\u201D", "split into 2 sentences", "capitalised The and It's"}},
        // "tightened" claims fewer words, and the rewrite has as many as the draft.
        FilterCase{"AShorteningThatDidNotShortenIsDropped",
                   {"tightened the wording", "capitalised the names"},
                   "send it asap and tell kim",
                   "Send it by Friday and tell Kim.",
                   {"capitalised the names", "changed \u201Casap\u201D to \u201Cby Friday\u201D"}},
        FilterCase{"ASwapTheModelNamedIsNotRepeated",
                   {"changed asap to a day"},
                   "send it asap and tell kim",
                   "Send it by Friday and tell Kim.",
                   {"changed asap to a day"}},
        FilterCase{"AChangedSignOffIsNoted",
                   {"capitalised the start"},
                   "see you then.\nthanks, Bryn",
                   "See you then.\n\nBest regards,\nBryn",
                   {"capitalised the start", "changed the sign-off",
                    "changed \u201Cthanks\u201D to \u201CBest regards\u201D"}},
        FilterCase{"ASignOffTheModelMentionedIsNotNotedTwice",
                   {"changed the closing"},
                   "see you then.\nthanks, Bryn",
                   "See you then.\n\nBest regards,\nBryn",
                   {"changed the closing", "changed \u201Cthanks\u201D to \u201CBest regards\u201D"}},
        // Merging stops at three change lines.
        FilterCase{"MergingStopsAtThreeChangeLines",
                   {"capitalised the names", "added a full stop", "named the day"},
                   "send it asap and tell kim",
                   "Send it by Friday and tell Kim.",
                   {"capitalised the names", "added a full stop", "named the day"}},
        FilterCase{"BritishSpellingOfChangeLines",
                   {"capitalized sentences", "normalized the spacing"},
                   "update: deploy went out at 2, the cache bug is fixed",
                   "Update: Deploy went out at 2. The cache bug is fixed.",
                   {"capitalised sentences", "normalised the spacing"}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// A meaning note takes the place of any line that quotes the same words, whether the diff made it
// or the model wrote it: with "will" turned into "can", the model's own line goes and "named the
// day" stays. The last row has the flag off, so the lost "really" comes back as an ordinary cut
// line without the prefix.
INSTANTIATE_TEST_SUITE_P(
    MeaningNotes, Filter,
    testing::Values(
        // The diff's own "cut “really”" is not said again beside the meaning note that names it.
        FilterCase{"AMeaningNoteReplacesTheCutItQuotes",
                   {"added a full stop"},
                   "I really need you to look at this",
                   "I need you to look at this.",
                   {appNote + "cut your \u201Creally\u201D, so it reads less strongly", "added a full stop"},
                   true},
        FilterCase{"AModelLineQuotingTheSameWordsGivesWay",
                   {"changed \u201Cwill\u201D to \u201Ccan\u201D", "named the day"},
                   "we will ship the fix friday",
                   "We can ship the fix on Friday.",
                   {appNote + "\u201Cwill\u201D became \u201Ccan\u201D, which is less firm than you wrote it",
                    "named the day"},
                   true},
        FilterCase{"NoMeaningNotesWithoutMeaning", {}, "I really need it", "I need it.",
                   {"cut \u201Creally\u201D", "added a full stop"}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// The meaning notes a whole filter pass adds when asked: which changes of wording are named. The
// suite's rows of them are walked below; this pins which word a note names where a row asks only
// for some note.
TEST(TruthfulNotes, MeaningNotesNameWhatChanged) {
    // The row is picked by its operation and a piece of descriptive text, so that text must be
    // kept in step with the suite's wording.
    const auto& row = suite::suiteRow(cases::FidelityOp::meaningNotes, "but \"we can ship\" made \"we could ship\" is");
    // Meaning notes are switched on here whatever the row's own flag says. Narrowing the result to
    // program notes matters, because a plain diff line could also quote the changed word and would
    // satisfy the check below for the wrong reason.
    const Lines notes = programNotes(truthful(row.notes, row.draft, row.output, true));
    // The curly quotes are part of the search, so the note has to name "can" as the changed word;
    // the letters inside a longer word would not match. On failure the notes found are printed on
    // one line.
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                            [](const std::string& n) { return n.find("\u201Ccan\u201D") != std::string::npos; }))
        << textops::join(notes, " | ");
}

// reflected() checks the items after the label one by one against the rewrite. For "assumed: four
// weeks, a vegan diet" the rewrite's "four-week plan" supports the first item and nothing supports
// the second, so the line is shortened instead of dropped.
TEST(TruthfulNotes, Reflected) {
    struct Case {
        std::string line;
        std::string rewrite;
        // Without a value, the line is judged by the rewrite alone. With one, a choice the draft
        // had already made is no longer the model's choice and is removed.
        std::optional<std::string> draft;
        // No value means that the whole line is dropped, which is different from a line left
        // unchanged.
        std::optional<std::string> expected;
    };
    // A label with nothing but commas after it leaves no item, so the line goes. Matching allows
    // for short forms, which is why "fri" in the draft is enough to rule out a choice of Friday.
    // The gym row shows the opposite care: an item with no word that can be checked is kept, since
    // its absence from the rewrite proves nothing.
    const std::vector<Case> cases{
        {"assumed: four weeks, a vegan diet", "A four-week plan.", std::nullopt, "assumed: four weeks"},
        {"chose: photo, window light", "anything at all", "a photo of a cat in window light", std::nullopt},
        {"chose: asked for the rates by Friday", "I need the rates before Friday.", "rates by fri",
         std::nullopt},  // "fri" stands for "friday" in the draft
        {"assumed: a gym", "Train three times.", "a plan", "assumed: a gym"},  // no content word: kept
        {"assumed four weeks", "A four-week plan.", "a plan", "assumed four weeks"},  // no colon: as it is
        {"assumed: , ,", "x", "y", std::nullopt},
        {"chose: memoisation or caching as the approach", "Make this function faster.", "make this faster",
         std::nullopt},
    };
    // The streamed line names the failing row, as these rows have no names of their own.
    for (const Case& c : cases) EXPECT_EQ(reflected(c.line, c.rewrite, c.draft), c.expected) << c.line;
}

// Works on the note's text alone, with no draft or rewrite to consult, so which words change must
// be decided from the word itself.
TEST(TruthfulNotes, BritishSpelling) {
    // Endings are matched along with the stem: "honors" and "honored" change, while "honorary",
    // "honorarium" and "colorado" begin the same way and must not. Several words in a line are
    // handled in one call, as in "honors the honorary color", where the first and last change and
    // the middle one stays.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"organized the color notes", "organised the colour notes"},
        {"Capitalized the names and summarized it", "Capitalised the names and summarised it"},
        {"realized the organization", "realised the organisation"},
        {"favorite colors, honorable mention", "favourite colours, honourable mention"},
        {"colored, coloring, colorful, favorable, favorites, behaviors, behavioral, honored",
         "coloured, colouring, colourful, favourable, favourites, behaviours, behavioural, honoured"},
        // Longer words that only start with one of the four stay as they are.
        {"an honorary title and an honorarium", "an honorary title and an honorarium"},
        {"honors the honorary color", "honours the honorary colour"},
        {"moved to colorado", "moved to colorado"},
        {"tightened the wording", "tightened the wording"},
        {"Color stays", "Color stays"},  // case-sensitive, like the stems' lower-case form
    };
    for (const auto& [line, british] : cases) EXPECT_EQ(britishSpelling(line), british) << line;
}

// A quoted word is evidence from the user's text, so respelling it would make the note quote
// something nobody wrote.
TEST(TruthfulNotes, QuotedLinesKeepTheirSpelling) {
    // Both lines hold an American spelling and go through the same call, which shows that the
    // choice is made for each line: one line with quotes does not stop the other from being
    // respelled.
    const Lines out = truthful({"changed \u201Ccolor\u201D to \u201Chue\u201D", "organized the list"}, "the color list",
                               "The hue list.", false);
    // The draft says "color", so the note has to say it too.
    EXPECT_TRUE(containsLine(out, "changed \u201Ccolor\u201D to \u201Chue\u201D"));
    EXPECT_TRUE(containsLine(out, "organised the list"));
}

// The patterns are text until a Regex is built from them, so the compiler cannot catch a malformed
// one. Building each here turns such a mistake into a failing test instead of an exception at the
// time of use.
TEST(TruthfulNotes, EveryFixedPatternCompiles) {
    for (const OutputGuard::FixedPattern& p : notePatterns()) {
        // Adds the pattern's name to a failure inside this pass of the loop; the check below would
        // otherwise not tell which entry threw.
        SCOPED_TRACE(std::string(p.name));
        // The flags are passed with the pattern because they can decide whether it compiles. The
        // object is discarded, as only its construction is of interest.
        EXPECT_NO_THROW(text::Regex(p.pattern, p.flags));
    }
}

}  // namespace
}  // namespace scrivlet::RewriteTrailer

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(TruthfulNotes, TheSuiteRows) {
    // Here the row's own flag decides whether meaning warnings are wanted, unlike the meaning rows
    // below, which switch them on regardless.
    suite::expectSuiteRows(cases::FidelityOp::truthful, [](const cases::FidelityRow& r) { return cases::listOutcome(RewriteTrailer::truthful(r.notes, r.draft, r.output, r.flag)); });
    // A row needs at least one note, since at(0) throws on an empty list, and further notes are
    // ignored. An empty draft in the row stands for no draft at all, so these rows cannot express
    // a draft that is present but empty.
    suite::expectSuiteRows(cases::FidelityOp::reflected, [](const cases::FidelityRow& r) { return cases::textOutcome(RewriteTrailer::reflected(r.notes.at(0), r.output, r.draft.empty() ? std::nullopt : std::optional<std::string>(r.draft))); });
    // Runs the whole filter and then keeps only program notes with their prefix cut off, so rows
    // list bare note text. A program note already among the row's input would be kept too, because
    // the prefix is the one thing that tells them apart.
    suite::expectSuiteRows(cases::FidelityOp::meaningNotes, [](const cases::FidelityRow& r) { std::vector<std::string> notes; for (const auto& line : RewriteTrailer::truthful(r.notes, r.draft, r.output, true)) if (RewriteTrailer::isProgramNote(line)) notes.push_back(line.substr(RewriteTrailer::programNotePrefix.size())); return cases::listOutcome(std::move(notes)); });
}

}  // namespace
}  // namespace scrivlet
