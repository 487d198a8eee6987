// The main window on the fixture desktop: opening, placing, keeping and rebuilding, the tabs its
// panes make, the sign-in route, the arrival and the callbacks it hands the panes. Stand-in panes
// take the place of the real ones.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "../KitTestSupport.h"
#include "core/account/AccountProfile.h"
#include "core/account/LoginGate.h"
#include "core/account/Team.h"
#include "core/foundation/Log.h"
#include "core/memory/Memory.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/SidebarDaily.h"
#include "desktop/windows/MainChrome.h"
#include "desktop/windows/MainWindow.h"
#include "desktop/windows/account/AccountBlock.h"
#include "desktop/windows/onboarding/WritingSurvey.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::windows {
namespace {

namespace fs = std::filesystem;
using kit::testing::KitTest;
using platform::fixture::FixtureDesktop;

// A pane that builds a plain view once and counts what the window asks of it.
class StandInPane final : public Pane {
public:
    explicit StandInPane(std::string text, bool keeps = true) : text_(std::move(text)), keeps_(keeps) {}
    ~StandInPane() override {
        for (auto& v : made_) delete v.data();
    }
    QWidget* view() override {
        if (keeps_ && view_) return view_;
        auto* label = new QLabel(QString::fromStdString(text_));
        label->setMinimumHeight(1400);  // taller than the sheet, so it scrolls
        view_ = label;
        made_.push_back(view_);
        ++builds;
        return view_;
    }
    bool isBuilt() const override { return !view_.isNull(); }
    void refresh() override {
        ++refreshes;
        if (!view_) ++refreshesBeforeBuild;
    }
    void playFigures() override { ++plays; }
    bool keepsView() const override { return keeps_; }
    void setCallbacks(PaneCallbacks c) override { callbacks = std::move(c); }

    int builds = 0;
    int refreshes = 0;
    int refreshesBeforeBuild = 0;
    int plays = 0;
    PaneCallbacks callbacks;
    QPointer<QWidget> view_;

private:
    std::string text_;
    bool keeps_;
    std::vector<QPointer<QWidget>> made_;
};

class MainWindowTest : public KitTest {
protected:
    MainWindowTest() : desktop(env.clockPtr()) {
        desktop.install();
        Log::resetForTesting({.enabled = true, .path = logPath.string()});
        Memory::setFileOverride((folder() / "memory.json").string());
        Account::testing::resetProfile();
        Account::testing::resetTeam();
        window = MainWindow::create();
        window->setPane(Tab::overview, overview);
    }
    ~MainWindowTest() override {
        window.reset();
        Memory::setFileOverride(std::nullopt);
        Account::testing::resetTeam();
        Log::resetForTesting({});
    }

    std::string logText() const {
        std::ifstream in(logPath);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    Sidebar* sidebar() const { return window->window() ? window->window()->findChild<Sidebar*>() : nullptr; }
    // Clicks a sidebar row as the user would.
    void click(Tab tab) {
        const auto& tabs = sidebar()->tabs();
        sidebar()->list()->setCurrentRow(int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin()));
    }
    // Moves the window to a frame in the desktop's points.
    void moveTo(double x, double y) {
        const Rect f = *window->frame();
        window->window()->setGeometry(int(x), int(900 - y - f.height), int(f.width), int(f.height));
    }

