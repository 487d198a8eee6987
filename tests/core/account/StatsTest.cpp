// Usage statistics: the figures now, recording and forgetting, the upload in batches, the one-time
// hand-over of earlier totals, and the derived figures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "AccountTestFixture.h"
#include "KeyWriteRecorder.h"
#include "core/account/AccountData.h"
#include "core/account/Stats.h"

namespace scrivlet::Stats {
namespace {

using proxy::Reply;
using nlohmann::json;

class StatsTest : public scrivlet::testing::TimedAccountFixture {
protected:
    void SetUp() override {
        TimedAccountFixture::SetUp();
        AccountData::testing::reset();
        AccountData::testing::resetStats();
        // This runner drops the work it is handed, so no pass starts behind a test's back;
        // refresh() and flushStats() are called by hand.
        AccountData::testing::setPassRunner([](std::function<void()>) {});
    }
    // Undoes SetUp in reverse, with the base fixture last.
    void TearDown() override {
        AccountData::testing::setPassRunner(nullptr);
        AccountData::testing::resetStats();
        AccountData::testing::reset();
        TimedAccountFixture::TearDown();
    }
    platform::Defaults defaults() const { return platform::Defaults::standard(); }
    // Leaves the imported flag unset, so the hand-over is still due. Today's count of 2 is what
    // makes the day read 3 after one more note.
    void seedLegacy() {
        defaults().setInteger("stats.rewrites", 40);
        defaults().setInteger("stats.draftWords", 400);
        defaults().setInteger("stats.resultWords", 520);
        defaults().set("stats.daily", json{{key(clock->now()), 2}});
        defaults().set("stats.apps", json{{"Slack", 25}, {"Mail", 10}});
        defaults().setBool("stats.apps.seeded", true);
    }
};

// An application name is whatever the desktop reports, valid UTF-8 or not: it must not stop the
// figures from being kept.
TEST_F(StatsTest, AnAppNameThatIsNotUtf8IsCountedAndKept) {
    registered();
    AccountData::refresh();
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "a" and "c" of "ack" would become part of it.
    note("a b", "a b c", std::string("Sl\xff" "ack"));
    // By default nlohmann's dump throws on invalid UTF-8, so an unhandled name would surface here.
    // The empty queue below shows that the event was not left behind either.
    EXPECT_NO_THROW(AccountData::refresh());
    EXPECT_TRUE(AccountData::snapshotAndQueue().second.empty());
    EXPECT_EQ(current().rewrites, 1);
}

TEST_F(StatsTest, EarlierTotalsAreHandedOverOnceAndCountedOnce) {
    registered();
    seedLegacy();
    EXPECT_EQ(current().rewrites, 40);
    AccountData::refresh();
    EXPECT_TRUE(defaults().boolValue(AccountData::kStatsImportedKey));
    // Still 40: not 80, as if the local totals were added to the service's copy, and not 0, as if
    // they were dropped before it counted.
    EXPECT_EQ(current().rewrites, 40);
    EXPECT_EQ(shares(current().apps, 8).front().app, "Slack");

    note("one two three", "one two three four", "Slack");
    EXPECT_EQ(current().rewrites, 41);
    EXPECT_EQ(AccountData::snapshotAndQueue().second.size(), 1u);
    // The 2 seeded for today plus the rewrite just noted.
    EXPECT_EQ(recentDays(1).front().count, 3);
    EXPECT_EQ(todayCount(), 3);
    AccountData::refresh();
    EXPECT_EQ(current().rewrites, 41);
    EXPECT_TRUE(AccountData::snapshotAndQueue().second.empty());
}

TEST_F(StatsTest, ADefiniteRefusalOfTheHandOverDoesNotBlockLaterUploads) {
    registered();
    seedLegacy();
    struct Case {
        int status;
        bool goesOn;
    };
    // A 500, 503 or 429 may pass, so the hand-over stays due and importIfNeeded() returns false.
    // The other four are final answers: the flag is set although nothing was accepted, because
    // repeating the request would hold up uploads for good.
    const Case cases[] = {{500, false}, {503, false}, {429, false}, {400, true}, {409, true}, {410, true}, {422, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // A final refusal sets the flag, which would leave the next case with nothing to hand
        // over.
        defaults().remove(AccountData::kStatsImportedKey);
        standIn->respond("POST", "v1/stats/import", Reply::plain(c.status, "{}"));
        EXPECT_EQ(AccountData::importIfNeeded(), c.goesOn);
        EXPECT_EQ(defaults().boolValue(AccountData::kStatsImportedKey), c.goesOn);
    }
}

TEST_F(StatsTest, UploadsInBatchesAndRepeatsAFailedBatchUnderItsIdentifier) {
    registered();
    for (int i = 0; i < 450; ++i) note("a b", "a b c", "Mail");
    AccountData::refresh();
    std::vector<std::size_t> sizes;
    for (const auto& r : standIn->requests()) {
        if (r.method == "POST" && r.path == "v1/stats") sizes.push_back(json::parse(r.body)["events"].size());
    }
    // One refresh empties the whole queue, at most 200 events to a request: 450 goes up as 200,
    // 200 and 50.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{200, 200, 50}));
    EXPECT_EQ(current().rewrites, 450);

    note("a", "b", std::nullopt);
    standIn->respond("POST", "v1/stats", Reply::plain(500, "{}"));
    AccountData::flushStats();
    const std::string first = json::parse(standIn->requests().back().body)["batch"];
    // Noted between the failure and the retry on purpose. The retry must carry the same identifier
    // and the same single event; a batch that grew under an old identifier could no longer be
    // matched with what was sent before.
    note("c", "d", std::nullopt);
    AccountData::flushStats();
    const auto again = json::parse(standIn->requests().back().body);
    EXPECT_EQ(again["batch"], first);
    EXPECT_EQ(again["events"].size(), 1u);
    EXPECT_EQ(current().rewrites, 452);
}

TEST_F(StatsTest, ForgettingShowsZeroAtOnceAndDeletesTheServicesCopy) {
    registered();
    note("a b", "a b c", "Mail");
    AccountData::refresh();
    ASSERT_EQ(current().rewrites, 1);
    reset();
    EXPECT_EQ(current().rewrites, 0);
    // The flag records that the service's copy has yet to be deleted. The figures read zero
    // already, and the next pass does the deletion and clears the flag.
    EXPECT_TRUE(defaults().boolValue(AccountData::kForgetStatsKey));
    AccountData::refresh();
    EXPECT_FALSE(defaults().boolValue(AccountData::kForgetStatsKey));
    // Zero after the pass as well: the rewrite uploaded earlier must not come back from the
    // service.
    EXPECT_EQ(current().rewrites, 0);
}

// Rewrites noted from several threads while passes run from several others: the service counts
// every rewrite exactly once and nothing stays behind.
TEST_F(StatsTest, ConcurrentNotesAndPassesCountEveryRewriteOnce) {
    registered();
    constexpr int kWriters = 3;
    constexpr int kPerWriter = 40;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([] {
            for (int i = 0; i < kPerWriter; ++i) note("a b", "a b c", "Mail");
        });
    }
    for (int p = 0; p < 2; ++p) {
        threads.emplace_back([] {
            for (int i = 0; i < 10; ++i) AccountData::refresh();
        });
    }
    for (auto& t : threads) t.join();
    // The passes in the threads may all end before the last note, so one more picks up the rest.
    AccountData::refresh();
    EXPECT_TRUE(AccountData::snapshotAndQueue().second.empty());
    EXPECT_EQ(current().rewrites, kWriters * kPerWriter);
    // Counts the events in the requests themselves, 3 × 40 = 120, so a batch sent twice shows up
    // even if the total in current() looks right.
    long long counted = 0;
    for (const auto& r : standIn->requests()) {
        if (r.method == "POST" && r.path == "v1/stats") counted += static_cast<long long>(json::parse(r.body)["events"].size());
    }
    EXPECT_EQ(counted, kWriters * kPerWriter) << "a batch went up twice or not at all";
}

// A rewrite counts at once, but the settings file is not written on the thread that noted it: a
// run of rewrites is saved once, off that thread, after the save delay; what is still waiting at
// quit is saved then, and a fresh start reads every count back.
TEST_F(StatsTest, NotedRewritesAreSavedOnceOffTheNotingThreadAndAtQuit) {
    const auto store = std::make_shared<testing::KeyWriteRecorder>(std::set<std::string>{AccountData::kStatsQueueKey});
    platform::Defaults::installStore(store);
    for (int i = 0; i < 30; ++i) note("a b", "a b c", "Mail");
    EXPECT_EQ(current().rewrites, 30);
    EXPECT_TRUE(store->writers().empty()) << "the queue was written while rewrites were noted";

    // Moves the fixture's timer queue instead of sleeping. The save then runs on another thread,
    // hence the wait for its writer.
    queue->advance(platform::Seconds(AccountData::kStatsSaveDelay));
    const auto writers = store->awaitWriters(1);
    ASSERT_EQ(writers.size(), 1u) << "one save for the whole run";
    EXPECT_NE(writers.front(), std::this_thread::get_id());
    EXPECT_EQ(store->stored(AccountData::kStatsQueueKey).size(), 30u);

    for (int i = 0; i < 5; ++i) note("a b", "a b c", "Mail");
    AccountData::saveStats();  // the quit, before the delayed save is due
    // The save writes the whole queue: the 30 from before, which no pass has uploaded, and the 5
    // new ones.
    EXPECT_EQ(store->stored(AccountData::kStatsQueueKey).size(), 35u);
    // Drops what is held in memory, so the 35 below can only come from the store.
    AccountData::testing::resetStats();
    EXPECT_EQ(current().rewrites, 35);
}

TEST_F(StatsTest, DerivedFigures) {
    // Without rewrites there is no average, rather than a division by zero.
    EXPECT_EQ(averageAdded(), std::nullopt);
    EXPECT_EQ(shapeSummary([](long long n) { return std::to_string(n); }), "About the same length in all, over 0 rewrites.");
    note("a b c d e f g h i j", "a b c d e f g h i j k l", "Mail");
    EXPECT_EQ(shapeSummary([](long long n) { return std::to_string(n); }), "Your rewrite came out 2 words longer.");
    EXPECT_EQ(wordCount("one\ttwo\nthree  four"), 4);
    EXPECT_EQ(wordCount("   "), 0);

    struct Place {
        std::optional<std::string> app, site, label;
    };
    // The site is added only when it says something new: "mail" repeats the app in another case
    // and "this app" names no site. Without an app there is no label at all.
    const Place places[] = {{"Mail", "mail", "Mail"}, {"Mail", "this app", "Mail"}, {"Chrome", "Docs", "Chrome › Docs"},
                            {std::nullopt, "Docs", std::nullopt}, {"Mail", std::nullopt, "Mail"}};
    for (const auto& p : places) EXPECT_EQ(place(p.app, p.site), p.label);

    const auto rows = shares({{"B", 2}, {"A", 2}, {"C", 5}}, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].app, "C");
    // The share is of all 9 counts, including the row cut off by the limit of 2. A and B tie at 2,
    // and the name decides.
    EXPECT_DOUBLE_EQ(rows[0].share, 5.0 / 9);
    EXPECT_EQ(rows[1].app, "A");

