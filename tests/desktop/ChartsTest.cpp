// The figures: count-up numbers, bar sparkline scales and tips, donut slices, the progress line,
// the week strip, tiles, captions and the captioned bar.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "KitTestSupport.h"
#include "desktop/kit/BarSpark.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/CountUpLabel.h"
#include "desktop/kit/DonutChart.h"
#include "desktop/kit/ProgressLine.h"
#include "desktop/kit/StreakWeek.h"
#include "desktop/kit/UsageBar.h"
#include "desktop/render/RenderHarness.h"

namespace scrivlet::kit {
namespace {

using testing::colorNear;
using testing::KitTest;
using testing::pixelAt;

class Charts : public KitTest {
protected:
    Charts() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~Charts() override {
        QLocale::setDefault(QLocale::c());
        kit::Charts::setGrouping({});
    }
};

TEST_F(Charts, NumbersAreGroupedInTheLocale) {
    EXPECT_EQ(kit::Charts::grouped(1234), "1,234");
    EXPECT_EQ(kit::Charts::grouped(-5), "-5");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(kit::Charts::grouped(1234567), "1.234.567");
    kit::Charts::setGrouping([](long long n) { return "#" + std::to_string(n); });
    EXPECT_EQ(kit::Charts::grouped(7), "#7") << "an installed formatter wins";
}

TEST_F(Charts, CountUpCountsToTheGroupedValueInEightTenths) {
    CountUpLabel label(26, Weight::semibold, false);
    label.setValue(1234);
    EXPECT_EQ(label.text(), "1,234") << "setting the value shows it at once";
    label.play();
    EXPECT_EQ(label.text(), "0");
    step(0.2 + 1e-6);  // just after the frame at 0.2 s
    // 1 − (1 − 0.25)³ of the way, rounded.
    EXPECT_EQ(label.text().toStdString(), kit::Charts::grouped(std::llround((1 - std::pow(0.75, 3)) * 1234)));
    step(0.6 + CountUpLabel::kFrameInterval);
    EXPECT_EQ(label.text(), "1,234");
    EXPECT_FALSE(label.isCounting()) << "the count stops at its value";
}

TEST_F(Charts, PlayingAgainRestartsTheCount) {
    CountUpLabel label(20, Weight::regular, true);
    label.setValue(100);
    label.play();
    step(0.5);
    label.play();
    EXPECT_EQ(label.text(), "0");
    EXPECT_EQ(env.queue().timerCount(), 1u) << "the first count's timer is gone";
}

TEST_F(Charts, SmallValuesStillFiguresAndReducedMotionShowAtOnce) {
    struct Row {
        long long value;
        bool still;
        bool reduced;
    };
    for (const Row& r : {Row{0, false, false}, Row{-3, false, false}, Row{50, true, false}, Row{50, false, true}}) {
        kit::Charts::setStill(r.still);
        Motion::setReduced(r.reduced);
        CountUpLabel label(20, Weight::regular, false);
        label.setValue(r.value);
        label.play();
        EXPECT_FALSE(label.isCounting()) << r.value;
        EXPECT_EQ(label.text().toStdString(), kit::Charts::grouped(r.value));
    }
}

TEST_F(Charts, SparklineScales) {
    struct Row {
        std::vector<long long> values;
        std::vector<double> heights;
    };
    const Row table[] = {
        {{0, 0, 0}, {3, 3, 3}},       // all zero: the 3-point floor
        {{1, 1}, {40, 40}},           // a peak of 1 is full height
        {{2, 4, 1}, {20, 40, 10}},
        {{0, 100}, {3, 40}},
    };
    for (const Row& r : table) {
        BarSpark spark(r.values, 8, 4, 40);
        EXPECT_EQ(spark.heights(), r.heights);
        EXPECT_EQ(spark.width(), static_cast<int>(r.values.size() * 8 + (r.values.size() - 1) * 4));
        EXPECT_EQ(spark.height(), 40);
    }
}

TEST_F(Charts, SparklineColours) {
    BarSpark spark({0, 2, 5}, 8, 4, 40);
    EXPECT_NEAR(spark.colors()[0].alphaF(), 0.1, 0.003) << "an empty day is faint";
    EXPECT_EQ(spark.colors()[0].rgb(), SystemColor::label().resolve(Appearance::light).rgb());
    EXPECT_NEAR(spark.colors()[1].alphaF(), 0.45, 0.003);
    EXPECT_EQ(spark.colors()[2], Brand::marigold()) << "the last bar is highlighted";
    spark.setHighlightLast(false);
    spark.set({0, 2, 5});
    EXPECT_EQ(spark.colors()[2], spark.colors()[1]);
    spark.set({3, 0});
    EXPECT_NEAR(spark.colors()[1].alphaF(), 0.1, 0.003) << "a last bar of 0 is not highlighted";
}

TEST_F(Charts, SparklineBarsGrowOneAfterAnother) {
    BarSpark spark({4, 4}, 8, 4, 40);
    spark.play();
    EXPECT_EQ(spark.barRect(0).height(), 0);
    EXPECT_EQ(spark.barRect(1).height(), 0) << "the second bar waits at 0 for its turn";
    step(0.04);
    EXPECT_GT(spark.barRect(0).height(), 0);
    EXPECT_EQ(spark.barRect(1).height(), 0);
    step(0.6);
    EXPECT_EQ(spark.barRect(0), QRectF(0, 0, 8, 40)) << "standing on the bottom edge";
    EXPECT_EQ(spark.barRect(1), QRectF(12, 0, 8, 40));
}

TEST_F(Charts, SparklineTipsFollowThePointer) {
    QScrollArea area;
    auto* content = new QWidget;
    auto* spark = new BarSpark({1, 2, 3}, 10, 5, 30, content);
    spark->move(40, 60);
    content->resize(300, 600);
    area.setWidget(content);
    area.resize(200, 200);
    area.show();
    spark->setLabels({"1 rewrite", "2 rewrites", "3 rewrites", "an extra tip with no bar"});
    EXPECT_EQ(spark->barAt(14.9), std::optional<std::size_t>(0)) << "a bar's slot includes the gap after it";
    EXPECT_EQ(spark->barAt(15), std::optional<std::size_t>(1));
    EXPECT_EQ(spark->barAt(100), std::nullopt);

    auto move = [&](double x) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, 5), spark->mapToGlobal(QPointF(x, 5)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(spark, &e);
    };
    move(20);
    ASSERT_NE(spark->tip(), nullptr);
    EXPECT_EQ(spark->tip()->parentWidget(), spark->window());
    const QRect tip = spark->tip()->geometry();
    const QPoint barTop = spark->mapTo(spark->window(), QPoint(15 + 5, 30 - 20));
    EXPECT_NEAR(tip.center().x(), barTop.x(), 1) << "centred over the bar";
    EXPECT_NEAR(tip.bottom() + 1, barTop.y() - 6, 1) << "6 points above the bar's top";
    QWidget* first = spark->tip();
    move(34);
    EXPECT_NE(spark->tip(), first) << "a new tip for the next bar";