    platform::fixture::ScopedDefaultsStore defaults;
    FixtureDesktop desktop;
    fs::path logPath = folder() / "app.log";
    std::shared_ptr<StandInPane> overview = std::make_shared<StandInPane>("overview");
    std::shared_ptr<MainWindow> window;
};

TEST(MainWindowRules, HeightAndPlacement) {
    EXPECT_EQ(MainWindow::heightFor(std::nullopt), 860);
    EXPECT_EQ(MainWindow::heightFor(600), 640);
    EXPECT_EQ(MainWindow::heightFor(875), 835);
    EXPECT_EQ(MainWindow::heightFor(1200), 936);

    const Rect visible{0, 0, 1440, 875};
    struct Case {
        Rect frame;
        bool centre;
        Rect expected;
    } cases[] = {
        {{500, 10, 1286, 835}, true, {77, 20, 1286, 835}},
        {{100, 30, 1286, 835}, false, {100, 30, 1286, 835}},   // on screen: kept
        {{-300, 30, 1286, 835}, false, {0, 30, 1286, 835}},    // pulled back from the left
        {{400, 30, 1286, 835}, false, {154, 30, 1286, 835}},   // and from the right
        {{100, -50, 1286, 835}, false, {100, 0, 1286, 835}},   // and from below
        {{0, 0, 1286, 900}, false, {0, 0, 1286, 855}},         // taller than the screen: 20 less
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainWindow::placed(c.frame, visible, c.centre), c.expected) << c.frame.x << "," << c.frame.y;
    // The live desktop's 1280 × 800 screen: 1260 × 760, centred.
    EXPECT_EQ(MainWindow::placed({0, 0, 1286, 760}, {0, 0, 1280, 800}, true), (Rect{10, 20, 1260, 760}));
    // A 1024 × 600 screen and a frame with a 30-point title bar: the frame, title bar included,
    // stays on the screen, centred or pulled back down from the top.
    const MainWindow::FrameEdges edges{2, 30, 2, 2};
    const Rect small{0, 0, 1024, 600};
    EXPECT_EQ(MainWindow::placed({0, 0, 1286, 640}, small, true, edges), (Rect{10, 2, 1004, 568}));
    EXPECT_EQ(MainWindow::placed({12, 40, 1000, 548}, small, false, edges), (Rect{12, 22, 1000, 548}));
    EXPECT_EQ(MainWindow::placed({-40, -9, 1000, 548}, small, false, edges), (Rect{2, 2, 1000, 548}));

    // The panes' column: the design's while it fits beside the scroll bar, then the room left, and
    // never narrower than the narrowest column.
    const std::pair<double, double> columns[] = {{1286, 964}, {1260, 964}, {1004, 711}, {800, 640}};
    for (const auto& [window, column] : columns) EXPECT_EQ(MainWindow::columnFor(window), column) << window;
}

TEST(MainWindowRules, TabsFromTheirTitlesOnly) {
    for (Tab t : kAllTabs) EXPECT_EQ(tabFromRaw(title(t)), t);
    EXPECT_EQ(tabFromRaw("overview"), std::nullopt);
    EXPECT_EQ(tabFromRaw("Your writing "), std::nullopt);
    EXPECT_EQ(title(Tab::writing), "Your writing");
}

TEST_F(MainWindowTest, FirstShowOpensCentredOnTheTabAsked) {
    auto settings = std::make_shared<StandInPane>("settings");
    window->setPane(Tab::settings, settings);
    window->show(Tab::settings);
    ASSERT_TRUE(window->exists());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->frame(), (Rect{77, 20, 1286, 835}));
    EXPECT_EQ(window->window()->windowTitle(), "Settings");
    EXPECT_EQ(window->selectedRow(), Tab::settings);
    EXPECT_EQ(window->current(), Tab::settings);
    // The sidebar lists the tabs whose pane exists, in tab order; the window made Insights itself.
    EXPECT_EQ(sidebar()->tabs(), (std::vector<Tab>{Tab::overview, Tab::insights, Tab::settings}));
    EXPECT_EQ(sidebar()->list()->count(), 3);
    EXPECT_EQ(sidebar()->width(), 250);
    EXPECT_EQ(sidebar()->list()->visualItemRect(sidebar()->list()->item(0)).height(), 34);
    // The overview is refreshed before its view exists, and built once.
    EXPECT_GE(overview->refreshesBeforeBuild, 1);
    EXPECT_EQ(overview->builds, 1);
    EXPECT_EQ(settings->plays, 1);
    // The second placement pass, on the next turn of the queue, keeps the frame.
    env.runPending();
    EXPECT_EQ(window->frame(), (Rect{77, 20, 1286, 835}));
}

TEST_F(MainWindowTest, TheSidebarFootKeepsTheAccountBlocksPlace) {
    window->show(Tab::overview);
    Sidebar* bar = sidebar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), 835);
    EXPECT_EQ(bar->daily()->geometry().bottom() + 1, 835 - 30) << "while the block's place is empty";
    EXPECT_EQ(bar->list()->geometry().bottom() + 1, 835 - 128);

    // The block, once there, stands 30 above the bottom and the card 10 above it.
    window->setAccountBlock([] {
        auto* block = new QWidget;
        block->setFixedHeight(40);
        return block;
    });
    window->window()->close();
    window->show(Tab::overview);
    bar = sidebar();
    const QWidget* block = bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).back();
    ASSERT_EQ(block->height(), 40);
    ASSERT_EQ(bar->height(), 835);
    EXPECT_EQ(block->geometry().bottom() + 1, 835 - 30);
    EXPECT_EQ(block->x(), 14);
    EXPECT_EQ(bar->daily()->geometry().bottom() + 1, block->y() - 10);
}

