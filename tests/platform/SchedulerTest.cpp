// Background threads on the fixture's virtual time: the discrete-event scheduler behind
// FixtureClock, FixtureQueue and the fixture's ThreadStarter.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ThreadStarter.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::platform {
namespace {

using namespace std::chrono_literals;
using fixture::FixtureEnvironment;
using fixture::FixtureStall;

// What ran, and at which virtual time since the test began, in order.
class Timeline {
public:
    explicit Timeline(const FixtureEnvironment& env) : env_(env), start_(env.clock().monotonic()) {}
    void note(const std::string& what) {
        std::lock_guard lock(mutex_);
        auto at = std::chrono::duration_cast<std::chrono::milliseconds>(env_.clock().monotonic() - start_).count();
        entries_.push_back(what + "@" + std::to_string(at));
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::size_t size() const { return entries().size(); }

private:
    const FixtureEnvironment& env_;
    MonoTime start_;
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

TEST(Scheduler, WorkerSleepsAndMainQueueWorkInterleaveTheSameWayEveryRun) {
    const std::vector<std::string> expected{"worker@300", "main@350", "main@400", "worker@400", "worker@600"};
    for (int run = 0; run < 100; ++run) {
        FixtureEnvironment env;
        Timeline timeline(env);
        auto worker = ThreadStarter::current().start("worker", [&](std::stop_token) {
            for (double s : {0.3, 0.1, 0.2}) {
                Clock::current().sleep(Seconds(s));
                timeline.note("worker");
            }
        });
        MainQueue::current().postAfter(Seconds(0.35), [&] { timeline.note("main"); });
        MainQueue::current().postAfter(Seconds(0.4), [&] { timeline.note("main"); });
        ASSERT_TRUE(env.runUntil([&] { return timeline.size() == 5; }, Seconds(5)));
        ASSERT_EQ(timeline.entries(), expected) << "run " << run;
    }
}

TEST(Scheduler, WakeUpsDueAtOneInstantRunInTheOrderTheirThreadsWentToSleep) {
    struct Case {
        const char* name;
        std::vector<double> first;   // the first worker's sleeps
        std::vector<double> second;  // the second's
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"the first sleeps once, the second twice", {0.2}, {0.1, 0.1}, {"second@100", "first@200", "second@200"}},
        {"the first sleeps twice, the second once", {0.1, 0.1}, {0.2}, {"first@100", "second@200", "first@200"}},
    };
    for (const auto& c : cases) {
        FixtureEnvironment env;
        Timeline timeline(env);
        auto sleeper = [&](const char* name, const std::vector<double>& sleeps) {
            return ThreadStarter::current().start(name, [&, name](std::stop_token) {
                for (double s : sleeps) {
                    Clock::current().sleep(Seconds(s));
                    timeline.note(name);
                }
            });
        };
        auto a = sleeper("first", c.first);
        auto b = sleeper("second", c.second);
        ASSERT_TRUE(env.runUntil([&] { return timeline.size() == 3; }, Seconds(5)));
        EXPECT_EQ(timeline.entries(), c.expected) << c.name;
    }
}

TEST(Scheduler, WorkersHopToTheMainThreadWhileTheTestPumps) {
    FixtureEnvironment env;
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> done{false};
    auto worker = ThreadStarter::current().start("hopper", [&](std::stop_token) {
        Clock::current().sleep(Seconds(0.05));
        MainQueue::current().postAndWait([&] { ranOnMain = MainQueue::current().isMainThread(); });
        done = true;
    });
    EXPECT_TRUE(env.runUntil([&] { return done.load(); }, Seconds(1)));
    EXPECT_TRUE(ranOnMain);
}

TEST(Scheduler, RunForOnTheMainThreadRunsWhatFallsDueAndNothingLater) {
    FixtureEnvironment env;
    const auto start = env.clock().monotonic();
    int ran = 0;
    MainQueue::current().postAfter(Seconds(0.05), [&] { ++ran; });
    MainQueue::current().postAfter(Seconds(0.5), [&] { ++ran; });
    MainQueue::current().runFor(Seconds(0.15));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(env.clock().monotonic() - start, 150ms);
}

TEST(Scheduler, AThreadBlockedOutsideTheClockHoldsTimeStillUntilTheTestAdvances) {
    FixtureEnvironment env;
    env.clock().scheduler().setWatchdog(300ms);
    const auto start = env.clock().monotonic();
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::atomic<bool> done{false};
    auto worker = ThreadStarter::current().start("socket reader", [&](std::stop_token) {
        Clock::current().sleep(Seconds(0.1));
        char byte = 0;
        (void)::read(fds[0], &byte, 1);  // a real socket: no virtual time passes here
        Clock::current().sleep(Seconds(0.2));
        done = true;
    });

    try {
        env.runFor(Seconds(1));
        ADD_FAILURE() << "the pump should have stalled";
    } catch (const FixtureStall& stall) {
        EXPECT_NE(std::string(stall.what()).find("\"socket reader\""), std::string::npos) << stall.what();
    }
    EXPECT_EQ(env.clock().monotonic() - start, 100ms);  // held still while the reader was blocked

    env.advance(Seconds(0.5));  // the test's own advance moves time whatever
    EXPECT_EQ(env.clock().monotonic() - start, 600ms);

    // Once the socket answers, the reader's way back to the clock is real time: on a loaded machine
    // (a sanitizer build among other runs) it can take longer than the short watchdog above.
    env.clock().scheduler().setWatchdog(30s);
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    EXPECT_TRUE(env.runUntil([&] { return done.load(); }, Seconds(1)));
    EXPECT_EQ(env.clock().monotonic() - start, 800ms);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(Scheduler, APumpWithNothingLeftToWaitForFailsInsteadOfHanging) {
    FixtureEnvironment env;
    EXPECT_THROW(env.runUntil([] { return false; }, Seconds(10)), FixtureStall);
}

TEST(Scheduler, TheTestsOwnAdvanceReleasesSleepersInOrderWithTimers) {
    FixtureEnvironment env;
    Timeline timeline(env);
    auto worker = ThreadStarter::current().start("sleeper", [&](std::stop_token) {
        Clock::current().sleep(Seconds(0.2));
        timeline.note("worker");
        MainQueue::current().post([&] { timeline.note("posted"); });
    });
    MainQueue::current().postAfter(Seconds(0.1), [&] { timeline.note("timer"); });
    MainQueue::current().postAfter(Seconds(0.3), [&] { timeline.note("timer"); });
    // Let the worker reach its sleep first: it holds time still until then.
    while (!env.clock().scheduler().nextWake()) std::this_thread::yield();
    env.advance(Seconds(1));
    EXPECT_EQ(timeline.entries(), (std::vector<std::string>{"timer@100", "worker@200", "posted@200", "timer@300"}));
}

TEST(Scheduler, MovingTimeBackwardsUnderASleeperIsRefused) {
    FixtureEnvironment env;
    auto worker = ThreadStarter::current().start("sleeper", [](std::stop_token) { Clock::current().sleep(Seconds(1)); });
    while (!env.clock().scheduler().nextWake()) std::this_thread::yield();
    const auto now = env.clock().monotonic();
    EXPECT_THROW(env.clock().setMonotonic(now - 1s), FixtureStall);
    env.advance(Seconds(1));
}

// The plain starter's worker keeps one thread: tasks run on it in the order posted, and ending the
// worker waits for the task in hand and drops those not begun. Under the fixture each task runs on
// a thread of its own that virtual time waits for.
TEST(SerialWorkers, RunTasksInOrderOnOneThreadOrAThreadEachUnderTheFixture) {
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    std::atomic<bool> release{false}, started{false};
    {
        auto worker = ThreadStarter::current().worker("plain");
        worker->post([&] {
            started = true;
            while (!release) std::this_thread::sleep_for(1ms);
            std::lock_guard lock(mutex);
            ran.push_back(0);
            threads.push_back(std::this_thread::get_id());
        });
        for (int k = 1; k <= 3; ++k)
            worker->post([&, k] {
                std::lock_guard lock(mutex);
                ran.push_back(k);
                threads.push_back(std::this_thread::get_id());
            });
        while (!started) std::this_thread::sleep_for(1ms);
        release = true;
        while ([&] {
            std::lock_guard lock(mutex);
            return ran.size() < 4;
        }())
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(threads.size(), 4u);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    for (auto id : threads) EXPECT_EQ(id, threads[0]);

    ran.clear();
    release = false;
    started = false;
    {
        auto worker = ThreadStarter::current().worker("plain");
        worker->post([&] {
            started = true;
            while (!release) std::this_thread::sleep_for(1ms);
            ran.push_back(0);
        });
        worker->post([&] { ran.push_back(1); });
        while (!started) std::this_thread::sleep_for(1ms);
        std::thread([&] {
            std::this_thread::sleep_for(20ms);
            release = true;
        }).detach();
    }  // waits for the first; the second never runs
    EXPECT_EQ(ran, (std::vector<int>{0}));

    FixtureEnvironment env;
    std::atomic<int> woke{0};
    {
        auto worker = ThreadStarter::current().worker("fixture");
        for (int k = 1; k <= 2; ++k) {
            worker->post([&] {
                Clock::current().sleep(Seconds(1));
                ++woke;
            });
            env.runFor(Seconds(0.999));
            EXPECT_EQ(woke, k - 1);
            env.runFor(Seconds(0.002));
            EXPECT_EQ(woke, k);
        }
    }
}

}  // namespace
}  // namespace scrivlet::platform
