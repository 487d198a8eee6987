// Distilling the profile through the service, against the local stand-in.
#include <nlohmann/json.hpp>
#include <thread>

#include "core/account/MemoryHooks.h"
#include "core/memory/MemoryFixture.h"
#include "core/text/Unicode.h"
#include "proxy/ServiceFixture.h"

namespace scrivlet::testing {
namespace {

using nlohmann::json;

class Distillation : public ServiceFixture, public MemorySandbox {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        Account::installDistillation();  // what the account installs at start
        token = registered();
        profiles = platform::NotificationCenter::standard().observe(
            Memory::profileUpdated, platform::Delivery::postingThread,
            [this](const platform::Notification&) { order.push_back(Memory::profileUpdated); });
        ordered = platform::NotificationCenter::standard().observe(
            Memory::didChange, platform::Delivery::postingThread,
            [this](const platform::Notification&) { order.push_back(Memory::didChange); });
    }
    void TearDown() override {
        profiles.reset();
        ordered.reset();
        ServiceFixture::TearDown();
    }

    void answer(const json& profile, int status = 200) {
        standIn->respond("POST", "v1/learn", proxy::Reply::plain(status, json{{"profile", profile}}.dump()));
    }

    std::vector<proxy::RecordedRequest> learnRequests() const {
        std::vector<proxy::RecordedRequest> out;
        for (const auto& r : standIn->requests())
            if (r.path == "v1/learn") out.push_back(r);
        return out;
    }
    json lastBody() const { return json::parse(learnRequests().back().body); }

    static void record(int n, const std::string& prefix = "a draft about the kelp build, number ") {
        for (int i = 0; i < n; ++i)
            Memory::record(prefix + std::to_string(i), "Slack", "Chat", std::nullopt, std::nullopt, 1, {});
    }

