// What the learnt profile shows the user.
#include "core/memory/MemoryFixture.h"

namespace scrivlet::testing {
namespace {

void withTally(const std::map<std::string, std::int64_t>& tally) {
    Memory::Store s;
    s.changeTally = tally;
    std::ofstream(Memory::fileURL()) << Memory::encodeStore(s);
    Memory::setFileOverride(Memory::fileURL());
}

struct CaptionCase {
    std::int64_t gathered, needed;
    bool first;
    Memory::Caption caption;
};

TEST_F(MemoryTest, ProgressCaptionCountsTheRewritesLeft) {
    const CaptionCase cases[] = {
        {4, 6, true, {"2 more rewrites to your first full profile", "Getting to know you"}},
        {5, 6, true, {"1 more rewrite to your first full profile", "Getting to know you"}},
        {6, 6, true, {"Your first full profile is written on your next rewrite", "Getting to know you"}},
        {9, 6, true, {"Your first full profile is written on your next rewrite", "Getting to know you"}},
        {3, 12, false, {"9 more rewrites to the next update", "Your profile is in use"}},
        {12, 12, false, {"It updates on your next rewrite", "Your profile is in use"}},
        {0, 0, false, {"0 more rewrites to the next update", "Your profile is in use"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Memory::progressCaption(c.gathered, c.needed, c.first), c.caption) << c.gathered << "/" << c.needed;

    for (int i = 0; i < 4; ++i) Memory::record("all in lower case again", "Slack", "Chat", std::nullopt, std::nullopt, 1, {});
    EXPECT_EQ(Memory::progressCaption(4, 6, true).trailing, "Already using what it has noticed");
}

TEST_F(MemoryTest, ProfileStatusNamesWhenItUpdates) {
    EXPECT_EQ(Memory::profileStatus(3, 12, false), (Memory::Status{"Lumeno knows how you write.", "Updates in 9 rewrites"}));
    EXPECT_EQ(Memory::profileStatus(11, 12, false), (Memory::Status{"Lumeno knows how you write.", "Updates in 1 rewrite"}));
    EXPECT_EQ(Memory::profileStatus(14, 12, false),
              (Memory::Status{"Lumeno knows how you write.", "Updates on your next rewrite"}));
    EXPECT_EQ(Memory::profileStatus(5, 6, true),
              (Memory::Status{"Lumeno is learning how you write.", "Unlocks in 1 rewrite"}));
    for (int i = 0; i < 4; ++i) Memory::record("all in lower case again", "Slack", "Chat", std::nullopt, std::nullopt, 1, {});
    EXPECT_EQ(Memory::profileStatus(6, 6, true),
              (Memory::Status{"Lumeno already uses what it has noticed.", "Full profile on your next rewrite"}));
}

TEST_F(MemoryTest, ObservedForDisplayLeavesModelOnlyClaimsOut) {
    EXPECT_EQ(Memory::observedForDisplay(), std::nullopt);
    for (int i = 0; i < 4; ++i)
        Memory::record("all in lower case about Kelp and QA", "Slack", "Chat", std::nullopt, std::nullopt, 1, {});
    const auto shown = Memory::observedForDisplay();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->front(), "write in lower case, and do not capitalise the first word");
    for (const auto& line : *shown) EXPECT_EQ(line.find("use these words often"), std::string::npos);
}

TEST_F(MemoryTest, LearnedForDisplayListsObservationsThenNewPreferences) {
    withProfile([](Memory::Profile& p) {
        p.observations = {"keeps messages short and direct", "You open with a first name", "3 drafts a day"};
        p.preferences = {"  short and direct messages ",   // said already by one observation
                         "the and you with",               // stop words only
                         "no em dashes anywhere",          // new
                         "open messages short",            // spread over two observations
                         "ok"};                            // words of under 3 letters
        p.voice = "not shown";
    });
    EXPECT_EQ(Memory::learnedForDisplay(),
              (std::vector<std::string>{"You keeps messages short and direct", "You open with a first name",
                                        "3 drafts a day", "You\u2019ve told it: \u201Cno em dashes anywhere\u201D",
                                        "You\u2019ve told it: \u201Copen messages short\u201D"}));
}

TEST_F(MemoryTest, LearnedForDisplayFallsBackToCountedHabits) {
    withProfile([](Memory::Profile& p) { p.preferences = {"never use bullet points"}; });
    EXPECT_EQ(Memory::learnedForDisplay(),
              (std::vector<std::string>{"You\u2019ve told it: \u201Cnever use bullet points\u201D"}));
    for (int i = 0; i < 4; ++i) Memory::record("all in lower case again", "Slack", "Chat", std::nullopt, std::nullopt, 1, {});
    const auto lines = Memory::learnedForDisplay();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "You write in lower case, and do not capitalise the first word");
}

TEST(MemoryAboutYou, PutsYouBeforeABareVerbPhrase) {
    const std::pair<std::string, std::string> cases[] = {
        {"  prefers short replies\t", "You prefers short replies"},
        {"you\u2019re direct", "you\u2019re direct"},
        {"Your tone is warm", "Your tone is warm"},
        {"Opens with hi", "Opens with hi"},
        {"3 drafts a day", "3 drafts a day"},
        {"\u201Cquotes\u201D first", "\u201Cquotes\u201D first"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Memory::aboutYou(in), out) << in;
}

TEST_F(MemoryTest, AppCountsSkipUnnamedAppsAndOrderTies) {
    for (const char* app : {"Slack", "Mail", "Mail", "", "Notes", "Slack"})
        Memory::record("a draft long enough to keep", app, "Chat", std::nullopt, std::nullopt, 1, {});
    EXPECT_EQ(Memory::appCounts(5), (std::vector<Memory::Counted>{{"Mail", 2}, {"Slack", 2}, {"Notes", 1}}));
    EXPECT_EQ(Memory::appCounts(1), (std::vector<Memory::Counted>{{"Mail", 2}}));
}

TEST_F(MemoryTest, CommonChangesAreRepeatedPlainChanges) {
    withTally({{"cut the greeting", 3},
               {"a one-off wording", 1},
               {"left it alone", 9},
               {"assumed the meeting is on friday", 4},
               {"chose: the formal register", 5},
               {"shortened it", 3}});
    EXPECT_EQ(Memory::commonChanges(4),
              (std::vector<Memory::Counted>{{"cut the greeting", 3}, {"shortened it", 3}}));
}

TEST_F(MemoryTest, FixesWithTheSameWordingAreMerged) {
    withTally({{"set the output size", 3}, {"gave a word count", 2}, {"cut the greeting", 4}, {"named constraints", 2}});
    EXPECT_EQ(Memory::commonFixesForDisplay(4),
              (std::vector<Memory::Counted>{{"said how long it should be", 5},
                                            {"cut the greeting", 4},
                                            {"added the limits it should stay within", 2}}));
}

}  // namespace
}  // namespace scrivlet::testing
