// The streak and the first challenges, read from sample statistics on the fixture clock.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <set>

#include "core/account/Challenges.h"
#include "core/account/Stats.h"
#include "core/account/Streak.h"
#include "core/text/Dates.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureClock.h"
#include "support/TempDir.h"

namespace scrivlet {
namespace {

using namespace std::chrono;
using Streak::TimePoint;

// Checks what the streak and the challenges make of given statistics. Most tests put a Stats
// preview in place, with the clock held at 15:00 UTC on 13 December 2026, and compare what Streak
// and Challenges read from it. The run of days, the week strip and the finished challenges follow
// from the snapshot alone, while the celebrated day and the challenge card's two flags live in the
// settings store. The notice is tested in both directions: message() builds the text, and parts()
// and count() read it back.
const std::string kFlame = "🔥";

class StreakTest : public ::testing::Test {
protected:
    // The zone is set before the body runs, and tzset() makes the C library take it up. In UTC
    // each local day has 24 hours, so the steps of hours(24) in these tests land on neighbouring
    // days with no clock change between them.
    StreakTest() : zone_("TZ", "UTC") {
        tzset();
        platform::Defaults::installStore(std::make_shared<platform::MemoryDefaultsStore>());
        clock = std::make_shared<platform::fixture::FixtureClock>(*text::parseIso8601("2026-12-13T15:00:00Z"));
        platform::Clock::install(clock);
    }
    // The preview, the clock and the store are shared by the whole process, so they are taken out
    // here or the next test would inherit them.
    ~StreakTest() override {
        Stats::setPreview(std::nullopt);
        platform::Clock::install(nullptr);
        platform::Defaults::installStore(nullptr);
        tzset();
    }
    // Statistics with `count` rewrites on each of these days, counted back from today (0).
    void activeOn(const std::set<int>& daysAgo, long long count = 1) {
        // Only the days and the total are filled in; apps and word counts stay empty. activeOn({0,
        // 2, 3}) gives three days with one rewrite each and a total of 3. An empty set still
        // installs a preview, one without any active day.
        Stats::Snapshot figures;
        for (int ago : daysAgo) {
            figures.days[Stats::key(clock->now() - hours(24) * ago)] = count;
            figures.rewrites += count;
        }
        Stats::setPreview(figures);
    }
    // Both ends are included: range(0, 29) is 30 days.
    static std::set<int> range(int from, int to) {
        std::set<int> out;
        for (int i = from; i <= to; ++i) out.insert(i);
        return out;
    }
    static std::string filled(const std::vector<Streak::Day>& week) {
        std::string out;
        for (const auto& day : week) out += day.filled ? '#' : '.';
        return out;
    }

