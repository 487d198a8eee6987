#pragma once
// The daily writing streak, read from the usage statistics at every call: its length, the
// seven-day strip shown with the celebration, the notice that names it and the once-a-day decision
// to celebrate. Main thread only.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/Calendar.h"

namespace scrivlet::Streak {

using TimePoint = std::chrono::system_clock::time_point;

// The last day whose notice was handed out, "yyyy-MM-dd" in the local zone.
inline constexpr const char* kCelebratedDayKey = "streak.celebratedDay";

struct Day {
    TimePoint date;       // the start of the day
    std::string letter;   // the calendar's very short weekday symbol
    bool filled = false;  // the day belongs to the current run
    bool today = false;   // the last day of the strip
    bool operator==(const Day&) const = default;
};

// Consecutive days with a rewrite, ending today or, while today has none yet, yesterday. Every
// day the statistics hold counts: the run has no cap.
int days();

// The last seven days, oldest first, today last.
std::vector<Day> week();
// One day per count and date (rewrites per day, oldest first, today last), paired as far as both
// lists reach; the current run is filled.
std::vector<Day> week(const std::vector<long long>& counts, const std::vector<TimePoint>& dates,
                      const text::Calendar& calendar);

// "🔥 12-day streak!  ·  Come back tomorrow for 13"; a streak below 2 reads as its first day.
std::string message(int days);

struct Parts {
    std::string head;
    std::optional<std::string> tail;
    bool operator==(const Parts&) const = default;
};
// The notice without its flame, split at the separator into the headline and what follows it.
Parts parts(std::string_view message);
// The streak a notice names; none when its head names none or the number does not fit.
std::optional<int> count(std::string_view message);
// "4-day streak!" for a streak of 5: the headline the celebration counts up from; none below 2.
std::optional<std::string> headlineBefore(int days);

// The notice, on the day's first rewrite only and once a day; records the day when it answers.
std::optional<std::string> celebrationDue();

}  // namespace scrivlet::Streak