TEST_F(MainWindowTest, ATabWithoutItsPaneShowsOverviewAndSaysSo) {
    window->show(Tab::team);
    ASSERT_TRUE(window->exists());
    EXPECT_EQ(window->current(), Tab::overview);
    EXPECT_EQ(window->selectedRow(), Tab::overview);
    EXPECT_EQ(window->window()->windowTitle(), "Overview");
    EXPECT_NE(logText().find("main window: no Team pane yet"), std::string::npos) << logText();
    EXPECT_EQ(sidebar()->tabs(), (std::vector<Tab>{Tab::overview, Tab::insights}));
}

TEST_F(MainWindowTest, SignInEraRoutesToSignInWithoutAWindow) {
    struct Case {
        std::optional<std::string> era;
        bool setCallback;
        bool opens;
    } cases[] = {
        {"new", true, false}, {"existing", true, false}, {std::nullopt, true, true}, {"other", true, true}, {"new", false, true},
    };
    for (const auto& c : cases) {
        auto w = MainWindow::create();
        w->setPane(Tab::overview, overview);
        auto d = platform::Defaults::standard();
        if (c.era) d.setString(LoginGate::kEraKey, *c.era);
        else d.remove(LoginGate::kEraKey);
        int calls = 0;
        if (c.setCallback) w->setWhenSignedOut([&] { ++calls; });
        w->show(Tab::overview);
        EXPECT_EQ(w->exists(), c.opens) << c.era.value_or("(none)");
        EXPECT_EQ(calls, c.opens ? 0 : 1) << c.era.value_or("(none)");
        w.reset();
    }
    // Signed in, the window opens whatever the era.
    platform::Defaults::standard().setString(LoginGate::kEraKey, "new");
    LoginGate::remember(true);
    int calls = 0;
    window->setWhenSignedOut([&] { ++calls; });
    window->show(Tab::overview);
    EXPECT_TRUE(window->exists());
    EXPECT_EQ(calls, 0);
}

TEST_F(MainWindowTest, ReShowKeepsAVisibleWindowAndPullsItBackOnScreen) {
    window->show(Tab::overview);
    env.runPending();
    moveTo(120, 30);
    window->show(Tab::overview);
    env.runPending();
    EXPECT_EQ(window->frame(), (Rect{120, 30, 1286, 835})) << "a visible window keeps its place";

    moveTo(-300, 30);
    window->show(Tab::overview);
    // The test platform's frame is 2 points wide each way: the frame's edge comes to the screen's.
    EXPECT_EQ(window->frame(), (Rect{2, 30, 1286, 835})) << "pulled back inside the visible frame, frame and all";

    // Open but hidden: centred again.
    window->window()->hide();
    window->show(Tab::overview);
    EXPECT_EQ(window->frame(), (Rect{77, 20, 1286, 835}));
    EXPECT_EQ(window->contentBuilds(), 1);
}

