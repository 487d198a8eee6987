// The Overview pane's view on the fixture desktop: what it shows after a build and a refresh, the
// observers that refresh it, the challenges card and the feedback box; and its renders in both
// appearances, with the contrast of the text over every card, tile and box read off the picture.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QPaintEvent>
#include <QToolButton>
#include <QPlainTextEdit>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iostream>

#include "../KitTestSupport.h"
#include "core/account/AccountData.h"
#include "core/account/Stats.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryStore.h"
#include "core/prompts/Rules.h"
#include "core/session/Rewriter.h"
#include "core/text/Dates.h"
#include "desktop/kit/BarSpark.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/CountUpLabel.h"
#include "desktop/kit/HeroBanner.h"
#include "desktop/kit/LayerView.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/ProgressLine.h"
#include "desktop/kit/SegmentPicker.h"
#include "desktop/kit/SidebarDaily.h"
#include "desktop/kit/TextButton.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/render/RenderCheck.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/MainChrome.h"
#include "desktop/windows/MainWindow.h"
#include "desktop/windows/OverviewPane.h"
#include "platform/Notifications.h"
#include "platform/fixture/FixtureDesktop.h"
#include "support/TempDir.h"

namespace scrivlet::windows {
namespace {

using namespace std::chrono;
using kit::Appearance;

using kit::testing::contrast;

// Pins what the pane's figures and wording depend on before a test builds one: the zone, the
// clock, the locale, the memory file and the fixture desktop. The tests feed the pane through two
// process-wide sources, the memory file and the Stats and PersonalRules previews, then either call
// refresh() or post a notification and pump the main queue. Because those sources outlive a test,
// the destructor has to clear them.
class OverviewPaneTest : public kit::testing::KitTest {
protected:
    OverviewPaneTest() : zone_("TZ", "UTC"), desktop(env.clockPtr()) {
        // The C library caches the zone, so tzset() makes it read the TZ that zone_ has just set.
        // Hours and day keys taken from the clock then don't depend on the machine.
        tzset();
        // Three in the afternoon, which the greeting test reads back as "Good afternoon."
        env.clock().setNow(*text::parseIso8601("2026-10-25T15:00:00Z"));
        // A default-constructed QLocale takes this default, so number and date formats don't vary
        // with the machine's settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Memory::setFileOverride((dir / "memory.json").string());
        desktop.install();
    }
    // Previews, the override and the default locale are static state. Left in place, they would
    // hand this test's figures to whichever test runs next in the process.
    ~OverviewPaneTest() override {
        Stats::setPreview(std::nullopt);
        PersonalRules::setPreview(std::nullopt);
        Memory::setFileOverride(std::nullopt);
        QLocale::setDefault(QLocale::c());
        tzset();
    }
    // Seeds both sources with figures the tests compute with. The day counts 3, 0, 1, 2, 1, 4, 1
    // add up to 12 rewrites, and the zero on the second day leaves an unbroken run of five days up
    // to today. The words come to 452 - 400 = 52 added. Change a number here and the expectations
    // in the tests that call this change with it.
    void someWriting() {
        Memory::Store store;
        store.sinceDistil = 4;
        store.profile.observations = {"Opens with the point.", "Keeps sentences short.", "Signs off with a first name."};
        store.changeTally = {{"cut filler", 9}, {"fixed a typo", 4}};
        // The stream is a temporary, so it is flushed and closed at the end of this statement, and
        // the file is complete before the override is set again.
        std::ofstream(dir / "memory.json") << Memory::encodeStore(store);
        Memory::setFileOverride((dir / "memory.json").string());
        Stats::Snapshot figures;
        const long long perDay[] = {3, 0, 1, 2, 1, 4, 1};
        for (int i = 0; i < 7; ++i) {
            // i = 0 is six days ago and i = 6 is today. Stepping back by 24 hours lands on a new
            // calendar day each time because UTC has no clock changes.
            figures.days[Stats::key(env.clock().now() - hours(24) * (6 - i))] = perDay[i];
            figures.rewrites += perDay[i];
        }
        figures.draftWords = 400;
        figures.resultWords = 452;
        figures.apps = {{"Outlook", 5}, {"Slack", 7}};
        Stats::setPreview(figures);
    }

