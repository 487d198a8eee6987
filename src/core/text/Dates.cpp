/*
 * Converts between time points and text or numbers, in UTC and in the process's local zone. The
 * UTC side does its own calendar arithmetic, with one formatter and one parser behind both the ISO
 * 8601 and the RFC 3339 functions. The local side gets its fields from the C library through one
 * helper, under a lock shared with the midnight calculation, and each caller supplies a fallback
 * for when the library gives no fields. The functions keep no state of their own beyond that lock.
 */
#include "core/text/Dates.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>

namespace scrivlet::text {

namespace chr = std::chrono;

namespace {

using Clock = chr::system_clock;

struct Fields {
    int year, month, day, hour, minute, second;
};

Fields utcFields(chr::sys_seconds s) {
    // Floor, not truncation, keeps the time of day non-negative before 1970: second -1 falls on
    // day -1 at 23:59:59.
    const auto day = chr::floor<chr::days>(s);
    const chr::year_month_day ymd{day};
    const chr::hh_mm_ss hms{s - day};
    return Fields{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                  static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count())};
}

std::string formatUtc(TimePoint t, bool millis) {
    const auto secs = chr::floor<chr::seconds>(t);
    const Fields f = utcFields(chr::sys_seconds{secs.time_since_epoch()});
    char buf[48];
    if (millis) {
        // Both sides are floored, so the difference stays within 0 to 999. A quarter second before
        // the epoch gives -250 - (-1000) = 750, printed as 23:59:59.750.
        const auto ms = chr::floor<chr::milliseconds>(t) - chr::time_point_cast<chr::milliseconds>(secs);
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", f.year, f.month, f.day, f.hour, f.minute,
                      f.second, static_cast<int>(ms.count()));
    } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", f.year, f.month, f.day, f.hour, f.minute,
                      f.second);
    }
    return buf;
}

// A cursor over text it does not own, so the text must outlive it. A read that answers false
// neither moves the cursor nor sets its out argument, which lets the parser try one alternative
// after another.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool done() const { return i_ == s_.size(); }
    bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
    bool peekDigit() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }
    bool take(char c) {
        if (!peek(c)) return false;
        ++i_;
        return true;
    }
    bool takeAny(std::string_view set, char& got) {
        if (i_ < s_.size() && set.find(s_[i_]) != std::string_view::npos) {
            got = s_[i_++];
            return true;
        }
        return false;
    }
    // Reads exactly `count` digits and leaves any further ones for the next read, so a five-digit
    // year fails at the separator that should follow.
    bool digits(int count, int& value) {
        if (i_ + static_cast<std::size_t>(count) > s_.size()) return false;
        int v = 0;
        for (int k = 0; k < count; ++k) {
            const char c = s_[i_ + static_cast<std::size_t>(k)];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        i_ += static_cast<std::size_t>(count);
        value = v;
        return true;
    }
    // One or more digits after a decimal point, as nanoseconds (digits past the ninth ignored).
    bool fraction(chr::nanoseconds& out) {
        if (!peekDigit()) return false;
        std::int64_t ns = 0;
        int n = 0;
        while (peekDigit()) {
            if (n < 9) {
                ns = ns * 10 + (s_[i_] - '0');
                ++n;
            }
            ++i_;
        }
        // Scales a short fraction up to nanoseconds: ".5" has read 5 with n = 1, and eight more
        // factors of ten make 500000000.
        for (; n < 9; ++n) ns *= 10;
        out = chr::nanoseconds(ns);
        return true;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

// The grammar shared by both parsers: date, separator, time, optional fraction, zone.
std::optional<TimePoint> parseTimestamp(std::string_view s, bool allowCompactOffsets) {
    // A fraction may have any number of digits, so the length is bounded here.
    if (s.size() > 64) return std::nullopt;
    Reader r(s);
    int year, month, day, hour, minute, second;
    // The chain stops at the first mismatch and returns, so the fields are read further down only
    // once all of them have been set.
    if (!r.digits(4, year) || !r.take('-') || !r.digits(2, month) || !r.take('-') || !r.digits(2, day))
        return std::nullopt;
    char sep;
    if (!r.takeAny("Tt ", sep)) return std::nullopt;
    if (!r.digits(2, hour) || !r.take(':') || !r.digits(2, minute) || !r.take(':') || !r.digits(2, second))
        return std::nullopt;
    chr::nanoseconds frac{0};
    if (r.take('.') || r.take(',')) {
        if (!r.fraction(frac)) return std::nullopt;
    }
    chr::minutes offset{0};
    char z;
    if (r.takeAny("Zz", z)) {
        // UTC
    } else if (r.takeAny("+-", z)) {
        int oh = 0, om = 0;
        if (!r.digits(2, oh)) return std::nullopt;
        if (r.take(':')) {
            if (!r.digits(2, om)) return std::nullopt;
        } else if (allowCompactOffsets) {
            // After a bare hour the minutes are optional but must come as a pair: "+05" and
            // "+0530" pass, "+053" does not.
            if (r.peekDigit() && !r.digits(2, om)) return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        offset = chr::hours(oh) + chr::minutes(om);
        // The sign covers hours and minutes together: "-05:30" is -330 minutes, and subtracting it
        // below turns 12:00 local into 17:30 UTC.
        if (z == '-') offset = -offset;
    } else {
        return std::nullopt;
    }
    if (!r.done()) return std::nullopt;

    const chr::year_month_day ymd{chr::year(year), chr::month(static_cast<unsigned>(month)),
                                  chr::day(static_cast<unsigned>(day))};
    // Days that do not exist, such as 30 February, are refused here. Second 60 is let through for
    // leap seconds and rolls over in the sum: 23:59:60 becomes 00:00:00 of the next day.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const auto local = chr::sys_days(ymd) + chr::hours(hour) + chr::minutes(minute) + chr::seconds(second);
    const auto utc = local - offset;
    return chr::time_point_cast<Clock::duration>(utc) + chr::duration_cast<Clock::duration>(frac);
}

// tzset and mktime rewrite the C library's zone state on every call. The library
// guards that with a lock of its own, which the thread checker cannot see, so every
// call that reads the zone goes through this one lock as well.
std::mutex& zoneMutex() {
    static std::mutex m;
    return m;
}

// Answers false when the C library cannot express the moment as local fields; `out` must not be
// used then.
bool localFields(TimePoint t, std::tm& out) {
    const auto secs = chr::floor<chr::seconds>(t).time_since_epoch().count();
    const std::time_t tt = static_cast<std::time_t>(secs);
    // Held across both calls, so that the zone loaded by the first is the one the second reads.
    // The lock is not recursive: a caller must not hold it already.
    std::lock_guard lock(zoneMutex());
    tzset();  // notice a change of TZ
    return localtime_r(&tt, &out) != nullptr;
}

}  // namespace

std::string formatIso8601(TimePoint t) { return formatUtc(t, false); }

// Takes offsets with or without the colon, and hours alone; the RFC 3339 parser insists on
// "+05:30" or Z.
std::optional<TimePoint> parseIso8601(std::string_view s) { return parseTimestamp(s, true); }

std::string formatRfc3339(TimePoint t) { return formatUtc(t, true); }

std::optional<TimePoint> parseRfc3339(std::string_view s) { return parseTimestamp(s, false); }

double secondsSinceReferenceDate(TimePoint t) {
    using Secs = chr::duration<double>;
    constexpr auto ref = chr::seconds(kReferenceDateUnixSeconds);
    const auto d = t.time_since_epoch();
    // Subtracting in whole ticks keeps the full precision. Near the lower limit that subtraction
    // would overflow, so there it is done in floating point instead.
    if (d > Clock::duration::min() + ref) return Secs(d - ref).count();
    return Secs(d).count() - static_cast<double>(kReferenceDateUnixSeconds);
}

TimePoint fromSecondsSinceReferenceDate(double seconds) {
    // NaN compares false with both limits below and would reach the integer cast, so it is mapped
    // to the reference date first.
    if (std::isnan(seconds)) return TimePoint(chr::seconds(kReferenceDateUnixSeconds));
    using Secs = chr::duration<double>;
    const double unix = seconds + static_cast<double>(kReferenceDateUnixSeconds);
    const double maxSecs = Secs(Clock::duration::max()).count();
    const double minSecs = Secs(Clock::duration::min()).count();
    // Stay a little inside the limits: the conversion back to integer ticks rounds.
    if (unix >= maxSecs * 0.999999) return TimePoint::max();
    if (unix <= minSecs * 0.999999) return TimePoint::min();
    // Whole seconds and the fraction separately, so the fraction keeps its precision.
    const double whole = std::floor(unix);
    // The floor makes the remainder non-negative: -0.25 splits into -1 and 0.75.
    const auto base = chr::duration_cast<Clock::duration>(chr::seconds(static_cast<std::int64_t>(whole)));
    const auto rest = chr::round<Clock::duration>(Secs(unix - whole));
    return TimePoint(base + rest);
}

std::string formatLocalTimeOfDayMillis(TimePoint t) {
    std::tm tm{};
    if (!localFields(t, tm)) return "00:00:00.000";
    const auto ms = chr::floor<chr::milliseconds>(t) - chr::time_point_cast<chr::milliseconds>(chr::floor<chr::seconds>(t));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms.count()));
    return buf;
}