// A reader that stays connected learns each widget's parent once and is never told of a new one:
// a closed window comes back with every widget it had still under the parent it had, the views
// made for one content build made anew, in the same place.
TEST_F(MainWindowTest, AfterACloseTheNextShowShowsTheSameTreeAgain) {
    auto team = std::make_shared<StandInPane>("team", false);  // a new view per content build
    auto settings = std::make_shared<StandInPane>("settings");
    window->setPane(Tab::team, team);
    window->setPane(Tab::settings, settings);
    for (const bool byForget : {false, true}) {
        SCOPED_TRACE(byForget ? "closed and forgotten, as before a sign-in" : "closed by the user");
        window->show(Tab::overview);
        click(Tab::settings);
        QPointer<QWidget> first = window->window();
        QPointer<QWidget> teamView = team->view_;
        std::vector<std::pair<QPointer<QWidget>, QWidget*>> seen;
        for (QWidget* w : first->findChildren<QWidget*>()) seen.emplace_back(w, w->parentWidget());
        std::vector<QAccessibleInterface*> ancestry;
        for (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(settings->view()); i; i = i->parent())
            ancestry.push_back(i);

        window->window()->close();
        if (byForget) window->forget();
        EXPECT_FALSE(window->exists());
        EXPECT_FALSE(first->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        window->show(Tab::overview);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(window->exists());
        EXPECT_EQ(window->window(), first.data()) << "the same window";
        EXPECT_EQ(window->frame(), (Rect{77, 20, 1286, 835})) << "centred again";
        EXPECT_TRUE(overview->view()->isVisible()) << "the kept view shows";
        for (const auto& [w, parent] : seen)
            if (w) {
                EXPECT_EQ(w->parentWidget(), parent) << w->metaObject()->className();
            }
        std::vector<QAccessibleInterface*> again;
        for (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(settings->view()); i; i = i->parent())
            again.push_back(i);
        EXPECT_EQ(again, ancestry) << "a kept view is reached through the same objects";
        EXPECT_TRUE(teamView.isNull()) << "a view made for one content build goes with it";
        ASSERT_TRUE(team->view_);
        EXPECT_EQ(team->view_->window(), first.data());
        click(Tab::team);
        EXPECT_TRUE(team->view_->isVisible()) << "the new one stands in its place";
    }
    EXPECT_EQ(overview->builds, 1);
    EXPECT_EQ(settings->builds, 1);
    EXPECT_EQ(team->builds, 3);
}

TEST_F(MainWindowTest, AShowRefreshesTheBuiltOverviewOnce) {
    window->show(Tab::overview);
    EXPECT_EQ(overview->refreshes - overview->refreshesBeforeBuild, 1) << "once built, once refreshed";
    for (bool closeFirst : {false, true}) {
        if (closeFirst) window->close();
        const int before = overview->refreshes;
        window->show(Tab::overview);
        EXPECT_EQ(overview->refreshes, before + 1) << (closeFirst ? "after a close" : "open");
    }
}

// After a close the next show brings the kept view on screen up to date before the window's first
// frame, and the kept views of the other tabs after it; a tab chosen before that frame is
// refreshed then, and only then.
TEST_F(MainWindowTest, AfterACloseKeptViewsOffScreenAreRefreshedAfterTheFirstFrame) {
    auto settings = std::make_shared<StandInPane>("settings");
    auto writing = std::make_shared<StandInPane>("writing");
    window->setPane(Tab::settings, settings);
    window->setPane(Tab::writing, writing);
    window->show(Tab::overview);
    step(1);
    for (bool chooseFirst : {false, true}) {
        SCOPED_TRACE(chooseFirst ? "settings chosen before the first frame" : "left alone");
        window->close();
        const int onScreen = overview->refreshes, chosen = settings->refreshes, other = writing->refreshes;
        window->show(Tab::overview);
        EXPECT_EQ(overview->refreshes, onScreen + 1);
        EXPECT_EQ(settings->refreshes, chosen);
        EXPECT_EQ(writing->refreshes, other);
        if (chooseFirst) {
            click(Tab::settings);
            EXPECT_EQ(settings->refreshes, chosen + 1);
        }
        QCoreApplication::processEvents();  // the window's exposure, and its first paint
        step(1);
        EXPECT_EQ(settings->refreshes, chosen + 1);
        EXPECT_EQ(writing->refreshes, other + 1);
        EXPECT_EQ(overview->refreshes, onScreen + 1);
    }
}

TEST_F(MainWindowTest, AnOwnerFactChangeRebuildsOnce) {
    window->show(Tab::overview);
    ASSERT_EQ(window->contentBuilds(), 1);
    QWidget* keptParent = overview->view()->parentWidget();
    Account::noteSeats(nlohmann::json::parse(R"({"team": {"isTeam": true, "name": "Harbor", "isOwner": true}})"));
    env.runPending();
    EXPECT_EQ(window->contentBuilds(), 2);
    EXPECT_EQ(window->selectedRow(), Tab::overview) << "rebuilt on the current tab";
    ASSERT_EQ(overview->view()->window(), window->window());
    EXPECT_EQ(overview->view()->parentWidget(), keptParent) << "the kept view stays where it was";
    // The same fact again changes nothing.
    platform::NotificationCenter::standard().post(Account::kAccountChanged);
    env.runPending();
    EXPECT_EQ(window->contentBuilds(), 2);
    EXPECT_EQ(overview->builds, 1);

    // While the window is hidden nothing happens until the next show.
    window->window()->hide();
    Account::noteSeats(nlohmann::json::parse(R"({"team": {"isTeam": true, "name": "Harbor", "isOwner": false}})"));
    env.runPending();
    EXPECT_EQ(window->contentBuilds(), 2);
    window->show(Tab::overview);
    EXPECT_EQ(window->contentBuilds(), 3);
}

TEST_F(MainWindowTest, SelectingYourWritingMarksTheProfileSeen) {
    Memory::Profile p;
    p.voice = "writes briefly.";
    Memory::seedForReview(p);
    ASSERT_TRUE(Memory::snapshot().unseenUpdate);
    int posted = 0;
    auto watch = platform::NotificationCenter::standard().observe(Memory::didChange, platform::Delivery::postingThread,
                                                                  [&](const platform::Notification&) { ++posted; });
    window->setPane(Tab::writing, std::make_shared<StandInPane>("writing"));
    window->show(Tab::overview);
    click(Tab::writing);
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(Memory::snapshot().unseenUpdate);
    EXPECT_EQ(window->window()->windowTitle(), "Your writing");
    fs::remove(Memory::fileURL());
    click(Tab::overview);
    click(Tab::writing);
    EXPECT_EQ(posted, 2);
    EXPECT_FALSE(fs::exists(Memory::fileURL())) << "nothing changed, nothing saved";
}

TEST_F(MainWindowTest, ArrivalFadesAndSpringsUnlessMotionIsReduced) {
    for (bool reduced : {false, true}) {
        kit::Motion::setReduced(reduced);
        window->show(Tab::overview);
        kit::AnimationLayer* layer = window->arrival(Tab::overview);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->has("fade"));
        EXPECT_EQ(layer->has(MainWindow::kArrivalKey), !reduced);
        EXPECT_DOUBLE_EQ(layer->value("opacity", 1), 0);
        if (!reduced) { EXPECT_DOUBLE_EQ(layer->value("transform.translation.y", 0), -8); }
        step(0.11);
        const double mid = layer->value("opacity", 1);
        EXPECT_GT(mid, 0.3);
        EXPECT_LT(mid, 1);
        step(0.2);
        EXPECT_FALSE(layer->has("fade"));
        step(1);
        EXPECT_FALSE(layer->isAnimating());
        EXPECT_FALSE(window->window()->findChild<ArrivalPicture*>()->isVisible()) << "the live pane shows again";
        window->close();
    }
}

