// The account-data synchronisation: debounced jobs, the owner check and the personal rules kept
// in step with the service stand-in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "AccountTestFixture.h"
#include "core/account/AccountData.h"
#include "core/account/ServiceAnswers.h"
#include "core/account/Stats.h"

namespace scrivlet::AccountData {
namespace {

using nlohmann::json;

class AccountDataTest : public scrivlet::testing::TimedAccountFixture {
protected:
    void SetUp() override {
        TimedAccountFixture::SetUp();
        testing::reset();
        testing::resetStats();
        testing::setPassRunner([this](std::function<void()> pass) {
            passesAt.push_back(clock->monotonic());
            pass();
        });
    }
    void TearDown() override {
        testing::setPassRunner(nullptr);
        testing::reset();
        TimedAccountFixture::TearDown();
    }
    double secondsOf(platform::MonoTime t) const { return std::chrono::duration<double>(t - t0).count(); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& rule : PersonalRules::stored()) out.push_back(rule.text + "@" + rule.app);
        return out;
    }
    std::vector<std::string> serviceTexts(const std::string& owner) const {
        std::vector<std::string> out;
        for (const auto& rule : standIn->accounts().personalRules(owner)) {
            out.push_back(rule["text"].get<std::string>() + "@" + rule["app"].get<std::string>());
        }
        return out;
    }