    std::shared_ptr<platform::fixture::FixtureClock> clock;

private:
    testing::ScopedEnv zone_;
};

// The run ends today, or yesterday while today is still empty; it reaches back over every day the
// statistics hold, so a run of 40 days is 40 and not the 30 of a fixed window.
TEST_F(StreakTest, DaysAndTheWeekStripFollowTheCurrentRun) {
    struct Case {
        const char* name;
        std::set<int> active;
        int days;
        std::string strip;  // oldest first, today last
    };
    // An empty today does not end a run, but an empty yesterday does: {0, 2, 3} counts 1. The
    // strip marks only days of the current run, so days 2 and 3 stay dots there although they had
    // rewrites. A run that ended ten days ago counts 0 and leaves the strip blank.
    const Case cases[] = {
        {"no rewrites ever", {}, 0, "......."},
        {"the three days before today", {1, 2, 3}, 3, "...###."},
        {"today after an empty yesterday", {0, 2, 3}, 1, "......#"},
        {"thirty days with today", range(0, 29), 30, "#######"},
        {"thirty days, today still empty", range(1, 30), 30, "######."},
        {"twenty-nine days before an empty today", range(1, 29), 29, "######."},
        {"forty days with today", range(0, 39), 40, "#######"},
        {"forty days, today still empty", range(1, 40), 40, "######."},
        {"a long run", range(0, 399), 400, "#######"},
        {"a gap two days ago", [] { auto s = range(3, 60); s.insert({0, 1}); return s; }(), 2, ".....##"},
        {"only long ago", range(10, 50), 0, "......."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        activeOn(c.active);
        EXPECT_EQ(Streak::days(), c.days);
        const auto week = Streak::week();
        ASSERT_EQ(week.size(), 7u);
        EXPECT_EQ(filled(week), c.strip);
        for (std::size_t i = 0; i < week.size(); ++i) EXPECT_EQ(week[i].today, i == 6);
        // The strip holds the start of each day, so today's entry is midnight and not the clock's
        // 15:00.
        EXPECT_EQ(week.back().date, text::startOfLocalDay(clock->now()));
    }
}

TEST_F(StreakTest, TheStripOfGivenCountsAndDates) {
    // One day after the fixture clock's date. This form of week() takes today from the position in
    // the list, not from the clock.
    const TimePoint monday = *text::parseIso8601("2026-12-14T00:00:00Z");
    std::vector<TimePoint> dates;
    for (int i = 0; i < 7; ++i) dates.push_back(monday + hours(24) * i);
    const text::Calendar english{"en_US", "UTC"};
    struct Case {
        std::vector<long long> counts;
        std::size_t dates;
        std::string strip;
        bool lastIsToday;
    };
    // Today is the last count. {1, 0, 2, 5} fills only the two days after the gap; {1, 1, 0} keeps
    // its run because only today is empty; {0, 1, 0, 0} has no run left. With four counts and two
    // dates, today falls outside the pairs, so no entry is marked as today.
    const Case cases[] = {
        {{}, 0, "", false},
        {{0}, 1, ".", true},
        {{3}, 1, "#", true},
        {{1, 0, 2, 5}, 4, "..##", true},
        {{1, 1, 0}, 3, "##.", true},
        {{0, 1, 0, 0}, 4, "....", true},
        {{1, 1, 1, 1}, 2, "##", false},  // paired as far as both lists reach
        {{1, 1}, 4, "##", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.counts));
        const auto week = Streak::week(c.counts, {dates.begin(), dates.begin() + static_cast<long>(c.dates)}, english);
        EXPECT_EQ(filled(week), c.strip);
        // The first case yields no days, and back() on an empty vector is undefined.
        if (!week.empty()) { EXPECT_EQ(week.back().today, c.lastIsToday); }
    }
    const auto week = Streak::week({1, 1, 1, 1, 1, 1, 1}, dates, english);
    std::string letters;
    for (const auto& day : week) letters += day.letter;
    EXPECT_EQ(letters, "MTWTFSS");
    EXPECT_EQ(week[0], (Streak::Day{monday, "M", true, false}));
    // The letter follows the calendar's language: Monday is "lundi" in French.
    EXPECT_EQ(Streak::week({1}, {monday}, {"fr", "UTC"}).front().letter, "L");
}

TEST_F(StreakTest, TheNoticeItsPartsAndItsCount) {
    const std::string sep = "  \u00B7  ";
    EXPECT_EQ(Streak::message(1), kFlame + " Day 1 of your streak" + sep + "Come back tomorrow for 2");
    // Counts below 1 read as the first day, so the notice never shows a zero or negative streak.
    EXPECT_EQ(Streak::message(0), Streak::message(1));
    EXPECT_EQ(Streak::message(-4), Streak::message(1));
    EXPECT_EQ(Streak::message(2), kFlame + " 2-day streak!" + sep + "Come back tomorrow for 3");
    EXPECT_EQ(Streak::message(12), kFlame + " 12-day streak!" + sep + "Come back tomorrow for 13");
    // The largest 32-bit int: tomorrow's number has to be worked out in a wider type, since adding
    // 1 to it as an int would overflow.
    EXPECT_EQ(Streak::message(2147483647), kFlame + " 2147483647-day streak!" + sep + "Come back tomorrow for 2147483648");

    struct Case {
        std::string text;
        Streak::Parts parts;
        std::optional<int> count;
    };
    // parts() drops the flame and the spaces and tabs around the text, then keeps the first two
    // pieces between separators. count() wants a whole number right before the first "-", so "3
    // -day" fails on its space, while the "Day 1" wording reads as 1 without one. Numbers that do
    // not fit an int, such as 3000000000, give no count instead of a wrapped one.
    const Case cases[] = {
        {Streak::message(5), {"5-day streak!", "Come back tomorrow for 6"}, 5},
        {Streak::message(12), {"12-day streak!", "Come back tomorrow for 13"}, 12},
        {Streak::message(1), {"Day 1 of your streak", "Come back tomorrow for 2"}, 1},
        {"5-day streak!", {"5-day streak!", std::nullopt}, 5},
        {kFlame + " \t7-day streak!\t ", {"7-day streak!", std::nullopt}, 7},
        {kFlame + "\n7-day streak!", {"\n7-day streak!", std::nullopt}, std::nullopt},  // line breaks stay
        {"a" + sep + "b" + sep + "c", {"a", "b"}, std::nullopt},
        {"+3-day streak!", {"+3-day streak!", std::nullopt}, 3},
        {"-3-day streak!", {"-3-day streak!", std::nullopt}, std::nullopt},  // nothing before the first "-"
        {"Three days", {"Three days", std::nullopt}, std::nullopt},
        {"3 -day", {"3 -day", std::nullopt}, std::nullopt},
        {"99999999999999999999-day streak!", {"99999999999999999999-day streak!", std::nullopt}, std::nullopt},
        {"3000000000-day streak!", {"3000000000-day streak!", std::nullopt}, std::nullopt},
        {"", {"", std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Streak::parts(c.text), c.parts);
        EXPECT_EQ(Streak::count(c.text), c.count);
    }
    EXPECT_EQ(Streak::headlineBefore(1), std::nullopt);
    EXPECT_EQ(Streak::headlineBefore(0), std::nullopt);
    // The day before is written in the numbered form even for 1, unlike message(1), and a first
    // day has no headline before it.
    EXPECT_EQ(Streak::headlineBefore(2), "1-day streak!");
    EXPECT_EQ(Streak::headlineBefore(5), "4-day streak!");
}

// Only the day's first rewrite celebrates, once a day.
TEST_F(StreakTest, TheCelebrationIsDueOnceADayOnItsFirstRewrite) {
    const auto defaults = platform::Defaults::standard();
    // Yesterday and the day before make a run of 2, yet nothing is due until today has a rewrite.
    activeOn({1, 2}, 2);
    EXPECT_EQ(Streak::celebrationDue(), std::nullopt) << "nothing today yet";

    auto figures = Stats::current();
    figures.days[Stats::key(clock->now())] = 1;
    Stats::setPreview(figures);
    // Asking also records the day as celebrated, which is why the same call two lines on returns
    // nothing. The run is now the 11th, 12th and 13th, hence 3.
    EXPECT_EQ(Streak::celebrationDue(), Streak::message(3));
    EXPECT_EQ(defaults.stringValue(Streak::kCelebratedDayKey), "2026-12-13");
    EXPECT_EQ(Streak::celebrationDue(), std::nullopt) << "a second call the same day";

    clock->setNow(clock->now() + hours(24));
    // Today already stands at 2 when first asked about, so the moment has passed. The stored day
    // must stay at the 13th, because nothing was celebrated.
    figures.days[Stats::key(clock->now())] = 2;
    Stats::setPreview(figures);
    EXPECT_EQ(Streak::celebrationDue(), std::nullopt) << "the day's first rewrite was not seen";
    EXPECT_EQ(defaults.stringValue(Streak::kCelebratedDayKey), "2026-12-13");

    clock->setNow(clock->now() + hours(24));
    // A stored day that cannot be read counts as none and must not block the celebration. The
    // snapshot still holds the 11th to the 14th, so the 15th makes 5.
    defaults.setString(Streak::kCelebratedDayKey, "not a date");
    figures.days[Stats::key(clock->now())] = 1;
    Stats::setPreview(figures);
    EXPECT_EQ(Streak::celebrationDue(), Streak::message(5));
    EXPECT_EQ(defaults.stringValue(Streak::kCelebratedDayKey), "2026-12-15");
}

TEST_F(StreakTest, ChallengesTheirHintsAndWhenTheyAreDone) {
    const auto& rows = Challenges::table();
    EXPECT_EQ(rows[0].title, "Rewrite an email");
    EXPECT_EQ(rows[1].title, "Rewrite an AI prompt");
    EXPECT_EQ(rows[2].title, "Rewrite a message");
    // A hint names at most the first two apps; with none, the fallback text is used as it stands.
    EXPECT_EQ(Challenges::hint({"Outlook", "Mail", "Spark"}, "f"), "in Outlook or Mail");
    EXPECT_EQ(Challenges::hint({"Mail"}, "f"), "in Mail");
    EXPECT_EQ(Challenges::hint({}, "f"), "f");
    // With no apps to choose from, the row supplies its own general hint and default app.
    // Otherwise the first app in the list wins, as Claude does below.
    EXPECT_EQ(Challenges::make(rows[2], {}),
              (Challenges::Challenge{"Rewrite a message", "in any chat app", "Messages", rows[2].keys}));
    EXPECT_EQ(Challenges::make(rows[1], {"Claude", "Perplexity"}).app, "Claude");

    std::vector<Challenges::Challenge> challenges;
    for (const auto& row : rows) challenges.push_back(Challenges::make(row, {}));
    struct Case {
        std::map<std::string, long long> places;
        std::vector<bool> done;
    };
    // The flags follow the order of the table: email, AI prompt, message. Case does not matter, so
    // "THUNDERBIRD" completes the email challenge, and a place with a count of 0 completes
    // nothing.
    const Case cases[] = {
        {{}, {false, false, false}},
        {{{"ChatGPT", 3}, {"Firefox \u2014 chatgpt.com", 1}}, {false, true, false}},
        {{{"Gmail", 1}}, {true, false, false}},
        {{{"THUNDERBIRD", 2}, {"Slack", 1}, {"Claude", 4}}, {true, true, true}},
        {{{"Notes", 0}, {"Mail", 0}}, {false, false, false}},  // nothing counted
    };
    for (const auto& c : cases) {
        Stats::Snapshot figures;
        figures.apps = c.places;
        Stats::setPreview(figures);
        EXPECT_EQ(Challenges::done(challenges), c.done) << ::testing::PrintToString(c.places);
    }

    const auto defaults = platform::Defaults::standard();
    struct Shown {
        bool closed, celebrated;
        std::map<std::string, long long> places;
        bool shown;
    };
    const std::map<std::string, long long> all = {{"Mail", 1}, {"Claude", 1}, {"Slack", 1}};
    // Closing hides the card whatever else holds. Having celebrated hides it only while every
    // challenge is done, so it comes back when Claude's count is gone. All done but not yet
    // celebrated still shows it, which leaves room for the celebration.
    const Shown shown[] = {
        {false, false, {}, true},
        {false, false, all, true},
        {true, false, {}, false},
        {true, true, {{"Mail", 1}}, false},
        {false, true, all, false},
        {false, true, {{"Mail", 1}, {"Slack", 1}}, true},  // the statistics were forgotten in part
    };
    for (const auto& s : shown) {
        // Both flags are written for each row, so nothing carries over from the row before.
        defaults.setBool(Challenges::kClosedKey, s.closed);
        defaults.setBool(Challenges::kCelebratedKey, s.celebrated);
        Stats::Snapshot figures;
        figures.apps = s.places;
        Stats::setPreview(figures);
        EXPECT_EQ(Challenges::shown(challenges), s.shown) << s.closed << s.celebrated << ::testing::PrintToString(s.places);
    }
}

}  // namespace
}  // namespace scrivlet
