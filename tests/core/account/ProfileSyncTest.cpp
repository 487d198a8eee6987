// The learnt profile kept in step with the account, against the service stand-in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AccountTestFixture.h"
#include "core/account/AccountData.h"
#include "core/account/Stats.h"
#include "core/memory/Memory.h"

namespace scrivlet::AccountData {
namespace {

using nlohmann::json;

class ProfileSyncTest : public scrivlet::testing::TimedAccountFixture {
protected:
    void SetUp() override {
        TimedAccountFixture::SetUp();
        Memory::setFileOverride((dir / "memory.json").string());
        testing::reset();
        testing::resetStats();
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
    EXPECT_EQ((*sent)["profile"]["profile"]["voice"], "Writes short.");
    EXPECT_FALSE((*sent)["profile"].contains("journal"));

    // An account that holds nothing takes over the install's profile.
    standIn->accounts().signIn(token, "first@example.org");
    refresh();
    EXPECT_EQ(localVoice(), "Writes short.");

    // A fresh account shows its own (empty) profile; coming back shows the first one's again.
    standIn->accounts().signOut(token);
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
    EXPECT_TRUE(platform::Defaults::standard().data(kProfilePushedKey));
    const auto requests = standIn->requests().size();
    refresh();  // no local change: still nothing goes up
    EXPECT_FALSE(lastProfilePut());
    EXPECT_GT(standIn->requests().size(), requests);
}

TEST_F(ProfileSyncTest, ALocalChangeOnTheSameOwnerIsPushedAndAForgetDeletesTheCopy) {
    registered();
    learn("Writes short.");
    refresh();
    learn("Writes shorter.");
    refresh();
    EXPECT_EQ((*lastProfilePut())["profile"]["profile"]["voice"], "Writes shorter.");

    platform::Defaults::standard().setBool(kForgetProfileKey, true);
    refresh();
    EXPECT_FALSE(platform::Defaults::standard().boolValue(kForgetProfileKey));
    bool deleted = false;
    for (const auto& r : standIn->requests()) deleted = deleted || (r.method == "DELETE" && r.path == "v1/profile");
    EXPECT_TRUE(deleted);
}

}  // namespace
}  // namespace scrivlet::AccountData
