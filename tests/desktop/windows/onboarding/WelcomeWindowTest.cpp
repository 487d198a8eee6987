// The onboarding window on the fixture clock: paging, the bar, the close handling and its seen
// flags, the finish call, the permission step, "Set up later", the trigger decision and the
// practice-page queries.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <vector>

#include "../../KitTestSupport.h"
#include "core/formats/LogCapture.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/DesktopWindows.h"
#include "desktop/kit/Keyboard.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/shell/OnboardingState.h"
#include "desktop/windows/onboarding/AccessibilityGuide.h"
#include "desktop/windows/onboarding/PermissionPage.h"
#include "desktop/windows/onboarding/TryPage.h"
#include "desktop/windows/onboarding/WelcomeWindow.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::onboarding {
namespace {

using kit::testing::KitTest;
namespace O = OnboardingState;

class WelcomeWindowTest : public KitTest {
protected:
    WelcomeWindowTest() : desktop(env.clockPtr()) {
        desktop.install();
        WelcomeWindow::Options options;
        options.openSettings = [this] { ++opened; };
        options.isSignedIn = [this] { return signedIn; };
        options.openURL = [this](const std::string& url) { urls.push_back(url); };
        options.isKeyAndActive = [this](const QWidget&) { return focused; };
        // Trust checks wait here until the test lets them answer.
        options.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        window = std::make_unique<WelcomeWindow>(options);
        window->setHasAccessibility([this] { return trusted; });
        window->onFinished = [this] { ++finished; };
    }
    ~WelcomeWindowTest() override {
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Lets the trust checks answer and applies their answers.
    void answer() {
        for (int round = 0; round < 3 && !jobs.empty(); ++round) {
            auto pending = std::exchange(jobs, {});
            for (auto& job : pending) job();
            env.runPending();
        }
    }
    void pressReturn() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(window->window(), &press);
    }
    void toPermissionPage() {
        window->show();
        for (int i = 0; i < 5; ++i) pressReturn();
        answer();
    }

    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureDesktop desktop;
    std::unique_ptr<WelcomeWindow> window;
    std::vector<std::function<void()>> jobs;
    std::vector<std::string> urls;
    bool trusted = false;
    bool signedIn = false;
    bool focused = true;
    int opened = 0;
    int finished = 0;
};

TEST_F(WelcomeWindowTest, AFirstOpeningShowsTheFirstPageWithItsBar) {
    EXPECT_FALSE(O::hasBeenSeen());
    EXPECT_FALSE(O::everCompleted());
    window->show();
    ASSERT_TRUE(window->window());
    EXPECT_EQ(window->window()->size(), QSize(620, 560));
    EXPECT_EQ(window->window()->windowTitle(), "Lumeno");
    EXPECT_EQ(window->pages().size(), 7u);
    EXPECT_EQ(window->index(), 0);
    EXPECT_TRUE(window->pages()[0]->isVisible());
    for (std::size_t i = 1; i < 7; ++i) EXPECT_FALSE(window->pages()[i]->isVisible()) << i;
    EXPECT_TRUE(window->termsLine()->isVisible());
    EXPECT_FALSE(window->backButton()->isVisible());
    EXPECT_TRUE(window->nextButton()->isEnabled());
    EXPECT_EQ(window->nextButton()->text(), "Continue");
    EXPECT_FALSE(window->laterButton()->isVisible());
    ASSERT_EQ(window->dots().size(), 7u);
    EXPECT_EQ(window->dotColor(0), kit::Brand::marigold());
    EXPECT_NE(window->dotColor(1), kit::Brand::marigold());
    // The bar's controls stand where they belong: Continue 44 points in from the right.
    const QRect next = window->nextButton()->geometry();
    EXPECT_EQ(next.right() + 1, 620 - 44);
    EXPECT_GE(next.width(), 104);
    EXPECT_EQ(window->nextButton()->parentWidget()->height(), 74);
    // Its links open the operator's terms and privacy pages.
    emit window->termsLine()->linkActivated(QStringLiteral("https://lumeno.invalid/terms"));
    EXPECT_EQ(urls, std::vector<std::string>{"https://lumeno.invalid/terms"});
    EXPECT_TRUE(window->termsLine()->text().contains("/privacy"));

    // Showing again rebuilds nothing and keeps the page.
    auto* first = window->pages()[0];
    window->go(2, false);
    window->show();
    EXPECT_EQ(window->pages()[0], first);
    EXPECT_EQ(window->index(), 2);
    EXPECT_TRUE(window->backButton()->isVisible());
    EXPECT_FALSE(window->termsLine()->isVisible());
    // A page outside the list changes nothing.
    window->go(7, false);
    window->go(-1, false);
    EXPECT_EQ(window->index(), 2);
}

// Space on the focused Continue turns the page and leaves the focus on Continue (not on Back,
// where a second Space would turn it back) up to the practice page, whose field takes it; each
// turn says "Page n of 7" and the page's words to a screen reader.
TEST_F(WelcomeWindowTest, ContinueKeepsTheFocusAndEachPageIsAnnounced) {
    trusted = true;
    window->show();
    QApplication::setActiveWindow(window->window());
    window->nextButton()->setFocus(Qt::TabFocusReason);
    for (int page = 1; page < 7; ++page) {
        SCOPED_TRACE(page);
        for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, " ");
            QApplication::sendEvent(QApplication::focusWidget(), &e);
        }
        answer();
        step(1);
        ASSERT_EQ(window->index(), page);
        // The practice page, the last, gives the focus to its field as it shows.
        QWidget* now = QApplication::focusWidget();
        EXPECT_TRUE(page == 6 ? window->pages()[6]->isAncestorOf(now) : now == window->nextButton())
            << (now ? now->metaObject()->className() : "nothing");
        QWidget* said = kit::Accessibility::announcement(window->window());
        ASSERT_TRUE(said);
        // Where the user is, then the page's own words, not its button alone.
        const QString where = QString("Page %1 of 7").arg(page + 1);
        EXPECT_TRUE(said->accessibleName().startsWith(where + ". ")) << said->accessibleName().toStdString();
        if (auto* stage = dynamic_cast<StagePage*>(window->pages()[std::size_t(page)]))
            EXPECT_TRUE(said->accessibleName().contains(stage->headlineLabel().fullText().simplified()))
                << said->accessibleName().toStdString();
    }
}

