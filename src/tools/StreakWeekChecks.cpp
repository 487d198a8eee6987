/*
 * Feeds hand-made daily counts to the streak code and compares the week it returns, then takes the
 * notice's wording apart and reads its numbers back. Each case passes seven counts, oldest first,
 * against the same seven dates, so the cases differ in their counts alone. The small helpers
 * flatten a week into letters, marks or flags for comparing and for failure details.
 */
#include "tools/StreakWeekChecks.h"

#include <chrono>
#include <string>
#include <vector>

#include "core/account/Streak.h"
#include "core/text/Calendar.h"

namespace scrivlet::StreakWeekChecks {

namespace {

using Streak::TimePoint;

// 25 October 2026, a Sunday, at the start of the day in UTC.
constexpr std::chrono::seconds kToday{1792886400};

std::string letters(const std::vector<Streak::Day>& week) {
    std::string out;
    for (const auto& day : week) out += day.letter;
    return out;
}

std::string marks(const std::vector<Streak::Day>& week) {
    std::string out;
    for (const auto& day : week) out += day.filled ? "●" : "○";
    return out;
}

std::vector<bool> filled(const std::vector<Streak::Day>& week) {
    std::vector<bool> out;
    for (const auto& day : week) out.push_back(day.filled);
    return out;
}

}  // namespace

void run(const tools::Check& check) {
    const text::Calendar calendar{"en_GB", "UTC"};
    const TimePoint today{kToday};
    std::vector<TimePoint> dates;
    // Runs from Monday 19 October to Sunday the 25th, which is why the letters must read MTWTFSS.
    // Steps of 24 hours match calendar days because the calendar is in UTC, which has no clock
    // changes.
    for (int n = 6; n >= 0; --n) dates.push_back(today - std::chrono::hours(24) * n);
    auto week = [&](const std::vector<long long>& counts) { return Streak::week(counts, dates, calendar); };

    // Tuesday's 0 splits the week: Monday's 3 stands alone before the gap and stays empty, while
    // Wednesday to Sunday form the current run of five.
    const auto mixed = week({3, 0, 1, 2, 1, 4, 1});
    // Counted over the whole week, because testing the last day alone would miss a second day also
    // marked as today.
    int todays = 0;
    for (const auto& day : mixed) todays += day.today ? 1 : 0;
    check("streak week: seven days, today last, the locale's letters",
          mixed.size() == 7 && mixed.back().today && todays == 1 && letters(mixed) == "MTWTFSS", letters(mixed));
    check("streak week: only the current run is filled, not a lone day before the gap",
          filled(mixed) == std::vector<bool>{false, false, true, true, true, true, true}, marks(mixed));
    const auto first = week({0, 0, 0, 0, 0, 0, 1});
    check("streak week: day 1 is today alone",
          filled(first) == std::vector<bool>{false, false, false, false, false, false, true}, "");
    const auto long_ = week({2, 1, 1, 5, 1, 1, 1});
    check("streak week: a streak longer than a week fills all seven", filled(long_) == std::vector<bool>(7, true), "");
    // A 0 for today does not break the run, unlike a 0 on an earlier day: Thursday to Saturday
    // stay filled.
    const auto waiting = week({0, 0, 0, 1, 1, 1, 0});
    check("streak week: before today's first rewrite the run ends yesterday, today empty",
          filled(waiting) == std::vector<bool>{false, false, false, true, true, true, false}, "");

    // The tail names the next day's number, 6 after 5. Day 1 has a wording of its own, so the
    // number must be read from "Day 1 of your streak" as well as from the "12-day" form below.
    const Streak::Parts five = Streak::parts(Streak::message(5));
    const Streak::Parts one = Streak::parts(Streak::message(1));
    check("streak words: split round the dot, without the flame",
          five.head == "5-day streak!" && five.tail == "Come back tomorrow for 6" && one.head == "Day 1 of your streak", "");
    const auto twelve = Streak::count(Streak::message(12));
    const auto single = Streak::count(Streak::message(1));
    // Day 12 gives the headline of day 11; day 1 has no day before it and must give nothing.
    const auto before = Streak::headlineBefore(12);
    check("streak words: the number read back, and ticked up from the day before",
          twelve == 12 && single == 1 && before == "11-day streak!" && !Streak::headlineBefore(1), "");
}

}  // namespace scrivlet::StreakWeekChecks
