// Tone picks per app and the tone an app's rewrites start at.
#include "core/memory/MemoryFixture.h"

namespace scrivlet::testing {
namespace {

void pick(int tone, const std::string& app, int times = 1) {
    for (int i = 0; i < times; ++i) Memory::notePickedTone(tone, app);
}

struct PickCase {
    std::string name;
    std::vector<std::pair<int, int>> picks;  // tone, times
    std::optional<int> learnt;
};

class ToneRule : public MemoryTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(ToneRule, LearntOnceThreePicksAgreeAboveSixTenths) {
    for (const auto& [tone, times] : GetParam().picks) pick(tone, "Mail", times);
    EXPECT_EQ(Memory::pickedTone("Mail"), GetParam().learnt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToneRule,
    ::testing::Values(PickCase{"onePick", {{5, 1}}, std::nullopt}, PickCase{"twoAgreeing", {{5, 2}}, std::nullopt},
                      PickCase{"threeAgreeing", {{5, 3}}, 5}, PickCase{"oldRelaxed", {{2, 3}}, 1},
                      PickCase{"oldProfessional", {{4, 3}}, 5}, PickCase{"relaxedAndCasual", {{2, 2}, {1, 2}}, 1},
                      PickCase{"evenSplit", {{1, 2}, {5, 2}}, std::nullopt},
                      PickCase{"threeOfFour", {{5, 3}, {1, 1}}, 5},
                      PickCase{"exactlySixTenths", {{5, 3}, {1, 2}}, std::nullopt},
                      PickCase{"threeAndThree", {{1, 3}, {5, 3}}, std::nullopt},
                      PickCase{"neutral", {{3, 4}}, 3}),
    [](const auto& info) { return info.param.name; });

TEST_F(MemoryTest, EachAppLearnsItsOwnTone) {
    pick(1, "Slack", 3);
    pick(5, "Mail", 3);
    EXPECT_EQ(Memory::pickedTone("Slack"), 1);
    EXPECT_EQ(Memory::pickedTone("Mail"), 5);
    EXPECT_EQ(Memory::pickedTone("Notes"), std::nullopt);
    EXPECT_EQ(Memory::learnedTones(), (std::vector<Memory::LearnedTone>{{"Mail", 5}, {"Slack", 1}}));
}

TEST_F(MemoryTest, StoredKeysThatAreNoNumbersAreSkipped) {
    Memory::Store s;
    s.tones["Mail"] = {{"", 9}, {"formal", 9}, {"5x", 9}, {"+5", 3}};
    s.tones["Notes"] = {{"-7", 3}, {"99999999999999999999", 9}};
    s.tones["Junk"] = {{"high", 5}};
    write(file(), Memory::encodeStore(s));
    reload();
    EXPECT_EQ(Memory::pickedTone("Mail"), 5);
    EXPECT_EQ(Memory::pickedTone("Notes"), 5);
    EXPECT_EQ(Memory::pickedTone("Junk"), std::nullopt);
    const auto preferred = Memory::preferredTones(10);
    EXPECT_TRUE(std::none_of(preferred.begin(), preferred.end(), [](const auto& p) { return p.app == "Junk"; }));
}

TEST_F(MemoryTest, LearningOffAnswersNoToneButStillListsThem) {
    pick(5, "Mail", 3);
    setLearns(false);
    EXPECT_EQ(Memory::pickedTone("Mail"), std::nullopt);
    EXPECT_EQ(Memory::learnedTones(), (std::vector<Memory::LearnedTone>{{"Mail", 5}}));
}

TEST_F(MemoryTest, EmptyAppNameIsNotCounted) {
    pick(5, "", 3);
    EXPECT_TRUE(Memory::snapshot().tones.empty());
    EXPECT_EQ(posted, 0);
}

TEST_F(MemoryTest, PreferredTonesListEveryPickedAppByCount) {
    pick(1, "Zed");
    pick(5, "Zed");
    pick(3, "Alpha");
    pick(5, "Mail", 2);
    pick(1, "Notes", 2);
    pick(5, "Outlook");
    EXPECT_EQ(Memory::preferredTones(4),
              (std::vector<Memory::PreferredTone>{{"Mail", Formality::formal, 2},
                                                  {"Notes", Formality::casual, 2},
                                                  {"Alpha", Formality::neutral, 1},
                                                  {"Outlook", Formality::formal, 1}}));
    // One casual and one formal pick report casual.
    EXPECT_EQ(Memory::preferredTones(10).back(), (Memory::PreferredTone{"Zed", Formality::casual, 1}));
    EXPECT_TRUE(Memory::preferredTones(0).empty());
}

TEST_F(MemoryTest, SixtyFirstAppDropsEveryAppPickedOnce) {
    for (int i = 0; i < 59; ++i) pick(1, "App " + std::to_string(i));
    pick(5, "Mail", 2);
    EXPECT_EQ(Memory::snapshot().tones.size(), 60u);
    pick(3, "Newcomer");
    const auto tones = Memory::snapshot().tones;
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_TRUE(tones.count("Mail"));
}

}  // namespace
}  // namespace scrivlet::testing
