// Usage signals: counting, detailed events, the queue's limit, undo, exclusion, and the flush
// against the service stand-in, including notes and flushes that overlap.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "AccountTestFixture.h"
#include "KeyWriteRecorder.h"
#include "core/account/Signals.h"

namespace scrivlet::Signals {
namespace {

using proxy::Reply;
using Counts = std::map<std::string, long long>;

Note run(int draftWords, const std::string& outcome = "done") {
    Note n;
    n.app = "Mail";
    n.mode = "Email";
    n.surface = "textChat";
    n.draftWords = draftWords;
    n.resultWords = draftWords + 1;
    n.outcome = outcome;
    n.writeStrategy = "axValue";
    n.latency = 1.2345;
    return n;
}

class SignalsTest : public scrivlet::testing::AccountFixture {
protected:
    platform::Defaults defaults() const { return platform::Defaults::standard(); }
    // What noting run(0) … run(count - 1) one by one stores, written at once: each note copies
    // the whole queue, which makes hundreds of them slow under the thread sanitizer.
    void storeNoted(int count) {
        note(run(0));
        saveNoted();
        const auto queue = nlohmann::json::parse(defaults().data(kQueueKey).value_or(""), nullptr, false);
        auto counts = nlohmann::json::parse(defaults().data(kCountsKey).value_or(""), nullptr, false);
        ASSERT_TRUE(queue.is_array() && queue.size() == 1u && counts.is_object());
        auto events = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            events.push_back(queue[0]);
            events.back()["draftWords"] = i;
            events.back()["resultWords"] = i + 1;
        }
        for (auto& [key, value] : counts.items()) value = value.get<long long>() * count;
        defaults().setData(kQueueKey, events.dump());
        defaults().setData(kCountsKey, counts.dump());
        ASSERT_EQ(pending().size(), std::size_t(count));
    }
    // The events the stand-in received, in order, by their draft word counts.
    std::vector<int> receivedDrafts() const {
        std::vector<int> out;
        for (const auto& batch : standIn->accounts().signalBatches()) {
            for (const auto& event : batch["events"]) out.push_back(event["draftWords"].get<int>());
        }
        return out;
    }
};

TEST_F(SignalsTest, CountsEveryRunAndRecordsEventsOnlyWhenSwitchedOn) {
    note(run(3));
    EXPECT_EQ(pendingCounts(), (Counts{{"outcome:done", 1}, {"app:Mail", 1}, {"mode:Email", 1}}));
    EXPECT_TRUE(pending().empty());

    setDetailed(true);
    Note bare;
    bare.mode = "generic";
    bare.outcome = "noField";
    bare.latency = 0.9999;
    note(bare);
    note(run(4));
    EXPECT_EQ(pendingCounts(),
              (Counts{{"outcome:done", 2}, {"outcome:noField", 1}, {"app:Mail", 2}, {"mode:Email", 2}, {"mode:generic", 1}}));
    const auto events = pending();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].app, "unknown");
    EXPECT_EQ(events[0].surface, "none");
    EXPECT_EQ(events[0].latencyMS, 999);
    EXPECT_EQ(events[1].latencyMS, 1234);
    EXPECT_EQ(events[1].at.size(), std::string("2026-12-12T14").size());
    // Stored as the service receives it: all eleven keys.
    EXPECT_EQ(toJson(events[1]).size(), 11u);

    // Undo relabels the newest event and counts only the outcome.
    noteKept(false);
    EXPECT_EQ(pending().back().outcome, "undone");
    EXPECT_EQ(pendingCounts()["outcome:undone"], 1);
    EXPECT_EQ(pendingCounts()["app:Mail"], 2);

    // Switching off drops what was recorded; switching on again starts empty.
    setDetailed(false);
    EXPECT_FALSE(defaults().has(kQueueKey));
    setDetailed(true);
    EXPECT_TRUE(pending().empty());
}

TEST_F(SignalsTest, TheQueueKeepsTheNewest500) {
    setDetailed(true);
    ASSERT_NO_FATAL_FAILURE(storeNoted(499));
    note(run(499));
    note(run(500));
    const auto events = pending();
    ASSERT_EQ(events.size(), kQueueLimit);
    EXPECT_EQ(events.front().draftWords, 1);
    EXPECT_EQ(events.back().draftWords, 500);
}