    scrivlet::testing::ScopedEnv zone_;
    platform::fixture::ScopedDefaultsStore defaults;
    platform::fixture::FixtureDesktop desktop;
    scrivlet::testing::TempDir dir;
};

// Both refresh() and playFigures() may come before view(), and neither builds the widgets. The
// first view() builds them, and a later call returns the same widget, so pointers taken from
// parts() stay good.
TEST_F(OverviewPaneTest, RefreshBeforeTheViewTouchesNothingAndTheViewIsKept) {
    OverviewPane pane;
    pane.refresh();
    pane.playFigures();
    EXPECT_FALSE(pane.isBuilt());
    QWidget* view = pane.view();
    EXPECT_TRUE(pane.isBuilt());
    EXPECT_EQ(pane.view(), view);
    EXPECT_EQ(view->width(), 1020);
}

TEST_F(OverviewPaneTest, ABuiltPaneShowsTheStoresAndFollowsTheirNotifications) {
    someWriting();
    OverviewPane pane;
    int quiz = 0, rules = 0, models = 0;
    // The callbacks are matched by position: rules first, then the quiz, then the model. Swapping
    // two of them would still compile, and only the counters below would tell.
    pane.setCallbacks({[&] { ++rules; }, [&] { ++quiz; }, [&] { ++models; }});
    pane.view();
    // A reference to the pane's own parts, taken after view() has built them. The same widgets are
    // read again after each refresh.
    const auto& p = pane.parts();
    EXPECT_EQ(p.greeting->text(), "Good afternoon.");
    EXPECT_EQ(p.underGreeting->text(), "Double-tap right Ctrl wherever you type.");
    EXPECT_EQ(p.weekCount->value(), 12);
    EXPECT_EQ(p.weekCount->text(), "12");
    EXPECT_EQ(p.avgNumber->value(), 4);  // 52 words over 12 rewrites
    EXPECT_EQ(p.totalWords->value(), 52);
    EXPECT_EQ(p.totalWordsLabel->text(), "words added");
    // Counting back from today gives 1, 4, 1, 2, 1 and then the day with 0, which ends the streak
    // at five.
    EXPECT_EQ(p.streak->value(), 5);
    // sinceDistil is 4 and the profile unlocks at 6, so the bar stands at 4/6 and the note counts
    // the 2 that are left.
    EXPECT_DOUBLE_EQ(p.profileBar->fraction(), 4.0 / 6.0);
    EXPECT_EQ(p.profileNote->text(), "Unlocks in 2 rewrites");
    // One row for each of the three observations in the seeded profile.
    EXPECT_EQ(p.learned->layout()->count(), 3);
    EXPECT_FALSE(p.habitCard->isHidden());
    EXPECT_EQ(p.hero->pills().front()->text(), "Set up your rules");

    // With no rules stored, the pill leads to the quiz. Once a rule exists, the same pill leads to
    // the rules.
    p.hero->pills().front()->click();
    EXPECT_EQ(quiz, 1);
    PersonalRules::setPreview(std::vector<Rule>{Rule::make("Short", "")});
    p.hero->pills().front()->click();  // read again at the click, before any refresh
    EXPECT_EQ(rules, 1);

    // A finished rewrite: the figures and the challenges follow, on the main queue.
    Stats::Snapshot more = Stats::current();
    // Adds the rewrite to today's entry as well as to the total, as the seeded figures do. The
    // week count then goes from 12 to 13.
    more.days[Stats::key(env.clock().now())] += 1;
    more.rewrites += 1;
    more.apps["Firefox — chatgpt.com"] = 1;
    Stats::setPreview(more);
    platform::NotificationCenter::standard().post(Rewriter::didFinish);
    // Posting only queues the refresh, so the old count still stands here. The new one appears
    // once runPending() has run the main queue.
    EXPECT_EQ(p.weekCount->value(), 12);
    env.runPending();
    EXPECT_EQ(p.weekCount->value(), 13);
    EXPECT_EQ(p.hero->pills().front()->text(), "See your rules (1)");

    // The writing memory counts the rewrite later, with its own word: the profile card follows it,
    // as "Your writing" does.
    Memory::Store counted;
    // Reaches the threshold of 6, so the note no longer gives a number and speaks of the next
    // rewrite.
    counted.sinceDistil = 6;
    std::ofstream(dir / "memory.json", std::ios::trunc) << Memory::encodeStore(counted);
    Memory::setFileOverride((dir / "memory.json").string());
    platform::NotificationCenter::standard().post(Memory::didChange);
    env.runPending();
    // simplified() folds line breaks and runs of spaces into single spaces, so the check doesn't
    // depend on where the caption wraps.
    EXPECT_EQ(p.profileNote->text().simplified().toStdString(), "Unlocks on your next rewrite");

    // The deep model: the setting, a refresh and one call of the window.
    p.modelPicker->pick(p.modelPicker->buttons()[1]);
    EXPECT_TRUE(platform::Defaults::standard().boolValue("betterModelAlways"));
    EXPECT_EQ(models, 1);
    // Changes the setting behind the picker's back. The refresh must move the selection to 0
    // without reporting a choice, so the callback count stays at 1.
    platform::Defaults::standard().setBool("betterModelAlways", false);
    pane.refresh();
    EXPECT_EQ(p.modelPicker->selected(), 0);
    EXPECT_EQ(models, 1);
}

// One word added over three rewrites: the average reads "<1", not "0", and its count ends there.
TEST_F(OverviewPaneTest, AnAverageBelowOneWordReadsAsSuchAfterItsCount) {
    // 31 - 30 = 1 word over 3 rewrites is about 0.33, which as a whole number would read 0.
    Stats::Snapshot figures;
    figures.days[Stats::key(env.clock().now())] = 3;
    figures.rewrites = 3;
    figures.draftWords = 30;
    figures.resultWords = 31;
    Stats::setPreview(figures);
    OverviewPane pane;
    pane.view();
    const auto& p = pane.parts();
    EXPECT_EQ(p.totalWords->text(), "1");
    EXPECT_EQ(p.totalWordsLabel->text(), "word added");
    pane.playFigures();
    // Runs the virtual clock past the end of the count-up, since the text under test is the one
    // that stays after the animation.
    env.advance(platform::Seconds(2));
    EXPECT_EQ(p.avgNumber->text(), "<1");
    EXPECT_EQ(p.avgSentence->text(), "word Lumeno adds to a draft, on average.");
    // The figure and its sentence fit their tile in both appearances.
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        kit::Theme::setApplication(a);
        EXPECT_FALSE(render(*pane.view(), a, "average-below-one").isNull());
        // Uses the size hint, not the current size: a label squeezed by its tile would still lie
        // inside it while its digits were cut.
        EXPECT_TRUE(p.tiles[1]->rect().contains(QRect(p.avgNumber->mapTo(p.tiles[1], QPoint(0, 0)), p.avgNumber->sizeHint())));
    }
}

TEST_F(OverviewPaneTest, TheChallengesCardTicksAndCloses) {
    OverviewPane pane;
    pane.view();
    const auto& p = pane.parts();
    EXPECT_FALSE(p.challengeCard->isHidden());
    // Finds the counter by its ending, whatever its case, since the card offers no direct handle
    // to it. An empty string means no such label exists, which fails the comparison instead of
    // crashing.
    auto counter = [&] {
        for (auto* l : p.challengeBox->findChildren<QLabel*>())
            if (l->text().endsWith(" OF 3", Qt::CaseInsensitive)) return l->text().toUpper().toStdString();
        return std::string();
    };
    EXPECT_EQ(counter(), "0 OF 3");
    Stats::Snapshot figures;
    figures.rewrites = 1;
    figures.days[Stats::key(env.clock().now())] = 1;
    figures.apps = {{"Outlook", 1}};
    Stats::setPreview(figures);
    // The store already holds a finished rewrite here, but only the notification that a rewrite
    // finished moves the counter.
    pane.refresh();
    EXPECT_EQ(counter(), "0 OF 3");  // a visit does not refill the card
    platform::NotificationCenter::standard().post(Rewriter::didFinish);
    env.runPending();
    EXPECT_EQ(counter(), "1 OF 3");
    auto* close = p.challengeBox->findChild<QAbstractButton*>();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->toolTip(), "Hide the challenges");
    close->click();
    EXPECT_TRUE(p.challengeCard->isHidden());
    // An account change refreshes the pane again, and that must not bring back a card the user has
    // closed.
    platform::NotificationCenter::standard().post(AccountData::kChanged);
    env.runPending();
    EXPECT_TRUE(p.challengeCard->isHidden());
}