// Return pages on from a focused Continue up to the permission page, where Continue is off until
// the switch is on: there no control shows the ring, so Return presses neither the page's button
// nor "Set up later"; once Continue is free, Return pages on to the practice field.
TEST_F(WelcomeWindowTest, ReturnPagingOnPressesNothingOnTheHeldPermissionPage) {
    window->show();
    QApplication::setActiveWindow(window->window());
    window->nextButton()->setFocus(Qt::TabFocusReason);
    auto returnToFocus = [this] {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : window->window();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
        answer();
        step(1);
    };
    for (int i = 0; i < 5; ++i) returnToFocus();
    ASSERT_EQ(window->index(), 5);
    EXPECT_FALSE(window->nextButton()->isEnabled());
    EXPECT_EQ(kit::Keyboard::ringTarget(), nullptr);
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(QApplication::focusWidget()));
    for (int i = 0; i < 2; ++i) returnToFocus();
    EXPECT_EQ(window->index(), 5);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(window->window()->findChild<QMessageBox*>("laterAlert"));

    trusted = true;
    step(1.0);
    answer();
    ASSERT_TRUE(window->nextButton()->isEnabled());
    returnToFocus();
    EXPECT_EQ(window->index(), 6);
    EXPECT_TRUE(window->pages()[6]->isAncestorOf(QApplication::focusWidget())) << "the practice field has no focus";
}

TEST_F(WelcomeWindowTest, TheTermsLineIsForPeopleNotSignedIn) {
    signedIn = true;
    window->show();
    EXPECT_FALSE(window->termsLine()->isVisible());
}

TEST_F(WelcomeWindowTest, DoneOnTheLastPageClosesAndFinishesOnce) {
    trusted = true;
    window->show();
    for (int i = 0; i < 6; ++i) {
        pressReturn();
        answer();
    }
    ASSERT_EQ(window->index(), 6);
    EXPECT_EQ(window->nextButton()->text(), "Done");
    pressReturn();
    EXPECT_FALSE(window->window());
    EXPECT_TRUE(window->pages().empty());
    EXPECT_EQ(window->index(), 6);
    EXPECT_TRUE(O::hasBeenSeen());
    EXPECT_TRUE(O::everCompleted());
    EXPECT_EQ(finished, 1) << "at once, with the press of Done";
    step(5);
    EXPECT_EQ(finished, 1);
    // The next opening builds everything anew and starts at the first page.
    window->show();
    EXPECT_EQ(window->index(), 0);
    EXPECT_EQ(window->pages().size(), 7u);
}