TEST_F(SignalsTest, UnreadableStoresReadAsEmpty) {
    defaults().setData(kCountsKey, "{not json");
    defaults().setData(kQueueKey, R"([{"at":"x"}])");
    EXPECT_TRUE(pendingCounts().empty());
    EXPECT_TRUE(pending().empty());
    note(run(1));
    EXPECT_EQ(pendingCounts()["outcome:done"], 1);
}

TEST_F(SignalsTest, AnExcludedInstallNeitherRecordsNorSends) {
    registered();
    setDetailed(true);
    note(run(1));
    defaults().setBool(kExcludedKey, true);
    EXPECT_FALSE(isDetailed());
    note(run(2));
    noteKept(false);
    EXPECT_EQ(pendingCounts()["outcome:done"], 1);
    EXPECT_EQ(pending().size(), 1u);
    EXPECT_FALSE(Account::flushSignals());
    EXPECT_TRUE(standIn->requests().empty());
}

TEST_F(SignalsTest, FlushSendsNothingWithoutATokenOrWithoutSignals) {
    note(run(1));
    EXPECT_FALSE(Account::flushSignals());  // no token: the flush never registers
    EXPECT_TRUE(standIn->requests().empty());
    registered();
    forget();
    EXPECT_FALSE(Account::flushSignals());
    EXPECT_TRUE(standIn->requests().empty());
}

TEST_F(SignalsTest, FlushSendsTheOldest200AndClearsWhatWasSent) {
    registered();
    setDetailed(true);
    ASSERT_NO_FATAL_FAILURE(storeNoted(250));
    ASSERT_TRUE(Account::flushSignals());
    const auto batches = standIn->accounts().signalBatches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0]["counts"]["outcome:done"], 250);
    const auto sent = receivedDrafts();
    ASSERT_EQ(sent.size(), kBatchLimit);
    EXPECT_EQ(sent.front(), 0);
    EXPECT_EQ(sent.back(), 199);
    EXPECT_EQ(pending().size(), 50u);
    EXPECT_EQ(pending().front().draftWords, 200);
    EXPECT_EQ(sentCount(), 200);
    EXPECT_TRUE(pendingCounts().empty());
    EXPECT_FALSE(defaults().has(kCountsKey));
}

TEST_F(SignalsTest, ARefusedFlushKeepsEverything) {
    registered();
    setDetailed(true);
    note(run(1));
    for (int status : {500, 201, 401}) {
        standIn->respond("POST", "v1/signals", Reply::plain(status, "{}"));
        EXPECT_FALSE(Account::flushSignals());
        EXPECT_EQ(pending().size(), 1u);
        EXPECT_EQ(pendingCounts()["outcome:done"], 1);
        EXPECT_EQ(sentCount(), 0);
    }
}

TEST_F(SignalsTest, WhatIsNotedDuringAFlushWaitsForTheNext) {
    registered();
    setDetailed(true);
    note(run(1));
    auto gate = std::make_shared<proxy::Gate>();
    Reply held = Reply::plain(200, "{}");
    held.gateBeforeHead = gate;
    standIn->respond("POST", "v1/signals", held);

    bool firstAccepted = false;
    std::thread flusher([&] { firstAccepted = Account::flushSignals(); });
    ASSERT_TRUE(gate->waitArrived(std::chrono::seconds(10)));
    note(run(2));
    note(run(3));
    EXPECT_FALSE(Account::flushSignals());  // one flush in flight at a time
    gate->open();
    flusher.join();
    ASSERT_TRUE(firstAccepted);

    EXPECT_EQ(standIn->countRequests("v1/signals"), 1u);
    const auto left = pending();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].draftWords, 2);
    EXPECT_EQ(pendingCounts(), (Counts{{"outcome:done", 2}, {"app:Mail", 2}, {"mode:Email", 2}}));

    // Forgetting while a flush is in flight: nothing noted afterwards is taken away by it.
    auto gate2 = std::make_shared<proxy::Gate>();
    held.gateBeforeHead = gate2;
    standIn->respond("POST", "v1/signals", held);
    std::thread second([&] { Account::flushSignals(); });
    ASSERT_TRUE(gate2->waitArrived(std::chrono::seconds(10)));
    forget();
    note(run(9));
    gate2->open();
    second.join();
    ASSERT_EQ(pending().size(), 1u);
    EXPECT_EQ(pending()[0].draftWords, 9);
    EXPECT_EQ(pendingCounts()["outcome:done"], 1);
}

