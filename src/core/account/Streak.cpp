#include "core/account/Streak.h"

#include <algorithm>
#include <climits>

#include "core/account/Stats.h"
#include "core/foundation/CommandLine.h"
#include "core/text/Unicode.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

namespace scrivlet::Streak {

namespace {

constexpr std::string_view kFlame = "🔥";
constexpr std::string_view kSeparator = "  ·  ";
constexpr std::string_view kHeadlineEnd = "-day streak!";

// Where the current run begins and ends in counts of consecutive days, today last: it ends today,
// or yesterday while today has no rewrite yet, and reaches back to the first day without one.
struct Run {
    std::size_t first = 0;
    std::size_t end = 0;
    std::size_t length() const { return end - first; }
};

Run currentRun(const std::vector<long long>& counts) {
    std::size_t end = counts.size();
    if (end > 0 && counts[end - 1] == 0) --end;
    std::size_t first = end;
    while (first > 0 && counts[first - 1] >= 1) --first;
    return {first, end};
}

std::vector<long long> countsOf(const std::vector<Stats::Day>& days) {
    std::vector<long long> out;
    out.reserve(days.size());
    for (const Stats::Day& day : days) out.push_back(day.count);
    return out;
}

}  // namespace

int days() {
    // A run is made of days the statistics hold, plus today while it is still empty: that many
    // days back from today reach past the longest run there can be.
    const std::size_t held = Stats::current().days.size();
    const int span = static_cast<int>(std::min<std::size_t>(held, INT_MAX - 1)) + 1;
    return static_cast<int>(currentRun(countsOf(Stats::recentDays(span))).length());
}

std::vector<Day> week() {
    const std::vector<Stats::Day> recent = Stats::recentDays(7);
    std::vector<TimePoint> dates;
    for (const Stats::Day& day : recent) dates.push_back(day.date);
    return week(countsOf(recent), dates, text::Calendar::current());
}

std::vector<Day> week(const std::vector<long long>& counts, const std::vector<TimePoint>& dates,
                      const text::Calendar& calendar) {
    const Run run = currentRun(counts);
    const std::size_t n = std::min(counts.size(), dates.size());
    std::vector<Day> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(Day{dates[i], text::veryShortWeekdaySymbol(dates[i], calendar), i >= run.first && i < run.end,
                          i + 1 == counts.size()});
    }
    return out;
}

std::string message(int days) {
    if (days > 1) {
        return std::string(kFlame) + " " + std::to_string(days) + std::string(kHeadlineEnd) + std::string(kSeparator) +
               "Come back tomorrow for " + std::to_string(static_cast<long long>(days) + 1);
    }
    return std::string(kFlame) + " Day 1 of your streak" + std::string(kSeparator) + "Come back tomorrow for 2";
}

Parts parts(std::string_view message) {
    if (message.starts_with(kFlame)) {
        message.remove_prefix(text::graphemePrefix(message, 1).size());
        message = text::trim(message, text::TrimSet::whitespace);
    }
    const std::size_t cut = message.find(kSeparator);
    if (cut == std::string_view::npos) return {std::string(message), std::nullopt};
    std::string_view tail = message.substr(cut + kSeparator.size());
    tail = tail.substr(0, tail.find(kSeparator));
    return {std::string(message.substr(0, cut)), std::string(tail)};
}

std::optional<int> count(std::string_view message) {
    const std::string head = parts(message).head;
    if (head.starts_with("Day 1 ")) return 1;
    const std::size_t dash = head.find('-');
    if (dash == std::string::npos || dash == 0) return std::nullopt;
    const std::optional<long long> value = CommandLine::parseInteger(std::string_view(head).substr(0, dash));
    if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<std::string> headlineBefore(int days) {
    if (days < 2) return std::nullopt;
    return std::to_string(days - 1) + std::string(kHeadlineEnd);
}

std::optional<std::string> celebrationDue() {
    // Only the day's first rewrite celebrates: a day this check first sees at 2 gets none.
    const std::vector<Stats::Day> today = Stats::recentDays(1);
    if (today.empty() || today.front().count != 1) return std::nullopt;
    const std::string day = Stats::key(platform::Clock::current().now());
    const platform::Defaults defaults = platform::Defaults::standard();
    if (defaults.stringValue(kCelebratedDayKey) == day) return std::nullopt;
    defaults.setString(kCelebratedDayKey, day);
    return message(days());
}

}  // namespace scrivlet::Streak
