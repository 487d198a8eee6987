// The editor's copy of the team's rules against the service stand-in on 127.0.0.1: the older
// form converted and saved only by a known owner, a failed save, two quick changes while the
// first save is held, a load that returns after a local change, and no write at all while
// ownership is unknown.
#include "desktop/windows/rules/TeamRules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/account/AccountTestFixture.h"
#include "core/account/Team.h"

namespace scrivlet::rules {
namespace {

using nlohmann::json;
using proxy::Gate;
using proxy::Reply;

// Runs TeamRules with its real account calls against the local service, so each test checks both
// the copy held in the editor and what the service stored. Calls run on threads the fixture keeps,
// and their results come back through the main queue, which the test thread has to turn itself
// while it waits. A test signs in, loads a copy, changes it and then compares the recorded status
// lines, the stored rules and the number of writes.
class TeamRulesTest : public scrivlet::testing::TimedAccountFixture {
protected:
    void SetUp() override {
        TimedAccountFixture::SetUp();
        Account::testing::resetTeam();
        Account::testing::setTeamRefreshRunner([](std::function<void()>) {});
        standIn->accounts().makeTeam("t1", "owner@example.org", {"member@example.org"});
    }
    void TearDown() override {
        for (auto& worker : workers) worker.join();
        workers.clear();
        queue->runPending();
        Account::testing::setTeamRefreshRunner(nullptr);
        Account::testing::resetTeam();
        TimedAccountFixture::TearDown();
    }
    // Signs this install in; with `known` the account's answer (and its team facts) has arrived.
    void signIn(const std::string& email, bool known = true) {
        signedIn(email);
        // Stopping here leaves ownership unknown: the install is signed in, but no account answer
        // has been taken in.
        if (!known) return;
        ASSERT_TRUE(Account::refreshAccount());
        queue->runPending();
    }
    TeamCalls calls() {
        // Only the way work is started is replaced; the requests themselves are the real ones.
        TeamCalls c = TeamCalls::account();
        c.background = [this](std::function<void()> work) { workers.emplace_back(std::move(work)); };
        return c;
    }
    // Turns the main queue until the condition holds (the calls run on real threads).
    bool until(const std::function<bool()>& done) {
        // The limit turns a lost answer into a failed check instead of a test that hangs.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            queue->runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A copy with its status lines recorded, loaded from the stand-in.
    std::unique_ptr<TeamRules> loadedCopy() {
        auto copy = std::make_unique<TeamRules>(calls());
        // Set before the load, because converting the older form can already report a save.
        copy->onStatus = [this](const std::string& line) { lines.push_back(line); };
        bool done = false;
        copy->load([&] { done = true; });
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(until([&] { return done; }));
        return copy;
    }
    json stored() { return standIn->accounts().teamRules("t1"); }
    std::size_t puts() {
        std::size_t n = 0;
        for (const auto& r : standIn->requests("v1/rules"))
            if (r.method == "PUT") ++n;
        return n;
    }
    static std::function<bool(std::vector<Rule>&)> adding(const std::string& text) {
        // The text is captured by value, so the function stays valid after the caller's string is
        // gone.
        return [text](std::vector<Rule>& items) {
            items.push_back(Rule::make(text, ""));
            return true;
        };
    }

    std::vector<std::thread> workers;
    std::vector<std::string> lines;
};

TEST_F(TeamRulesTest, TheOlderFormIsConvertedAndSavedOnlyByAKnownOwner) {
    // Each non-empty line of the older texts becomes a rule of its own, without its indentation
    // and dash. The existing item stays first, then come two global lines and two for the surface,
    // 1 + 2 + 2 = 5, and the surface name turns into the app "surface:imageGen".
    const json legacy = {{"global", "- Be brief.\n\n    - Sign as the team\n"},
                         {"perSurface", {{"imageGen", "Wide shots\n- No text"}}},
                         {"items", {{{"id", "a"}, {"text", "No emoji"}, {"app", ""}}}}};
    struct Case {
        const char* who;
        bool known;
        bool saves;
    };
    for (const Case& c : {Case{"owner@example.org", true, true}, Case{"member@example.org", true, false},
                         Case{"owner@example.org", false, false}}) {
        SCOPED_TRACE(std::string(c.who) + (c.known ? "" : ", ownership unknown"));
        // The cases share one fixture. Without these resets the third would inherit known
        // ownership from the earlier ones.
        Account::testing::resetTeam();
        Account::testing::resetProfile();
        // Put back for each case, since the owner's case replaces it with the converted form.
        standIn->accounts().setTeamRules("t1", legacy);
        lines.clear();
        signIn(c.who, c.known);
        const std::size_t before = puts();
        auto copy = loadedCopy();
        ASSERT_TRUE(copy->loaded());
        std::vector<std::pair<std::string, std::string>> items;
        for (const auto& r : copy->items()) items.emplace_back(r.text, r.app);
        EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"No emoji", ""},
                                                                           {"Be brief.", ""},
                                                                           {"Sign as the team", ""},
                                                                           {"Wide shots", "surface:imageGen"},
                                                                           {"No text", "surface:imageGen"}}));
        EXPECT_EQ(copy->copy()->global, "");
        EXPECT_TRUE(copy->copy()->perSurface.empty());
        if (c.saves) {
            // The load alone starts this save; no change was made.
            ASSERT_TRUE(until([&] { return !copy->saving(); }));
            EXPECT_EQ(lines, (std::vector<std::string>{kSaving, kConvertedNote}));
            EXPECT_EQ(stored()["global"], "");
            EXPECT_EQ(stored()["items"].size(), 5u);
        } else {
            EXPECT_FALSE(copy->saving());
            EXPECT_TRUE(lines.empty());
            // The member works with a converted copy while the service keeps the older form
            // untouched.
            EXPECT_EQ(stored(), legacy);
            EXPECT_FALSE(copy->change(adding("Mine")));
        }
        // Joined before counting, so a write still on its way is not missed, and cleared because a
        // thread cannot be joined twice.
        for (auto& worker : workers) worker.join();
        workers.clear();
        EXPECT_EQ(puts(), before + (c.saves ? 1 : 0));
    }
}

