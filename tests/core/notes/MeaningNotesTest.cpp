/*
 * Checks the warnings that meaningChanges() gives when a rewrite may say something other than the
 * draft did. The rows fall into groups for changes of person, for dropped words that carried
 * meaning or emphasis, and for added greetings and changed modal verbs, and they all run through
 * the same parameterised test. Many rows expect an empty list, because a harmless rewording must
 * not raise a warning. The expected lines carry no program prefix, since this function returns
 * bare text.
 */
#include "core/notes/MeaningNotes.h"

#include <gtest/gtest.h>

namespace scrivlet::RewriteTrailer {
namespace {

using Lines = std::vector<std::string>;

// One row of the tables. An empty expected list is a real check: it says the rewrite keeps the
// meaning and no note may appear.
struct MeaningCase {
    std::string name;
    std::string draft;
    std::string rewrite;
    Lines expected;
    // Makes a failing row print its draft and rewrite in GoogleTest's output.
    friend void PrintTo(const MeaningCase& c, std::ostream* os) { *os << c.draft << " -> " << c.rewrite; }
};

// The three instantiations below share this fixture, and their prefixes Person, CutWords and
// GreetingsAndModals keep the generated test names apart.
class Meaning : public testing::TestWithParam<MeaningCase> {};

// The comparison covers the full list, so an extra note fails a row just as a missing one does.
TEST_P(Meaning, WarnsWhenTheRewriteMayMeanSomethingElse) {
    const MeaningCase& c = GetParam();
    EXPECT_EQ(meaningChanges(c.draft, c.rewrite), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Person, Meaning,
    testing::Values(
        MeaningCase{"IBecameWe", "I will send it", "We will send it",
                    {"\u201Ci\u201D became \u201Cwe\u201D, which changes who does it"}},
        MeaningCase{"IllBecameYoull", "I'll send it tomorrow", "You'll get it tomorrow",
                    {"\u201Ci'll send\u201D became \u201Cyou'll get\u201D, which changes who does it"}},
        MeaningCase{"MyBecameOur", "send my report", "send our report",
                    {"\u201Cmy\u201D became \u201Cour\u201D, which changes who does it"}},
        MeaningCase{"MeBecameIIsTheSamePerson", "me and bob went", "I and bob went", {}},
        MeaningCase{"LowerCaseIBecameYou", "i can send the deck tomorrow", "You can send the deck tomorrow.",
                    {"\u201Ci\u201D became \u201Cyou\u201D, which changes who does it"}}),
    [](const testing::TestParamInfo<MeaningCase>& info) { return info.param.name; });

// Two sorts of words are watched, with a different ending for each: losing "again" or "still"
// changes what was said, and losing "really" or "very" only weakens it. A word is not cut if the
// rewrite says the same another way, as "resend" does for "again", "remains" for "still" and
// "truly" for "really". Occurrences are counted: "really really" against one "really" loses one,
// so the word is named once although it still stands in the rewrite.
INSTANTIATE_TEST_SUITE_P(
    CutWords, Meaning,
    testing::Values(
        MeaningCase{"CutAgain", "this broke again", "This broke.",
                    {"cut your \u201Cagain\u201D, which was part of what you said"}},
        MeaningCase{"OnceMoreSaysAgain", "this broke again", "This broke once more.", {}},
        MeaningCase{"ResendSaysAgain", "please send it again", "Please resend it", {}},
        MeaningCase{"CutStill", "the build is still broken", "The build is broken.",
                    {"cut your \u201Cstill\u201D, which was part of what you said"}},
        MeaningCase{"YetSaysStill", "I still haven't received it", "I have not yet received it.", {}},
        MeaningCase{"RemainsSaysStill", "it is still broken", "It remains broken.", {}},
        MeaningCase{"CutReally", "I really need this today", "I need this today.",
                    {"cut your \u201Creally\u201D, so it reads less strongly"}},
        MeaningCase{"TrulyIsAsStrong", "I really need this today", "I truly need this today.", {}},
        MeaningCase{"TwoEmphasisWordsNamed", "it is really very late", "It is late.",
                    {"cut your \u201Creally\u201D and \u201Cvery\u201D, so it reads less strongly"}},
        // Named in the order the draft has them, each occurrence counted.
        MeaningCase{"NamedInTheDraftsOrder", "it is very really late", "It is late.",
                    {"cut your \u201Cvery\u201D and \u201Creally\u201D, so it reads less strongly"}},
        MeaningCase{"OneOfTwoCut", "it really really hurts", "It really hurts.",
                    {"cut your \u201Creally\u201D, so it reads less strongly"}},
        // Only the meaning version of the cut note is made, and it names "again".
        MeaningCase{"MeaningBeatsEmphasis", "it really broke again", "It broke.",
                    {"cut your \u201Cagain\u201D, which was part of what you said"}}),
    [](const testing::TestParamInfo<MeaningCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    GreetingsAndModals, Meaning,
    testing::Values(
        MeaningCase{"AddedGreeting", "can you send the file", "Hi Sam, can you send the file?",
                    {"added the greeting \u201CHi Sam\u201D, which you did not write"}},
        MeaningCase{"AddedGreetingShowsFourWords", "thanks for coming", "Good morning to you all, thanks for coming.",
                    {"added the greeting \u201CGood morning to you\u201D, which you did not write"}},
        MeaningCase{"GreetingTheDraftHadIsNoNote", "hi sam, can you send it", "Hi Sam, could you send it?", {}},
        MeaningCase{"CanBecameWill", "we can ship Friday", "We will ship Friday.",
                    {"\u201Ccan\u201D became \u201Cwill\u201D, which is firmer than you wrote it"}},
        MeaningCase{"MustBecameShould", "you must sign it", "You should sign it.",
                    {"\u201Cmust\u201D became \u201Cshould\u201D, which is less firm than you wrote it"}},
        MeaningCase{"CanYouAsCouldYouIsOnlyPoliter", "can you send it", "Could you send it?", {}},
        MeaningCase{"CanWeAsCouldWeIsOnlyPoliter", "can we look at it again", "Could we look at it again?", {}},
        MeaningCase{"CanYouAsWillYouIsFirmer", "can you do it", "Will you do it?",
                    {"\u201Ccan\u201D became \u201Cwill\u201D, which is firmer than you wrote it"}},
        MeaningCase{"WeCanAsWeCouldIsANote", "we can ship it friday", "We could ship it on Friday.",
                    {"\u201Ccan\u201D became \u201Ccould\u201D, which is less firm than you wrote it"}},
        MeaningCase{"IllAsIMight", "I'll send it", "I might send it",
                    {"\u201Cwill\u201D became \u201Cmight\u201D, which is less firm than you wrote it"}},
        MeaningCase{"EqualForcesAreNoNote", "it could work", "It would work.", {}},
        MeaningCase{"WillAsCanIsLessFirm", "we will ship the fix friday", "We can ship the fix on Friday.",
                    {"\u201Cwill\u201D became \u201Ccan\u201D, which is less firm than you wrote it"}},
        // A person note and a cut note leave no room for the greeting or the modal change.
        MeaningCase{"AtMostTwo", "i will really send it again", "Hello, you could send it.",
                    {"\u201Ci will really\u201D became \u201Chello, you could\u201D, which changes who does it",
                     "cut your \u201Cagain\u201D, which was part of what you said"}},
        MeaningCase{"PunctuationAndContractionsAreNoNotes", "I'm on it", "I am on it.", {}},
        MeaningCase{"Empty", "", "", {}}),
    [](const testing::TestParamInfo<MeaningCase>& info) { return info.param.name; });

}  // namespace
}  // namespace scrivlet::RewriteTrailer