    platform::MonoTime t0 = std::chrono::steady_clock::time_point{};
    std::vector<platform::MonoTime> passesAt;
};

TEST_F(AccountDataTest, ALaterRequestOfTheSameJobReplacesTheEarlierOne) {
    t0 = clock->monotonic();
    schedule(Job::refresh, 2);  // a rewrite
    queue->advance(platform::Seconds(0.2));
    schedule(Job::refresh, 1);  // a rule edit
    schedule(Job::profile, 20);  // a memory change: its own channel
    schedule(Job::refresh, 1);
    queue->advance(platform::Seconds(30));
    ASSERT_EQ(passesAt.size(), 2u);
    EXPECT_DOUBLE_EQ(secondsOf(passesAt[0]), 1.2);
    EXPECT_DOUBLE_EQ(secondsOf(passesAt[1]), 20.2);
}

// Rewrites noted faster than the pass's delay make one pass 2 s after the last of them, and a run
// that goes on does not put the pass off for ever: one comes 30 s after the first still waiting.
TEST_F(AccountDataTest, RewritesInQuickSuccessionMakeOnePassWhenTheySettleOrEveryThirtySeconds) {
    struct Case {
        int notes;
        std::vector<double> passes;
    };
    const Case cases[] = {
        {1, {2}},
        {8, {12.5}},          // the last at 10.5 s
        {30, {30, 45.5}},     // the ceiling, then 2 s after the last at 43.5 s
        {60, {30, 60, 90}},   // every 30 s from the first request after a pass (one at each pass)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes);
        passesAt.clear();
        t0 = clock->monotonic();
        for (int i = 0; i < c.notes; ++i) {
            Stats::note("a b", "a b c", "Mail");
            queue->advance(platform::Seconds(1.5));
        }
        queue->advance(platform::Seconds(kStatsPassCeiling));
        std::vector<double> at;
        for (const auto t : passesAt) at.push_back(secondsOf(t));
        EXPECT_EQ(at, c.passes);
    }
    testing::resetStats();
}

TEST_F(AccountDataTest, AccountChangesAskForAPassOnlyWhenTheAddressChanges) {
    const std::string token = registered();
    AccountData::start();
    AccountData::start();  // once per process
    queue->advance(platform::Seconds(1));
    ASSERT_EQ(passesAt.size(), 1u);

    struct Step {
        const char* email;  // nullptr: signed out at the service
        bool pass;
    };
    const Step steps[] = {
        {nullptr, true},  // the first notification always counts
        {nullptr, false},
        {"a@example.org", true},
        {"a@example.org", false},
        {"b@example.org", true},
        {nullptr, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.email ? step.email : "signed out");
        if (step.email) standIn->accounts().signIn(token, step.email);
        else standIn->accounts().signOut(token);
        ASSERT_TRUE(Account::refreshAccount());
        const auto before = passesAt.size();
        queue->advance(platform::Seconds(1));
        EXPECT_EQ(passesAt.size(), before + (step.pass ? 1 : 0));
    }
}

TEST_F(AccountDataTest, WithoutATokenAPassDoesNothing) {
    PersonalRules::write({Rule::make("Keep it short", "")});
    refresh();
    EXPECT_TRUE(standIn->requests().empty());
    EXPECT_FALSE(owner());
}

TEST_F(AccountDataTest, RulesFollowTheOwnerOfTheData) {
    const std::string token = registered();
    PersonalRules::write({Rule::make("Never use emoji", ""), Rule::make("Sign as Bo", "Mail")});

    // First pass, signed out: the install's rules go up and nothing local is lost.
    refresh();
    const auto installOwner = owner();
    ASSERT_TRUE(installOwner);
    EXPECT_EQ(serviceTexts(*installOwner), (std::vector<std::string>{"Never use emoji@", "Sign as Bo@Mail"}));

    // An edit on the same owner is pushed.
    PersonalRules::add("Keep it short", "Slack");
    EXPECT_TRUE(platform::Defaults::standard().boolValue(kRulesDirtyKey));
    refresh();
    EXPECT_FALSE(platform::Defaults::standard().boolValue(kRulesDirtyKey));
    EXPECT_EQ(serviceTexts(*installOwner).size(), 3u);

    // Signing into an account that holds nothing: the service hands it the install's rules.
    standIn->accounts().signIn(token, "first@example.org");
    refresh();
    const auto firstOwner = owner();
    EXPECT_NE(firstOwner, installOwner);
    EXPECT_EQ(texts().size(), 3u);

    // Switching to another account: its rules (none) replace the local ones; the first account
    // keeps its own.
    standIn->accounts().signOut(token);
    standIn->accounts().signIn(token, "second@example.org");
    refresh();
    EXPECT_NE(owner(), firstOwner);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(serviceTexts(*firstOwner).size(), 3u);

    // A refused push keeps the edit marked for the next pass.
    PersonalRules::add("Be kind", "");
    standIn->respond("PUT", "v1/rules/personal", proxy::Reply::plain(500, "{}"));
    refresh();
    EXPECT_TRUE(platform::Defaults::standard().boolValue(kRulesDirtyKey));
}

// A service that could not read its state file starts afresh: it no longer knows this computer's
// token nor the account, and says so. The rules kept here are the user's, not another owner's:
// they stay, and go to the fresh service, before and after the user signs in again.
TEST_F(AccountDataTest, AServiceThatStartedAfreshGetsThisComputersRulesInsteadOfEmptyingThem) {
    Account::testing::resetServiceAnswers(true);
    const std::string token = signedIn("noor@example.org");
    PersonalRules::write({Rule::make("Never use emoji", ""), Rule::make("Sign as Bo", "Mail")});
    refresh();
    const auto accountOwner = owner();
    ASSERT_TRUE(accountOwner);
    ASSERT_EQ(serviceTexts(*accountOwner).size(), 2u);

    standIn->stop();
    proxy::Options afresh = standInOptions();
    afresh.startedAfresh = true;
    afresh.stateKeptAs = "/home/noor/.local/share/Scrivlet/service.sqlite3.unreadable-20261216T080000Z";
    standIn = std::make_unique<proxy::StandIn>(afresh);
    standIn->start();
    pointAt(standIn->origin());
    refresh();  // the old token is turned away, dropped, and a new one registered
    const auto newToken = store->readInstallToken();
    ASSERT_NE(newToken.token, token);
    EXPECT_EQ(Account::forgottenInstallMessage(),
              std::string(Account::kServiceLostStateUnreadable) + afresh.stateKeptAs + "." + Account::kSignInAgain);
    refresh();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Never use emoji@", "Sign as Bo@Mail"}));
    standIn->accounts().signIn(newToken.token, "noor@example.org");
    refresh();
    EXPECT_EQ(owner(), accountOwner);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Never use emoji@", "Sign as Bo@Mail"}));
    EXPECT_EQ(serviceTexts(*accountOwner), texts());
    Account::testing::resetServiceAnswers();
}

// Rules the service cannot read are not an empty list: the rules here stay and the person is told;
// a record the service says is damaged (it kept it aside) gets this computer's rules again.
TEST_F(AccountDataTest, RulesTheServiceCannotReadAreNeverTakenAsNone) {
    signedIn("noor@example.org");
    PersonalRules::write({Rule::make("Never use emoji", ""), Rule::make("Sign as Bo", "Mail")});
    refresh();
    const auto accountOwner = owner();
    ASSERT_TRUE(accountOwner);
    const std::vector<std::string> mine{"Never use emoji@", "Sign as Bo@Mail"};
    const json damaged = {{"type", "error"},
                          {"error", {{"type", Account::kDamagedRecordError}, {"message", "its record is cut short"}}}};
    struct Case {
        const char* name;
        proxy::Reply reply;
        bool sentAgain;
    };
    const Case cases[] = {
        {"the record is damaged", proxy::Reply::plain(Account::kDamagedRecordStatus, damaged.dump()), true},
        {"rules of another type", proxy::Reply::plain(200, json{{"owner", *accountOwner}, {"rules", "none"}}.dump()), false},
        {"no rules at all", proxy::Reply::plain(200, json{{"owner", *accountOwner}}.dump()), false},
    };
    const auto puts = [&] {
        const auto sent = standIn->requests("v1/rules/personal");
        return std::count_if(sent.begin(), sent.end(), [](const auto& r) { return r.method == "PUT"; });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn->respond("GET", "v1/rules/personal", c.reply);
        const auto before = puts();
        refresh();
        EXPECT_EQ(texts(), mine);
        EXPECT_EQ(rulesTrouble(), std::optional<std::string>(Account::kRulesDamaged));
        EXPECT_EQ(puts(), before + (c.sentAgain ? 1 : 0));
        if (c.sentAgain) {
            EXPECT_EQ(serviceTexts(*accountOwner), mine);
        }
    }
    // Read again: the note goes.
    standIn->respond("GET", "v1/rules/personal", proxy::Reply::plain(200, json{{"owner", *accountOwner},
                                                                               {"rules", json::array()}}.dump()));
    refresh();
    EXPECT_EQ(rulesTrouble(), std::nullopt);
}

TEST_F(AccountDataTest, TheFirstPassMergesWithoutDoublingARule) {
    const std::string token = registered();
    standIn->accounts().signIn(token, "noor@example.org");
    // The account already has one of the rules, written in another case.
    PersonalRules::write({Rule::make("never use EMOJI", "")});
    refresh();
    const std::string accountOwner = *owner();
    platform::Defaults::standard().remove(kOwnerKey);
    PersonalRules::write({Rule::make("Never use emoji", ""), Rule::make("Sign as Bo", "Mail")});
    refresh();
    EXPECT_EQ(serviceTexts(accountOwner), (std::vector<std::string>{"never use EMOJI@", "Sign as Bo@Mail"}));
    EXPECT_EQ(texts(), serviceTexts(accountOwner));
}

// The first pass uploads the merged list and then stores it: edits made while the upload was on
// its way are not written over, and are marked for the next pass.
TEST_F(AccountDataTest, EditsDuringTheFirstUploadAreKept) {
    registered();
    const Rule kept = Rule::make("Never use emoji", "");
    const Rule dropped = Rule::make("Sign as Bo", "Mail");
    PersonalRules::write({kept, dropped});
    auto held = proxy::Reply::plain(200, "{}");
    held.gateBeforeHead = std::make_shared<proxy::Gate>();
    standIn->respond("PUT", "v1/rules/personal", held);

    std::thread pass([] { refresh(); });
    ASSERT_TRUE(held.gateBeforeHead->waitArrived(std::chrono::seconds(10)));
    PersonalRules::add("Keep it short", "Slack");
    PersonalRules::remove({dropped.id});
    held.gateBeforeHead->open();
    pass.join();

    EXPECT_EQ(texts(), (std::vector<std::string>{"Never use emoji@", "Keep it short@Slack"}));
    EXPECT_TRUE(platform::Defaults::standard().boolValue(kRulesDirtyKey));
}

}  // namespace
}  // namespace scrivlet::AccountData