// In a window on screen, a tab's cover first paints the window's colour alone and takes the pane's
// picture on the next turn; a window that is not on screen yet takes it before it shows, so its
// first frame shows the pane rather than an empty sheet.
TEST_F(MainWindowTest, TheArrivingPaneIsDrawnFromTheTurnAfterTheFirstPaint) {
    kit::Motion::setReduced(true);
    window->setPane(Tab::settings, std::make_shared<StandInPane>("settings"));
    const auto cover = [&] {
        ArrivalPicture* shown = nullptr;
        for (auto* chrome : window->window()->findChildren<PaneChrome*>())
            if (chrome->arrival()->isVisible()) shown = chrome->arrival();
        return shown;
    };
    const auto plain = [](const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != img.pixel(0, 0)) return false;
        return true;
    };
    window->show(Tab::overview);
    ASSERT_NE(cover(), nullptr);
    step(0.11);
    EXPECT_FALSE(plain(cover()->grab().toImage())) << "a new window's first paint: the pane, fading in";
    step(1);

    window->show(Tab::settings);
    ArrivalPicture* arriving = cover();
    ASSERT_NE(arriving, nullptr);
    step(0.11);
    EXPECT_TRUE(plain(arriving->grab().toImage())) << "first paint in a shown window: nothing of the pane yet";
    QCoreApplication::processEvents();
    EXPECT_FALSE(plain(arriving->grab().toImage())) << "the pane, half faded in";
    step(1);
    EXPECT_FALSE(arriving->isVisible());
}

TEST_F(MainWindowTest, SelectingScrollsToTheTopAndPlaysFigures) {
    auto settings = std::make_shared<StandInPane>("settings");
    window->setPane(Tab::settings, settings);
    window->show(Tab::overview);
    auto* scroll = window->window()->findChildren<PaneChrome*>().front()->scroll();
    scroll->verticalScrollBar()->setValue(300);
    ASSERT_GT(scroll->verticalScrollBar()->value(), 0);
    const int plays = overview->plays;
    const int refreshes = overview->refreshes;
    click(Tab::settings);
    click(Tab::overview);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(overview->plays, plays + 1);
    EXPECT_EQ(overview->refreshes, refreshes + 1);
    EXPECT_EQ(window->current(), Tab::overview);
}