TEST_F(WelcomeWindowTest, ClosingOnAnotherPageRecordsTheVersionAndFinishesNothing) {
    window->show();
    window->go(2, false);
    window->window()->close();
    EXPECT_FALSE(window->window());
    const auto d = platform::Defaults::standard();
    EXPECT_TRUE(d.boolValue(O::kSeenKey));
    EXPECT_EQ(d.stringValue(O::kSeenVersionKey), O::installedVersion());
    EXPECT_TRUE(O::hasBeenSeen());
    step(2);
    EXPECT_EQ(finished, 0);
    // Gone means gone: no trigger, no practice queries, although the index stayed.
    window->show();
    window->go(6, false);
    window->close();
    EXPECT_EQ(window->index(), 6);
    EXPECT_FALSE(window->consumeTrigger());
    EXPECT_FALSE(window->practiceField());
    EXPECT_FALSE(window->activeStandIn());
    EXPECT_FALSE(window->activePracticeField());
}

TEST_F(WelcomeWindowTest, ThePermissionPageHoldsContinueUntilTheGrant) {
    toPermissionPage();
    ASSERT_EQ(window->index(), 5);
    EXPECT_FALSE(window->nextButton()->isEnabled());
    EXPECT_TRUE(window->laterButton()->isVisible());
    pressReturn();
    EXPECT_EQ(window->index(), 5);

    // The switch goes on: the next tick's answer frees Continue; the page did not ask, so the
    // window stays where it is.
    trusted = true;
    step(1.0);
    answer();
    EXPECT_TRUE(window->nextButton()->isEnabled());
    EXPECT_FALSE(window->laterButton()->isVisible());
    step(3);
    answer();
    EXPECT_EQ(window->index(), 5);
    pressReturn();
    EXPECT_EQ(window->index(), 6);
}

TEST_F(WelcomeWindowTest, AGrantAfterTheUserAskedAdvancesAfterTwoSeconds) {
    for (bool leave : {false, true}) {
        SCOPED_TRACE(leave);
        trusted = false;
        toPermissionPage();
        window->permissionPage()->openTapped();
        EXPECT_EQ(opened, 1);
        trusted = true;
        step(1.0);
        answer();
        ASSERT_TRUE(window->permissionPage()->granted());
        if (leave) window->go(3, false);
        step(2.19);
        EXPECT_EQ(window->index(), leave ? 3 : 5);
        step(0.01);
        EXPECT_EQ(window->index(), leave ? 3 : 6);
        window->close();
        opened = 0;
    }
}

// From the grant the user asked for, a window of the desktop's settings program that comes up and
// takes the focus sends onboarding back in front, for a few seconds after it first shows (such
// programs may take the focus twice as they map); a settings window that was up at the grant, one
// that has settled, or anything before the grant or after the window closed keeps the focus.
TEST_F(WelcomeWindowTest, ASettingsWindowComingUpAfterTheGrantSendsOnboardingBackInFront) {
    int forward = 0;
    kit::DesktopWindows::installBringForward([&](unsigned long) { ++forward; });
    const std::string settings = AccessibilityGuide::kSettingsIdentifier;
    desktop.addApp({.pid = 700, .bundleID = settings, .name = "Settings"});
    desktop.addWindow(700, {.title = "Accessibility"});
    desktop.addApp({.pid = 701, .bundleID = "org.example.Notes", .name = "Notes"});
    const auto front = [&](std::int32_t pid) {
        desktop.setFrontmost(pid);
        env.runPending();
    };
    toPermissionPage();
    window->permissionPage()->openTapped();
    front(700);
    EXPECT_EQ(forward, 0) << "before the grant";

    trusted = true;
    step(1.0);
    answer();
    ASSERT_TRUE(window->permissionPage()->granted());
    EXPECT_EQ(forward, 1) << "the grant brings the window forward";
    front(701);
    front(700);
    EXPECT_EQ(forward, 1) << "a settings window that was up at the grant";

    // The settings program started for the switch maps its window late and takes the focus, twice.
    desktop.addApp({.pid = 702, .bundleID = settings, .name = "Settings"});
    desktop.addWindow(702, {.title = "Accessibility"});
    front(702);
    EXPECT_EQ(forward, 2);
    front(701);
    step(2.9);
    front(702);
    EXPECT_EQ(forward, 3);
    step(0.2);
    front(701);
    front(702);
    EXPECT_EQ(forward, 3) << "a settled window is the user's choice";

    window->close();
    desktop.addApp({.pid = 703, .bundleID = settings, .name = "Settings"});
    desktop.addWindow(703, {.title = "Accessibility"});
    front(703);
    EXPECT_EQ(forward, 3) << "after the window closed";
    kit::DesktopWindows::installBringForward(nullptr);
}

