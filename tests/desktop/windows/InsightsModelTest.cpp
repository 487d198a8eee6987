// What the Insights pane shows, read from the statistics without widgets: the places with the rest
// row, their shares and percentages, the day columns and their captions, the fills of the bars.
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <ctime>
#include <numeric>

#include "core/account/Stats.h"
#include "core/text/Dates.h"
#include "desktop/windows/InsightsModel.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::windows {
namespace {

using namespace std::chrono;

// Captions, day keys and number formats depend on the time zone, the clock and the locale, so the
// fixture pins them. The statistics preview and the default locale are shared by the whole process
// and are reset in the destructor.
class InsightsModelTest : public ::testing::Test {
protected:
    InsightsModelTest() : zone_("TZ", "UTC") {
        tzset();
        env.clock().setNow(*text::parseIso8601("2026-10-25T15:00:00Z"));  // a Sunday
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~InsightsModelTest() override {
        Stats::setPreview(std::nullopt);
        QLocale::setDefault(QLocale::c());
        tzset();
    }
    scrivlet::testing::ScopedEnv zone_;
    platform::fixture::FixtureEnvironment env;
    platform::fixture::ScopedDefaultsStore defaults;
};

TEST_F(InsightsModelTest, PlaceLabelsSplitOnTheSiteMarker) {
    EXPECT_EQ(Stats::place(std::string("Firefox"), std::string("chatgpt.com")), "Firefox › chatgpt.com");
    // The marker is the arrow with a space on each side. A label that ends right after it has an
    // app but no site, so the empty text becomes nullopt.
    struct Case {
        const char* label;
        const char* app;
        std::optional<std::string> site;
    } cases[] = {
        {"Firefox › chatgpt.com", "Firefox", "chatgpt.com"},
        {"Slack", "Slack", std::nullopt},
        {"Firefox › ", "Firefox", std::nullopt},
        {"A›B", "A›B", std::nullopt},  // the marker has its spaces
    };
    for (const auto& c : cases) {
        const auto name = Insights::splitPlace(c.label);
        EXPECT_EQ(name.app, c.app) << c.label;
        EXPECT_EQ(name.site, c.site) << c.label;
    }
}

TEST_F(InsightsModelTest, FiveOrFewerPlacesHaveNoRestRow) {
    const auto five = Insights::places({{"A", 5}, {"B", 4}, {"C", 3}, {"D", 2}, {"E", 1}});
    ASSERT_EQ(five.rows.size(), 5u);
    for (const auto& r : five.rows) EXPECT_FALSE(r.rest);
    EXPECT_TRUE(five.restRows.empty());
    EXPECT_EQ(five.total, 15);
    EXPECT_TRUE(Insights::places({}).rows.empty());
    // A place with a count of zero gets no row, so the result is as empty as for no places.
    EXPECT_TRUE(Insights::places({{"A", 0}}).rows.empty());
}

TEST_F(InsightsModelTest, TheRestRowSumsEveryPlaceBeyondTheFirstFiveAndTheSharesCloseTheCircle) {
    // Twelve places over a total of 200: every percentage is a half before rounding, and places
    // nine onward are beyond the eight busiest.
    const std::map<std::string, long long> counts = {{"A", 41}, {"B", 33}, {"C", 25}, {"D", 21}, {"E", 17}, {"F", 15},
                                                     {"G", 13}, {"H", 11}, {"I", 9},  {"J", 7},  {"K", 5},  {"L", 3}};
    const auto p = Insights::places(counts);
    EXPECT_EQ(p.total, 200);
    ASSERT_EQ(p.rows.size(), 6u);
    EXPECT_TRUE(p.rows[5].rest);
    EXPECT_EQ(p.rows[5].place, "Everything else");
    EXPECT_EQ(p.rows[5].count, 63);  // places six to twelve, not only six to eight
    ASSERT_EQ(p.restRows.size(), 7u);
    EXPECT_EQ(p.restRows.front().app, "F");
    EXPECT_EQ(p.restRows.back().app, "L");

    // The shares are unrounded and add up to 1, which the rounded percentages need not do: here 21
    // + 17 + 13 + 11 + 9 + 32 is 103. The rest row contributes 63 / 200, or 31.5 percent, shown as
    // 32.
    const std::vector<double> shares = p.shares();
    const double sum = std::accumulate(shares.begin(), shares.end(), 0.0);
    EXPECT_NEAR(sum, 1.0, 1e-12);
    const long long expected[] = {21, 17, 13, 11, 9, 32};  // 20.5, 16.5, 12.5, 10.5, 8.5, 31.5
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(p.rows[i].percent, expected[i]) << p.rows[i].place;
        EXPECT_DOUBLE_EQ(p.rows[i].share, double(p.rows[i].count) / 200.0) << p.rows[i].place;
    }
}

TEST_F(InsightsModelTest, PercentagesRoundHalvesAwayFromZeroAndRestEntriesShowAtLeastOne) {
    struct Case {
        long long count, total, percent, rest;
    } cases[] = {
        {1, 500, 0, 1},  {1, 200, 1, 1},     {41, 200, 21, 21}, {1, 3, 33, 33}, {2, 3, 67, 67},
        {0, 10, 0, 1},   {5, 0, 500, 500},   {7, 7, 100, 100},  {-1, 200, -1, 1},
    };
    // 1 of 500 is 0.2 percent, so percent gives 0 and restPercent raises it to 1. -1 of 200 is
    // -0.5 and rounds to -1. A total of zero acts as one, so 5 of 0 gives 500 instead of dividing
    // by zero.
    for (const auto& c : cases) {
        EXPECT_EQ(Insights::percent(c.count, c.total), c.percent) << c.count << "/" << c.total;
        EXPECT_EQ(Insights::restPercent(c.count, c.total), c.rest) << c.count << "/" << c.total;
    }
    EXPECT_EQ(Insights::restDetail(1, 500), "1%  ·  1");
    // The argument is a number of places: 12 fit without a note, while 15 leave 3 over.
    EXPECT_EQ(Insights::restMore(12), std::nullopt);
    EXPECT_EQ(Insights::restMore(15), "and 3 more");
}

TEST_F(InsightsModelTest, BarHeightsAndFills) {
    struct Case {
        long long count, peak;
        double height;
    } cases[] = {{0, 40, 2}, {1, 40, 4}, {40, 40, 78}, {20, 40, 39}, {1, 1, 78}, {1, 0, 78}, {3, 3, 78}};
    // The height is count / peak * 78, with a floor of 4 for a day that has rewrites and a fixed 2
    // for one without. 20 of 40 gives 39; 1 of 40 would give 1.95 and is raised to 4. A peak of
    // zero acts as one, so 1 of 0 gives 78.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Insights::barHeight(c.count, c.peak), c.height) << c.count << "/" << c.peak;
    // Both fills have a floor, so a value of zero still leaves a sliver of the bar; splitFill also
    // stops at 1.
    EXPECT_DOUBLE_EQ(Insights::splitFill(0), 0.02);
    EXPECT_DOUBLE_EQ(Insights::splitFill(1.5), 1);
    EXPECT_DOUBLE_EQ(Insights::barFill(0), 0.04);
    EXPECT_DOUBLE_EQ(Insights::barFill(0.5), 0.5);
}

TEST_F(InsightsModelTest, DaysReadAsTodayYesterdayOrTheirDate) {
    const auto now = env.clock().now();
    struct Case {
        int daysAgo;
        long long count;
        const char* caption;
    } cases[] = {
        {0, 0, "Today · no rewrites"},
        {1, 2, "Yesterday · 2 rewrites"},
        {5, 1, "Tuesday 20 October · 1 rewrite"},
    };
    // Steps of 24 hours match calendar days here because the fixture's zone is UTC, which has no
    // clock changes. Five days before Sunday 25 October is Tuesday 20 October.
    for (const auto& c : cases)
        EXPECT_EQ(Insights::dayCaption(now - hours(24) * c.daysAgo, c.count, now), c.caption);

    // Thirteen empty days and today with 3: grey 2-point bars and one full marigold bar.
    Stats::Snapshot figures;
    figures.rewrites = 3;
    figures.days[Stats::key(now)] = 3;
    Stats::setPreview(figures);
    const auto a = Insights::activity();
    ASSERT_EQ(a.columns.size(), 14u);
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_DOUBLE_EQ(a.columns[i].barHeight, 2);
        EXPECT_EQ(a.columns[i].tone, Insights::BarTone::none);
    }
    EXPECT_TRUE(a.columns[13].today);
    EXPECT_EQ(a.columns[13].tone, Insights::BarTone::today);
    EXPECT_DOUBLE_EQ(a.columns[13].barHeight, 78);
    // The columns run from the oldest day to today at index 13, so S, S and F stand for Sunday,
    // Saturday and Friday.
    EXPECT_EQ(a.columns[13].letter, "S");
    EXPECT_EQ(a.columns[12].letter, "S");
    EXPECT_EQ(a.columns[11].letter, "F");
}

TEST_F(InsightsModelTest, TheSummaryCountsTheFourteenDays) {
    const auto now = env.clock().now();
    EXPECT_TRUE(Insights::activity().empty());
    Stats::Snapshot figures;
    figures.rewrites = 1;
    figures.days[Stats::key(now - hours(24) * 3)] = 1;
    figures.days[Stats::key(now - hours(24) * 20)] = 9;  // outside the fourteen days
    Stats::setPreview(figures);
    EXPECT_EQ(Insights::activity().summary, "1 rewrite in 14 days, busiest day 1. Hover a column for its date and count.");
    // The summary adds up the day entries and does not use figures.rewrites: that field still says
    // 1 while the text says 1,201, from 1 + 1,200. The 9 from twenty days ago counts toward
    // neither the sum nor the busiest day.
    figures.days[Stats::key(now)] = 1200;
    Stats::setPreview(figures);
    EXPECT_EQ(Insights::activity().summary, "1,201 rewrites in 14 days, busiest day 1,200. Hover a column for its date and count.");
}

}  // namespace
}  // namespace scrivlet::windows
