// The Insights pane's view on the fixture desktop: the empty texts, the places card with its rest
// row and the rest row's window, the bars, the day tip, playing the figures, and the renders in
// both appearances.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <ctime>
#include <fstream>

#include "../KitTestSupport.h"
#include "core/account/Stats.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryStore.h"
#include "core/text/Dates.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/CountUpLabel.h"
#include "desktop/kit/DonutChart.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/InsightsCharts.h"
#include "desktop/windows/InsightsPane.h"
#include "platform/fixture/FixtureDesktop.h"
#include "support/TempDir.h"

namespace scrivlet::windows {
namespace {

using namespace std::chrono;
using kit::Appearance;

// The event goes straight to the widget through sendEvent, so its handler has run by the time this
// returns and the real pointer plays no part. Both positions lie 4 points inside the widget's
// corner.
void hover(QWidget* w) {
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), w->mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(w, &enter);
}
// Hovering another widget sends no leave to the first, so a test that needs one calls this itself.
void unhover(QWidget* w) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

// The texts of the labels in a row of the places card, in order.
QStringList rowTexts(QWidget* row) {
    QStringList out;
    // Only direct children count: a label nested inside another child of the row would not appear
    // in the list.
    for (auto* l : row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) out << l->text();
    return out;
}

class InsightsPaneTest : public kit::testing::KitTest {
protected:
    // TZ is set in the initialiser list and tzset() then makes the C library read it, before any
    // day key is computed. The fixed clock keeps "today" on one date, and the US locale gives
    // figures such as "1,000" their comma. No memory.json has been written in the folder yet, so a
    // test starts without learnt memory unless it calls someMemory().
    InsightsPaneTest() : zone_("TZ", "UTC"), desktop(env.clockPtr()) {
        tzset();
        env.clock().setNow(*text::parseIso8601("2026-10-25T15:00:00Z"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Memory::setFileOverride((dir / "memory.json").string());
        desktop.install();
    }
    // These settings are process-wide and would leak into the next test. The body runs before the
    // members are destroyed, so the memory override is dropped while the temporary folder still
    // exists.
    ~InsightsPaneTest() override {
        DayColumn::removeTip();
        Stats::setPreview(std::nullopt);
        Memory::setFileOverride(std::nullopt);
        kit::Motion::setReduced(false);
        QLocale::setDefault(QLocale::c());
        tzset();
    }
    // The rewrites total is the sum of the app counts, so shares on the places card are taken of
    // it. The day counts are fixed and independent: {"A", 1} gives a total of 1 while the days
    // hold 41. The map is moved only at the end, after the loop has read it.
    Stats::Snapshot figuresWith(std::map<std::string, long long> apps) {
        Stats::Snapshot f;
        for (const auto& [app, n] : apps) f.rewrites += n;
        f.days[Stats::key(env.clock().now())] = 1;
        // Two days back is index 11 of the 14 bars, with today at 13. Yesterday gets no entry,
        // which gives the tests an empty day. In UTC a day has 24 hours throughout, so the
        // subtraction lands on the intended date.
        f.days[Stats::key(env.clock().now() - hours(24) * 2)] = 40;
        f.draftWords = 1000;
        f.resultWords = 1200;
        f.apps = std::move(apps);
        return f;
    }
    // Call this before the pane's view is built. The stream is a temporary, so the file is flushed
    // and closed at the end of its statement, before the override is set again.
    void someMemory() {
        Memory::Store store;
        store.changeTally = {{"cut filler", 10}, {"fixed a typo", 5}};
        store.tones = {{"Outlook", {{"5", 12}}}, {"Firefox › notion.so", {{"1", 3}}}};
        std::ofstream(dir / "memory.json") << Memory::encodeStore(store);
        Memory::setFileOverride((dir / "memory.json").string());
    }

    // Members are built in this order and destroyed in reverse, so the time zone is in place
    // before the desktop exists and outlasts it.
    scrivlet::testing::ScopedEnv zone_;
    platform::fixture::ScopedDefaultsStore defaults;
    platform::fixture::FixtureDesktop desktop;
    scrivlet::testing::TempDir dir;
};

TEST_F(InsightsPaneTest, WithoutFiguresEveryCardShowsItsEmptyText) {
    InsightsPane pane;
    pane.refresh();
    // A refresh before the first view() must not build anything; the view is made on demand and
    // the same widget is returned afterwards.
    EXPECT_FALSE(pane.isBuilt());
    QWidget* view = pane.view();
    EXPECT_EQ(pane.view(), view);
    EXPECT_EQ(view->width(), 1020);
    const auto& p = pane.parts();
    using V = std::vector<std::string>;
    EXPECT_EQ(InsightsPane::texts(p.activity), V{"No rewrites in the last 14 days. This fills in as you use it."});
    EXPECT_EQ(InsightsPane::texts(p.shape), V{"Nothing yet. Double-tap right Ctrl in anything you are typing."});
    EXPECT_EQ(InsightsPane::texts(p.places), V{"Nothing yet. Rewrite somewhere and this fills in."});
    EXPECT_EQ(InsightsPane::texts(p.fixes), V{"Nothing repeated often enough to be worth naming yet."});
    EXPECT_EQ(InsightsPane::texts(p.tones),
              V{"None yet. Press 1 to 3 on the panel to set the register for an app, and the one you keep choosing shows up "
                "here."});
    // Without figures there are no chart objects at all, so code using either pointer has to allow
    // for null, as playFigures() must just below.
    EXPECT_EQ(pane.dayChart(), nullptr);
    EXPECT_EQ(pane.donut(), nullptr);
    pane.playFigures();  // nothing to play
}

TEST_F(InsightsPaneTest, FivePlacesArePlainRowsAndSevenAddEverythingElseWithItsWindow) {
    // The preview is set before view(), because that is when the cards are filled.
    Stats::setPreview(figuresWith({{"A", 9}, {"B", 8}, {"C", 7}, {"D", 6}, {"E", 5}}));
    InsightsPane pane;
    pane.view();
    EXPECT_EQ(pane.parts().placeRows.size(), 5u);
    EXPECT_EQ(pane.parts().restRow, nullptr);
    EXPECT_EQ(pane.donut()->slices().size(), 5u);

    Stats::setPreview(figuresWith({{"A", 9}, {"B", 8}, {"C", 7}, {"D", 6}, {"E", 5}, {"F", 3}, {"Firefox › chatgpt.com", 2}}));
    // The view already exists here, so this refresh has to refill its cards. The parts are fetched
    // again afterwards, for the new rows.
    pane.refresh();
    const auto& p = pane.parts();
    ASSERT_EQ(p.placeRows.size(), 6u);
    ASSERT_NE(p.restRow, nullptr);
    EXPECT_EQ(p.placeRows.back(), p.restRow);
    // The first five places hold 35 of the 40 rewrites, leaving 3 + 2 = 5. That is 12.5%, and the
    // half rounds up to 13%.
    EXPECT_EQ(rowTexts(p.restRow), (QStringList{"Everything else", "13%", "5"}));  // 5 of 40
    EXPECT_EQ(p.placesTotal->value(), 40);
    EXPECT_EQ(p.placesTotal->text(), "40");

    hover(p.restRow);
    RestPopover* pop = p.restRow->popover();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(pop->isVisible());
    EXPECT_TRUE(pop->isWindow());
    EXPECT_EQ(pop->windowType(), Qt::Tool);  // not a popup: the row still sees the pointer leave
    EXPECT_TRUE(pop->windowFlags() & Qt::FramelessWindowHint);
    // Shares are of the whole 40, not of the rest row's 5: 3 of 40 is 7.5%, shown as 8%, and 2 of
    // 40 is 5%. The site stands without its browser.
    EXPECT_EQ(pop->lines(), (QStringList{"F  8%  ·  3", "chatgpt.com  5%  ·  2"}));
    unhover(p.restRow);
    EXPECT_EQ(p.restRow->popover(), nullptr);
    // The row has already let go of the window, yet it is still read here, so closing must hide it
    // at once and leave its deletion for later.
    EXPECT_FALSE(pop->isVisible());

    // A click elsewhere closes it too.
    hover(p.restRow);
    pop = p.restRow->popover();
    ASSERT_NE(pop, nullptr);
    // The press is delivered to another row, so the popover never receives it as its own event.
    // What marks it as outside is the global position, 50 points beyond the window's corner both
    // ways.
    const QPoint outside = pop->geometry().bottomRight() + QPoint(50, 50);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(outside), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.placeRows.front(), &press);
    EXPECT_FALSE(pop->isVisible());
}

TEST_F(InsightsPaneTest, TwelvePlacesShareOneTotalAndTheDonutCloses) {
    // The first five sum to 137 and the other seven to 63, 200 in all. Each share ends in a half,
    // such as 41 of 200 = 20.5%, and rounds up by itself, so the printed percentages add to 103.
    Stats::setPreview(figuresWith({{"A", 41}, {"B", 33}, {"C", 25}, {"D", 21}, {"E", 17}, {"F", 15}, {"G", 13}, {"H", 11},
                                   {"I", 9}, {"J", 7}, {"K", 5}, {"L", 3}}));
    InsightsPane pane;
    pane.view();
    const auto& p = pane.parts();
    ASSERT_EQ(p.placeRows.size(), 6u);
    const char* percents[] = {"21%", "17%", "13%", "11%", "9%", "32%"};
    // value(1) yields an empty string when a row has too few labels, so a broken row fails the
    // comparison instead of reading out of range.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(rowTexts(p.placeRows[i]).value(1), percents[i]) << i;
    EXPECT_EQ(rowTexts(p.restRow), (QStringList{"Everything else", "32%", "63"}));
    ASSERT_EQ(pane.donut()->slices().size(), 6u);
    EXPECT_NEAR(pane.donut()->slices().back().end, 1.0, 1e-12);
    // A slice's end is cumulative: the fifth ends at 137/200 and the sixth at 1. The donut uses
    // exact shares, not the rounded percentages, or it would not close.
    EXPECT_NEAR(pane.donut()->slices()[5].end - pane.donut()->slices()[4].end, 63.0 / 200.0, 1e-12);
    hover(p.restRow);
    ASSERT_NE(p.restRow->popover(), nullptr);
    EXPECT_EQ(p.restRow->popover()->lines().size(), 7);
}

TEST_F(InsightsPaneTest, BarsFollowTheirFigures) {
    Stats::setPreview(figuresWith({{"Firefox › chatgpt.com", 3}}));
    someMemory();
    InsightsPane pane;
    pane.view();
    const auto& p = pane.parts();
    // A day of 1 under a peak of 40.
    ASSERT_NE(pane.dayChart(), nullptr);
    ASSERT_EQ(pane.dayChart()->bars().size(), 14u);
    // In proportion, 1 of 40 on a bar of 78 would be 1.95, less than the 2 an empty day gets. A
    // day with any rewrites is therefore held at 4, so it still looks different from none.
    EXPECT_DOUBLE_EQ(pane.dayChart()->bars()[13]->barHeight(), 4);
    EXPECT_DOUBLE_EQ(pane.dayChart()->bars()[11]->barHeight(), 78);
    EXPECT_DOUBLE_EQ(pane.dayChart()->bars()[12]->barHeight(), 2);
    // Typed 1,000 against 1,200: the first bar five sixths of its track, the second full.
    ASSERT_EQ(p.splitBars.size(), 2u);
    // The larger of the two figures sets the scale: 1,000 / 1,200 × 300 = 250.
    EXPECT_DOUBLE_EQ(p.splitBars[0]->track()->fillWidth(), 250);
    EXPECT_DOUBLE_EQ(p.splitBars[1]->track()->fillWidth(), 300);
    EXPECT_EQ(p.splitBars[0]->value()->text(), "1,000 words");
    EXPECT_EQ(p.splitBars[1]->value()->text(), "1,200 words");
    // Fixes of 10 and 5: full and half.
    std::vector<BarRow*> fixes;
    // The dynamic_cast picks the bars by their C++ type and passes over the card's other children,
    // whether or not BarRow has a meta-object of its own.
    for (auto* w : p.fixes->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* bar = dynamic_cast<BarRow*>(w)) fixes.push_back(bar);
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_DOUBLE_EQ(fixes[0]->track()->fillWidth(), 230);
    EXPECT_DOUBLE_EQ(fixes[1]->track()->fillWidth(), 115);
    // The site names the place; the tones card names the whole label when there is no icon.
    EXPECT_EQ(rowTexts(p.placeRows[0]), (QStringList{"chatgpt.com", "100%", "3"}));
    const auto tones = InsightsPane::texts(p.tones);
    // Two texts for each app, its name and then its register, with the more frequent choice first:
    // 12 before 3.
    ASSERT_EQ(tones.size(), 4u);
    EXPECT_EQ(tones[0], "Outlook");
    EXPECT_EQ(tones[1], "Formal · 12 times");
    EXPECT_EQ(tones[3], "Casual · 3 times");
    const auto toneRows = p.tones->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(toneRows.size(), 2);
    EXPECT_EQ(toneRows[1]->toolTip(), "Firefox › notion.so");  // whole, where the 92-point name may be cut short
}

// Each card takes the focus from Tab and reads to a screen reader as a chart named by its title,
// its figures in words: every day's date and count, which a mouse gets by hovering.
TEST_F(InsightsPaneTest, EachCardIsAStopThatSaysItsFigures) {
    Stats::setPreview(figuresWith({{"Firefox › chatgpt.com", 3}}));
    someMemory();
    InsightsPane pane;
    pane.view();
    const auto& p = pane.parts();
    ASSERT_EQ(p.cards.size(), 5u);
    // Filled in card order, so the indexes below mean activity, shape, places, fixes and tones.
    std::vector<QString> said;
    for (QWidget* card : p.cards) {
        EXPECT_TRUE(card->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(card);
        EXPECT_EQ(i->role(), QAccessible::Chart);
        EXPECT_FALSE(i->text(QAccessible::Name).isEmpty());
        said.push_back(i->text(QAccessible::Description));
    }
    ASSERT_NE(pane.dayChart(), nullptr);
    // Days without rewrites are included: their captions must be in the description too.
    for (const auto* column : pane.dayChart()->columns())
        EXPECT_TRUE(said[0].contains(QString::fromStdString(column->caption()))) << column->caption();
    EXPECT_TRUE(said[1].contains("You typed 1,000 words")) << said[1].toStdString();
    EXPECT_TRUE(said[2].contains("chatgpt.com: 100%, 3")) << said[2].toStdString();
    EXPECT_TRUE(said[3].contains("10")) << said[3].toStdString();
    EXPECT_TRUE(said[4].contains("Outlook: Formal · 12 times")) << said[4].toStdString();
}

TEST_F(InsightsPaneTest, PlayingAnimatesOnlyWhenMotionIsAllowed) {
    Stats::setPreview(figuresWith({{"A", 2}, {"B", 1}}));
    struct Case {
        bool still, reduced, animates;
    } cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    // A new pane for each case keeps an animation from one out of the next, and both switches are
    // set before it is built.
    for (const auto& c : cases) {
        kit::Charts::setStill(c.still);
        kit::Motion::setReduced(c.reduced);
        InsightsPane pane;
        pane.view();
        pane.playFigures();
        // The first bar is a day without rewrites, so even an empty day's bar is given its growth.
        EXPECT_EQ(pane.dayChart()->bars().front()->animations().has(DayChart::kGrowKey), c.animates);
        // No time passes after playFigures(), so an animated stroke is still short of its slice's
        // end, while a still one is already there.
        EXPECT_EQ(pane.donut()->strokeEnd(0) < pane.donut()->slices()[0].end, c.animates);
    }
}

TEST_F(InsightsPaneTest, TheDayTipSitsOverItsColumnAndGoesOnScroll) {
    struct Case {
        QRect column;
        QPoint origin;
    } cases[] = {
        {QRect(400, 100, 66, 100), QPoint(383, 54)},  // centred, 6 above
        {QRect(0, 100, 66, 100), QPoint(6, 54)},      // kept 6 from the left
        {QRect(950, 100, 66, 100), QPoint(914, 54)},  // kept 6 from the right of 1020
    };
    // Worked for the first case: x is 400 + 33 - 50 = 383 and y is 100 - 40 - 6 = 54. The second
    // would start at -17 and is held at 6; the third at 933 and is held at 1020 - 100 - 6 = 914.
    for (const auto& c : cases) EXPECT_EQ(DayColumn::tipOrigin(c.column, QSize(100, 40), 1020), c.origin);

    Stats::setPreview(figuresWith({{"A", 1}}));
    InsightsPane pane;
    QScrollArea area;
    // The scroll area takes ownership of the view. Being declared after the pane it is destroyed
    // first, so the pane's destructor runs when its view is already gone.
    area.setWidget(pane.view());
    area.resize(1036, 500);
    render::layOut(area);
    DayColumn* yesterday = pane.dayChart()->columns()[12];
    hover(yesterday);
    ASSERT_NE(DayColumn::shown(), nullptr);
    EXPECT_EQ(DayColumn::shown()->text(), "Yesterday · no rewrites");
    // Unlike the rest row's popover, the tip is a child of the view and no window, so it is drawn
    // along with the view.
    EXPECT_EQ(DayColumn::shown()->parentWidget(), pane.view());
    DayColumn* today = pane.dayChart()->columns()[13];
    // Yesterday's column was sent no leave, so the one shared tip has to be replaced by the new
    // column's.
    hover(today);
    EXPECT_EQ(DayColumn::shown()->text(), "Today · 1 rewrite");
    // The area is kept low enough for the view to scroll. If everything fitted, the bar would
    // clamp this to 0, nothing would move and the tip would stay.
    area.verticalScrollBar()->setValue(40);
    EXPECT_EQ(DayColumn::shown(), nullptr);
    hover(today);
    unhover(today);
    EXPECT_EQ(DayColumn::shown(), nullptr);
}

TEST_F(InsightsPaneTest, RendersInBothAppearances) {
    // Eight places, so the card has the rest row that is hovered further down.
    auto f = figuresWith({{"Outlook", 41}, {"Slack", 33}, {"Firefox › chatgpt.com", 25}, {"Mail", 21}, {"Notion", 17},
                          {"Teams", 15}, {"Geary", 13}, {"Zed", 11}});
    // A fixed, uneven spread from 0 to 10: one day back gives 7, three give 10 and eleven give 0.
    // It overwrites the 40 of two days ago with 3, while today keeps its 1.
    for (int d = 1; d < 14; ++d) f.days[Stats::key(env.clock().now() - hours(24) * d)] = (d * 7) % 11;
    Stats::setPreview(f);
    someMemory();
    // With charts still, playFigures() leaves bars and donut at their final size, so the image
    // does not catch them half grown.
    kit::Charts::setStill(true);
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        kit::Theme::setApplication(a);
        InsightsPane pane;
        QWidget* view = pane.renderForReview();
        pane.playFigures();
        const QImage image = render(*view, a, a == Appearance::dark ? "insights-dark" : "insights-light");
        ASSERT_FALSE(image.isNull());
        // The view is 1020 points wide and rendered at two pixels to the point; the positions
        // sampled below are in points.
        EXPECT_EQ(image.width(), 2040);
        // Today's bar is drawn in the accent at full height of its count.
        DayBar* bar = pane.dayChart()->bars().back();
        // Sampled 2 points above the bottom, because today's bar is short and a point higher up
        // could miss it.
        const QPoint foot = bar->mapTo(view, QPoint(bar->width() / 2, bar->height() - 2));
        EXPECT_TRUE(kit::testing::colorNear(kit::testing::pixelAt(image, foot.x(), foot.y()), bar->color(), 12));
        // The days' letters are read: their strongest pixel stands at 4.5:1 on the card beside them.
        for (DayColumn* column : pane.dayChart()->columns()) {
            QLabel* letter = column->letter();
            const QRect r(letter->mapTo(view, QPoint(0, 0)), letter->size());
            const QColor ground = kit::testing::pixelAt(image, r.left() - 1, r.center().y());
            // 1 is the contrast of a colour with itself, the lowest there is. The strongest pixel
            // is taken because the smoothed edges of a letter blend into the card.
            double best = 1;
            // Half-point steps visit every pixel of the doubled image.
            for (double y = r.top(); y < r.bottom(); y += 0.5)
                for (double x = r.left(); x < r.right(); x += 0.5)
                    best = std::max(best, kit::testing::contrast(kit::testing::pixelAt(image, x, y), ground));
            EXPECT_GE(best, 4.5) << letter->text().toStdString() << (a == Appearance::dark ? " dark" : " light");
        }

        // A day's tip over its column, and the list of the places under "Everything else".
        hover(pane.dayChart()->columns()[10]);
        ASSERT_NE(DayColumn::shown(), nullptr);
        EXPECT_EQ(DayColumn::shown()->parentWidget(), view);
        render(*view, a, "tip", view->size());
        hover(pane.parts().restRow);
        ASSERT_NE(pane.parts().restRow->popover(), nullptr);
        // The popover is a window of its own and is not part of the view's picture, so it is
        // rendered separately.
        render(*pane.parts().restRow->popover(), a, "rest");
        unhover(pane.parts().restRow);
    }
}

}  // namespace
}  // namespace scrivlet::windows
