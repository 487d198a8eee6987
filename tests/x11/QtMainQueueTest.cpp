// The main queue's contract on Qt's event loop (under the offscreen platform): order, delays,
// cancelling, repeating timers, posts and hops from other threads.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "backends/x11/QtMainQueue.h"

namespace scrivlet::x11 {
namespace {

using platform::Seconds;

// QGuiApplication keeps references to argc and argv, so these must outlive it and are static. The
// one instance is made on the first call and shared by the tests.
QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "test_x11";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QGuiApplication(argc, argv);
    return *instance;
}

// Turns the loop until the condition holds (generous: no timing is asserted here).
bool turnUntil(QtMainQueue& q, const std::function<bool()>& done) {
    // The deadline just bounds a hang; the loop turns in 5 ms slices until the condition holds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) q.runFor(Seconds(0.005));
    // Asked again, so that work finished in the last slice still counts.
    return done();
}

class QtMainQueueTest : public ::testing::Test {
protected:
    // Makes the application exist before a test body constructs its queue.
    void SetUp() override { app(); }
};

TEST_F(QtMainQueueTest, PostsRunInOrderOnTheMainThread) {
    QtMainQueue q;
    std::vector<int> order;
    bool allMain = true;
    // i is copied because the loop has ended by the time the tasks run.
    for (int i = 0; i < 5; ++i) q.post([&, i] { order.push_back(i), allMain = allMain && q.isMainThread(); });
    // A post made from inside a running task joins the queue's end, so 99 follows 4.
    q.post([&] { q.post([&] { order.push_back(99); }); });
    ASSERT_TRUE(turnUntil(q, [&] { return order.size() == 6; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 99}));
    EXPECT_TRUE(allMain);
}

TEST_F(QtMainQueueTest, DelayedTasksRunNoSoonerThanTheirDelayAndInDueOrder) {
    QtMainQueue q;
    std::vector<int> order;
    auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point firstAt;
    // The longer delay is posted first, so posting order alone would give 2, 1.
    q.postAfter(Seconds(0.08), [&] { order.push_back(2); });
    q.postAfter(Seconds(0.04), [&] { firstAt = std::chrono::steady_clock::now(), order.push_back(1); });
    ASSERT_TRUE(turnUntil(q, [&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Just a lower bound, since a busy machine may run the task late.
    EXPECT_GE(firstAt - start, std::chrono::milliseconds(40));
}

TEST_F(QtMainQueueTest, CancelStopsDelayedAndRepeatingTasksFromAnyThread) {
    QtMainQueue q;
    std::atomic<int> ticks{0};
    std::atomic<bool> cancelledRan{false};
    auto never = q.postAfter(Seconds(0.02), [&] { cancelledRan = true; });
    // The thread is joined before the loop first turns, so the cancel is complete before the task
    // could run.
    std::thread([&] { never->cancel(); }).join();
    // Declared ahead of the assignment because the task captures the handle by reference and
    // cancels its own timer on the third tick.
    platform::CancelHandle timer;
    timer = q.repeating(Seconds(0.005), [&] {
        if (++ticks == 3) timer->cancel();
    });
    ASSERT_TRUE(turnUntil(q, [&] { return ticks >= 3; }));
    // Leaves room for about ten more ticks and outlasts the cancelled task's 20 ms.
    q.runFor(Seconds(0.05));
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(cancelledRan);
    timer->cancel();  // twice: nothing
}

TEST_F(QtMainQueueTest, PostsAndHopsFromAnotherThread) {
    QtMainQueue q;
    std::atomic<bool> posted{false}, hopped{false}, hopOnMain{false};
    std::thread worker([&] {
        q.post([&] { posted = q.isMainThread(); });
        q.postAndWait([&] { hopOnMain = q.isMainThread(); });
        hopped = true;
    });
    // The loop must turn before the join: postAndWait holds the worker until the main thread runs
    // its task, so joining first would deadlock.
    ASSERT_TRUE(turnUntil(q, [&] { return hopped.load(); }));
    worker.join();
    EXPECT_TRUE(posted);
    EXPECT_TRUE(hopOnMain);
    bool ranInline = false;
    // No loop turn comes before the check; queueing here and waiting would block the very thread
    // that has to run the task.
    q.postAndWait([&] { ranInline = true; });  // on the main thread: at once
    EXPECT_TRUE(ranInline);
}

}  // namespace
}  // namespace scrivlet::x11