TEST_F(MainWindowTest, PaneCallbacksWithoutTheirPanes) {
    int settingsChanges = 0;
    window->setSettingsChanged([&] { ++settingsChanges; });
    window->show(Tab::overview);
    ASSERT_TRUE(overview->callbacks.onTuneWriting);
    overview->callbacks.onTuneWriting();
    overview->callbacks.onOpenQuiz();
    EXPECT_EQ(window->current(), Tab::overview);
    const std::string log = logText();
    const auto first = log.find("main window: no rules editor yet");
    EXPECT_NE(first, std::string::npos) << log;
    overview->callbacks.onModelChange();
    EXPECT_EQ(settingsChanges, 0) << "no settings pane";

    window->setPane(Tab::settings, std::make_shared<StandInPane>("settings"));
    auto writing = std::make_shared<StandInPane>("writing");
    window->setPane(Tab::writing, writing);
    QWidget* over = nullptr;
    int surveys = 0;
    window->setRunSurvey([&](QWidget* w) {
        over = w;
        ++surveys;
    });
    window->show(Tab::overview);
    overview->callbacks.onModelChange();
    EXPECT_EQ(settingsChanges, 1);
    overview->callbacks.onOpenQuiz();
    EXPECT_EQ(surveys, 1);
    EXPECT_EQ(over, window->window());
    overview->callbacks.onTuneWriting();
    EXPECT_EQ(window->current(), Tab::writing);
    EXPECT_EQ(window->window()->windowTitle(), "Your writing");

    // The callbacks hold the window weakly.
    auto callbacks = overview->callbacks;
    window.reset();
    callbacks.onTuneWriting();
    callbacks.onOpenQuiz();
    callbacks.onModelChange();
    EXPECT_EQ(surveys, 1);
}

// The overview's survey callback, which no control calls, opens the window's one survey over it;
// the saved answers refresh the overview.
TEST_F(MainWindowTest, TheOverviewsSurveyCallbackOpensTheSurveyOverTheWindow) {
    window->show(Tab::overview);
    ASSERT_TRUE(overview->callbacks.onLegacySurvey);
    onboarding::WritingSurvey& survey = window->survey();
    EXPECT_EQ(survey.model().recapTitle(), "That is everything.");
    EXPECT_EQ(survey.model().doneLabel(), "Start rewriting");
    EXPECT_TRUE(survey.model().asksWritingQuestions());
    overview->callbacks.onLegacySurvey();
    ASSERT_NE(survey.sheet(), nullptr);
    EXPECT_EQ(survey.sheet()->parentWidget(), window->window());
    EXPECT_EQ(survey.sheet()->windowModality(), Qt::WindowModal);

    const int before = overview->refreshes;
    for (int q = 0; q < 5; ++q) {
        survey.model().pick(q, 0);
        step(0.2);
    }
    EXPECT_EQ(overview->refreshes, before + 1);
    EXPECT_EQ(Memory::snapshot().profile.perSurface.at("email"), "do not add greetings");
}

// The Team pane's "Edit team rules" and house style reach the editor's team list on "Your writing".
TEST_F(MainWindowTest, TheTeamPaneReachesTheEditorsTeamList) {
    window->setPane(Tab::writing, std::make_shared<StandInPane>("writing"));
    auto team = std::make_shared<StandInPane>("team", false);
    window->setPane(Tab::team, team);
    std::vector<std::string> calls;
    window->show(Tab::team);
    team->callbacks.onEditRules();
    EXPECT_EQ(window->current(), Tab::team) << "no rules editor: nothing moves";

    window->setRunSurvey([&](QWidget*) { calls.push_back("survey"); });
    window->setTeamRoutes([&] { calls.push_back("team list on " + std::string(title(window->current()))); },
                          [&](QWidget* over) { calls.push_back(over == window->window() ? "team quiz over the window" : "team quiz"); });
    window->show(Tab::team);
    team->callbacks.onEditRules();
    EXPECT_EQ(window->current(), Tab::writing);
    window->show(Tab::team);
    team->callbacks.onHouseStyle();
    EXPECT_EQ(calls, (std::vector<std::string>{"team list on Your writing", "team list on Your writing",
                                               "team quiz over the window"}));
}

}  // namespace
}  // namespace scrivlet::windows

