// RunLoopQueue: a real event loop, tested without timing assertions (runUntil with generous
// timeouts; elapsed time is only checked as a lower bound).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/fixture/FixtureClock.h"

namespace scrivlet::platform {
namespace {

constexpr Seconds kGenerous{30};

TEST(RunLoopQueue, PostFromAnotherThreadWakesRun) {
    RunLoopQueue q;
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    std::thread poster([&] {
        q.post([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
            q.quit();
        });
    });
    q.run();
    poster.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(RunLoopQueue, RunForTurnsTheLoopAndKeepsAQuitForTheOuterRun) {
    RunLoopQueue q;
    std::atomic<bool> hopped{false};
    std::thread worker([&] { q.postAndWait([&] { hopped = q.isMainThread(); }); });
    while (!hopped) q.runFor(Seconds(0.01));  // the worker's hop runs inside one of these
    worker.join();
    q.post([&] { q.quit(); });
    q.runFor(Seconds(0.01));
    q.run();  // the quit that came during runFor is still there: run returns at once
}

TEST(RunLoopQueue, PostsRunInOrder) {
    RunLoopQueue q;
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) q.post([&, i] { order.push_back(i); });
    q.post([&] { q.post([&] { order.push_back(99); }); });
    EXPECT_TRUE(q.runUntil([&] { return order.size() == 6; }, kGenerous));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 99}));
}

TEST(RunLoopQueue, PostAfterRunsNoSoonerThanItsDelay) {
    RunLoopQueue q;
    std::atomic<bool> ran{false};
    auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point ranAt;
    q.postAfter(Seconds(0.05), [&] {
        ranAt = std::chrono::steady_clock::now();
        ran = true;
    });
    EXPECT_TRUE(q.runUntil([&] { return ran.load(); }, kGenerous));
    EXPECT_GE(ranAt - start, std::chrono::milliseconds(50));
}

TEST(RunLoopQueue, DelayedTasksRunInDueOrder) {
    // One base time for the three delays: the virtual clock stands still while they are posted,
    // so a thread held up between two posts cannot shift one due time past another.
    auto clock = std::make_shared<fixture::FixtureClock>();
    Clock::install(clock);
    RunLoopQueue q;
    std::vector<int> order;
    q.postAfter(Seconds(0.03), [&] { order.push_back(3); });
    q.postAfter(Seconds(0.01), [&] { order.push_back(1); });
    q.postAfter(Seconds(0.02), [&] { order.push_back(2); });
    clock->advance(Seconds(0.03));
    EXPECT_TRUE(q.runUntil([&] { return order.size() == 3; }, kGenerous));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    Clock::install(nullptr);
}

TEST(RunLoopQueue, RepeatingTimerAndCancel) {
    RunLoopQueue q;
    int ticks = 0;
    CancelHandle h;
    h = q.repeating(Seconds(0.005), [&] {
        if (++ticks == 3) h->cancel();
    });
    EXPECT_TRUE(q.runUntil([&] { return ticks == 3; }, kGenerous));
    // Cancelled: a later delayed task runs, the timer does not tick again.
    bool later = false;
    q.postAfter(Seconds(0.05), [&] { later = true; });
    EXPECT_TRUE(q.runUntil([&] { return later; }, kGenerous));
    EXPECT_EQ(ticks, 3);
}

TEST(RunLoopQueue, CancelledDelayedTaskNeverRuns) {
    RunLoopQueue q;
    bool cancelledRan = false, done = false;
    auto h = q.postAfter(Seconds(0.01), [&] { cancelledRan = true; });
    std::thread([&] { h->cancel(); }).join();  // cancel handles are thread-safe
    q.postAfter(Seconds(0.03), [&] { done = true; });
    EXPECT_TRUE(q.runUntil([&] { return done; }, kGenerous));
    EXPECT_FALSE(cancelledRan);
    h->cancel();
}

TEST(RunLoopQueue, QuitFromATaskStopsRunAndKeepsTheRest) {
    RunLoopQueue q;
    bool second = false;
    q.post([&] { q.quit(); });
    q.post([&] { second = true; });
    q.run();
    EXPECT_FALSE(second);
    EXPECT_TRUE(q.runUntil([&] { return second; }, kGenerous));
}

TEST(RunLoopQueue, QuitFromAnotherThread) {
    RunLoopQueue q;
    std::atomic<bool> running{false};
    q.post([&] { running = true; });
    std::thread stopper([&] {
        while (!running) std::this_thread::yield();
        q.quit();
    });
    q.run();  // returns once the other thread quits
    stopper.join();
    EXPECT_TRUE(running);
}

TEST(RunLoopQueue, QuitBeforeRunIsNotLost) {
    RunLoopQueue q;
    q.quit();
    q.run();  // returns at once
    SUCCEED();
}

TEST(RunLoopQueue, RunUntilAnswersFalseOnTimeout) {
    RunLoopQueue q;
    EXPECT_FALSE(q.runUntil([] { return false; }, Seconds(0.02)));
    EXPECT_TRUE(q.runUntil([] { return true; }, Seconds(0)));
}

TEST(RunLoopQueue, MainThreadIsTheCreatorUntilRunElsewhere) {
    RunLoopQueue q;
    EXPECT_TRUE(q.isMainThread());
    bool otherSaysMain = true;
    std::thread([&] { otherSaysMain = q.isMainThread(); }).join();
    EXPECT_FALSE(otherSaysMain);

    RunLoopQueue q2;
    std::atomic<bool> insideIsMain{false}, done{false};
    std::thread runner([&] {
        q2.post([&] {
            insideIsMain = q2.isMainThread();
            done = true;
        });
        q2.runUntil([&] { return done.load(); }, kGenerous);
    });
    runner.join();
    EXPECT_TRUE(insideIsMain);
    EXPECT_FALSE(q2.isMainThread());  // the thread that first ran it is its main thread
}

TEST(RunLoopQueue, TimersFollowTheInstalledClock) {
    auto clock = std::make_shared<fixture::FixtureClock>();
    Clock::install(clock);
    RunLoopQueue q;
    bool ran = false;
    q.postAfter(Seconds(3600), [&] { ran = true; });  // an hour on the virtual clock
    EXPECT_FALSE(q.runUntil([&] { return ran; }, Seconds(0.02)));
    clock->advance(Seconds(3600));
    EXPECT_TRUE(q.runUntil([&] { return ran; }, kGenerous));
    Clock::install(nullptr);
}

TEST(RunLoopQueue, ManyThreadsPosting) {
    RunLoopQueue q;
    std::atomic<int> count{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) q.post([&] { ++count; });
        });
    EXPECT_TRUE(q.runUntil([&] { return count == 2000; }, kGenerous));
    for (auto& t : threads) t.join();
}

TEST(MainQueueDefault, IsARunLoopQueue) {
    EXPECT_EQ(MainQueue::installed(), nullptr);
    auto* q = dynamic_cast<RunLoopQueue*>(&MainQueue::current());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q, &MainQueue::current());
    bool ran = false;
    q->post([&] { ran = true; });
    EXPECT_TRUE(q->runUntil([&] { return ran; }, kGenerous));
}

}  // namespace
}  // namespace scrivlet::platform