// Notes and flushes from several threads: every event reaches the service exactly once or is
// still queued, and every count is either sent or still pending.
TEST_F(SignalsTest, ConcurrentNotesAndFlushesLoseAndRepeatNothing) {
    registered();
    setDetailed(true);
    constexpr int kWriters = 4;
    constexpr int kPerWriter = 60;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([this, w] {
            for (int i = 0; i < kPerWriter; ++i) {
                note(run(w * 1000 + i));
                if (i % 10 == 0) Account::flushSignals();
            }
        });
    }
    for (int f = 0; f < 2; ++f) {
        threads.emplace_back([] {
            for (int i = 0; i < 20; ++i) Account::flushSignals();
        });
    }
    for (auto& t : threads) t.join();

    std::vector<int> seen = receivedDrafts();
    for (const auto& event : pending()) seen.push_back(event.draftWords);
    const std::set<int> distinct(seen.begin(), seen.end());
    EXPECT_EQ(distinct.size(), seen.size()) << "an event went up twice";
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kPerWriter)) << "an event was lost";

    long long counted = pendingCounts()["outcome:done"];
    for (const auto& batch : standIn->accounts().signalBatches()) counted += batch["counts"].value("outcome:done", 0LL);
    EXPECT_EQ(counted, kWriters * kPerWriter);
    EXPECT_EQ(sentCount(), static_cast<long long>(receivedDrafts().size()));
}

// A rewrite's notes (its outcome, then Esc's undo) are counted at once and reach the settings file
// in one save a little later, made off the noting thread, and what waits at quit is saved then.
class SignalsSavingTest : public scrivlet::testing::TimedAccountFixture {};

TEST_F(SignalsSavingTest, NotesAreSavedOnceOffTheNotingThreadAndAtQuit) {
    const auto store = std::make_shared<testing::KeyWriteRecorder>(std::set<std::string>{kCountsKey, kQueueKey});
    platform::Defaults::installStore(store);
    setDetailed(true);
    for (int i = 0; i < 10; ++i) {
        note(run(i));
        noteKept(i % 2 == 1);
    }
    EXPECT_EQ(pendingCounts(), (Counts{{"outcome:done", 10}, {"outcome:undone", 5}, {"app:Mail", 10}, {"mode:Email", 10}}));
    ASSERT_EQ(pending().size(), 10u);
    EXPECT_EQ(pending()[0].outcome, "undone");
    EXPECT_EQ(pending()[1].outcome, "done");
    EXPECT_TRUE(store->writers().empty()) << "the settings file was written while the rewrites were noted";

    queue->advance(platform::Seconds(kNoteSaveDelay));
    const auto writers = store->awaitWriters(2);
    ASSERT_EQ(writers.size(), 2u) << "one save of the counters and the queue for the whole run";
    for (const auto& writer : writers) EXPECT_NE(writer, std::this_thread::get_id());
    EXPECT_EQ(store->stored(kCountsKey)["outcome:undone"], 5);
    EXPECT_EQ(store->stored(kQueueKey).size(), 10u);

    note(run(10));
    noteKept(false);
    saveNoted();  // the quit, before the deferred save is due
    EXPECT_EQ(store->stored(kCountsKey)["outcome:undone"], 6);
    const auto queued = store->stored(kQueueKey);
    ASSERT_EQ(queued.size(), 11u);
    EXPECT_EQ(queued.back()["outcome"], "undone");

    // A settings store put in place of this one starts with nothing unsaved.
    platform::Defaults::installStore(std::make_shared<platform::MemoryDefaultsStore>());
    note(run(11));
    EXPECT_EQ(pendingCounts(), (Counts{{"outcome:done", 1}, {"app:Mail", 1}, {"mode:Email", 1}}));
}

}  // namespace
}  // namespace scrivlet::Signals