namespace scrivlet::windows {
namespace {

using kit::testing::colorNear;
using kit::testing::countPixels;
using kit::testing::pixelAt;

TEST_F(MainWindowTest, SidebarAndChromeRenderInBothAppearances) {
    window->setPane(Tab::insights, std::make_shared<StandInPane>("insights"));
    window->setPane(Tab::writing, std::make_shared<StandInPane>("writing"));
    window->setPane(Tab::team, std::make_shared<StandInPane>("team"));
    window->setPane(Tab::settings, std::make_shared<StandInPane>("settings"));
    for (kit::Appearance a : {kit::Appearance::light, kit::Appearance::dark}) {
        QWidget* content = window->renderForReview(Tab::insights);
        const QImage img = render(*content, a, a == kit::Appearance::dark ? "dark" : "light");
        ASSERT_EQ(img.width(), 1286 * 2);
        const bool dark = a == kit::Appearance::dark;
        const QColor windowColour = kit::SystemColor::windowBackground().resolve(a);
        // The backdrop between the sidebar and the sheet, and the sheet itself.
        EXPECT_TRUE(colorNear(pixelAt(img, 254, 400), kit::testing::over(PaneBackdrop::fill(dark), windowColour), 4));
        const QColor backdrop = kit::testing::over(PaneBackdrop::fill(dark), windowColour);
        EXPECT_TRUE(colorNear(pixelAt(img, 250 + 500, 20), kit::testing::over(SheetSurface::fill(dark), backdrop), 4));
        // The selected row's highlight and the label ink of every row's title.
        Sidebar* bar = content->findChild<Sidebar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->selected(), Tab::insights);
        const QRect second = bar->list()->visualItemRect(bar->list()->item(1));
        const QPoint rowTop = bar->list()->mapTo(content, second.topLeft());
        EXPECT_FALSE(colorNear(pixelAt(img, 12, rowTop.y() + 17), windowColour, 4)) << "highlight";
        const QColor ink = kit::testing::over(kit::SystemColor::label().resolve(a), windowColour);
        for (int row = 0; row < 5; ++row) {
            const QRect r = bar->list()->visualItemRect(bar->list()->item(row));
            const QPoint top = bar->list()->mapTo(content, r.topLeft());
            EXPECT_GT(countPixels(img, QRectF(16, top.y() + 8, 18, 18), ink, 90), 10) << "glyph of row " << row;
            EXPECT_GT(countPixels(img, QRectF(45, top.y() + 6, 80, 22), ink, 90), 20) << "title of row " << row;
        }
        // The name and the drawn mark in place of an icon.
        EXPECT_GT(countPixels(img, QRectF(53, 46, 80, 24), ink, 90), 30);
        EXPECT_GT(countPixels(img, QRectF(17, 46, 28, 28), ink, 90), 10);
        window->giveBack(content);
    }
}

// A pane designed for the full window (1020 points, its cards from 28 to 992) in the chrome of
// narrower windows: at its design's width it stands as drawn; in less room its content is centred
// and keeps clear of the scroll bar, and nothing asks the scroll area to scroll sideways.
TEST_F(MainWindowTest, APaneFitsTheRoomItsChromeGives) {
    struct Case {
        int paneWidth;  // the window's width less the sidebar's
        int left;       // where the card starts in the viewport
    };
    for (const Case c : {Case{1036, 28}, Case{1010, 10}}) {
        auto* view = new QWidget;
        view->setFixedSize(1020, 1400);  // taller than the sheet: the scroll bar shows
        auto* card = new QLabel(QStringLiteral("card"), view);
        card->setGeometry(28, 20, 964, 200);
        PaneChrome chrome(view, false, 760);
        chrome.resize(c.paneWidth, 760);
        render(chrome, kit::Appearance::light, "fit-" + std::to_string(c.paneWidth));
        QWidget* viewport = chrome.scroll()->viewport();
        const QRect shown(card->mapTo(viewport, QPoint(0, 0)), card->size());
        EXPECT_EQ(shown.left(), c.left) << c.paneWidth;
        EXPECT_LE(shown.right() + 1 + PaneHolder::kSpare, viewport->width()) << c.paneWidth;
        EXPECT_LE(chrome.scroll()->widget()->minimumSizeHint().width(), viewport->width()) << c.paneWidth;
    }
}

// The account, as the sidebar's block reads it.
class SidebarAccount final : public account::BlockAccount {
public:
    std::optional<Account::Profile> who;
    std::optional<Account::Profile> profile() override { return who; }
    std::optional<std::string> teamName() override { return "Harbor Press"; }
    bool onTeam() override { return true; }
    void signOut() override {}
};

// The real block at the sidebar's foot, signed in (with its team line) and signed out: it stands
// whole inside the sidebar, under the daily card, and draws there in both appearances.
TEST_F(MainWindowTest, TheSidebarHoldsTheAccountBlockUnderTheDailyCard) {
    auto who = std::make_shared<SidebarAccount>();
    int logIns = 0;
    window->setAccountBlock([who, &logIns]() -> QWidget* {
        account::AccountBlock::Options o;
        o.account = who;
        o.logIn = [&logIns] { ++logIns; };
        return new account::AccountBlock(std::move(o));
    });
    const std::optional<Account::Profile> forms[] = {
        Account::Profile{true, "ines.moreau@example.org", "In\u00e8s Moreau-Lindqvist of the Harbor Press", std::nullopt},
        std::nullopt};
    for (const auto& form : forms) {
        who->who = form;
        for (kit::Appearance a : {kit::Appearance::light, kit::Appearance::dark}) {
            kit::Theme::setApplication(a);
            QWidget* content = window->renderForReview(Tab::overview);
            // Given back however the round ends: a content left alive keeps its daily card
            // answering the rewrite notices of the tests after this one.
            const auto back = qScopeGuard([&] { window->giveBack(content); });
            const std::string name = std::string(form ? "signed-in" : "signed-out");
            const QImage img = render(*content, a, name);
            Sidebar* bar = content->findChild<Sidebar*>();
            ASSERT_NE(bar, nullptr);
            // The block has no meta-object of its own: found by its name, then its type.
            account::AccountBlock* block = nullptr;
            for (QWidget* w : bar->findChildren<QWidget*>(QStringLiteral("accountBlock")))
                if (auto* b = dynamic_cast<account::AccountBlock*>(w)) block = b;
            ASSERT_NE(block, nullptr) << "the sidebar holds the block";
            EXPECT_EQ(block->parentWidget(), bar);
            const QRect b = block->geometry();
            EXPECT_EQ(b.bottom() + 1, bar->height() - 30);
            EXPECT_EQ(b.x(), 14);
            EXPECT_LE(b.right() + 1, 250 - 10);
            EXPECT_GE(b.height(), form ? 24 + 8 + 14 : 30);
            EXPECT_EQ(bar->daily()->geometry().bottom() + 1, b.y() - 10) << "the daily card sits above the block";
            // Every visible part of the block lies inside it: nothing clipped.
            for (QWidget* part : block->findChildren<QWidget*>()) {
                if (!part->isVisibleTo(block)) continue;
                const QRect r(part->mapTo(block, QPoint(0, 0)), part->size());
                EXPECT_TRUE(QRect(QPoint(0, 0), block->size()).contains(r))
                    << part->objectName().toStdString() << " leaves the block";
            }
            if (form) {
                QWidget* avatar = nullptr;
                for (QWidget* part : block->findChildren<QWidget*>())
                    if (part->objectName() == QLatin1String("avatar")) avatar = part;
                ASSERT_NE(avatar, nullptr);
                const QPoint c = avatar->mapTo(content, QPoint(4, 12));
                EXPECT_TRUE(colorNear(pixelAt(img, c.x(), c.y()), kit::Brand::emberDeep(), 12));
                auto* team = block->findChild<QWidget*>("teamLine");
                ASSERT_NE(team, nullptr);
                EXPECT_TRUE(team->isVisibleTo(block));
            } else {
                auto* button = block->findChild<QAbstractButton*>("logIn");
                ASSERT_NE(button, nullptr);
                const QRectF r(button->mapTo(content, QPoint(0, 0)), QSizeF(button->size()));
                EXPECT_GT(countPixels(img, r, kit::SystemColor::label().resolve(a), 60), 20);
                button->click();
            }
        }
    }
    kit::Theme::setApplication(kit::Appearance::light);
    EXPECT_EQ(logIns, 2) << "\"Log in\" calls the sign-in window once per click";
}

}  // namespace
}  // namespace scrivlet::windows
