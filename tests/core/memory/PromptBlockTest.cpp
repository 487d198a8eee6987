// The memory block of every rewrite request.
#include "core/memory/MemoryFixture.h"
#include "core/text/Unicode.h"

namespace scrivlet::testing {
namespace {

const std::string kHeader = "\u27E6memory-header\u27E7";

std::optional<std::string> block(std::string_view mode = "Chat", std::optional<std::string> surface = std::nullopt) {
    std::lock_guard guard(Memory::lock());
    return Memory::renderBlock(mode, surface);
}

void recordLowerCaseDrafts(int n) {
    for (int i = 0; i < n; ++i) Memory::record("lower case draft, british colour " + std::to_string(i), "Slack",
                                               "Chat", std::nullopt, std::nullopt, 1, {});
}

TEST_F(MemoryTest, NothingLearntGivesNoBlock) {
    EXPECT_EQ(block(), std::nullopt);
    recordLowerCaseDrafts(2);  // below the floor of counted habits
    EXPECT_EQ(block(), std::nullopt);
    recordLowerCaseDrafts(2);
    ASSERT_TRUE(block());
    EXPECT_TRUE(block()->starts_with(kHeader + "Observed over 4 of their own drafts, they:\n"));
    Memory::forget();
    EXPECT_EQ(block(), std::nullopt);
}

TEST_F(MemoryTest, DistilledVoiceReplacesTheCountedListButKeepsMechanicalFacts) {
    recordLowerCaseDrafts(8);
    withProfile([](Memory::Profile& p) {
        p.voice = "writes in lower case and hates a greeting.";
        p.observations = {"clause-heavy prose"};
    });
    EXPECT_EQ(block(), kHeader + "writes in lower case and hates a greeting.\n\nCounted across 8 of their drafts, "
                                 "they:\n- uses British spelling (\"organise\", \"colour\"); never convert it\n- never "
                                 "uses emoji; do not introduce any");
}

TEST_F(MemoryTest, VocabularyAndPreferencesAreCapped) {
    withProfile([](Memory::Profile& p) {
        for (int i = 0; i < 30; ++i) p.vocabulary.push_back("t" + std::to_string(i));
        for (int i = 0; i < 8; ++i) p.preferences.push_back("p" + std::to_string(i));
    });
    EXPECT_EQ(block(), kHeader +
                           "Terms this person uses deliberately. Keep them exactly as written; do not expand, "
                           "translate or \"correct\" them: t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, "
                           "t14, t15, t16, t17, t18, t19, t20, t21, t22, t23.\n\nStanding preferences, inferred from "
                           "changes they have asked for before:\n- p0\n- p1\n- p2\n- p3\n- p4\n- p5");
}

TEST_F(MemoryTest, NoteIsLookedUpUnderTheSurfaceThenTheMode) {
    withProfile([](Memory::Profile& p) { p.perSurface = {{"imageGen", "lists sizes"}, {"Email", "signs with A."}}; });
    EXPECT_EQ(block("AI prompt", "imageGen"), kHeader + "Here specifically: lists sizes");
    EXPECT_EQ(block("Email"), kHeader + "Here specifically: signs with A.");
    EXPECT_EQ(block("Email", "search"), kHeader + "Here specifically: signs with A.");
    EXPECT_EQ(block("Chat"), std::nullopt);

    // An empty note under the surface ends the lookup.
    withProfile([](Memory::Profile& p) { p.perSurface = {{"imageGen", ""}, {"AI prompt", "short prompts"}}; });
    EXPECT_EQ(block("AI prompt", "imageGen"), std::nullopt);
    EXPECT_EQ(block("AI prompt"), kHeader + "Here specifically: short prompts");
}

TEST_F(MemoryTest, BlockIsCutTo1200CharactersAfterTheHeader) {
    withProfile([](Memory::Profile& p) {
        p.voice = std::string(1000, 'v');
        for (int i = 0; i < 24; ++i) p.vocabulary.push_back(std::string(20, 'w'));
    });
    const auto b = block();
    ASSERT_TRUE(b && b->starts_with(kHeader));
    EXPECT_EQ(text::graphemeCount(b->substr(kHeader.size())), 1200u);
}

TEST_F(MemoryTest, BlockOfCountedHabitsHasNoEmDash) {
    for (int i = 0; i < 8; ++i)
        Memory::record("Hey team,\nwe don't ship the QA build to Lisbon today!\nThanks!", "Slack", "Chat",
                       std::nullopt, std::nullopt, 1, {});
    withProfile([](Memory::Profile& p) {
        p.vocabulary = {"kelp"};
        p.preferences = {"short"};
    });
    const auto b = block();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->find("\u2014"), std::string::npos);
    EXPECT_NE(b->find("opens messages with \"Hey\""), std::string::npos);
}

}  // namespace
}  // namespace scrivlet::testing