// On a screen narrower than the window's design the window takes the visible width less 20, and
// the panes built for it lay their column out to the room left: nothing of the Overview or
// Insights is cut or runs under the scroll bar. A screen wide enough keeps the design's column.
TEST_F(OverviewPaneTest, OnASmallScreenThePanesFitTheWindow) {
    someWriting();
    // Each row is a screen width and the column expected on it. At 1024 the window is 1024 - 20 =
    // 1004 wide and the column shrinks to 711. From 1280 up the column keeps its full width.
    struct Case {
        double across;
        double column;
    } cases[] = {{1024, 711}, {1280, PaneViews::kColumn}, {1366, PaneViews::kColumn}};
    for (const Case& c : cases) {
        // The screen has to be set before the window is created, because the window and its panes
        // take their widths from it.
        desktop.setScreens({{{0, 0, c.across, 768}, {0, 0, c.across, 768}}});
        auto window = MainWindow::create();
        // Kept in a variable of its own so that the profile card's parts can be reached after the
        // window has been given the pane.
        auto overview = std::make_shared<OverviewPane>();
        window->setPane(Tab::overview, overview);
        for (Tab tab : {Tab::overview, Tab::insights}) {
            window->show(tab);
            ASSERT_NE(window->window(), nullptr);
            render::layOut(*window->window());
            // The window is as wide as the screen allows less 20, but no wider than its design.
            EXPECT_EQ(window->window()->width(), std::min(c.across - 20, MainWindow::kWidth));
            EXPECT_EQ(PaneViews::columnWidth(), c.column);
            EXPECT_EQ(render::RenderCheck::widgetFaults(*window->window()), std::vector<std::string>{})
                << c.across << ", " << title(tab);
            // Only the Overview has the profile card, so the caption checks don't apply to
            // Insights.
            if (tab != Tab::overview) continue;
            // The profile card's caption, in its longest forms, stands whole inside the card.
            auto* note = overview->parts().profileNote;
            QWidget* card = overview->parts().profileCard;
            for (const char* caption : {"Updates in 10 rewrites", "Full profile on your next rewrite"}) {
                // Written straight into the label, because the seeded memory gives a shorter
                // caption than these two. The layout has to run again before its geometry is read.
                note->setFullText(caption);
                render::layOut(*window->window());
                const QRect r(note->mapTo(card, QPoint(0, 0)), note->size());
                // U+2026 is the ellipsis, so finding it would mean the caption had been shortened
                // to fit.
                EXPECT_FALSE(note->text().contains(QChar(0x2026))) << c.across << ": " << caption;
                EXPECT_EQ(note->text().simplified(), QString(caption)) << c.across;
                // Keeps at least 20 points clear between the caption and the card's right edge.
                EXPECT_LE(r.right(), card->width() - 20) << c.across << ": " << caption;
                EXPECT_GE(note->width(), note->sizeHint().width()) << c.across << ": " << caption;
            }
        }
    }
    // The column width is shared by the panes and was last set for the screens above. It goes back
    // to the design's value for the tests that follow.
    PaneViews::setColumnWidth(PaneViews::kColumn);
}

