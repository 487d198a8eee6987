// The team: its facts from the account answer, its rules on the service, the rules cache of the
// rewrite path (kept per account across launches, retried sooner after a failure) and the text of
// one rewrite.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AccountTestFixture.h"
#include "core/account/Team.h"

namespace scrivlet::Account {
namespace {

using proxy::Reply;
using nlohmann::json;

class TeamTest : public scrivlet::testing::TimedAccountFixture {
protected:
    void SetUp() override {
        TimedAccountFixture::SetUp();
        testing::resetTeam();
        testing::setTeamRefreshRunner([this](std::function<void()> task) { refreshes.push_back(std::move(task)); });
    }
    void TearDown() override {
        testing::setTeamRefreshRunner(nullptr);
        testing::resetTeam();
        TimedAccountFixture::TearDown();
    }
    // Runs the background refreshes started so far.
    void finishRefreshes() {
        auto tasks = std::move(refreshes);
        refreshes.clear();
        for (auto& task : tasks) task();
    }
    // An owner and a member of team "t1", the member signed in on this install.
    void memberSignedIn() {
        standIn->accounts().makeTeam("t1", "owner@example.org", {"member@example.org"});
        signedIn("member@example.org");
        ASSERT_TRUE(refreshAccount());
        queue->runPending();  // deliver the announcements of the team facts
    }
    static json rules(const std::string& global) {
        return {{"global", global},
                {"perSurface", {{"imageGen", "Describe the picture."}}},
                {"items", {{{"id", "a"}, {"text", "No emoji"}, {"app", ""}}, {{"id", "b"}, {"text", "Sign as Bo"}, {"app", "mail"}}}}};
    }