    std::string token;
    std::vector<std::string> order;
    platform::Observer profiles, ordered;
};

TEST_F(Distillation, FirstAfterSixDraftsThenEveryTwelve) {
    record(5);
    Memory::distilIfDue();
    EXPECT_EQ(learnRequests().size(), 0u);
    record(1);
    Memory::distilIfDue();
    ASSERT_EQ(learnRequests().size(), 1u);
    EXPECT_EQ(Memory::snapshot().profile.samplesSeen, 6);
    record(11);
    Memory::distilIfDue();
    EXPECT_EQ(learnRequests().size(), 1u);
    record(1);
    Memory::distilIfDue();
    EXPECT_EQ(learnRequests().size(), 2u);
    EXPECT_EQ(Memory::snapshot().profile.samplesSeen, 18);
}

TEST_F(Distillation, NothingIsSentWhileLearningIsOff) {
    record(8);
    setLearns(false);
    Memory::distilIfDue();
    EXPECT_TRUE(learnRequests().empty());
}

TEST_F(Distillation, NothingIsSentWithoutAToken) {
    record(8);
    store->removeInstallToken();
    EXPECT_FALSE(Memory::distilNow());
    store->saveInstallToken("");
    EXPECT_FALSE(Memory::distilNow());
    EXPECT_TRUE(learnRequests().empty());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(Distillation, RequestCarriesTheNewest24DraftsAndNothingPersonal) {
    record(30);
    Memory::record("an undone rewrite with notes", "Mail", "Email", "", "shorter", 5, {});
    Memory::noteUndone();
    Memory::noteCorrection("Please send the Lisbon figures to me before Friday.",
                           "Please send the Lisbon figures to me by Friday.");
    Memory::record("an asked-for nothing", "Mail", "Email", "imageGen", "", 5, {});
    Memory::seed({"no emoji"}, {{"Email", "formal"}});

    ASSERT_TRUE(Memory::distilNow());
    const auto request = learnRequests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("authorization"), "Bearer " + token);
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_FALSE(request.has("x-lumeno-device"));

    const json body = json::parse(request.body);
    EXPECT_EQ(body["profile"], (json{{"voice", ""}, {"vocabulary", json::array()}, {"preferences", {"no emoji"}},
                                     {"perSurface", {{"Email", "formal"}}}}));
    EXPECT_TRUE(body["observed"].get<std::string>().starts_with("Observed over 32 of their own drafts, they:\n"));
    const auto& samples = body["samples"];
    ASSERT_EQ(samples.size(), 24u);
    EXPECT_EQ(samples[0], (json{{"draft", "a draft about the kelp build, number 8"}, {"mode", "Chat"}, {"kept", true}}));
    EXPECT_EQ(samples[22], (json{{"draft", "an undone rewrite with notes"},
                                 {"mode", "Email"},
                                 {"kept", false},
                                 {"surface", ""},
                                 {"asked", "shorter"},
                                 {"thenEdited", "cut before; wrote by"}}));
    EXPECT_EQ(samples[23], (json{{"draft", "an asked-for nothing"}, {"mode", "Email"}, {"kept", true}, {"surface", "imageGen"}}));
}

TEST_F(Distillation, FewDraftsAreSentWholeWithNoObservedHabits) {
    record(3);
    ASSERT_TRUE(Memory::distilNow());
    EXPECT_EQ(lastBody()["samples"].size(), 3u);
    EXPECT_EQ(lastBody()["observed"], "");
}

TEST_F(Distillation, StandInDistilsAProfile) {
    for (int i = 0; i < 6; ++i)
        Memory::record("quick note on the Kelp build for QA, number " + std::to_string(i), "Slack", "Chat",
                       std::nullopt, "keep it short", 1, {});
    ASSERT_TRUE(Memory::distilNow());
    const auto p = Memory::snapshot().profile;
    EXPECT_EQ(p.voice, "Writes short, direct messages, usually starting in lower case.");
    EXPECT_EQ(p.preferences, std::vector<std::string>{"keep it short"});
    EXPECT_EQ(p.vocabulary, (std::vector<std::string>{"Kelp", "QA", "build"}));
    // The observed lines are worded for the model; plain rules leave the observations to the program.
    EXPECT_TRUE(p.observations.empty());
}

// The profile's lines after a distillation by plain rules, from drafts that qualify for every claim
// shown to the user: they are the writer's own sentences, never the model's third-person wording.
TEST_F(Distillation, PlainRulesLeaveTheProfileLinesInTheWritersWords) {
    for (int i = 0; i < 8; ++i)
        Memory::record("hey team\nwe'll ship the colour fix today! we don't wait.\n- one\n- two\ncheers", "Slack", "Chat",
                       std::nullopt, std::nullopt, 1, {});
    const auto claims = Memory::snapshot().habits.claims(Habits::kFloor);
    ASSERT_TRUE(claims);
    std::size_t shown = 0;
    for (const auto& c : *claims) shown += c.shownToUser;
    ASSERT_GE(shown, 8u) << "the drafts qualify for too few claims to show the wording";
    ASSERT_TRUE(Memory::distilNow());
    const auto lines = Memory::learnedForDisplay();
    ASSERT_GE(lines.size(), shown);
    for (const auto& line : lines) {
        EXPECT_TRUE(line.starts_with("You ")) << line;
        for (const char* wrong : {"You writes", "You uses", "You opens", "You signs", "You never uses", "their", "they"})
            EXPECT_EQ(line.find(wrong), std::string::npos) << line;
    }
}

TEST_F(Distillation, SuccessAppliesTheProfileAndDropsTheDraftsSent) {
    record(8);
    clock->advance(std::chrono::hours(2));
    answer({{"voice", "short\u2014direct"},
            {"observations", {"a\u2014b", "2", "3", "4", "5", "6", "7", "8"}},
            {"vocabulary", {"Kelp", "ZEBRA", "ana@example.com", "#tag", "QA"}},
            {"preferences", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
            {"perSurface", {{"imageGen", "sizes"}}},
            {"extra", "ignored"}});
    Memory::removeWord("zebra");
    order.clear();
    ASSERT_TRUE(Memory::distilNow());
    const auto s = Memory::snapshot();
    EXPECT_EQ(s.profile.voice, "short;direct");
    EXPECT_EQ(s.profile.observations, (std::vector<std::string>{"a;b", "2", "3", "4", "5"}));
    EXPECT_EQ(s.profile.vocabulary, (std::vector<std::string>{"Kelp", "QA"}));
    EXPECT_EQ(s.profile.preferences, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(s.profile.perSurface, (std::map<std::string, std::string>{{"imageGen", "sizes"}}));
    EXPECT_EQ(s.profile.samplesSeen, 8);
    EXPECT_EQ(s.profile.updated, Memory::wholeSeconds(clock->now()));
    EXPECT_TRUE(s.journal.empty());
    EXPECT_EQ(s.sinceDistil, 0);
    EXPECT_TRUE(s.unseenUpdate);
    EXPECT_EQ(order, (std::vector<std::string>{Memory::didChange, Memory::profileUpdated}));
    EXPECT_EQ(log.messages().back(), "memory: profile updated \u2014 8 samples seen");
    reload();
    EXPECT_EQ(Memory::snapshot(), s);
}

TEST_F(Distillation, OnlyTheDraftsSentLeaveTheJournal) {
    record(30, "an older draft, number ");
    ASSERT_TRUE(Memory::distilNow());
    const auto s = Memory::snapshot();
    ASSERT_EQ(s.journal.size(), 6u);  // the 6 oldest were never sent
    EXPECT_EQ(s.journal.front().draft, "an older draft, number 0");
    EXPECT_EQ(s.journal.back().draft, "an older draft, number 5");
    EXPECT_EQ(s.profile.samplesSeen, 24);
    EXPECT_EQ(s.sinceDistil, 6);
}

TEST_F(Distillation, RepliesLeaveFieldsTheyDoNotCarryProperly) {
    Memory::Profile p;
    p.voice = "kept voice";
    p.observations = {"kept"};
    p.vocabulary = {"kept"};
    Memory::seedForReview(p);
    record(6);
    answer({{"voice", ""}, {"observations", json::array()}, {"vocabulary", {1, 2}}, {"preferences", "not a list"},
            {"perSurface", {{"Email", 3}}}});
    ASSERT_TRUE(Memory::distilNow());
    const auto got = Memory::snapshot().profile;
    EXPECT_EQ(got.voice, "kept voice");
    EXPECT_TRUE(got.observations.empty());
    EXPECT_EQ(got.vocabulary, std::vector<std::string>{"kept"});

    record(12);
    answer({{"voice", std::string(1500, 'v')}});
    ASSERT_TRUE(Memory::distilNow());
    EXPECT_EQ(text::graphemeCount(Memory::snapshot().profile.voice), 1200u);
}

TEST_F(Distillation, FailuresChangeNothing) {
    record(7);
    const auto before = Memory::snapshot();

    answer({{"voice", "x"}}, 500);
    EXPECT_FALSE(Memory::distilNow());
    EXPECT_EQ(log.messages().back(), "memory: distillation refused (500)");

    standIn->respond("POST", "v1/learn", proxy::Reply::plain(200, R"({"profile": "flat"})"));
    EXPECT_FALSE(Memory::distilNow());
    EXPECT_EQ(log.messages().back(), "memory: distillation refused (200)");

    standIn->respond("POST", "v1/learn", proxy::Reply::plain(200, "not json"));
    EXPECT_FALSE(Memory::distilNow());
    EXPECT_EQ(log.messages().back(), "memory: distillation refused (200)");

    pointAt(deadOrigin());
    EXPECT_FALSE(Memory::distilNow());
    EXPECT_EQ(log.messages().back(), "memory: distillation unreachable");

    EXPECT_EQ(Memory::snapshot(), before);
    pointAt(standIn->origin());
    answer({{"voice", "x"}});
    EXPECT_TRUE(Memory::distilNow());  // the next attempt goes out again
}

// Holds the stand-in's answer until the test lets it go, with the distillation on a thread.
class HeldAnswer {
public:
    HeldAnswer(proxy::StandIn& standIn, const json& profile) {
        auto reply = proxy::Reply::plain(200, json{{"profile", profile}}.dump());
        reply.gateBeforeHead = gate;
        standIn.respond("POST", "v1/learn", reply);
        thread = std::thread([this] { applied = Memory::distilNow(); });
        arrived = gate->waitArrived(std::chrono::seconds(30));
    }
    bool release() {
        gate->open();
        thread.join();
        return applied;
    }
    ~HeldAnswer() {
        if (thread.joinable()) release();
    }

    std::shared_ptr<proxy::Gate> gate = std::make_shared<proxy::Gate>();
    std::thread thread;
    bool applied = false;
    bool arrived = false;
};

TEST_F(Distillation, DraftsJournalledMeanwhileStayForTheNextTime) {
    record(6);
    HeldAnswer held(*standIn, {{"voice", "brief"}});
    ASSERT_TRUE(held.arrived);
    EXPECT_FALSE(Memory::distilNow());  // one at a time
    record(2, "written while the answer was on its way, ");
    Memory::noteInstruction("warmer");
    ASSERT_TRUE(held.release());
    const auto s = Memory::snapshot();
    ASSERT_EQ(s.journal.size(), 2u);
    EXPECT_EQ(s.journal[1].instruction, "warmer");
    EXPECT_EQ(s.sinceDistil, 2);
    EXPECT_EQ(s.profile.samplesSeen, 6);
    EXPECT_EQ(learnRequests().size(), 1u);
}

TEST_F(Distillation, AnswerAfterForgettingIsDropped) {
    record(6);
    HeldAnswer held(*standIn, {{"voice", "brief"}, {"vocabulary", {"kelp"}}});
    ASSERT_TRUE(held.arrived);
    Memory::forget();
    EXPECT_FALSE(held.release());
    EXPECT_EQ(Memory::snapshot(), Memory::Store{});
    EXPECT_EQ(Memory::decodeStore(onDisk()), Memory::Store{});
}

TEST_F(Distillation, AnswerAfterAnotherOwnersCopyIsDropped) {
    record(6);
    HeldAnswer held(*standIn, {{"voice", "the previous owner's"}});
    ASSERT_TRUE(held.arrived);
    Memory::Cloud other;
    other.profile.voice = "the new owner's";
    Memory::adoptCloud(Memory::encodeCloud(other), true);
    EXPECT_FALSE(held.release());
    EXPECT_EQ(Memory::snapshot().profile.voice, "the new owner's");
}

TEST_F(Distillation, AnswerAfterTheSameOwnersCopyIsApplied) {
    record(6);
    HeldAnswer held(*standIn, {{"voice", "distilled"}});
    ASSERT_TRUE(held.arrived);
    Memory::adoptCloud(Memory::encodeCloud(Memory::Cloud{}), false);
    EXPECT_TRUE(held.release());
    EXPECT_EQ(Memory::snapshot().profile.voice, "distilled");
}

}  // namespace
}  // namespace scrivlet::testing