// Keeps "14:05:09" of "14:05:09.123"; the fallback text has the same layout, so the cut fits it
// too.
std::string formatLocalTimeOfDay(TimePoint t) { return formatLocalTimeOfDayMillis(t).substr(0, 8); }

std::string formatLocalDateHour(TimePoint t) {
    std::tm tm{};
    if (!localFields(t, tm)) return "0000-00-00T00";
    char buf[40];
    // The C library counts years from 1900 and months from 0: 125 and 0 print as 2025-01.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour);
    return buf;
}

std::string formatLocalDate(TimePoint t) {
    std::tm tm{};
    if (!localFields(t, tm)) return "0000-00-00";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

int localWeekday(TimePoint t) {
    std::tm tm{};
    // Without local fields the UTC weekday stands in. Both branches count from 0 for Sunday, so
    // adding one gives 1 (Sunday) to 7 (Saturday).
    if (!localFields(t, tm)) return static_cast<int>(chr::weekday(chr::floor<chr::days>(t)).c_encoding()) + 1;
    return tm.tm_wday + 1;
}

TimePoint startOfLocalDay(TimePoint t) {
    std::tm tm{};
    if (!localFields(t, tm)) return chr::floor<chr::days>(t);
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    // Lets mktime work out whether summer time applies at midnight. On a day the clocks change,
    // the flag taken from `t` may be wrong for midnight and would shift the result by the
    // difference.
    tm.tm_isdst = -1;
    std::time_t midnight;
    {
        // Taken afresh, since localFields has released it by now; mktime reads the zone too.
        std::lock_guard lock(zoneMutex());
        midnight = std::mktime(&tm);
    }
    // On mktime's error value the start of the UTC day is used, as when there are no local fields.
    if (midnight == static_cast<std::time_t>(-1)) return chr::floor<chr::days>(t);
    return Clock::from_time_t(midnight);
}

}  // namespace scrivlet::text
