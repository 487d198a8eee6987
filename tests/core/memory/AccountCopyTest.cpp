// The account's copy of the learnt memory: building it, weighing it, taking it in.
#include <nlohmann/json.hpp>

#include "core/memory/MemoryFixture.h"

namespace scrivlet::testing {
namespace {

using nlohmann::json;

void learnSomething() {
    Memory::record("hey can you push the kelp build today, QA is blocked", "Slack", "Chat", std::nullopt, std::nullopt,
                   1, {"cut the greeting", "cut the greeting"});
    Memory::notePickedTone(5, "Mail");
    Memory::Profile p;
    p.voice = "writes briefly.";
    p.vocabulary = {"kelp"};
    p.samplesSeen = 6;
    Memory::seedForReview(p);
    Memory::removeWord("zebra");
}

json cloudOf(int samples, int drafts, std::map<std::string, std::map<std::string, std::int64_t>> tones) {
    Memory::Cloud c;
    c.profile.samplesSeen = samples;
    c.profile.voice = "from the account";
    c.habits.drafts = drafts;
    c.tones = std::move(tones);
    c.changeTally = {{"from the account", 2}};
    c.removedWords = {"apple"};
    return json::parse(Memory::encodeCloud(c));
}

TEST_F(MemoryTest, CloudDocumentIsCompactSortedAndStable) {
    learnSomething();
    const auto first = Memory::cloudDocument();
    ASSERT_TRUE(first);
    EXPECT_EQ(Memory::cloudDocument(), first);
    EXPECT_EQ(first->find('\n'), std::string::npos);
    EXPECT_EQ(json::parse(*first).dump(), *first);  // sorted keys, no white space
    const auto doc = Memory::decodeCloud(*first);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->profile.voice, "writes briefly.");
    EXPECT_EQ(doc->removedWords, std::vector<std::string>{"zebra"});
    EXPECT_EQ(doc->habits.drafts, 1);
    EXPECT_EQ(json::parse(*first).count("journal"), 0u);
}

TEST_F(MemoryTest, EmptyMemoryWeighsNothing) {
    EXPECT_EQ(Memory::cloudWeight(Memory::cloudDocument()), 0);
    EXPECT_EQ(Memory::cloudWeight(std::nullopt), 0);
    EXPECT_EQ(Memory::cloudWeight(std::string("not json")), 0);
}

TEST_F(MemoryTest, WeightAddsSamplesDraftsAndPicks) {
    EXPECT_EQ(Memory::cloudWeight(cloudOf(30, 12, {{"Mail", {{"5", 3}}}, {"Slack", {{"1", 2}}}}).dump()), 47);
    auto broken = cloudOf(30, 12, {});
    broken["habits"].erase("wordCount");
    EXPECT_EQ(Memory::cloudWeight(broken.dump()), 0);
    EXPECT_EQ(Memory::cloudWeight(cloudOf(INT32_MAX, 0, {{"Mail", {{"5", INT64_MAX}}}}).dump()), INT64_MAX);
}

TEST_F(MemoryTest, MissingKeysTakeTheirEmptyValues) {
    EXPECT_EQ(Memory::decodeCloud("{}"), Memory::Cloud{});
    EXPECT_EQ(Memory::decodeCloud(R"({"profile": null, "removedWords": null})"), Memory::Cloud{});
    EXPECT_FALSE(Memory::decodeCloud(R"({"removedWords": "apple"})"));
    EXPECT_FALSE(Memory::decodeCloud(R"({"tones": {"Mail": 3}})"));
    EXPECT_FALSE(Memory::decodeCloud("[]"));
}

TEST_F(MemoryTest, AdoptingForTheSameOwnerKeepsTheJournal) {
    learnSomething();
    const auto journal = Memory::snapshot().journal;
    ASSERT_TRUE(Memory::adoptCloud(cloudOf(42, 12, {{"Notes", {{"1", 4}}}}).dump(), false));
    const auto s = Memory::snapshot();
    EXPECT_EQ(s.journal, journal);
    EXPECT_EQ(s.sinceDistil, 1);
    EXPECT_TRUE(s.unseenUpdate);
    EXPECT_EQ(s.profile.voice, "from the account");
    EXPECT_EQ(s.tones, (std::map<std::string, std::map<std::string, std::int64_t>>{{"Notes", {{"1", 4}}}}));
    EXPECT_EQ(s.habits.drafts, 12);
    EXPECT_EQ(log.messages().back(), "memory: profile from the account (42 samples)");
    reload();
    EXPECT_EQ(Memory::snapshot(), s);
}

TEST_F(MemoryTest, AdoptingForANewOwnerDropsTheJournal) {
    learnSomething();
    const bool revealed = Memory::claimFirstReveal();
    ASSERT_TRUE(Memory::adoptCloud(cloudOf(42, 12, {}).dump(), true));
    const auto s = Memory::snapshot();
    EXPECT_TRUE(s.journal.empty());
    EXPECT_EQ(s.sinceDistil, 0);
    EXPECT_FALSE(s.unseenUpdate);
    EXPECT_EQ(s.hasRevealed, revealed);
}

TEST_F(MemoryTest, UndecodableCopyForTheSameOwnerIsRefused) {
    learnSomething();
    const auto before = Memory::snapshot();
    const int posts = posted;
    auto broken = cloudOf(42, 12, {});
    broken["habits"].erase("wordCount");
    for (const std::optional<std::string>& doc : {std::optional<std::string>(broken.dump()),
                                                  std::optional<std::string>("{trunc"), std::optional<std::string>()}) {
        EXPECT_FALSE(Memory::adoptCloud(doc, false));
        EXPECT_EQ(Memory::snapshot(), before);
    }
    EXPECT_EQ(posted, posts);
    EXPECT_EQ(log.messages().back(), "memory: the account's copy could not be read, so the memory here is kept as it is");
}

TEST_F(MemoryTest, UndecodableOrMissingCopyForANewOwnerClearsEverything) {
    for (const std::optional<std::string>& doc : {std::optional<std::string>("{trunc"), std::optional<std::string>()}) {
        learnSomething();
        EXPECT_TRUE(Memory::adoptCloud(doc, true));
        const auto s = Memory::snapshot();
        EXPECT_EQ(s.profile, Memory::Profile{});
        EXPECT_EQ(s.habits, Habits{});
        EXPECT_TRUE(s.tones.empty() && s.changeTally.empty() && s.journal.empty());
    }
}

TEST_F(MemoryTest, RemovedWordsFollowTheCopyOnlyForTheRealFile) {
    Memory::removeWord("zebra");
    Memory::adoptCloud(cloudOf(1, 1, {}).dump(), false);  // an override is set: left alone
    EXPECT_EQ(platform::Defaults::standard().stringArray(Memory::kRemovedVocabularyKey),
              std::vector<std::string>{"zebra"});

    Memory::setFileOverride(std::nullopt);
    auto doc = cloudOf(1, 1, {});
    doc["removedWords"] = {"pear", "apple", "pear"};
    Memory::adoptCloud(doc.dump(), false);
    EXPECT_EQ(platform::Defaults::standard().stringArray(Memory::kRemovedVocabularyKey),
              (std::vector<std::string>{"apple", "pear"}));
    doc.erase("removedWords");
    Memory::adoptCloud(doc.dump(), false);
    EXPECT_FALSE(platform::Defaults::standard().has(Memory::kRemovedVocabularyKey));
    std::filesystem::remove_all(std::filesystem::path(Memory::fileURL()).parent_path());
}

}  // namespace
}  // namespace scrivlet::testing
