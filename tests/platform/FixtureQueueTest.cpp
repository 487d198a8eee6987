// The fixture's virtual clock and hand-pumped queue, and Clock/MainQueue installation.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::platform {
namespace {

using namespace std::chrono_literals;
using fixture::FixtureClock;
using fixture::FixtureEnvironment;
using fixture::FixtureQueue;

TEST(FixtureClock, StandsStillUntilMoved) {
    FixtureClock c;
    EXPECT_EQ(c.now(), FixtureClock::defaultStart());
    auto m0 = c.monotonic();
    EXPECT_EQ(c.monotonic(), m0);
    c.advance(Seconds(1.5));
    EXPECT_EQ(c.monotonic() - m0, 1500ms);
    EXPECT_EQ(c.now() - FixtureClock::defaultStart(), 1500ms);
    c.advance(Seconds(0.000001));  // one microsecond, exactly
    EXPECT_EQ(c.monotonic() - m0, 1500001us);
    c.advance(Seconds(-5));  // ignored
    EXPECT_EQ(c.monotonic() - m0, 1500001us);
    c.setNow(WallTime(std::chrono::seconds(0)));
    EXPECT_EQ(c.now(), WallTime(std::chrono::seconds(0)));
    EXPECT_EQ(c.monotonic() - m0, 1500001us);  // the wall time jumped, monotonic did not
    c.setMonotonic(m0);
    EXPECT_EQ(c.monotonic(), m0);
}

TEST(ClockInstall, InstallsAndRestores) {
    Clock& system = Clock::current();
    EXPECT_NE(dynamic_cast<SystemClock*>(&system), nullptr);
    EXPECT_EQ(Clock::installed(), nullptr);
    {
        FixtureEnvironment env;
        EXPECT_EQ(&Clock::current(), &env.clock());
        EXPECT_EQ(&MainQueue::current(), &env.queue());
        {
            FixtureEnvironment inner;
            EXPECT_EQ(&Clock::current(), &inner.clock());
        }
        EXPECT_EQ(&Clock::current(), &env.clock());
        EXPECT_EQ(&MainQueue::current(), &env.queue());
    }
    EXPECT_EQ(&Clock::current(), &system);
    EXPECT_EQ(Clock::installed(), nullptr);
    EXPECT_EQ(MainQueue::installed(), nullptr);
    EXPECT_NE(dynamic_cast<RunLoopQueue*>(&MainQueue::current()), nullptr);
}

TEST(ClockInstall, ReferencesStayValidAfterReplacement) {
    auto c = std::make_shared<FixtureClock>();
    Clock::install(c);
    Clock& ref = Clock::current();
    Clock::install(nullptr);
    c.reset();
    EXPECT_EQ(ref.now(), FixtureClock::defaultStart());  // kept alive by the registry
}

class FixtureQueueTest : public ::testing::Test {
protected:
    FixtureEnvironment env;
    FixtureQueue& q = env.queue();
    std::vector<std::string> log;
    MonoTime t0 = env.clock().monotonic();
    // Microseconds since the test started, on the virtual clock.
    long long at() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(env.clock().monotonic() - t0).count();
    }
};