// An idle window should cost next to no painting. The test lets the arrival animations finish,
// then records paint events for ten seconds and requires each painted rectangle to lie within the
// mascot's own.
TEST_F(OverviewPaneTest, AnUntouchedWindowRepaintsOnlyTheSidebarCardsMascot) {
    someWriting();
    auto window = MainWindow::create();
    window->setPane(Tab::overview, std::make_shared<OverviewPane>());
    window->show(Tab::overview);
    QWidget* top = window->window();
    ASSERT_NE(top, nullptr);
    const auto frames = [&](double seconds) {
        // Moves the clock by one mascot frame at a time and lets Qt deliver the paints in between.
        // A single long step would merge many frames into one.
        for (double t = 0; t < seconds; t += kit::MascotView::kFrameInterval) {
            step(kit::MascotView::kFrameInterval);
            QCoreApplication::processEvents();
        }
    };
    frames(4);  // past the arrival, the count-ups and the greetings' nods
    // No frame animation may still be running once the arrival is over; otherwise the paints
    // recorded below would include its frames.
    EXPECT_FALSE(kit::FrameDriver::isRunning());

    // Every paint over the next ten seconds, in the window's coordinates.
    struct PaintWatch final : QObject {
        QWidget* top = nullptr;
        std::vector<std::pair<QRect, std::string>> painted;
        // Installed on the application, so it sees events for widgets of other windows too, and
        // the window() test leaves those out. Returning false lets each event go on to its widget,
        // so watching doesn't change what is painted.
        bool eventFilter(QObject* o, QEvent* e) override {
            auto* w = qobject_cast<QWidget*>(o);
            if (e->type() == QEvent::Paint && w && w->window() == top)
                painted.emplace_back(static_cast<QPaintEvent*>(e)->rect().translated(w->mapTo(top, QPoint())),
                                     w->metaObject()->className());
            return false;
        }
    } watch;
    watch.top = top;
    qApp->installEventFilter(&watch);
    frames(10);
    qApp->removeEventFilter(&watch);

    const kit::MascotView& mascot = top->findChild<Sidebar*>()->daily()->character();
    const QRect allowed(mascot.mapTo(top, QPoint()), mascot.size());
    // Without this check a window that painted nothing at all would pass the loop below.
    EXPECT_FALSE(watch.painted.empty()) << "the card breathes and fidgets";
    for (const auto& [rect, what] : watch.painted) EXPECT_TRUE(allowed.contains(rect)) << what;
}

