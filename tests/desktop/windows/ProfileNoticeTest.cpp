// The profile-ready notice against the fixture's notification service on the virtual clock: the
// texts by samples seen, one new silent notice per update, nothing without a service, and a click
// on one of its own notices opening the profile on the main queue.
#include <gtest/gtest.h>

#include "core/memory/Memory.h"
#include "desktop/windows/ProfileNotice.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "platform/fixture/FixtureNotices.h"
#include "support/TempDir.h"

namespace scrivlet::windows {
namespace {

using platform::Seconds;
using platform::fixture::FixtureNotices;

// Puts a recording notification service behind a started ProfileNotice. A test seeds a profile,
// posts the update notification itself, and pumps the main queue until the service has the notice.
// The service is installed and the open callback set before start(), so the notice finds both from
// its first update on.
class ProfileNoticeTest : public ::testing::Test {
protected:
    ProfileNoticeTest() {
        Memory::setFileOverride((temp.path() / "memory.json").string());
        platform::DesktopNotices::install(service);
        notice->open = [this] { ++opened; };
        notice->start();
    }
    ~ProfileNoticeTest() override {
        // Both settings are global, so they are withdrawn here; the next test must not find this
        // one's service or memory file.
        platform::DesktopNotices::install(nullptr);
        Memory::setFileOverride(std::nullopt);
    }

    // Stores a profile whose sample count is the one thing that varies. Tests call updated()
    // separately to announce it.
    void profileWith(std::int64_t samples) {
        Memory::Profile p;
        p.voice = "Short, warm, to the point.";
        p.samplesSeen = samples;
        Memory::seedForReview(p);
    }
    void updated() { platform::NotificationCenter::standard().post(Memory::profileUpdated); }
    // Pumps the main queue until the service holds `n` notices.
    bool posted(std::size_t n) {
        // True as soon as there are at least n notices, so a test that needs an exact number has
        // to check the size itself. Returns false if ten seconds go by first.
        return env.runUntil([&] { return service->posted().size() >= n; }, Seconds(10));
    }

    platform::fixture::FixtureEnvironment env;
    platform::fixture::ScopedDefaultsStore defaults;
    scrivlet::testing::TempDir temp;
    std::shared_ptr<FixtureNotices> service = std::make_shared<FixtureNotices>();
    std::shared_ptr<ProfileNotice> notice = ProfileNotice::create();
    int opened = 0;
};

TEST_F(ProfileNoticeTest, EachUpdatePostsANewSilentNoticeTitledBySamplesSeen) {
    struct Row {
        std::int64_t samples;
        const char* title;
        const char* body;
    };
    // The wording changes between 24 and 25 samples, so both sides of that limit are listed, with
    // 0 and 300 as the far ends.
    const Row rows[] = {
        {0, "Your writing profile is ready", "Lumeno now writes in your style. See what it noticed."},
        {24, "Your writing profile is ready", "Lumeno now writes in your style. See what it noticed."},
        {25, "Lumeno learned more about how you write", "Your writing profile just updated. See what changed."},
        {300, "Lumeno learned more about how you write", "Your writing profile just updated. See what changed."},
    };
    std::size_t n = 0;
    for (const auto& row : rows) {
        profileWith(row.samples);
        updated();
        // Notices pile up across the rows, so each row waits for one more than the last.
        ASSERT_TRUE(posted(++n)) << row.samples;
        // A copy of the list, which keeps the reference to its last notice good for the checks
        // below.
        const auto all = service->posted();
        const auto& last = all.back().notice;
        EXPECT_EQ(last.title, row.title) << row.samples;
        EXPECT_EQ(last.body, row.body) << row.samples;
        EXPECT_EQ(last.appName, "Lumeno");
        EXPECT_TRUE(last.silent);
        // In the desktop notification protocol, 0 asks for a new notice and any other number
        // replaces the one with that id.
        EXPECT_EQ(last.replacesId, 0u);
        ASSERT_EQ(last.actions.size(), 1u);
        // "default" is the protocol's key for a click on the notice itself.
        EXPECT_EQ(last.actions.front().first, "default");
    }
}

TEST_F(ProfileNoticeTest, TwoUpdatesInTheSameInstantPostTwoNotices) {
    profileWith(30);
    updated();
    // Posted without pumping the queue in between, so both updates are pending at the same moment
    // of the virtual clock.
    updated();
    ASSERT_TRUE(posted(2));
    const auto all = service->posted();
    // posted(2) would also accept three, so the exact count is checked here.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[0].id, all[1].id);
    EXPECT_EQ(all[1].notice.replacesId, 0u) << "the second must not replace the first";
}

TEST_F(ProfileNoticeTest, WithoutAServiceNothingIsPostedAndTheNextUpdateAsksAgain) {
    profileWith(24);
    service->setRunning(false);
    updated();
    // Waits until the service has really been asked. Checking for no notices earlier would prove
    // nothing.
    ASSERT_TRUE(env.runUntil([&] { return service->asked() == 1; }, Seconds(10)));
    env.advance(Seconds(5));
    EXPECT_TRUE(service->posted().empty());

    service->setRunning(true);
    // The failed attempt must not be remembered as final: once the service is running, a new
    // update gets through.
    updated();
    ASSERT_TRUE(posted(1));
}

TEST_F(ProfileNoticeTest, AClickOnItsOwnNoticeOpensTheProfileOnTheMainQueue) {
    profileWith(24);
    updated();
    ASSERT_TRUE(posted(1));
    const auto id = service->posted().front().id;

    // Another action, and a notice this object did not post, open nothing.
    service->click(id, "dismissed");
    // An id that no notice of this test has.
    service->click(id + 100);
    // Opening is queued, so the queue is run before the count is checked; a wrongly queued opening
    // would show up here.
    env.runPending();
    EXPECT_EQ(opened, 0);

    service->click(id);
    env.runPending();
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace scrivlet::windows
