// The learnt profile kept in step with the account, against the service stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "AccountTestFixture.h"
#include "core/account/AccountData.h"
#include "core/account/Stats.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryFixture.h"
#include "support/Unprivileged.h"

namespace scrivlet::AccountData {
namespace {

using nlohmann::json;

// Runs the sync with a memory file in the test's own directory. TearDown undoes the setup in
// reverse and calls the base class last, so the memory file override is gone before the base
// fixture is taken down.
class ProfileSyncTest : public scrivlet::testing::TimedAccountFixture {
protected:
    void SetUp() override {
        TimedAccountFixture::SetUp();
        Memory::setFileOverride((dir / "memory.json").string());
        testing::reset();
        testing::resetStats();
        // This runner drops the work it is given, so syncs happen where a test calls refresh() and
        // no deferred pass adds requests in between.
        testing::setPassRunner([](std::function<void()>) {});
    }
    void TearDown() override {
        testing::setPassRunner(nullptr);
        testing::reset();
        Memory::setFileOverride(std::nullopt);
        TimedAccountFixture::TearDown();
    }
    static std::string localVoice() {
        std::optional<std::string> document;
        {
            // The lock is needed only while the document is taken, so the block ends before the
            // parsing. No document, or one without a voice, reads as an empty string.
            std::lock_guard memory(Memory::lock());
            document = Memory::cloudDocument();
        }
        return json::parse(document.value_or("{}")).value("/profile/voice"_json_pointer, std::string());
    }
    static void learn(const std::string& voice) {
        Memory::Profile p;
        p.voice = voice;
        p.samplesSeen = 12;
        Memory::seedForReview(p);
    }
    // Walks the whole request log and lets later matches replace earlier ones, so the result is
    // the newest upload of the entire test, not just of the last refresh(). It is empty when no
    // upload was ever made.
    std::optional<json> lastProfilePut() const {
        std::optional<json> out;
        for (const auto& r : standIn->requests()) {
            if (r.method == "PUT" && r.path == "v1/profile") out = json::parse(r.body);
        }
        return out;
    }
};

TEST_F(ProfileSyncTest, TheProfileFollowsTheOwnerOfTheData) {
    const std::string token = registered();
    learn("Writes short.");
    refresh();
    const auto sent = lastProfilePut();
    ASSERT_TRUE(sent);
    // The outer "profile" is the field of the request, the inner one belongs to the memory
    // document. It is the same value that localVoice() reads as /profile/voice.
    EXPECT_EQ((*sent)["profile"]["profile"]["voice"], "Writes short.");
    EXPECT_FALSE((*sent)["profile"].contains("journal"));

    // An account that holds nothing takes over the install's profile.
    standIn->accounts().signIn(token, "first@example.org");
    refresh();
    EXPECT_EQ(localVoice(), "Writes short.");

    // A fresh account shows its own (empty) profile; coming back shows the first one's again.
    standIn->accounts().signOut(token);
    // The install token stays the same throughout and only its owner changes, so the sync has to
    // go by the owner to notice the switch.
    standIn->accounts().signIn(token, "fresh@example.org");
    refresh();
    EXPECT_EQ(localVoice(), "");
    standIn->accounts().signIn(token, "first@example.org");
    refresh();
    EXPECT_EQ(localVoice(), "Writes short.");
}

TEST_F(ProfileSyncTest, NothingLearntAndNoAccountCopyUploadsNothing) {
    registered();
    refresh();
    EXPECT_FALSE(lastProfilePut());
    // The key is written although nothing was uploaded, so the empty state counts as dealt with.
    EXPECT_TRUE(platform::Defaults::standard().data(kProfilePushedKey));
    const auto requests = standIn->requests().size();
    refresh();  // no local change: still nothing goes up
    EXPECT_FALSE(lastProfilePut());
    // Shows that the second refresh did reach the service, so the missing upload is a decision and
    // not a sync that never ran.
    EXPECT_GT(standIn->requests().size(), requests);
}

TEST_F(ProfileSyncTest, ALocalChangeOnTheSameOwnerIsPushedAndAForgetDeletesTheCopy) {
    registered();
    learn("Writes short.");
    refresh();
    learn("Writes shorter.");
    refresh();
    EXPECT_EQ((*lastProfilePut())["profile"]["profile"]["voice"], "Writes shorter.");

    // The flag asks the next sync to delete the account's copy. It has to be cleared afterwards,
    // or later syncs would delete the copy again.
    platform::Defaults::standard().setBool(kForgetProfileKey, true);
    refresh();
    EXPECT_FALSE(platform::Defaults::standard().boolValue(kForgetProfileKey));
    bool deleted = false;
    for (const auto& r : standIn->requests()) deleted = deleted || (r.method == "DELETE" && r.path == "v1/profile");
    EXPECT_TRUE(deleted);
}

TEST_F(ProfileSyncTest, AnAnswerNestedTooDeeplyIsRefusedLikeAnyUnreadableAnswer) {
    registered();
    learn("Writes short.");
    refresh();
    // Naming the real owner keeps the answer from being turned down for belonging to someone else,
    // which leaves the nesting as the reason for the refusal.
    const std::string owner = standIn->accounts().ownerOf(*Account::installToken());
    // 300,000 levels in well under the answer's 1 MiB limit.
    const std::string deep = std::string(300000, '[') + std::string(300000, ']');
    standIn->respond("GET", "v1/profile",
                     proxy::Reply::plain(200, R"({"owner": ")" + owner + R"(", "updated": "2026-12-12T20:00:00Z", "profile": {"x": )" + deep + "}}",
                                         {}, "application/json"));
    refresh();
    EXPECT_EQ(localVoice(), "Writes short.");
}

// A memory file that this process cannot read or decode holds none of what was learnt: the
// account's copy must survive it, and the memory takes it back in.
class UnreadableMemoryFile : public ProfileSyncTest {
protected:
    std::string path() const { return (dir / "memory.json").string(); }
    // Gives -1 when nothing was uploaded or the count is absent, so neither can pass for a real
    // count of 0.
    std::int64_t accountDrafts() const {
        const auto sent = lastProfilePut();
        return sent ? (*sent)["profile"]["habits"].value("drafts", std::int64_t{-1}) : -1;
    }
    std::vector<std::string> keptAside() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().starts_with("memory.json.unreadable-")) out.push_back(e.path());
        return out;
    }