// The sender given to the pane returns an empty optional, which counts as success. The first send
// finishes after the text was edited, so the box must keep the edit. The second finishes with the
// text unchanged, so the box is emptied.
TEST_F(OverviewPaneTest, TheFeedbackBoxKeepsWhatIsTypedDuringASend) {
    OverviewPane pane([](const std::string&, const std::string&) { return std::optional<std::string>(); });
    pane.view();
    const auto& p = pane.parts();
    EXPECT_FALSE(p.feedbackButton->isEnabled());
    EXPECT_FALSE(p.feedbackGhost->isHidden());
    // Spaces count as text for the placeholder, which goes away, but not for the button, which
    // stays disabled.
    p.feedbackBox->setPlainText("   ");
    EXPECT_TRUE(p.feedbackGhost->isHidden());
    EXPECT_FALSE(p.feedbackButton->isEnabled());
    p.feedbackBox->setPlainText("The pill covers my caret");
    EXPECT_TRUE(p.feedbackButton->isEnabled());
    p.feedbackButton->click();
    EXPECT_EQ(p.feedbackStatus->fullText(), "Sending…");
    // Edits the box while the first message is still on its way.
    p.feedbackBox->setPlainText("The pill covers my caret in Geary");
    ASSERT_TRUE(env.runUntil([&] { return pane.feedback().status() != Overview::kSending; }, seconds(5)));
    EXPECT_EQ(p.feedbackBox->toPlainText(), "The pill covers my caret in Geary");
    EXPECT_TRUE(p.feedbackButton->isEnabled());

    p.feedbackButton->click();
    ASSERT_TRUE(env.runUntil([&] { return pane.feedback().status() != Overview::kSending; }, seconds(5)));
    EXPECT_EQ(p.feedbackBox->toPlainText(), "");
    EXPECT_FALSE(p.feedbackGhost->isHidden());
    EXPECT_EQ(p.feedbackStatus->fullText(), "Sent. Thank you.");
    EXPECT_FALSE(p.feedbackStatus->isHidden());
}

// The contrast of text over every filled surface of the pane, read from the renders: the surface
// where nothing is drawn on it, and the strongest pixel of a label standing on it.
struct Surface {
    // More than a label for messages: when floor is 0, the word "secondary" in the name selects
    // the lower limit.
    std::string name;
    QWidget* area;   // the filled view
    QWidget* text;   // a label on it
    double floor = 0;  // the least contrast; 0: 4.5, or 3 for secondary text
};

// Takes the rectangle in points and the image at two pixels a point, hence the doubling.
// Antialiasing blends a glyph's edges into the background, so the pixel with the highest contrast
// is the nearest to the true ink. If nothing is drawn there, the background itself comes back, its
// contrast is 1, and the caller's check fails.
QColor strongest(const QImage& image, const QRect& rect, const QColor& background) {
    QColor best = background;
    double bestContrast = 1;
    for (int y = rect.top() * 2; y < rect.bottom() * 2; ++y)
        for (int x = rect.left() * 2; x < rect.right() * 2; ++x) {
            // A label may reach past the picture's edge, and pixelColor() must not be asked for a
            // pixel outside the image.
            if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) continue;
            const QColor c = image.pixelColor(x, y);
            const double k = contrast(c, background);
            if (k > bestContrast) {
                bestContrast = k;
                best = c;
            }
        }
    return best;
}

