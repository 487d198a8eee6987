// The team's roster from the stand-in: the owner sees the team's computers and usage, a member
// the computers only; answers with missing or odd fields, failures and no token.
#include "core/account/TeamRoster.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AccountTestFixture.h"
#include "core/account/AuthorisedCall.h"

namespace scrivlet::Account {
namespace {

using nlohmann::json;
using proxy::Reply;

class TeamRosterTest : public scrivlet::testing::AccountFixture {};

TEST_F(TeamRosterTest, TheOwnerSeesComputersAndUsageAMemberTheComputers) {
    standIn->accounts().createAccount("member@example.org", "Mia");
    standIn->accounts().makeTeam("t1", "owner@example.org", {"member@example.org"});
    const std::string owner = signedIn("owner@example.org");
    ASSERT_TRUE(authorisedCall("POST", "v1/stats/import", 15,
                               json{{"rewrites", 5}, {"draftWords", 50}, {"resultWords", 60},
                                    {"days", {{"2026-12-10", 3}, {"2026-12-11", 2}}}}));
    const std::string member = standIn->registerInstall();
    standIn->accounts().signIn(member, "member@example.org");

    const auto roster = devices();
    ASSERT_TRUE(roster);
    EXPECT_TRUE(roster->owner);
    ASSERT_EQ(roster->devices.size(), 2u);
    const auto mine = std::find_if(roster->devices.begin(), roster->devices.end(), [](const Device& d) { return d.isThisComputer; });
    ASSERT_NE(mine, roster->devices.end());
    EXPECT_EQ(mine->email, "owner@example.org");
    EXPECT_TRUE(mine->seen.has_value());
    EXPECT_EQ(mine->id.find(owner), std::string::npos);  // the token is not given away
    const auto theirs = std::find_if(roster->devices.begin(), roster->devices.end(), [](const Device& d) { return !d.isThisComputer; });
    EXPECT_EQ(theirs->name, "Mia");
    ASSERT_TRUE(roster->usage);
    EXPECT_EQ(roster->usage->daily, (std::vector<std::pair<std::string, long long>>{{"2026-12-10", 3}, {"2026-12-11", 2}}));
    EXPECT_EQ(roster->usage->perDevice.at(mine->id), (DeviceUsage{5, 2}));

    store->saveInstallToken(member);
    const auto seen = devices();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->owner);
    EXPECT_EQ(seen->devices.size(), 2u);
    EXPECT_FALSE(seen->usage);
}

TEST_F(TeamRosterTest, OddAnswersAndFailures) {
    EXPECT_FALSE(devices());  // no token: nothing is asked
    EXPECT_TRUE(standIn->requests("v1/devices").empty());
    registered();
    standIn->respond("GET", "v1/devices",
                     Reply::plain(200, R"({"owner":"yes","devices":[{"seen":"not a date","thisMac":1},7,{"id":"d2","name":"Bo"}],)"
                                       R"("team":{"daily":[{"day":"2026-12-01","rewrites":4},{"rewrites":2}],"perDevice":{"d2":{"rewrites":9}}}})"));
    const auto odd = devices();
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->owner);
    ASSERT_EQ(odd->devices.size(), 2u);
    EXPECT_EQ(odd->devices[0], (Device{"", std::nullopt, false, std::nullopt, std::nullopt}));
    EXPECT_EQ(odd->devices[1], (Device{"d2", std::nullopt, false, "Bo", std::nullopt}));
    ASSERT_TRUE(odd->usage);
    EXPECT_EQ(odd->usage->daily, (std::vector<std::pair<std::string, long long>>{{"2026-12-01", 4}}));
    EXPECT_EQ(odd->usage->perDevice.at("d2"), (DeviceUsage{9, 0}));
    for (const char* body : {"[]", "not json"}) {
        standIn->respond("GET", "v1/devices", Reply::plain(200, body));
        EXPECT_FALSE(devices()) << body;
    }
    standIn->respond("GET", "v1/devices", Reply::plain(503, "{}"));
    EXPECT_FALSE(devices());
}

}  // namespace
}  // namespace scrivlet::Account
