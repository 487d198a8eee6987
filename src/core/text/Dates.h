#pragma once
// Date and time text: ISO 8601 / RFC 3339 timestamps, the reference-date seconds used by stored
// dates, and a few local-time formats in the process's time zone (the TZ environment variable).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::text {

using TimePoint = std::chrono::system_clock::time_point;

// --- UTC timestamps ---------------------------------------------------------------------------

// "2026-12-12T14:05:09Z": UTC with whole seconds (a fraction is dropped, rounding toward the past).
std::string formatIso8601(TimePoint t);
// Parses "2026-12-12T14:05:09Z"; also accepts a fraction ("…09.5Z") and an offset instead of Z
// ("+02:00", "+0200", "+02", "-05:30"). A zone designator is required. None when malformed or
// out of range (month 13, 24:00, February 30…).
std::optional<TimePoint> parseIso8601(std::string_view s);

// "2026-12-12T14:05:09.123Z": RFC 3339 in UTC with milliseconds (rounded toward the past).
std::string formatRfc3339(TimePoint t);
// Parses RFC 3339 date-times: "2026-12-12T14:05:09.123+01:00", "…Z"; lower-case "t"/"z" and a
// space between date and time are accepted; fractions keep up to nanosecond precision; a leap
// second (":60") counts as the first second of the next minute.
std::optional<TimePoint> parseRfc3339(std::string_view s);

// --- Reference date -----------------------------------------------------------------------------

// Stored dates count seconds since 1 January 2001 00:00:00 UTC.
inline constexpr std::int64_t kReferenceDateUnixSeconds = 978307200;
double secondsSinceReferenceDate(TimePoint t);
// Inverse of secondsSinceReferenceDate, to the clock's precision; non-finite or far out of range
// values clamp to the earliest or latest representable time point (NaN gives the reference date).
TimePoint fromSecondsSinceReferenceDate(double seconds);

// --- Local time (the process's time zone) -----------------------------------------------------

std::string formatLocalTimeOfDayMillis(TimePoint t);  // "HH:mm:ss.SSS", e.g. "14:05:09.123"
std::string formatLocalTimeOfDay(TimePoint t);        // "HH:mm:ss", e.g. "14:05:09"
std::string formatLocalDateHour(TimePoint t);         // "yyyy-MM-dd'T'HH", e.g. "2026-12-12T14"
std::string formatLocalDate(TimePoint t);             // "yyyy-MM-dd", e.g. "2026-12-12"
// The day of the week of t's local calendar day: 1 for Sunday to 7 for Saturday.
int localWeekday(TimePoint t);
// Midnight at the start of t's local calendar day (the first existing time of that day when a
// daylight-saving change skips midnight).
TimePoint startOfLocalDay(TimePoint t);

}  // namespace scrivlet::text
