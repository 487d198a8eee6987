// The counted habits: what one draft adds, and which counts are strong enough to claim.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/memory/Habits.h"

namespace scrivlet {
namespace {

std::string words(int n, std::string_view word = "word") {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + std::string(word);
    return out;
}

Habits observing(std::initializer_list<std::string_view> drafts) {
    Habits h;
    for (auto d : drafts) h.observe(d);
    return h;
}

TEST(HabitsObserve, EmptyDraftCountsOneShortDraftWithOneSentence) {
    Habits expected;
    expected.drafts = 1;
    expected.sentenceCount = 1;
    expected.shortDrafts = 1;
    EXPECT_EQ(observing({""}), expected);
}

struct CounterCase {
    std::string name;
    std::string draft;
    Habits::Count Habits::*counter;
    Habits::Count expected;
};

class HabitsCounter : public ::testing::TestWithParam<CounterCase> {};

TEST_P(HabitsCounter, CountsOneDraft) {
    const auto& c = GetParam();
    EXPECT_EQ(observing({c.draft}).*c.counter, c.expected) << c.draft;
}

const std::string k45in2 = words(20) + "\n\n" + words(25);
const std::string k30in2 = words(15) + "\n\n" + words(15);

INSTANTIATE_TEST_SUITE_P(
    Table, HabitsCounter,
    ::testing::Values(
        CounterCase{"words24short", words(24), &Habits::shortDrafts, 1},
        CounterCase{"words25notShort", words(25), &Habits::shortDrafts, 0},
        CounterCase{"words90notLong", words(90), &Habits::longDrafts, 0},
        CounterCase{"words91long", words(91), &Habits::longDrafts, 1},
        CounterCase{"words41couldBreak", words(41), &Habits::couldHaveBrokenUp, 1},
        CounterCase{"words40couldNot", words(40), &Habits::couldHaveBrokenUp, 0},
        CounterCase{"twoParagraphsOf45", k45in2, &Habits::multiParagraph, 1},
        CounterCase{"twoParagraphsOf30", k30in2, &Habits::multiParagraph, 0},
        CounterCase{"twoParagraphsOf30NotBreakable", k30in2, &Habits::couldHaveBrokenUp, 0},
        CounterCase{"ellipsisIsThreeMarks", "well... fine", &Habits::sentenceCount, 3},
        CounterCase{"wordsBetweenTabsAndLines", "a\tb\nc  d", &Habits::wordCount, 4},
        CounterCase{"contraction", "we don't know", &Habits::usesContractions, 1},
        CounterCase{"contractionNeedsItsSpace", "we cannot say we don't.", &Habits::usesContractions, 0},
        CounterCase{"thenSpelledOutInstead", "we cannot say we don't.", &Habits::noContractionRoom, 1},
        CounterCase{"curlyApostropheIsNoFragment", "we\u2019ll see", &Habits::usesContractions, 0},
        CounterCase{"curlyWithoutPhrase", "we\u2019ll see", &Habits::noContractionRoom, 0},
        CounterCase{"curlyWithPhrase", "we\u2019ll see, it is fine", &Habits::noContractionRoom, 1},
        CounterCase{"towardsBritish", "walk towards it", &Habits::british, 1},
        CounterCase{"towardAmerican", "toward the end", &Habits::american, 1},
        CounterCase{"towardFullStopNeither", "toward.", &Habits::american, 0},
        CounterCase{"bothSpellings", "the colour of the center", &Habits::british, 1},
        CounterCase{"bothSpellingsToo", "the colour of the center", &Habits::american, 1},
        CounterCase{"numberedBullet", "list:\n1) first", &Habits::usesBullets, 1},
        CounterCase{"twoDigitNumeralIsNoBullet", "list:\n10) tenth", &Habits::usesBullets, 0},
        CounterCase{"dashNeedsSpace", "-item", &Habits::usesBullets, 0},
        CounterCase{"dashSpaceLetter", "- a", &Habits::usesBullets, 1},
        CounterCase{"indentedDot", "  \u2022 point", &Habits::usesBullets, 1},
        CounterCase{"lowerOpening", "hey there", &Habits::opensLowercase, 1},
        CounterCase{"blankOpening", " hey there", &Habits::opensLowercase, 0},
        CounterCase{"digitOpening", "3 things", &Habits::opensLowercase, 0},
        CounterCase{"emojiAbove238C", "done \U0001F389", &Habits::usesEmoji, 1},
        CounterCase{"digitHasEmojiPropertyButIsNoEmoji", "call 911 #3 *", &Habits::usesEmoji, 0},
        CounterCase{"keycapIsEmoji", "press 1\uFE0F\u20E3", &Habits::usesEmoji, 1},
        CounterCase{"exclamation", "yes!", &Habits::usesExclamation, 1}),
    [](const auto& info) { return info.param.name; });

struct LineCase {
    std::string line;
    std::optional<std::string> expected;
};

TEST(HabitsGreeting, FirstWordOfAShortLineOrOfItsHead) {
    const LineCase cases[] = {
        {"Hi there, quick one", "Hi"},
        {"Good morning all", std::nullopt},
        {"Hello team, the numbers are in for march", "Hello"},  // 40 characters: the head counts
        {"  dear Ana,", "dear"},
        {"Hey! are you around", "Hey"},
        {"Hellothereeveryone-this-is-a-long-head, yes", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Habits::greeting(c.line), c.expected) << c.line;
}

TEST(HabitsSignoff, WholeLineWhenItOpensWithASignoffWord) {
    const LineCase cases[] = {
        {"Thanks!", "Thanks!"},
        {"  Best wishes ", "Best wishes"},
        {"Cheers,", "Cheers,"},
        {"Ana", std::nullopt},
        {"Thanks for all of your help today", std::nullopt},  // longer than 24 characters
    };
    for (const auto& c : cases) EXPECT_EQ(Habits::signoff(c.line), c.expected) << c.line;
}

TEST(HabitsSignoff, OneLineDraftCountsNone) {
    EXPECT_TRUE(observing({"Thanks for this"}).signoffs.empty());
    EXPECT_EQ(observing({"can you look\nThanks!"}).signoffs, (Habits::Tally{{"Thanks!", 1}}));
}

TEST(HabitsTerms, NamesAcronymsInnerCapitalsAndNumbers) {
    EXPECT_EQ(Habits::candidateTerms("we flew to Lisbon for the QA review. Then Berlin called."),
              (std::set<std::string>{"Berlin", "Lisbon", "QA"}));
    EXPECT_EQ(Habits::candidateTerms("Monday we ship macOS builds for Q3"), (std::set<std::string>{"Q3", "macOS"}));
    // A capitalised first word is no name, but still a term as an acronym.
    EXPECT_EQ(Habits::candidateTerms("Lisbon called. NASA too"), (std::set<std::string>{"NASA"}));
    // A full stop inside a closing quote does not start a sentence.
    EXPECT_EQ(Habits::candidateTerms("he said \"done.\" Paris next"), (std::set<std::string>{"Paris"}));
}

TEST(HabitsTerms, AddressesPathsAndApostrophesAreNeverTerms) {
    const std::string draft = "write Ana@Example.com see https://Example.com/Docs or C:\\Work and don't Don't";
    EXPECT_EQ(Habits::candidateTerms(draft), (std::set<std::string>{}));
    EXPECT_EQ(Habits::plainCandidates(draft), (std::set<std::string>{}));
}

TEST(HabitsTerms, PlainWordsAreUncommonLowerCasedWords) {
    EXPECT_EQ(Habits::plainCandidates("The Kelp milestone, before friday (really)"),
              (std::set<std::string>{"kelp", "milestone"}));
}

TEST(HabitsTerms, RecurringNeedsThreeOrFourDrafts) {
    Habits h;
    h.observe("go to Lisbon and sort the kelp");
    h.observe("go to Lisbon and sort the kelp");
    EXPECT_TRUE(h.recurringTerms().empty());
    h.observe("go to Lisbon and sort the kelp");
    EXPECT_EQ(h.recurringTerms(), std::vector<std::string>{"Lisbon"});
    h.observe("go to Lisbon and sort the kelp");
    EXPECT_EQ(h.recurringTerms(), (std::vector<std::string>{"Lisbon", "kelp"}));
}

TEST(HabitsTerms, PlainWordLeftOutWhenAStrongTermCoversIt) {
    Habits h;
    for (int i = 0; i < 4; ++i) h.observe("ask about the Kelp kelp crash");
    EXPECT_EQ(h.recurringTerms(), (std::vector<std::string>{"Kelp", "crash"}));
}

TEST(HabitsTerms, PruningDropsSingleSightingsPast400) {
    Habits h;
    h.terms["Kept"] = 2;
    for (int i = 0; i < 399; ++i) h.terms["T" + std::to_string(i)] = 1;
    h.observe("no terms here at all");
    EXPECT_EQ(h.terms.size(), 400u);
    h.observe("now Zed");
    EXPECT_EQ(h.terms, (Habits::Tally{{"Kept", 2}}));
}

// --- Claims -----------------------------------------------------------------------------------

bool claims(const Habits& h, std::string_view model) {
    const auto list = h.claims(4);
    if (!list) return false;
    return std::any_of(list->begin(), list->end(), [&](const auto& c) { return c.model.find(model) == 0; });
}

TEST(HabitsClaims, NothingBelowTheFloor) {
    Habits h;
    for (int i = 0; i < 3; ++i) h.observe("all lower case here");
    EXPECT_FALSE(h.claims(4));
    EXPECT_FALSE(h.render(4));
}

struct ClaimCase {
    std::string name;
    Habits habits;
    std::string claim;
    bool made;
};

Habits with(std::function<void(Habits&)> set) {
    Habits h;
    set(h);
    return h;
}

class HabitsClaim : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(HabitsClaim, MadeOnlyPastItsThreshold) {
    const auto& c = GetParam();
    EXPECT_EQ(claims(c.habits, c.claim), c.made);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HabitsClaim,
    ::testing::Values(
        ClaimCase{"lowerAtSixTenths", with([](Habits& h) { h.drafts = 5; h.opensLowercase = 3; }), "writes in lower", false},
        ClaimCase{"lowerAtEightTenths", with([](Habits& h) { h.drafts = 5; h.opensLowercase = 4; }), "writes in lower", true},
        ClaimCase{"noEmojiAtSeven", with([](Habits& h) { h.drafts = 7; }), "never uses emoji", false},
        ClaimCase{"noEmojiAtEight", with([](Habits& h) { h.drafts = 8; }), "never uses emoji", true},
        ClaimCase{"oneEmojiInTwenty", with([](Habits& h) { h.drafts = 20; h.usesEmoji = 1; }), "never uses emoji", false},
        ClaimCase{"oneEmojiInTwentyNotNatural", with([](Habits& h) { h.drafts = 20; h.usesEmoji = 1; }), "uses emoji", false},
        ClaimCase{"british2to0", with([](Habits& h) { h.drafts = 4; h.british = 2; }), "uses British", true},
        ClaimCase{"british3to1", with([](Habits& h) { h.drafts = 4; h.british = 3; h.american = 1; }), "uses British", true},
        ClaimCase{"british2to1", with([](Habits& h) { h.drafts = 4; h.british = 2; h.american = 1; }), "uses British", false},
        ClaimCase{"british4to2", with([](Habits& h) { h.drafts = 4; h.british = 4; h.american = 2; }), "uses British", false},
        ClaimCase{"british4to2NotAmerican", with([](Habits& h) { h.drafts = 4; h.british = 4; h.american = 2; }), "uses American", false},
        ClaimCase{"british1to0", with([](Habits& h) { h.drafts = 4; h.british = 1; }), "uses British", false},
        ClaimCase{"contractions2and1", with([](Habits& h) { h.drafts = 4; h.usesContractions = 2; h.noContractionRoom = 1; }), "uses contractions", false},
        ClaimCase{"contractions3and1", with([](Habits& h) { h.drafts = 4; h.usesContractions = 3; h.noContractionRoom = 1; }), "uses contractions", true},
        ClaimCase{"spelledOut1and3", with([](Habits& h) { h.drafts = 4; h.usesContractions = 1; h.noContractionRoom = 3; }), "writes out", true},
        ClaimCase{"neither2and3", with([](Habits& h) { h.drafts = 4; h.usesContractions = 2; h.noContractionRoom = 3; }), "writes out", false},
        ClaimCase{"neither2and3NoContractions", with([](Habits& h) { h.drafts = 4; h.usesContractions = 2; h.noContractionRoom = 3; }), "uses contractions", false},
        ClaimCase{"greetingTwiceIn20", with([](Habits& h) { h.drafts = 20; h.greetings = {{"Hey", 2}}; }), "opens messages with \"Hey\"", true},
        ClaimCase{"greetingOnce", with([](Habits& h) { h.drafts = 20; h.greetings = {{"Hey", 1}}; }), "opens messages", false},
        ClaimCase{"sentences12", with([](Habits& h) { h.drafts = 4; h.wordCount = 48; h.sentenceCount = 4; }), "writes short sentences", false},
        ClaimCase{"sentences26", with([](Habits& h) { h.drafts = 4; h.wordCount = 104; h.sentenceCount = 4; }), "writes long", false},
        ClaimCase{"sentences27", with([](Habits& h) { h.drafts = 4; h.wordCount = 108; h.sentenceCount = 4; }), "writes long", true},
        ClaimCase{"breakable3", with([](Habits& h) { h.drafts = 4; h.couldHaveBrokenUp = 3; }), "writes even long", false},
        ClaimCase{"oneBlock1of10", with([](Habits& h) { h.drafts = 10; h.couldHaveBrokenUp = 10; h.multiParagraph = 1; }), "writes even long", true},
        ClaimCase{"oneBlock2of10", with([](Habits& h) { h.drafts = 10; h.couldHaveBrokenUp = 10; h.multiParagraph = 2; }), "writes even long", false},
        ClaimCase{"paragraphs2of10", with([](Habits& h) { h.drafts = 10; h.couldHaveBrokenUp = 10; h.multiParagraph = 2; }), "breaks longer", false},
        ClaimCase{"briefWithOneLong", with([](Habits& h) { h.drafts = 10; h.shortDrafts = 9; h.longDrafts = 1; }), "writes briefly", false},
        ClaimCase{"brief", with([](Habits& h) { h.drafts = 10; h.shortDrafts = 9; }), "writes briefly", true}),
    [](const auto& info) { return info.param.name; });

TEST(HabitsClaims, TermsAloneRenderButAreNotShown) {
    Habits h;
    h.drafts = 4;
    h.sentenceCount = 4;
    h.wordCount = 60;  // 15 words a sentence: neither short nor long
    h.terms = {{"QA", 3}};
    h.shortDrafts = 2;
    EXPECT_EQ(h.render(4), "Observed over 4 of their own drafts, they:\n- uses these terms repeatedly: QA");
    ASSERT_TRUE(h.claims(4));
    EXPECT_FALSE(h.claims(4)->front().shownToUser);
}

TEST(HabitsClaims, MechanicalClaimsKeepSpellingAndEmoji) {
    Habits h;
    h.drafts = 8;
    h.british = 3;
    EXPECT_EQ(h.mechanicalClaims(),
              "Counted across 8 of their drafts, they:\n- uses British spelling (\"organise\", \"colour\"); never "
              "convert it\n- never uses emoji; do not introduce any");
    h.drafts = 3;
    EXPECT_FALSE(h.mechanicalClaims());
    h.drafts = 7;
    h.british = 0;
    EXPECT_FALSE(h.mechanicalClaims());  // no spelling, and seven drafts say nothing of emoji yet
}

TEST(HabitsClaims, HugeCountsFromElsewhereDoNotOverflow) {
    Habits h;
    h.drafts = INT64_MAX;
    h.british = INT64_MAX;
    h.american = INT64_MAX / 2 + 1;
    h.usesContractions = INT64_MAX;
    h.noContractionRoom = INT64_MAX;
    h.observe("we don't colour it");
    EXPECT_EQ(h.drafts, INT64_MAX);
    EXPECT_FALSE(claims(h, "uses British"));
}

// --- JSON ----------------------------------------------------------------------------------------

TEST(HabitsJson, RoundTripsAndRequiresEveryKey) {
    Habits h;
    h.observe("Hi Ana,\nwe don't ship the QA build to Lisbon \U0001F389\nThanks!");
    const auto j = h.toJson();
    EXPECT_EQ(j.size(), 19u);
    EXPECT_EQ(Habits::fromJson(j), h);
    for (const auto& [key, value] : j.items()) {
        auto missing = j;
        missing.erase(key);
        EXPECT_FALSE(Habits::fromJson(missing)) << key;
        auto mistyped = j;
        mistyped[key] = "3";
        EXPECT_FALSE(Habits::fromJson(mistyped)) << key;
    }
    auto badTally = j;
    badTally["terms"] = {{"QA", "three"}};
    EXPECT_FALSE(Habits::fromJson(badTally));
    auto tooLarge = j;
    tooLarge["drafts"] = 18446744073709551615ull;
    EXPECT_FALSE(Habits::fromJson(tooLarge));
}

}  // namespace
}  // namespace scrivlet
