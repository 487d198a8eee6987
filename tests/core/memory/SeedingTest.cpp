// Stated preferences, the reveal, the unseen marker, removing words and forgetting.
#include <sys/stat.h>

#include "core/memory/AccountSeam.h"
#include "core/memory/MemoryFixture.h"
#include "platform/Paths.h"

namespace scrivlet::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> removedWords() {
    return platform::Defaults::standard().stringArray(Memory::kRemovedVocabularyKey).value_or(std::vector<std::string>{});
}

void withVoice(const std::string& voice) {
    Memory::Profile p;
    p.voice = voice;
    Memory::seedForReview(p);
}

TEST_F(MemoryTest, RevealIsClaimedOncePerVoiceAcrossReloads) {
    EXPECT_FALSE(Memory::claimFirstReveal());
    EXPECT_FALSE(fs::exists(file()));  // nothing to save without a voice
    withVoice("writes briefly.");
    EXPECT_TRUE(Memory::claimFirstReveal());
    EXPECT_FALSE(Memory::claimFirstReveal());
    reload();
    EXPECT_FALSE(Memory::claimFirstReveal());
    EXPECT_EQ(posted, 1);  // the seeding only; claiming posts nothing
}

TEST_F(MemoryTest, MarkingSeenClearsTheMarkerAndAlwaysPosts) {
    withVoice("writes briefly.");
    Memory::markProfileSeen();
    reload();
    EXPECT_FALSE(Memory::snapshot().unseenUpdate);
    fs::remove(file());
    const int posts = posted;
    Memory::markProfileSeen();
    EXPECT_EQ(posted, posts + 1);
    EXPECT_FALSE(fs::exists(file()));  // nothing changed, nothing saved
}

TEST_F(MemoryTest, SeedingAddsNewPreferencesAndKeepsExistingNotes) {
    Memory::seed({"short", "no emoji"}, {{"Email", "formal"}});
    Memory::seed({"short", "warm", "warm", "Short"}, {{"Email", "casual"}, {"Chat", "brief"}});
    const auto p = Memory::snapshot().profile;
    EXPECT_EQ(p.preferences, (std::vector<std::string>{"short", "no emoji", "warm", "Short"}));
    EXPECT_EQ(p.perSurface, (std::map<std::string, std::string>{{"Chat", "brief"}, {"Email", "formal"}}));
    EXPECT_EQ(log.messages().back(), "memory: seeded 4 stated preferences");
}

TEST_F(MemoryTest, SeedingWorksWithLearningOff) {
    setLearns(false);
    Memory::seed({"short"}, {});
    EXPECT_EQ(Memory::snapshot().profile.preferences, std::vector<std::string>{"short"});
}

TEST_F(MemoryTest, RemovingAWordDropsEveryCaseAndRemembersIt) {
    Memory::Profile p;
    p.vocabulary = {"Kelp", "QA", "KELP", "kelp"};
    Memory::seedForReview(p);
    Memory::removeWord("kelp");
    EXPECT_EQ(Memory::snapshot().profile.vocabulary, std::vector<std::string>{"QA"});
    Memory::removeWord("Zebra ");
    Memory::removeWord("Kelp");
    EXPECT_EQ(removedWords(), (std::vector<std::string>{"kelp", "zebra "}));
    EXPECT_EQ(log.messages().back(), "memory: removed a word from the vocabulary");
}

TEST_F(MemoryTest, ForgettingEmptiesTheStoreAndItsFile) {
    Memory::record("a draft long enough to keep", "Slack", "Chat", std::nullopt, "shorter", 1, {"cut the greeting"});
    Memory::notePickedTone(5, "Slack");
    withVoice("writes briefly.");
    Memory::claimFirstReveal();
    EXPECT_TRUE(Memory::forget());
    EXPECT_EQ(Memory::snapshot(), Memory::Store{});
    EXPECT_EQ(onDisk(), Memory::encodeStore(Memory::Store{}));
    EXPECT_EQ(log.messages().back(), "memory: forgotten");
    reload();
    EXPECT_EQ(Memory::snapshot(), Memory::Store{});
}

