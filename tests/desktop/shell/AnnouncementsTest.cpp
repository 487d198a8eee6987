#include <gtest/gtest.h>

#include <chrono>

#include "core/account/Stats.h"
#include "core/formats/LogCapture.h"
#include "desktop/shell/Announcements.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "proxy/ServiceFixture.h"

namespace scrivlet {
namespace {

using platform::Seconds;
using proxy::Reply;

class AnnouncementsTest : public testing::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // Without rewrites and without a stored id, a first check stores the id silently; tests
        // that want an offer at once raise this count.
        rewrites(0);
    }
    void TearDown() override {
        // The preview is set on Stats itself, not on an instance, so it has to be cleared or it
        // would carry over into the next test.
        Stats::setPreview(std::nullopt);
        ServiceFixture::TearDown();
    }

    void rewrites(long long n) {
        AccountData::Snapshot figures;
        figures.rewrites = n;
        Stats::setPreview(figures);
    }
    void announce(const std::string& body, int status = 200) {
        standIn->respond("GET", "v1/announcement", Reply::plain(status, body));
    }
    std::shared_ptr<Announcements> make() {
        return Announcements::create([this](const std::string& message) {
            // The offer is recorded before the answer is given, so a message turned away by a busy
            // panel is in the list too.
            offered.push_back(message);
            return panelFree;
        });
    }
    // Runs the main queue until the check in flight has been applied.
    void settle(Announcements& a) {
        // A fatal assertion leaves this helper but not the test that called it, so the later
        // expectations still run after a timeout.
        ASSERT_TRUE(env.runUntil([&] { return !a.checking(); }, Seconds(20)));
    }
    void checkNow(Announcements& a) {
        a.check();
        settle(a);
    }
    std::optional<std::int64_t> seen() const {
        // Keeps "nothing stored yet" apart from a stored 0, which counts as a seen id.
        if (!stored.has(Announcements::kSeenKey)) return std::nullopt;
        return stored.integerValue(Announcements::kSeenKey);
    }

    platform::fixture::FixtureEnvironment env;
    platform::fixture::ScopedDefaultsStore defaults;
    const platform::Defaults stored = platform::Defaults::standard();
    testing::LogCapture log;
    std::vector<std::string> offered;
    bool panelFree = true;
};

TEST_F(AnnouncementsTest, AFreshInstallTakesTheCurrentOneAsSeen) {
    registered();  // the request carries no token all the same
    auto a = make();
    announce(R"({"id": 7, "message": "Seven", "extra": [1]})");
    checkNow(*a);
    EXPECT_EQ(seen(), 7);
    EXPECT_TRUE(offered.empty());
    EXPECT_FALSE(standIn->requests().back().has("authorization"));

    announce(R"({"id": 8, "message": "Eight"})");
    checkNow(*a);
    EXPECT_EQ(offered, std::vector<std::string>{"Eight"});
    EXPECT_EQ(seen(), 8);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"announcement 8 shown"});
    checkNow(*a);  // the same id again
    EXPECT_EQ(offered.size(), 1u);
}

TEST_F(AnnouncementsTest, AFirstCheckWithoutOneStoresZeroAndTheNextIsShown) {
    auto a = make();
    checkNow(*a);  // the stand-in announces nothing: {}
    EXPECT_EQ(seen(), 0);
    announce(R"({"id": 7, "message": "Seven"})");
    checkNow(*a);
    EXPECT_EQ(offered, std::vector<std::string>{"Seven"});
    EXPECT_EQ(seen(), 7);
}

TEST_F(AnnouncementsTest, AnInstallWithRewritesShowsItAtOnce) {
    rewrites(3);
    auto a = make();
    announce(R"({"id": 7, "message": "Seven"})");
    checkNow(*a);
    // The same answer as on a fresh install, but three rewrites mark the install as used, so 7 is
    // offered and not just stored.
    EXPECT_EQ(offered, std::vector<std::string>{"Seven"});
    EXPECT_EQ(seen(), 7);
}

TEST_F(AnnouncementsTest, ABusyPanelStoresNothingAndTheNextCheckShowsIt) {
    stored.setInteger(Announcements::kSeenKey, 6);
    auto a = make();
    announce(R"({"id": 7, "message": "Seven"})");
    panelFree = false;
    checkNow(*a);
    EXPECT_EQ(seen(), 6);
    EXPECT_TRUE(log.messages().empty());
    panelFree = true;
    checkNow(*a);
    // Two entries because the refused offer was recorded as well; the id moved from 6 to 7 only
    // with the accepted one.
    EXPECT_EQ(offered, (std::vector<std::string>{"Seven", "Seven"}));
    EXPECT_EQ(seen(), 7);
}

