#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Notifications.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::platform {
namespace {

class NotificationsTest : public ::testing::Test {
protected:
    fixture::FixtureEnvironment env;
    NotificationCenter center;
    std::vector<std::string> log;
};

TEST_F(NotificationsTest, PostingThreadObserversRunInsidePostInOrder) {
    auto a = center.observe("changed", Delivery::postingThread, [&](const Notification& n) {
        log.push_back("a:" + n.name + ":" + std::to_string(std::any_cast<int>(n.payload)));
    });
    auto b = center.observe("changed", Delivery::postingThread, [&](const Notification&) { log.push_back("b"); });
    auto other = center.observe("other", Delivery::postingThread, [&](const Notification&) { log.push_back("x"); });
    center.post("changed", 7);
    EXPECT_EQ(log, (std::vector<std::string>{"a:changed:7", "b"}));
    center.post("nobody.listens");
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(NotificationsTest, MainQueueObserversRunWhenTheQueueRuns) {
    std::thread::id ranOn;
    auto o = center.observe("changed", Delivery::mainQueue, [&](const Notification& n) {
        ranOn = std::this_thread::get_id();
        log.push_back(std::any_cast<std::string>(n.payload));
    });
    std::thread([&] { center.post("changed", std::string("from a thread")); }).join();
    center.post("changed", std::string("from main"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(env.runPending(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"from a thread", "from main"}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(NotificationsTest, DestroyingTheTokenRemovesTheObserver) {
    auto o = center.observe("n", Delivery::postingThread, [&](const Notification&) { log.push_back("p"); });
    auto m = center.observe("n", Delivery::mainQueue, [&](const Notification&) { log.push_back("m"); });
    center.post("n");
    env.runPending();
    EXPECT_EQ(log, (std::vector<std::string>{"p", "m"}));
    o.reset();
    m.reset();
    center.post("n");
    env.runPending();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(NotificationsTest, AQueuedMainQueueDeliveryDoesNotReachARemovedObserver) {
    auto m = center.observe("n", Delivery::mainQueue, [&](const Notification&) { log.push_back("m"); });
    center.post("n");
    EXPECT_EQ(env.queue().pendingCount(), 1u);
    m.reset();
    env.runPending();
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationsTest, RemovingReleasesTheObserversCaptures) {
    auto captured = std::make_shared<int>(1);
    std::weak_ptr<int> weak = captured;
    auto m = center.observe("n", Delivery::mainQueue, [captured](const Notification&) {});
    captured.reset();
    center.post("n");  // a queued delivery holds the observer's record, not its function
    m.reset();
    EXPECT_TRUE(weak.expired());
    env.runPending();
}

TEST_F(NotificationsTest, ObserversAddedOrRemovedDuringAPost) {
    Observer late;
    Observer second;
    auto first = center.observe("n", Delivery::postingThread, [&](const Notification&) {
        log.push_back("first");
        if (!late)
            late = center.observe("n", Delivery::postingThread, [&](const Notification&) { log.push_back("late"); });
    });
    second = center.observe("n", Delivery::postingThread, [&](const Notification&) { log.push_back("second"); });
    center.post("n");
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));  // the late one from the next post on
    log.clear();
    center.post("n");
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "late"}));
}

TEST_F(NotificationsTest, AnObserverCanRemoveItselfAndOthersWhileBeingCalled) {
    Observer self, victim;
    self = center.observe("n", Delivery::postingThread, [&](const Notification&) {
        log.push_back("self");
        victim.reset();
        self.reset();  // must not deadlock or destroy the running function
    });
    victim = center.observe("n", Delivery::postingThread, [&](const Notification&) { log.push_back("victim"); });
    center.post("n");
    center.post("n");
    EXPECT_EQ(log, std::vector<std::string>{"self"});  // a removed observer is not called, even in this post
}

TEST_F(NotificationsTest, RemovalWhileAnotherThreadPostsNeverCallsAfterwards) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> removed{false};
        std::atomic<int> lateCalls{0}, calls{0};
        auto o = center.observe("busy", Delivery::postingThread, [&](const Notification&) {
            calls.fetch_add(1);
            std::this_thread::yield();
            if (removed.load()) lateCalls.fetch_add(1);
        });
        std::atomic<bool> stop{false};
        std::thread poster([&] {
            while (!stop.load()) center.post("busy");
        });
        while (calls.load() < 10) std::this_thread::yield();
        o.reset();
        removed.store(true);
        stop.store(true);
        poster.join();
        EXPECT_EQ(lateCalls.load(), 0);
    }
}

TEST_F(NotificationsTest, TokensMayOutliveTheCenter) {
    Observer o;
    {
        NotificationCenter shortLived;
        o = shortLived.observe("n", Delivery::mainQueue, [&](const Notification&) { log.push_back("m"); });
        shortLived.post("n");
    }
    env.runPending();  // the observer is still there: the queued delivery arrives
    EXPECT_EQ(log, std::vector<std::string>{"m"});
    o.reset();
}

TEST(NotificationCenterStandard, IsOneInstance) {
    EXPECT_EQ(&NotificationCenter::standard(), &NotificationCenter::standard());
    int calls = 0;
    auto o = NotificationCenter::standard().observe("platform.test", Delivery::postingThread,
                                                    [&](const Notification&) { ++calls; });
    NotificationCenter::standard().post("platform.test");
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace scrivlet::platform
