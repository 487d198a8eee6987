// The stand-in's accounts as a client sees them over HTTP: the e-mail code sign-in and its
// checks, the account answer with its team facts, and the owner-only team changes.
#include "StandIn.h"
#include "StandInCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

namespace scrivlet::proxy {
namespace {

using nlohmann::json;

class AccountServiceHttp : public ::testing::Test {
protected:
    void SetUp() override { standIn.start(); }
    static Options testMode() {
        Options options;
        options.accounts.testMode = true;
        return options;
    }
    std::string token() { return standIn.registerInstall(); }
    // Status and body object of one call.
    std::pair<int, json> call(const std::string& method, const std::string& path, const std::string& token,
                              const json& body = nullptr) {
        return callStandIn(standIn, method, path, token, body);
    }
    std::string startCode(const std::string& token, const std::string& email) {
        return call("POST", "v1/auth/start", token, {{"email", email}}).second.value("code", "");
    }
    StandIn standIn{testMode()};
};

TEST_F(AccountServiceHttp, ACodeSignsInOnlyTheInstallAndAddressItWasIssuedFor) {
    const std::string mine = token();
    const std::string other = token();
    const std::string code = startCode(mine, "noor@example.org");
    ASSERT_EQ(code.size(), 6u);
    std::string forged = code;
    forged[0] = forged[0] == '9' ? '0' : static_cast<char>(forged[0] + 1);

    struct Case {
        const char* name;
        std::string token;
        json body;
    };
    const Case refused[] = {
        {"a forged code", mine, {{"email", "noor@example.org"}, {"code", forged}}},
        {"another install", other, {{"email", "noor@example.org"}, {"code", code}}},
        {"another address", mine, {{"email", "eve@example.org"}, {"code", code}}},
        {"a code that is not text", mine, {{"email", "noor@example.org"}, {"code", 123456}}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call("POST", "v1/auth/verify", c.token, c.body).first, 403);
    }
    EXPECT_FALSE(standIn.accounts().signedInEmail(other));

    const auto [status, account] =
        call("POST", "v1/auth/verify", mine, {{"email", "noor@example.org"}, {"code", code}});
    EXPECT_EQ(status, 200);
    EXPECT_EQ(account["email"], "noor@example.org");
    EXPECT_EQ(call("GET", "v1/account", mine).second["signedIn"], true);
    // Accepted once.
    EXPECT_EQ(call("POST", "v1/auth/verify", mine, {{"email", "noor@example.org"}, {"code", code}}).first, 403);
    // Signing out ends the sign-in of this install only.
    call("POST", "v1/auth/signout", mine, json::object());
    EXPECT_EQ(call("GET", "v1/account", mine).second, json({{"signedIn", false}}));
}

// The owner is stored by the program in plain settings: no part of the secret token may be in it.
TEST_F(AccountServiceHttp, AnInstallsOwnerIsItsOwnRandomIdentifier) {
    const std::string first = token();
    const std::string second = token();
    const auto owner = call("GET", "v1/profile", first).second.value("owner", "");
    ASSERT_TRUE(owner.starts_with("install:")) << owner;
    EXPECT_EQ(call("GET", "v1/profile", first).second.value("owner", ""), owner);  // stable for the install
    EXPECT_NE(call("GET", "v1/profile", second).second.value("owner", ""), owner);
    const std::string id = owner.substr(8);
    for (std::size_t at = 0; at + 8 <= id.size(); ++at)
        EXPECT_EQ(first.find(id.substr(at, 8)), std::string::npos) << owner << " shares text with " << first;
}

// A stand-in without a state file serves for months from memory: it keeps the latest reports and
// batch identifiers, not one more for every upload, and still recognises a batch sent again.
TEST_F(AccountServiceHttp, WithoutAStateFileOnlyTheLatestReportsAndBatchesAreKept) {
    const std::string install = token();
    const json events = json::array({{{"day", "2026-12-01"}, {"app", "Mail"}, {"before", 3}, {"after", 2}}});
    const std::size_t sent = std::max(AccountService::kReportsInMemory, AccountService::kRecentBatches) + 1;
    for (std::size_t i = 0; i < sent; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_EQ(call("POST", "v1/signals", install, {{"counts", {{"n", i}}}, {"events", json::array()}}).first, 200);
        ASSERT_EQ(call("POST", "v1/feedback", install, {{"message", n}}).first, 200);
        ASSERT_EQ(call("POST", "v1/contribute", install,
                       {{"draft", n}, {"rewrite", n}, {"mode", "email"}, {"model", "m"}}).first, 200);
        ASSERT_EQ(call("POST", "v1/stats", install, {{"batch", "b" + n}, {"events", events}}).second["counted"], 1);
    }
    const auto signals = standIn.accounts().signalBatches();
    ASSERT_EQ(signals.size(), AccountService::kReportsInMemory);
    EXPECT_EQ(signals.back()["counts"]["n"], sent - 1);  // the latest are the ones kept
    EXPECT_EQ(standIn.accounts().feedback().size(), AccountService::kReportsInMemory);
    EXPECT_EQ(standIn.accounts().contributions(install).size(), AccountService::kReportsInMemory);
    for (std::size_t i : {sent - 1, sent - AccountService::kRecentBatches}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(call("POST", "v1/stats", install, {{"batch", "b" + std::to_string(i)}, {"events", events}})
                      .second["counted"], 0);
    }
    EXPECT_EQ(call("GET", "v1/stats", install).second["rewrites"], sent);
    EXPECT_EQ(call("DELETE", "v1/contribute", install).second["removed"], AccountService::kReportsInMemory);
}

TEST(AccountServiceModes, TheStartAnswerCarriesTheCodeOnlyInTestMode) {
    StandIn standIn;  // not in test mode
    standIn.start();
    const std::string token = standIn.registerInstall();
    httplib::Client client("127.0.0.1", standIn.port());
    auto res = client.Post("/v1/auth/start", httplib::Headers{{"Authorization", "Bearer " + token}, {kSecretHeader, standIn.secret()}},
                           R"({"email":"noor@example.org"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_FALSE(json::parse(res->body).contains("code"));
}

TEST_F(AccountServiceHttp, OnlyTheOwnerChangesTheTeam) {
    const std::string owner = token();
    const std::string member = token();
    const std::string loner = token();
    standIn.accounts().makeTeam("t1", "owner@example.org", {"member@example.org"});
    standIn.accounts().signIn(owner, "owner@example.org");
    standIn.accounts().signIn(member, "member@example.org");
    standIn.accounts().signIn(loner, "loner@example.org");

    EXPECT_EQ(call("GET", "v1/account", owner).second["team"],
              json({{"isTeam", true}, {"name", "t1"}, {"isOwner", true}}));
    EXPECT_EQ(call("GET", "v1/account", member).second["team"]["isOwner"], false);
    EXPECT_EQ(call("GET", "v1/account", loner).second["team"]["isTeam"], false);

    const json rules = {{"global", "Be brief."},
                        {"perSurface", {{"imageGen", "Describe the scene."}}},
                        {"items", {{{"id", "1"}, {"text", "No emoji"}, {"app", "Slack"}}}}};
    EXPECT_EQ(call("PUT", "v1/rules", member, rules).first, 403);
    EXPECT_EQ(call("PUT", "v1/rules", loner, rules).first, 403);
    EXPECT_EQ(call("POST", "v1/team", member, {{"name", "mine"}}).first, 403);
    EXPECT_EQ(call("PUT", "v1/rules", owner, {{"global", 1}, {"perSurface", json::object()}, {"items", json::array()}}).first,
              400);
    EXPECT_EQ(call("PUT", "v1/rules", owner, rules).first, 200);
    EXPECT_EQ(call("GET", "v1/rules", member).second["rules"], rules);
    EXPECT_EQ(call("GET", "v1/rules", loner).first, 403);
    EXPECT_EQ(call("POST", "v1/team", owner, {{"name", "Writers"}}).second, json({{"name", "Writers"}}));
    // Without a known install token nothing is answered.
    EXPECT_EQ(call("GET", "v1/account", "sti_forged").first, 401);
}

// The roster: a team's computers for its members; a person on no team sees their own computers
// and nobody else's, without team figures; an install signed in to nobody sees itself.
TEST_F(AccountServiceHttp, TheRosterListsTheTeamsComputersOrOnesOwn) {
    const std::string owner = token();
    const std::string lonerHere = token();
    const std::string lonerThere = token();
    const std::string stranger = token();
    const std::string nobody = token();
    standIn.accounts().makeTeam("t1", "owner@example.org", {});
    standIn.accounts().signIn(owner, "owner@example.org");
    standIn.accounts().signIn(lonerHere, "loner@example.org");
    standIn.accounts().signIn(lonerThere, "loner@example.org");
    standIn.accounts().signIn(stranger, "stranger@example.org");

    // Each row: whose computer it is and whether it is the caller's.
    const auto rows = [&](const std::string& caller) {
        const auto [status, roster] = call("GET", "v1/devices", caller);
        EXPECT_EQ(status, 200);
        std::multiset<std::pair<std::string, bool>> out;
        for (const auto& d : roster.value("devices", json::array()))
            out.emplace(d.value("email", "(none)"), d.value("thisMac", false));
        return std::make_pair(out, roster);
    };
    using Rows = std::multiset<std::pair<std::string, bool>>;

    const auto [loner, lonerRoster] = rows(lonerHere);
    EXPECT_EQ(loner, (Rows{{"loner@example.org", true}, {"loner@example.org", false}}));
    EXPECT_EQ(lonerRoster["owner"], false);
    EXPECT_FALSE(lonerRoster.contains("team"));

    const auto [team, teamRoster] = rows(owner);
    EXPECT_EQ(team, (Rows{{"owner@example.org", true}}));
    EXPECT_EQ(teamRoster["owner"], true);
    EXPECT_TRUE(teamRoster.contains("team"));

    EXPECT_EQ(rows(nobody).first, (Rows{{"(none)", true}}));
}

}  // namespace
}  // namespace scrivlet::proxy
