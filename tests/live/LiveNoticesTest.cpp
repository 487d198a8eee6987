// The profile-ready notice through the desktop's real notification path, on the live desktop's
// private session bus: a notification server of the test's own takes the name, the notice's
// Notify reaches it well-formed, a click it reports opens the profile, and a click forged by any
// other client of the bus opens nothing.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <atomic>
#include <future>

#include "LiveApps.h"
#include "NoticeServer.h"
#include "core/memory/Memory.h"
#include "desktop/windows/ProfileNotice.h"
#include "platform/DesktopNotices.h"
#include "platform/MainQueue.h"

namespace scrivlet::live {
namespace {

// Whether the desktop's notification service answers, asked off the main thread as the notice does.
bool availableNow() {
    auto answer = std::async(std::launch::async, [] {
        return platform::DesktopNotices::current()->available(platform::Seconds(2));
    });
    while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        platform::MainQueue::current().runFor(platform::Seconds(0.01));
    return answer.get();
}

TEST(LiveNotices, TheNoticeIsPostedWellFormedAndOnlyTheServicesClickOpensTheProfile) {
    launchQt("live_notices");
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the live desktop has a session bus";
    Memory::Profile profile;
    profile.voice = "Short, warm, to the point.";
    profile.samplesSeen = 24;
    Memory::seedForReview(profile);

    // No one owns the name yet: nothing answers.
    EXPECT_FALSE(availableNow());

    QDBusConnection serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("server"));
    ASSERT_TRUE(serverBus.isConnected());
    NoticeServer server(serverBus);
    ASSERT_TRUE(serverBus.registerVirtualObject(kNoticesPath, &server));
    ASSERT_TRUE(serverBus.registerService(kNoticesName));
    EXPECT_TRUE(availableNow());

    auto notice = windows::ProfileNotice::create();
    std::atomic<int> opened{0};
    notice->open = [&] { ++opened; };
    notice->start();
    platform::NotificationCenter::standard().post(Memory::profileUpdated);
    ASSERT_TRUE(turnUntil([&] { return !server.calls().empty(); }, 10));

    const QDBusMessage call = server.calls().front();
    const QList<QVariant> args = call.arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(call.signature(), QStringLiteral("susssasa{sv}i"));
    EXPECT_EQ(args[0].toString(), "Lumeno");
    EXPECT_EQ(args[1].toUInt(), 0u) << "a new notice every time";
    EXPECT_EQ(args[3].toString(), "Your writing profile is ready");
    EXPECT_EQ(args[4].toString(), "Lumeno now writes in your style. See what it noticed.");
    const QStringList actions = args[5].toStringList();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0], "default");
    const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
    EXPECT_TRUE(hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_EQ(args[7].toInt(), -1);

    // Any other client of the bus may send the same signal: it opens nothing.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    ASSERT_TRUE(other.isConnected());
    ASSERT_TRUE(other.send(actionInvoked(7, QStringLiteral("default"))));
    turnUntil([] { return false; }, 1);
    EXPECT_EQ(opened.load(), 0);

    // The service's own report of the click opens the profile; a click on another id does not.
    ASSERT_TRUE(serverBus.send(actionInvoked(99, QStringLiteral("default"))));
    ASSERT_TRUE(serverBus.send(actionInvoked(7, QStringLiteral("default"))));
    EXPECT_TRUE(turnUntil([&] { return opened.load() == 1; }, 5));
    turnUntil([] { return false; }, 0.5);
    EXPECT_EQ(opened.load(), 1);

    notice.reset();
    serverBus.unregisterService(kNoticesName);
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
}

}  // namespace
}  // namespace scrivlet::live