TEST_F(MemoryTest, ForgettingRemovesCopiesKeptAsideAndLeftoversOfThisFileOnly) {
    write(file() + ".unreadable-20260101T000000Z", "{\"journal\": [\"an old draft\"]}");
    write(file() + ".unreadable-20260101T000000Z-2", "another");
    write(file() + ".tmp-123-4", "half a save");
    write(dir / "notes.json.unreadable-20260101T000000Z", "someone else's");
    write(file(), "{not json");  // a store that does not decode is not kept aside when forgetting
    reload();
    EXPECT_TRUE(Memory::forget());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"memory.json", "notes.json.unreadable-20260101T000000Z"}));
}

TEST_F(MemoryTest, ForgettingWithAnOverrideLeavesTheRealFolderAlone) {
    const std::string real = platform::dataHome() + "/Scrivlet/memory.json";
    platform::makeFolders(platform::dataHome() + "/Scrivlet");
    write(real + ".unreadable-20260101T000000Z", "the user's own");
    EXPECT_TRUE(Memory::forget());
    EXPECT_TRUE(fs::exists(real + ".unreadable-20260101T000000Z"));
    fs::remove_all(platform::dataHome() + "/Scrivlet");
}

TEST_F(MemoryTest, ForgettingReportsFilesItCouldNotErase) {
    // A folder in the file's place can be neither replaced nor removed.
    fs::create_directories(dir / "memory.json" / "inside");
    EXPECT_FALSE(Memory::forget());
    EXPECT_EQ(log.messages().back(), "memory: forgotten, but the store file could not be erased");
    EXPECT_EQ(Memory::snapshot(), Memory::Store{});
    fs::remove_all(dir / "memory.json");

    // A copy kept aside that cannot be removed (a non-empty folder by that name).
    fs::create_directories(dir / "memory.json.unreadable-20260101T000000Z" / "inside");
    EXPECT_FALSE(Memory::forget());
}

class AccountCalls : public MemoryTest {
protected:
    void SetUp() override {
        MemoryTest::SetUp();
        Memory::AccountSeam::setResetStats([this] { calls.push_back("stats"); });
        Memory::AccountSeam::setMarkProfileForDeletion([this] { calls.push_back("profile"); });
        Memory::AccountSeam::setScheduleRefresh([this](double after) { calls.push_back("refresh " + std::to_string(after)); });
        Memory::AccountSeam::setForgetSignals([this] { calls.push_back("signals"); });
    }
    void TearDown() override {
        Memory::AccountSeam::setResetStats({});
        Memory::AccountSeam::setMarkProfileForDeletion({});
        Memory::AccountSeam::setScheduleRefresh({});
        Memory::AccountSeam::setForgetSignals({});
        MemoryTest::TearDown();
    }
    std::vector<std::string> calls;
};

TEST_F(AccountCalls, ForgettingTheRealMemoryResetsTheAccountsCopyToo) {
    Memory::removeWord("kelp");
    Memory::setFileOverride(std::nullopt);
    EXPECT_TRUE(Memory::forget());
    EXPECT_EQ(calls, (std::vector<std::string>{"stats", "profile", "refresh 0.500000", "signals"}));
    EXPECT_FALSE(platform::Defaults::standard().has(Memory::kRemovedVocabularyKey));
    fs::remove_all(platform::dataHome() + "/Scrivlet");
}

TEST_F(AccountCalls, ForgettingAnOverriddenMemoryTouchesNothingElse) {
    Memory::removeWord("kelp");
    EXPECT_TRUE(Memory::forget());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(removedWords(), std::vector<std::string>{"kelp"});
}

TEST_F(MemoryTest, SeedingForReviewMakesTheRevealDueAndMarksAnUpdate) {
    Memory::record("a draft long enough to keep", "Slack", "Chat", std::nullopt, std::nullopt, 1, {});
    withVoice("writes briefly.");
    const auto s = Memory::snapshot();
    EXPECT_TRUE(s.unseenUpdate);
    EXPECT_EQ(s.journal.size(), 1u);
    EXPECT_TRUE(Memory::claimFirstReveal());
    withVoice("");
    EXPECT_TRUE(Memory::snapshot().unseenUpdate);
}

}  // namespace
}  // namespace scrivlet::testing