    const auto week = recentDays(7);
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(key(week.back().date), key(clock->now()));
    EXPECT_EQ(week.front().count, 0);
    EXPECT_TRUE(recentDays(0).empty());

    // One value that is not a number voids the whole table, so Mail's valid count goes too.
    defaults().set("stats.apps", json{{"Mail", 1}, {"Slack", "x"}});
    EXPECT_TRUE(legacy().apps.empty());
}

// The sentence reads right around each number: none, one, two and an average under one word.
TEST_F(StatsTest, TheShapeSentenceReadsRightForEveryCount) {
    struct Case {
        long long rewrites, draft, result;
        const char* sentence;
    };
    // The total is result minus draft, and the part for each rewrite is that total divided by the
    // rewrites. 1 over 2 is a half and rounds up to "about 1"; 2 over 5 is 0.4 and reads "less
    // than a word". With 0 rewrites that part is left out, since there is nothing to divide by.
    const Case cases[] = {
        {0, 0, 0, "About the same length in all, over 0 rewrites."},
        {1, 10, 10, "About the same length in all, over 1 rewrite."},
        {1, 10, 9, "Your rewrite came out 1 word shorter."},
        {1, 10, 12, "Your rewrite came out 2 words longer."},
        {2, 10, 11, "Rewrites came out 1 word longer in all, about 1 each, over 2 rewrites."},
        {2, 20, 16, "Rewrites came out 4 words shorter in all, about 2 each, over 2 rewrites."},
        {3, 30, 29, "Rewrites came out 1 word shorter in all, less than a word each, over 3 rewrites."},
        {5, 50, 52, "Rewrites came out 2 words longer in all, less than a word each, over 5 rewrites."},
        {0, 4, 6, "Rewrites came out 2 words longer in all, over 0 rewrites."},
    };
    for (const auto& c : cases) {
        setPreview(Snapshot{c.rewrites, c.draft, c.result, {}, {}});
        EXPECT_EQ(shapeSummary([](long long n) { return std::to_string(n); }), c.sentence)
            << c.rewrites << " rewrites, " << c.draft << " → " << c.result;
    }
    setPreview(std::nullopt);
}

TEST_F(StatsTest, AverageRoundsHalvesAwayFromZero) {
    struct Case {
        long long rewrites, draft, result;
        long long average;
    };
    // 4/3 gives 1, -5/2 gives -3 and 3/2 gives 2. Plain integer division would give -2 and 1 for
    // the last two.
    const Case cases[] = {{3, 0, 4, 1}, {2, 5, 0, -3}, {2, 0, 3, 2}};
    for (const auto& c : cases) {
        setPreview(Snapshot{c.rewrites, c.draft, c.result, {}, {}});
        EXPECT_EQ(averageAdded(), c.average);
    }
    setPreview(std::nullopt);
}

}  // namespace
}  // namespace scrivlet::Stats