TEST_F(OverviewPaneTest, RendersInBothAppearancesWithReadableCards) {
    someWriting();
    kit::Charts::setStill(true);
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(a == Appearance::dark ? "dark" : "light");
        kit::Theme::setApplication(a);
        // Built anew in each pass, after the appearance is set, so no colour is carried over from
        // the other one.
        OverviewPane pane;
        QWidget* view = pane.view();
        const QImage image = render(*view, a, "overview");
        ASSERT_FALSE(image.isNull());
        // The 1020-point view at two pixels a point.
        EXPECT_EQ(image.width(), 2040);
        const auto& p = pane.parts();
        // The first label that has text and isn't hidden. It may return null, which the assertion
        // in the loop below reports under the surface's name.
        auto titleOf = [](QWidget* card) -> QWidget* {
            for (auto* l : card->findChildren<QLabel*>())
                if (!l->text().isEmpty() && !l->isHidden()) return l;
            return nullptr;
        };
        QWidget* modelCard = p.modelNote->parentWidget();
        const std::vector<Surface> surfaces = {
            {"challenges card (accent)", p.challengeCard, titleOf(p.challengeBox)},
            {"model card", modelCard, titleOf(modelCard)},
            {"model note (secondary)", modelCard, p.modelNote},
            {"week tile", p.tiles[0], p.weekCount},
            {"average tile (secondary)", p.tiles[1], p.avgSentence},
            {"profile card", p.profileCard, p.totalRewrites},
            {"profile card (secondary)", p.profileCard, p.totalWordsLabel},
            {"feedback box (secondary)", p.feedbackFrame, p.feedbackGhost},
        };
        // The challenges' tiles: their titles and hints carry meaning, at 4.5:1.
        std::vector<Surface> all = surfaces;
        // Tiles are searched at any depth inside the box, and each wrapping label on one becomes
        // an entry with its own limit of 4.5.
        for (auto* tile : p.challengeBox->findChildren<kit::LayerView*>())
            for (auto* words : tile->findChildren<kit::WrappingLabel*>())
                all.push_back({"challenge item \"" + words->fullText().toStdString() + "\"", tile, words, 4.5});
        // Guards against a search that finds nothing: at least four labels have to be added to the
        // fixed list.
        EXPECT_GT(all.size(), surfaces.size() + 3) << "the challenge tiles' words";
        // The card's close mark is a control a user must see: 3:1.
        QWidget* close = nullptr;
        for (auto* b : p.challengeCard->findChildren<QToolButton*>())
            if (b->accessibleName() == "Close") close = b;
        // If no button is named "Close", the pointer is null and the assertion below fails for
        // this entry.
        all.push_back({"challenges' close mark", p.challengeCard, close, 3.0});
        for (const auto& s : all) {
            ASSERT_TRUE(s.area && s.text) << s.name;
            // The surface's colour is sampled 14 points right of this corner and 4 points above
            // the surface's bottom edge. For a card 100 points high that is 96 points down.
            const QPoint corner = s.area->mapTo(view, QPoint(0, 0));
            const QRect textRect(s.text->mapTo(view, QPoint(0, 0)), s.text->size());
            // The surface's own colour: inside its edge, beside the top-left corner's rounding.
            const QColor surface = kit::testing::pixelAt(image, corner.x() + 14, corner.y() + s.area->height() - 4);
            const QColor ink = strongest(image, textRect, surface);
            const double ratio = contrast(ink, surface);
            // The printed ratio is rounded to one decimal, while the check uses the exact one. A
            // contrast of 4.46 prints as 4.5 and still fails a limit of 4.5.
            std::cout << (a == Appearance::dark ? "dark " : "light ") << s.name << ": surface " << surface.name().toStdString()
                      << ", text " << ink.name().toStdString() << ", contrast " << std::round(ratio * 10) / 10 << "\n";
            // An explicit floor wins. Otherwise the name decides: "week tile" needs 4.5, and
            // "average tile (secondary)" needs 3.
            const double floor = s.floor > 0 ? s.floor : s.name.find("secondary") == std::string::npos ? 4.5 : 3.0;
            EXPECT_GE(ratio, floor) << s.name;
        }
    }
}

}  // namespace
}  // namespace scrivlet::windows