    std::vector<std::function<void()>> refreshes;
};

TEST_F(TeamTest, ReadsTheRulesAnswerPartByPart) {
    registered();
    struct Case {
        const char* body;
        std::optional<std::string> global;  // none: no rules at all
        std::size_t items;
        std::size_t surfaces;
    };
    const Case cases[] = {
        {R"({"rules":{"global":"Be brief.","perSurface":{"textChat":"Short."},"items":[{"id":"1","text":"x","app":"Mail"}]}})",
         "Be brief.", 1, 1},
        {R"({"rules":{"global":7,"perSurface":{"textChat":1},"items":[{"text":""},{"text":"kept"},{"id":3,"text":"y"}]}})",
         "", 2, 0},
        {R"({"rules":{"items":[1,{"text":"x"}]}})", "", 0, 0},
        {R"({"rules":[]})", std::nullopt, 0, 0},
        {R"({"other":{}})", std::nullopt, 0, 0},
        {R"([1])", std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        standIn->respond("GET", "v1/rules", Reply::plain(200, c.body));
        const auto read = loadRules();
        ASSERT_EQ(read.has_value(), c.global.has_value());
        if (!read) continue;
        EXPECT_EQ(read->global, *c.global);
        EXPECT_EQ(read->items.size(), c.items);
        EXPECT_EQ(read->perSurface.size(), c.surfaces);
        for (const auto& rule : read->items) {
            EXPECT_FALSE(rule.id.empty());
            EXPECT_FALSE(rule.text.empty());
        }
    }
    standIn->respond("GET", "v1/rules", Reply::plain(500, R"({"rules":{}})"));
    EXPECT_FALSE(loadRules());
}

TEST_F(TeamTest, FactsComeFromTheAccountAnswer) {
    memberSignedIn();
    EXPECT_TRUE(onTeam());
    EXPECT_EQ(teamName(), "t1");
    EXPECT_EQ(isOwner(), false);
    EXPECT_TRUE(isTeamMember());

    // Applying the same facts again announces nothing; a change is announced once.
    int before = changeCount();
    noteSeats(json{{"team", {{"isTeam", true}, {"name", "t1"}}}});
    queue->runPending();
    EXPECT_EQ(changeCount(), before);
    noteSeats(json{{"team", {{"isTeam", true}, {"name", ""}}}});
    queue->runPending();
    EXPECT_EQ(changeCount(), before + 1);
    EXPECT_TRUE(onTeam());
    EXPECT_EQ(teamName(), std::nullopt);
    noteSeats(json{{"teamName", "Writers"}});
    EXPECT_TRUE(onTeam());
    EXPECT_EQ(teamName(), "Writers");
    noteSeats(json{{"signedIn", true}});
    EXPECT_EQ(teamName(), "Writers");
}

TEST_F(TeamTest, OnlyTheOwnerSavesAndRenames) {
    standIn->accounts().makeTeam("t1", "owner@example.org", {"member@example.org"});
    const std::string member = signedIn("member@example.org");
    const Rules shared{"Be brief.", {{"imageGen", "Describe."}}, {Rule{"1", "No emoji", ""}}};
    EXPECT_FALSE(saveRules(shared));
    EXPECT_FALSE(setTeamName("Mine"));

    standIn->accounts().signIn(member, "owner@example.org");
    ASSERT_TRUE(refreshAccount());
    queue->runPending();
    EXPECT_EQ(isOwner(), true);
    EXPECT_FALSE(isTeamMember());
    EXPECT_TRUE(saveRules(shared));
    EXPECT_EQ(json::parse(standIn->requests().back().body),
              json({{"global", "Be brief."}, {"perSurface", {{"imageGen", "Describe."}}},
                    {"items", {{{"id", "1"}, {"text", "No emoji"}, {"app", ""}}}}}));
    EXPECT_EQ(loadRules(), shared);

    const int before = changeCount();
    EXPECT_TRUE(setTeamName("Writers"));
    queue->runPending();
    EXPECT_EQ(teamName(), "Writers");
    EXPECT_EQ(changeCount(), before + 1);
    standIn->respond("POST", "v1/team", Reply::plain(200, "{}"));
    EXPECT_TRUE(setTeamName("Gone"));
    EXPECT_EQ(teamName(), std::nullopt);
}

TEST_F(TeamTest, WithoutATokenNothingIsAsked) {
    EXPECT_FALSE(loadRules());
    EXPECT_FALSE(saveRules({}));
    EXPECT_FALSE(setTeamName("x"));
    EXPECT_FALSE(cachedTeamRules());
    EXPECT_FALSE(teamRuleLines("Mail", std::nullopt));
    EXPECT_TRUE(refreshes.empty());
    EXPECT_TRUE(standIn->requests().empty());
}

TEST_F(TeamTest, TheCacheRefreshesOncePerLifetimeAndKeepsGoodRulesThroughFailures) {
    memberSignedIn();
    standIn->accounts().setTeamRules("t1", rules("Be brief."));

    EXPECT_FALSE(teamRuleLines("Mail", std::nullopt));  // the first load has only just started
    EXPECT_FALSE(teamRuleLines("Mail", std::nullopt));
    ASSERT_EQ(refreshes.size(), 1u);
    finishRefreshes();
    EXPECT_EQ(teamRuleLines("Mail", std::nullopt), "Be brief.\n- No emoji\n- Sign as Bo");
    EXPECT_TRUE(refreshes.empty());

    clock->advance(platform::Seconds(601));
    standIn->respond("GET", "v1/rules", Reply::plain(503, "{}"));
    EXPECT_TRUE(teamRuleLines("Mail", std::nullopt));  // stale rules while the refresh runs
    ASSERT_EQ(refreshes.size(), 1u);
    finishRefreshes();
    // The failed refresh keeps the last good rules, and the next try comes sooner.
    EXPECT_EQ(teamRuleLines("Mail", std::nullopt), "Be brief.\n- No emoji\n- Sign as Bo");
    EXPECT_TRUE(refreshes.empty());
    clock->advance(platform::Seconds(61));
    EXPECT_TRUE(teamRuleLines("Mail", std::nullopt));
    EXPECT_EQ(refreshes.size(), 1u);
}

TEST_F(TeamTest, TheLastGoodRulesOutliveALaunchButNotTheAccount) {
    memberSignedIn();
    standIn->accounts().setTeamRules("t1", rules("Be brief."));
    cachedTeamRules();
    finishRefreshes();

    // A new launch, offline: no profile yet, the gate remembers the sign-in.
    testing::resetTeam();
    Account::testing::resetProfile();
    standIn->respond("GET", "v1/rules", Reply::plain(503, "{}"));
    EXPECT_EQ(teamRuleLines("Mail", std::nullopt), "Be brief.\n- No emoji\n- Sign as Bo");

    // Another account signs in: the first account's rules are gone at once.
    standIn->accounts().signIn(store->loadInstallToken().value(), "someone@example.org");
    ASSERT_TRUE(refreshAccount());
    EXPECT_FALSE(teamRuleLines("Mail", std::nullopt));
    EXPECT_FALSE(platform::Defaults::standard().has(kLastTeamRulesKey));

    // A refresh that was under way for the earlier account does not bring its rules back.
    finishRefreshes();
    testing::resetTeam();
    signOut();
    EXPECT_FALSE(teamRuleLines("Mail", std::nullopt));
    EXPECT_FALSE(onTeam());
}

TEST_F(TeamTest, TheTextOfOneRewrite) {
    memberSignedIn();
    struct Case {
        json rules;
        std::string app;
        std::optional<std::string> surface;
        std::optional<std::string> lines;
    };
    const Case cases[] = {
        {rules("Be brief."), "Slack", "imageGen", "Describe the picture.\n- No emoji"},
        {rules("Be brief."), "Slack", "textChat", "Be brief.\n- No emoji"},
        {rules("  \n "), "MAIL", std::nullopt, "- No emoji\n- Sign as Bo"},
        {{{"global", "   "}, {"perSurface", json::object()}, {"items", json::array()}}, "Mail", std::nullopt, std::nullopt},
        {{{"global", ""}, {"perSurface", json::object()}, {"items", {{{"id", "s"}, {"text", "Plain"}, {"app", "surface:textChat"}}}}},
         "Slack", "textChat", "- Plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules.dump());
        testing::resetTeam();
        standIn->accounts().setTeamRules("t1", c.rules);
        cachedTeamRules();
        finishRefreshes();
        EXPECT_EQ(teamRuleLines(c.app, c.surface), c.lines);
    }
}

}  // namespace
}  // namespace scrivlet::Account