    // Learns eight drafts and syncs them; then `damage` spoils the file and the next start syncs.
    void learnThenLose(const std::function<void()>& damage) {
        registered();
        for (int i = 0; i < 8; ++i)
            Memory::record("draft number " + std::to_string(i) + " for the team", "Slack", "Chat", std::nullopt,
                           std::nullopt, 1, {});
        refresh();
        ASSERT_EQ(accountDrafts(), 8);
        // Counts all requests so far, not only uploads. The loop below starts at this index and so
        // looks just at what was sent after the damage.
        const auto puts = standIn->requests().size();
        Memory::saveWaiting();  // the run ends: its quit saves what waits

        damage();
        Memory::setFileOverride(path());  // the next start reads the file again
        refresh();
        const auto requests = standIn->requests();
        // Any profile upload after the loss fails the test, even one made once the drafts are
        // back.
        for (std::size_t i = puts; i < requests.size(); ++i) {
            const auto& r = requests[i];
            EXPECT_FALSE(r.method == "PUT" && r.path == "v1/profile") << "the empty memory was pushed: " << r.body;
        }
        EXPECT_EQ(Memory::snapshot().habits.drafts, 8);  // restored from the account
        // The snapshot only proves the restore in memory. The file is decoded as well, because
        // drafts missing there would be gone at the next start.
        const auto onDisk = Memory::decodeStore(scrivlet::testing::MemorySandbox::read(path()));
        ASSERT_TRUE(onDisk) << "no new memory file was written";
        EXPECT_EQ(onDisk->habits.drafts, 8);
    }
};

TEST_F(UnreadableMemoryFile, ATruncatedFileIsRestoredFromTheAccountCopy) {
    std::string before;
    learnThenLose([&] {
        // The first 100 bytes are JSON cut off in the middle, which cannot be decoded. The cut
        // text is remembered, not the full one, since the file kept aside must match what was
        // found on disk.
        before = scrivlet::testing::MemorySandbox::read(path()).substr(0, 100);
        scrivlet::testing::MemorySandbox::write(path(), before);
    });
    const auto aside = keptAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(scrivlet::testing::MemorySandbox::read(aside[0]), before);
}

TEST_F(UnreadableMemoryFile, AFileThatCannotBeReadIsKeptAsideAndRestored) {
    // A privileged user can read a file whatever its mode, so perms::none would spoil nothing. The
    // body therefore runs without privileges.
    SCRIVLET_RUN_WITHOUT_PRIVILEGES([&] {
        std::string before;
        learnThenLose([&] {
            before = scrivlet::testing::MemorySandbox::read(path());
            std::filesystem::permissions(path(), std::filesystem::perms::none);
        });
        const auto aside = keptAside();
        ASSERT_EQ(aside.size(), 1u);
        // The file kept aside can still carry the empty mode, so its owner is given read access
        // before the comparison.
        std::filesystem::permissions(aside[0], std::filesystem::perms::owner_read);
        EXPECT_EQ(scrivlet::testing::MemorySandbox::read(aside[0]), before);
    });
}

}  // namespace
}  // namespace scrivlet::AccountData