TEST_F(FixtureQueueTest, PostsRunInOrderOnlyWhenPumped) {
    q.post([&] { log.push_back("a"); });
    q.post([&] { log.push_back("b"); });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(q.pendingCount(), 2u);
    EXPECT_EQ(q.runPending(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(q.idle());
    EXPECT_EQ(q.runPending(), 0u);
}

TEST_F(FixtureQueueTest, TasksPostingTasksRunInTheSamePump) {
    q.post([&] {
        log.push_back("a");
        q.post([&] {
            log.push_back("c");
            q.post([&] { log.push_back("e"); });
        });
    });
    q.post([&] { log.push_back("b"); });
    q.post([&] { q.post([&] { log.push_back("d"); }); });
    EXPECT_EQ(q.runPending(), 6u);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(FixtureQueueTest, EndlessReposterIsBounded) {
    std::function<void()> again;
    int runs = 0;
    again = [&] {
        ++runs;
        q.post(again);
    };
    q.post(again);
    EXPECT_EQ(q.runPending(1000), 1000u);
    EXPECT_EQ(runs, 1000);
    EXPECT_EQ(q.pendingCount(), 1u);
    q.clear();
    EXPECT_TRUE(q.idle());
}

TEST_F(FixtureQueueTest, DelayedTasksRunAtTheirDueTimes) {
    q.postAfter(Seconds(0.003), [&] { log.push_back("c@" + std::to_string(at())); });
    q.postAfter(Seconds(0.001), [&] { log.push_back("a@" + std::to_string(at())); });
    q.postAfter(Seconds(0.002), [&] { log.push_back("b@" + std::to_string(at())); });
    q.postAfter(Seconds(0.002), [&] { log.push_back("b2@" + std::to_string(at())); });  // tie: scheduling order
    EXPECT_EQ(q.timerCount(), 4u);
    EXPECT_EQ(q.nextDue(), t0 + 1ms);
    q.runPending();
    EXPECT_TRUE(log.empty());
    q.advance(Seconds(0.000999));
    EXPECT_TRUE(log.empty());
    q.advance(Seconds(0.000001));
    EXPECT_EQ(log, std::vector<std::string>{"a@1000"});
    q.advance(Seconds(10));
    EXPECT_EQ(log, (std::vector<std::string>{"a@1000", "b@2000", "b2@2000", "c@3000"}));
    EXPECT_EQ(at(), 10001000);  // ends at start + interval
    EXPECT_TRUE(q.idle());
}

TEST_F(FixtureQueueTest, WhatADelayedTaskPostsRunsBeforeTheClockMovesOn) {
    q.postAfter(Seconds(1), [&] {
        log.push_back("timer@" + std::to_string(at()));
        q.post([&] { log.push_back("posted@" + std::to_string(at())); });
        q.postAfter(Seconds(0.5), [&] { log.push_back("chained@" + std::to_string(at())); });
        q.postAfter(Seconds(0), [&] { log.push_back("zero@" + std::to_string(at())); });
    });
    q.postAfter(Seconds(1.2), [&] { log.push_back("later@" + std::to_string(at())); });
    q.advance(Seconds(2));
    EXPECT_EQ(log, (std::vector<std::string>{"timer@1000000", "posted@1000000", "zero@1000000", "later@1200000",
                                             "chained@1500000"}));
}

TEST_F(FixtureQueueTest, ZeroAndNegativeDelaysAreDueNow) {
    q.postAfter(Seconds(0), [&] { log.push_back("zero"); });
    q.postAfter(Seconds(-1), [&] { log.push_back("negative"); });
    q.post([&] { log.push_back("posted"); });
    q.runPending();
    EXPECT_EQ(log, (std::vector<std::string>{"posted", "zero", "negative"}));
    EXPECT_EQ(at(), 0);
}

TEST_F(FixtureQueueTest, RepeatingTimersTickEveryInterval) {
    auto h = q.repeating(Seconds(0.25), [&] { log.push_back(std::to_string(at())); });
    q.advance(Seconds(0.2));
    EXPECT_TRUE(log.empty());
    q.advance(Seconds(0.9));
    EXPECT_EQ(log, (std::vector<std::string>{"250000", "500000", "750000", "1000000"}));
    h->cancel();
    q.advance(Seconds(5));
    EXPECT_EQ(log.size(), 4u);
    EXPECT_TRUE(q.idle());
    h->cancel();  // twice: nothing
}

TEST_F(FixtureQueueTest, MicrosecondTimersAreExact) {
    int ticks = 0;
    auto h = q.repeating(Seconds(0.000001), [&] { ++ticks; });
    q.advance(Seconds(0.001));
    EXPECT_EQ(ticks, 1000);
    h->cancel();
}

TEST_F(FixtureQueueTest, ATimerCanCancelItselfAndOthers) {
    CancelHandle self, other;
    int selfRuns = 0, otherRuns = 0;
    self = q.repeating(Seconds(1), [&] {
        if (++selfRuns == 3) self->cancel();
    });
    other = q.postAfter(Seconds(2.5), [&] { ++otherRuns; });
    auto killer = q.postAfter(Seconds(2), [&] { other->cancel(); });
    q.advance(Seconds(10));
    EXPECT_EQ(selfRuns, 3);
    EXPECT_EQ(otherRuns, 0);
    EXPECT_TRUE(q.idle());
    killer->cancel();  // after it ran: nothing
}

TEST_F(FixtureQueueTest, CancelReleasesTheTaskAndDroppingTheHandleDoesNotCancel) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> weak = token;
    auto h = q.postAfter(Seconds(1), [token] {});
    token.reset();
    EXPECT_FALSE(weak.expired());
    h->cancel();
    EXPECT_TRUE(weak.expired());

    int runs = 0;
    q.postAfter(Seconds(1), [&] { ++runs; });  // handle dropped at once
    q.advance(Seconds(1));
    EXPECT_EQ(runs, 1);
}

TEST_F(FixtureQueueTest, CancelFromAnotherThread) {
    int runs = 0;
    auto h = q.repeating(Seconds(1), [&] { ++runs; });
    std::thread([&] { h->cancel(); }).join();
    q.advance(Seconds(3));
    EXPECT_EQ(runs, 0);
}

TEST_F(FixtureQueueTest, PostsFromOtherThreadsRunOnThePumpingThread) {
    EXPECT_TRUE(q.isMainThread());
    std::vector<std::thread::id> ranOn;
    std::thread t([&] {
        EXPECT_FALSE(q.isMainThread());
        for (int i = 0; i < 100; ++i) q.post([&] { ranOn.push_back(std::this_thread::get_id()); });
    });
    t.join();
    EXPECT_EQ(q.runPending(), 100u);
    for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(FixtureQueueTest, TheInstalledQueueIsThisOne) {
    MainQueue::current().postAfter(Seconds(0.5), [&] { log.push_back("x"); });
    EXPECT_EQ(q.timerCount(), 1u);
    EXPECT_TRUE(q.runNextTimer());
    EXPECT_EQ(log, std::vector<std::string>{"x"});
    EXPECT_EQ(at(), 500000);
    EXPECT_FALSE(q.runNextTimer());
}

TEST_F(FixtureQueueTest, ClockMovedByHandMakesTimersDue) {
    q.postAfter(Seconds(1), [&] { log.push_back("a"); });
    env.clock().advance(Seconds(5));
    q.runPending();  // due (overdue), though the queue did not move the clock
    EXPECT_EQ(log, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace scrivlet::platform