    area.verticalScrollBar()->setValue(50);
    EXPECT_EQ(spark->tip(), nullptr) << "scrolling hides the tip";
    move(5);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(spark, &leave);
    EXPECT_EQ(spark->tip(), nullptr) << "leaving hides the tip";
}

TEST_F(Charts, DonutSlices) {
    DonutChart donut({1, 1, 2}, 80, 10);
    ASSERT_EQ(donut.slices().size(), 3u);
    EXPECT_DOUBLE_EQ(donut.slices()[0].start, 0);
    EXPECT_DOUBLE_EQ(donut.slices()[0].end, 0.25);
    EXPECT_DOUBLE_EQ(donut.slices()[1].start, 0.254) << "a thin gap before each later slice";
    EXPECT_DOUBLE_EQ(donut.slices()[2].end, 1);

    DonutChart empty({0, 0}, 80, 10);
    for (const auto& s : empty.slices()) EXPECT_LE(s.end, s.start) << "shares of 0 draw nothing";

    EXPECT_EQ(&kit::Charts::paletteColor(6), &kit::Charts::paletteColor(5)) << "the seventh slice is coloured like the sixth";
}

TEST_F(Charts, DonutSlicesDrawInOneAfterAnother) {
    DonutChart donut({1, 1}, 80, 10);
    donut.play();
    EXPECT_DOUBLE_EQ(donut.strokeEnd(0), 0);
    EXPECT_DOUBLE_EQ(donut.strokeEnd(1), donut.slices()[1].start);
    step(0.12 + DonutChart::kDrawDuration);
    EXPECT_DOUBLE_EQ(donut.strokeEnd(1), 1);
}

TEST_F(Charts, ProgressLineWidths) {
    struct Row {
        double fraction;
        double width;
    };
    for (const Row& r : {Row{0, 6}, Row{0.5, 60}, Row{2.5, 120}, Row{-1, 6}, Row{std::numeric_limits<double>::quiet_NaN(), 6}}) {
        ProgressLine line(120);
        line.setFraction(r.fraction);
        EXPECT_DOUBLE_EQ(line.fillWidth(), r.width) << r.fraction;
    }
    ProgressLine line(120);
    line.setFraction(0.5);
    line.play();
    EXPECT_DOUBLE_EQ(line.fillWidth(), 6) << "grows from the dot";
    step(ProgressLine::kFillDuration);
    EXPECT_DOUBLE_EQ(line.fillWidth(), 60);
}

TEST_F(Charts, StillFiguresDoNotAnimate) {
    kit::Charts::setStill(true);
    BarSpark spark({1, 2}, 8, 4, 40);
    spark.play();
    EXPECT_EQ(spark.barRect(0).height(), 20);
    DonutChart donut({1}, 40, 6);
    donut.play();
    EXPECT_EQ(donut.strokeEnd(0), 1);
    StreakWeek week;
    week.set({true, false});
    week.play();
    EXPECT_FALSE(week.dots()[0]->animations().has("pop"));
}

TEST_F(Charts, WeekStripMarksTodayAndItsDays) {
    StreakWeek week;
    week.set({true, true, false, true, false, true, false});
    ASSERT_EQ(week.dots().size(), 7u);
    // 2026-01-01, the fixture's today, is a Thursday.
    EXPECT_EQ(week.letters().back()->text(), "T");
    EXPECT_EQ(week.letters()[0]->text(), "F");
    EXPECT_EQ(week.letters().back()->font().weight(), QFont::Bold);
    EXPECT_EQ(week.letters()[0]->font().weight(), QFont::Medium);
    LayerView* today = week.dots().back();
    EXPECT_EQ(today->borderWidth(), 2) << "today without rewrites is outlined";
    EXPECT_EQ(today->symbol(), "");
    EXPECT_EQ(week.dots()[0]->borderWidth(), 0);
    EXPECT_EQ(week.dots()[0]->symbol(), "checkmark");
    EXPECT_EQ(week.dots()[0]->fillColor(), Brand::marigold());

    week.set({true});
    EXPECT_EQ(week.dots().size(), 1u) << "setting again replaces the days";
    EXPECT_EQ(week.dots()[0]->borderWidth(), 0) << "today with rewrites is filled, not outlined";
}

TEST_F(Charts, WeekDotsPopOnASpring) {
    StreakWeek week;
    week.set({true, true});
    week.play();
    const Animation* pop = week.dots()[1]->animations().animation("pop");
    ASSERT_NE(pop, nullptr);
    ASSERT_TRUE(pop->spring.has_value());
    EXPECT_NEAR(pop->spring->stiffness, 322.27279677026473, 1e-9);
    EXPECT_NEAR(pop->spring->damping, 26.927937030769655, 1e-9);
    EXPECT_DOUBLE_EQ(pop->duration, pop->spring->settlingDuration());
    EXPECT_DOUBLE_EQ(pop->delay, 0.06);
    EXPECT_DOUBLE_EQ(week.dots()[1]->animations().value("transform.scale", 1), 0.4) << "waits small for its turn";
    step(0.06 + pop->duration);
    EXPECT_DOUBLE_EQ(week.dots()[1]->animations().value("transform.scale", 1), 1);
}

TEST_F(Charts, CaptionsAreUpperCaseAndWrapOnlyWithAWidth) {
    QLabel* single = kit::Charts::capsCaption("rewrites this week");
    EXPECT_EQ(single->text(), "REWRITES THIS WEEK");
    EXPECT_FALSE(single->wordWrap());
    EXPECT_EQ(single->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    delete single;
    auto* wrapped = static_cast<WrappingLabel*>(kit::Charts::capsCaption("the words you use most often in every app", 80.0));
    EXPECT_EQ(wrapped->lineCount(), 2) << "at most two lines";
    EXPECT_LE(wrapped->width(), 80);
    EXPECT_TRUE(wrapped->text().endsWith(QStringLiteral("\u2026")));
    delete wrapped;
}

TEST_F(Charts, RenderFiguresInBothAppearances) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        Theme::setApplication(a);
        QWidget root;
        auto* column = new QVBoxLayout(&root);
        auto* count = new CountUpLabel(26, Weight::semibold, false);
        count->setValue(1234);
        LayerView* tile = kit::Charts::statTile(count, 160, 70);
        column->addWidget(tile);
        auto* spark = new BarSpark({1, 0, 4}, 10, 5, 40);
        column->addWidget(spark);
        auto* donut = new DonutChart({1, 1}, 60, 10);
        column->addWidget(donut);
        auto* line = new ProgressLine(120);
        line->setFraction(0.5);
        column->addWidget(line);
        auto* bar = new UsageBar;
        bar->caption().setText("12 of 20 samples");
        bar->note().setText("60%");
        bar->setFixedWidth(200);
        column->addWidget(bar);
        const QImage img = render(root, a, "figures");
        const QColor window = SystemColor::windowBackground().resolve(a);

        const QPoint sparkAt = spark->mapTo(&root, QPoint(0, 0));
        EXPECT_TRUE(colorNear(pixelAt(img, sparkAt.x() + 35, sparkAt.y() + 20), Brand::marigold(), 6)) << "the tall last bar";
        EXPECT_TRUE(colorNear(pixelAt(img, sparkAt.x() + 20, sparkAt.y() + 20), window, 3)) << "above the empty middle bar";
        EXPECT_FALSE(colorNear(pixelAt(img, sparkAt.x() + 20, sparkAt.y() + 39), window, 3)) << "the empty bar's 3-point stub";

        const QPoint donutAt = donut->mapTo(&root, QPoint(0, 0));
        EXPECT_TRUE(colorNear(pixelAt(img, donutAt.x() + 54, donutAt.y() + 30), Brand::ember(), 8)) << "first slice on the right";
        EXPECT_TRUE(colorNear(pixelAt(img, donutAt.x() + 6, donutAt.y() + 30), Brand::emberDeep(), 8)) << "second on the left";
        EXPECT_TRUE(colorNear(pixelAt(img, donutAt.x() + 30, donutAt.y() + 30), window, 3)) << "a hole in the middle";

        const QPoint lineAt = line->mapTo(&root, QPoint(0, 0));
        EXPECT_TRUE(colorNear(pixelAt(img, lineAt.x() + 30, lineAt.y() + 3), Brand::marigold(), 6));
        EXPECT_FALSE(colorNear(pixelAt(img, lineAt.x() + 90, lineAt.y() + 3), Brand::marigold(), 40)) << "the empty half";
        render::layOut(root);
        EXPECT_EQ(tile->size(), QSize(160, 70));
    }
}

TEST_F(Charts, TheCaptionedBarKeepsItsCaptionBelowTheTrack) {
    UsageBar bar;
    bar.caption().setText("Profile");
    bar.note().setText("3 of 10");
    bar.resize(240, bar.sizeHint().height());
    render::layOut(bar);
    bar.setFillWidth(96);
    EXPECT_EQ(bar.track().geometry(), QRect(0, 0, 240, 6));
    EXPECT_EQ(bar.fill().geometry(), QRect(0, 0, 96, 6));
    EXPECT_EQ(bar.caption().geometry().top(), 6 + UsageBar::kCaptionGap);
    EXPECT_EQ(bar.note().geometry().right(), 239) << "the note ends at the bar's trailing edge";
    EXPECT_EQ(bar.caption().geometry().bottom(), bar.height() - 1);
}

}  // namespace
}  // namespace scrivlet::kit