TEST_F(TeamRulesTest, AFailedSaveSaysSoAndKeepsTheChange) {
    signIn("owner@example.org");
    auto copy = loadedCopy();
    // Set after the copy has loaded and for PUT only, so just the save fails.
    standIn->respond("PUT", "v1/rules", Reply::plain(503, "{}"));
    ASSERT_TRUE(copy->change(adding("Be brief")));
    ASSERT_TRUE(until([&] { return !copy->saving(); }));
    EXPECT_EQ(lines, (std::vector<std::string>{kSaving, kSaveFailed}));
    // The copy keeps the new rule although the service stored nothing.
    ASSERT_EQ(copy->items().size(), 1u);
    EXPECT_EQ(copy->items()[0].text, "Be brief");
    EXPECT_TRUE(stored()["items"].empty());
}

TEST_F(TeamRulesTest, TwoQuickChangesBothReachTheServiceWithOneSavedLine) {
    signIn("owner@example.org");
    auto copy = loadedCopy();
    auto held = std::make_shared<Gate>();
    standIn->holdNext("PUT", "v1/rules", held);
    ASSERT_TRUE(copy->change(adding("First")));
    // Waits until the first save has reached the service. Without this the second change could
    // come before the first was sent, and the test would not cover a save in progress.
    ASSERT_TRUE(held->waitArrived(std::chrono::seconds(10)));
    ASSERT_TRUE(copy->change(adding("Second")));
    EXPECT_EQ(puts(), 1u);  // the second change waits for the first save
    held->open();
    ASSERT_TRUE(until([&] { return !copy->saving(); }));
    EXPECT_EQ(puts(), 2u);
    std::vector<std::string> texts;
    const json saved = stored();
    // The second save carries the whole list, so both rules are stored in order.
    for (const auto& item : saved["items"]) texts.push_back(item["text"]);
    EXPECT_EQ(texts, (std::vector<std::string>{"First", "Second"}));
    // Each change reports that it is saving, but the saved line comes once, after the last write.
    EXPECT_EQ(lines, (std::vector<std::string>{kSaving, kSaving, kTeamSaved}));
}

TEST_F(TeamRulesTest, ALoadThatReturnsAfterALocalChangeDoesNotReplaceIt) {
    signIn("owner@example.org");
    standIn->accounts().setTeamRules("t1", {{"global", ""}, {"perSurface", json::object()},
                                            {"items", {{{"id", "a"}, {"text", "Old"}, {"app", ""}}}}});
    auto copy = loadedCopy();
    auto held = std::make_shared<Gate>();
    standIn->holdNext("GET", "v1/rules", held);
    bool late = false;
    copy->load([&] { late = true; });
    // The load is now under way and held, so the change below is certain to fall between its
    // request and its answer.
    ASSERT_TRUE(held->waitArrived(std::chrono::seconds(10)));
    ASSERT_TRUE(copy->change([](std::vector<Rule>& items) {
        items.front().text = "New";
        return true;
    }));
    held->open();
    // The load still reports that it finished even though its rules are not taken over, so both
    // ends can be waited for.
    ASSERT_TRUE(until([&] { return late && !copy->saving(); }));
    ASSERT_EQ(copy->items().size(), 1u);
    EXPECT_EQ(copy->items()[0].text, "New");
    EXPECT_EQ(stored()["items"][0]["text"], "New");
}

TEST_F(TeamRulesTest, WhileOwnershipIsUnknownNothingIsWritten) {
    signIn("owner@example.org", false);
    ASSERT_EQ(Account::isOwner(), std::nullopt);
    auto copy = loadedCopy();
    ASSERT_TRUE(copy->loaded());
    EXPECT_FALSE(copy->change(adding("Mine")));
    // The refused change leaves no trace in the local list either.
    EXPECT_TRUE(copy->items().empty());
    EXPECT_EQ(puts(), 0u);
    EXPECT_EQ(standIn->countRequests("v1/team"), 0u);
}

}  // namespace
}  // namespace scrivlet::rules