TEST_F(AnnouncementsTest, AStoredZeroCountsAsSeenForIdZero) {
    stored.setInteger(Announcements::kSeenKey, 0);
    auto a = make();
    announce(R"({"id": 0, "message": "Zero"})");
    checkNow(*a);
    EXPECT_TRUE(offered.empty());
    announce(R"({"id": -1, "message": "Smaller ids are new too"})");
    // New means different from the stored id, not greater: -1 against a stored 0 is offered and
    // then stored.
    checkNow(*a);
    EXPECT_EQ(offered.size(), 1u);
    EXPECT_EQ(seen(), -1);
}

TEST_F(AnnouncementsTest, AnswersThatAreNoAnnouncementChangeNothing) {
    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"id as text", 200, R"({"id": "9", "message": "Nine"})"},
        {"fractional id", 200, R"({"id": 9.5, "message": "Nine"})"},
        {"empty message", 200, R"({"id": 9, "message": ""})"},
        {"message not text", 200, R"({"id": 9, "message": ["Nine"]})"},
        {"not JSON", 200, "<html>Nine</html>"},
        {"an array", 200, R"([{"id": 9, "message": "Nine"}])"},
        {"nested too deep", 200, R"({"id": 9, "message": "Nine", "x": )" + std::string(100000, '[') +
                                     std::string(100000, ']') + "}"},
        {"over the bound", 200, R"({"id": 9, "message": ")" + std::string(1u << 20, 'n') + "\"}"},
        {"status 500", 500, R"({"id": 9, "message": "Nine"})"},
        {"status 201", 201, R"({"id": 9, "message": "Nine"})"},
    };
    // With rewrites and a stored 5, a well-formed id 9 would be offered at once, so silence here
    // means that the answer itself was turned down.
    rewrites(2);
    stored.setInteger(Announcements::kSeenKey, 5);
    auto a = make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        announce(c.body, c.status);
        checkNow(*a);
        EXPECT_EQ(seen(), 5);
        EXPECT_TRUE(offered.empty());
    }
    standIn->stop();
    checkNow(*a);
    EXPECT_EQ(seen(), 5);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(AnnouncementsTest, ChecksComeAtSixtySecondsAndThenEverySixHours) {
    auto a = make();
    a->start();
    const auto requests = [this] { return standIn->countRequests("v1/announcement"); };
    env.advance(Seconds(59.999));
    EXPECT_EQ(requests(), 0u);
    env.advance(Seconds(0.001));
    settle(*a);
    EXPECT_EQ(requests(), 1u);
    // The six hours run from start(), not from the first check: 60 + 21,539.999 = 21,599.999 s,
    // one millisecond short of the second check.
    env.advance(Seconds(21'600 - 60 - 0.001));
    settle(*a);
    EXPECT_EQ(requests(), 1u);
    env.advance(Seconds(0.001));
    settle(*a);
    EXPECT_EQ(requests(), 2u);
    env.advance(Seconds(21'600));
    settle(*a);
    EXPECT_EQ(requests(), 3u);
}

TEST_F(AnnouncementsTest, OneCheckAtATimeAndAReleasedInstanceIsNotChecked) {
    auto gate = std::make_shared<proxy::Gate>();
    auto held = Reply::plain(200, R"({"id": 7, "message": "Seven"})");
    held.gateBeforeHead = gate;
    standIn->respond("GET", "v1/announcement", held);
    rewrites(1);
    auto a = make();
    a->check();
    ASSERT_TRUE(gate->waitArrived(std::chrono::seconds(10)));
    a->check();  // one is in flight: nothing more
    gate->open();
    settle(*a);
    EXPECT_EQ(standIn->countRequests("v1/announcement"), 1u);
    EXPECT_EQ(offered.size(), 1u);

    a->start();
    // Released with its timer pending; the two advances below pass both the first and the repeated
    // check time.
    a.reset();
    env.advance(Seconds(60));
    env.advance(Seconds(21'600));
    EXPECT_EQ(standIn->countRequests("v1/announcement"), 1u);
    EXPECT_TRUE(env.queue().idle());
}

}  // namespace
}  // namespace scrivlet
