// The profile notice and the reveal as the delegate wires them through the panes seam: a click on
// the notice and the reveal's "See the whole profile" both open the main window on "Your writing".
#include <gtest/gtest.h>

#include <QApplication>

#include "core/memory/Memory.h"
#include "desktop/app/AppDelegate.h"
#include "desktop/app/FakeParts.h"
#include "desktop/app/PanesSeam.h"
#include "desktop/kit/PillButton.h"
#include "desktop/windows/MainWindow.h"
#include "desktop/windows/ProfileReveal.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "platform/fixture/FixtureNotices.h"
#include "support/TempDir.h"

namespace scrivlet::app {
namespace {

using platform::Seconds;

class ProfileWiringTest : public ::testing::Test {
protected:
    // The desktop, the memory file and the notices service are all in place before launch(), so
    // the delegate starts against them. The tab is put back to the overview last, so that a later
    // change to writing can't be the launch's doing.
    ProfileWiringTest() : desktop(env.clockPtr()) {
        desktop.install();
        Memory::setFileOverride((temp.path() / "memory.json").string());
        platform::DesktopNotices::install(service);
        panes = makePanes(windows::MainWindow::create());
        // The panes seam is the real one on a real main window, while the main seam is a fake
        // whose tab field shows where the delegate routed. The other five seams stay null.
        delegate = AppDelegate::create(parts, Seams{nullptr, nullptr, main, panes, nullptr, nullptr, nullptr}, {});
        delegate->launch();
        env.advance(Seconds(1));  // the launch's own routing to the main window has run
        main->tab = MainTab::overview;
    }
    // The delegate goes before the panes it uses, and queued events run before the notices service
    // is removed. The service and the memory path are process-wide, so leaving them set would
    // carry them into later tests.
    ~ProfileWiringTest() override {
        delegate.reset();
        panes.reset();
        QApplication::processEvents();
        platform::DesktopNotices::install(nullptr);
        Memory::setFileOverride(std::nullopt);
    }

    platform::fixture::FixtureEnvironment env;
    platform::fixture::ScopedDefaultsStore defaults;
    platform::fixture::FixtureDesktop desktop;
    scrivlet::testing::TempDir temp;
    // One log shared by both fakes, declared ahead of them because their initialisers take it.
    std::shared_ptr<testing::Calls> calls = std::make_shared<testing::Calls>();
    std::shared_ptr<testing::FakeParts> parts = std::make_shared<testing::FakeParts>(calls);
    std::shared_ptr<testing::FakeMain> main = std::make_shared<testing::FakeMain>(calls);
    std::shared_ptr<platform::fixture::FixtureNotices> service = std::make_shared<platform::fixture::FixtureNotices>();
    std::shared_ptr<PanesSeam> panes;
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(ProfileWiringTest, TheNoticesClickAndTheRevealBothOpenYourWriting) {
    Memory::Profile profile;
    profile.voice = "Short, warm, to the point.";
    profile.samplesSeen = 24;
    profile.vocabulary = {"Acme"};
    Memory::seedForReview(profile);

    platform::NotificationCenter::standard().post(Memory::profileUpdated);
    ASSERT_TRUE(env.runUntil([&] { return !service->posted().empty(); }, Seconds(10)));
    // Posting the notice must leave the tab alone; only the click below may move it.
    EXPECT_EQ(main->tab, MainTab::overview);
    service->click(service->posted().front().id);
    env.runPending();
    EXPECT_EQ(main->tab, MainTab::writing);

    // The memory's change reaches the reveal through the delegate's observer.
    main->tab = MainTab::overview;
    ASSERT_TRUE(parts->observers.count(Memory::didChange));
    // The fake keeps the handler the delegate registered, and the test calls it directly in place
    // of a real notification.
    parts->observers[Memory::didChange]();
    // The reveal appears only after its delay, so the clock moves by that same constant.
    env.advance(Seconds(windows::ProfileReveal::kDelay));
    QWidget* window = panes->reveal().window();
    ASSERT_NE(window, nullptr);
    window->findChild<kit::PillButton*>(QStringLiteral("seeProfile"))->click();
    QApplication::processEvents();
    EXPECT_EQ(panes->reveal().window(), nullptr);
    EXPECT_EQ(main->tab, MainTab::writing);
    // The count covers the whole test, the notice's click included, so both routes together mark
    // the profile seen once.
    EXPECT_EQ(std::count(calls->begin(), calls->end(), "markProfileSeen"), 1);
}

}  // namespace
}  // namespace scrivlet::app