TEST_F(WelcomeWindowTest, SetUpLaterAsksFirst) {
    struct Case {
        const char* button;
        int index;
        int opened;
    };
    for (const Case& c : {Case{"setUpLater", 6, 0}, Case{"turnOnNow", 5, 1}}) {
        SCOPED_TRACE(c.button);
        opened = 0;
        toPermissionPage();
        window->setUpLater();
        auto* box = window->window()->findChild<QMessageBox*>("laterAlert");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "You can turn it on later.");
        EXPECT_TRUE(box->informativeText().contains("system tray"));
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->defaultButton()->objectName(), "turnOnNow");
        box->findChild<QAbstractButton*>(c.button)->click();
        EXPECT_EQ(window->index(), c.index);
        EXPECT_EQ(opened, c.opened);
        window->close();
    }
}

TEST_F(WelcomeWindowTest, ADoubleTapBelongsToTheFocusedWindowOffThePracticePage) {
    EXPECT_FALSE(window->consumeTrigger());
    window->show();
    window->go(3, false);
    EXPECT_TRUE(window->consumeTrigger());
    focused = false;
    EXPECT_FALSE(window->consumeTrigger());
    focused = true;
    window->go(6, false);
    EXPECT_FALSE(window->consumeTrigger());
    window->go(3, false);
    window->window()->hide();
    EXPECT_FALSE(window->consumeTrigger());
}

TEST_F(WelcomeWindowTest, PagesSlideUnlessMotionIsReduced) {
    window->show();
    window->go(1, true);
    EXPECT_TRUE(window->isSliding());
    // The old page stays visible under the picture until its fade ends.
    EXPECT_TRUE(window->pages()[0]->isVisible());
    step(0.2);
    EXPECT_FALSE(window->pages()[0]->isVisible());
    for (int i = 0; i < 120 && window->isSliding(); ++i) step(1.0 / 60);
    EXPECT_FALSE(window->isSliding());
    EXPECT_TRUE(window->pages()[1]->isVisible());

    kit::Motion::setReduced(true);
    window->go(2, true);
    EXPECT_FALSE(window->isSliding());
    EXPECT_FALSE(window->pages()[1]->isVisible());
    EXPECT_TRUE(window->pages()[2]->isVisible());
    // Back goes one page back; on the first page it does nothing.
    window->back();
    EXPECT_EQ(window->index(), 1);
    window->back();
    window->back();
    EXPECT_EQ(window->index(), 0);
}

TEST_F(WelcomeWindowTest, ResumingAfterTheRelaunchOpensThePermissionPageAsAsked) {
    testing::LogCapture log;
    window->resumePermissions();
    ASSERT_EQ(window->index(), 5);
    auto* page = window->permissionPage();
    EXPECT_TRUE(page->askedThisSession);
    answer();
    // Still not trusted after the relaunch: the switch is on but the bus does not answer.
    EXPECT_EQ(page->mode(), PermissionPage::Mode::stale);
    const auto lines = log.messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("accessibility (after the relaunch from the permission page)");
    }));
    window->close();

    trusted = true;
    window->resumePermissions();
    answer();
    EXPECT_EQ(window->permissionPage()->mode(), PermissionPage::Mode::normal);
    EXPECT_EQ(window->permissionPage()->successTitle(), "Done. Lumeno is on.");
}

TEST_F(WelcomeWindowTest, ReviewRendersClampThePage) {
    QWidget* root = window->renderForReview(99);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->size(), QSize(620, 560));
    EXPECT_EQ(window->index(), 6);
    EXPECT_FALSE(window->window());
    EXPECT_TRUE(window->pageForReview(6));
    EXPECT_FALSE(window->pageForReview(7));
    EXPECT_FALSE(window->pageForReview(-1));
    window->renderForReview(-3);
    EXPECT_EQ(window->index(), 0);
}

}  // namespace
}  // namespace scrivlet::onboarding
