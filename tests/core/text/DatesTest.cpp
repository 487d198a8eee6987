#include "core/text/Dates.h"

#include "core/text/Calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <set>

#include "core/text/Numbers.h"
#include "core/text/Uuid.h"
#include "support/TempDir.h"

namespace scrivlet::text {
namespace {

using namespace std::chrono;
using testing::ScopedEnv;

TimePoint unix(std::int64_t seconds, std::int64_t millis = 0) {
    return TimePoint(duration_cast<system_clock::duration>(std::chrono::seconds(seconds) + milliseconds(millis)));
}

// Sets TZ for the lifetime of the object and makes the C library read it, both ways.
class ScopedZone {
public:
    explicit ScopedZone(const char* tz) : env_("TZ", tz) { tzset(); }

private:
    struct Reread {
        ~Reread() { tzset(); }
    };
    Reread reread_;  // destroyed after env_ has put TZ back (members go in reverse order)
    ScopedEnv env_;
};

TEST(Dates, Iso8601KnownValues) {
    struct Case {
        TimePoint t;
        std::string text;
    };
    const std::vector<Case> cases = {
        {unix(0), "1970-01-01T00:00:00Z"},
        {unix(kReferenceDateUnixSeconds), "2001-01-01T00:00:00Z"},
        {unix(1797033600), "2026-12-12T00:00:00Z"},
        {unix(1797084309), "2026-12-12T14:05:09Z"},
        {unix(1709164800), "2024-02-29T00:00:00Z"},
        {unix(-1), "1969-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatIso8601(c.t), c.text);
        EXPECT_EQ(parseIso8601(c.text), c.t) << c.text;
        EXPECT_EQ(parseRfc3339(c.text), c.t) << c.text;
    }
    // Whole seconds: a fraction is dropped toward the past.
    EXPECT_EQ(formatIso8601(unix(1797084309, 999)), "2026-12-12T14:05:09Z");
    EXPECT_EQ(formatIso8601(unix(-1, 500)), "1969-12-31T23:59:59Z");
    EXPECT_EQ(formatIso8601(unix(0, -500)), "1969-12-31T23:59:59Z");
}

TEST(Dates, ParsingOffsetsAndFractions) {
    struct Case {
        std::string text;
        std::optional<TimePoint> iso, rfc;
    };
    const TimePoint base = unix(1797084309);  // 2026-12-12T14:05:09Z
    const std::vector<Case> cases = {
        {"2026-12-12T14:05:09Z", base, base},
        {"2026-12-12t14:05:09z", base, base},
        {"2026-12-12 14:05:09Z", base, base},
        {"2026-12-12T15:05:09+01:00", base, base},
        {"2026-12-12T19:35:09+05:30", base, base},
        {"2026-12-12T08:35:09-05:30", base, base},
        {"2026-12-13T00:05:09+10:00", base, base},
        {"2026-12-12T14:05:09.123Z", unix(1797084309, 123), unix(1797084309, 123)},
        {"2026-12-12T14:05:09.123+01:00", unix(1797084309 - 3600, 123), unix(1797084309 - 3600, 123)},
        {"2026-12-12T19:35:09.5+05:30", unix(1797084309, 500), unix(1797084309, 500)},
        {"2026-12-12T14:05:09.000000001Z", base + nanoseconds(1), base + nanoseconds(1)},
        {"2026-12-12T14:05:09.1234567891234Z", base + nanoseconds(123456789), base + nanoseconds(123456789)},
        {"2026-12-12T15:05:09+0100", base, std::nullopt},  // compact offsets: ISO only
        {"2026-12-12T15:05:09+01", base, std::nullopt},
        {"2016-12-31T23:59:60Z", unix(1483228800), unix(1483228800)},  // leap second
        {"2026-12-12T14:05:09", std::nullopt, std::nullopt},           // no zone
        {"2026-12-12T14:05Z", std::nullopt, std::nullopt},
        {"2026-12-12T14:05:09.Z", std::nullopt, std::nullopt},
        {"2026-12-12T14:05:09Z ", std::nullopt, std::nullopt},
        {" 2026-12-12T14:05:09Z", std::nullopt, std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt, std::nullopt},
        {"2026-02-29T00:00:00Z", std::nullopt, std::nullopt},
        {"2026-12-12T24:00:00Z", std::nullopt, std::nullopt},
        {"2026-12-12T14:60:00Z", std::nullopt, std::nullopt},
        {"2026-12-12T14:05:09+24:00", std::nullopt, std::nullopt},
        {"2026-12-12T14:05:09+01:60", std::nullopt, std::nullopt},
        {"2026-12-12", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"2026-1x-12T14:05:09Z", std::nullopt, std::nullopt},
        {"\xFF\xFE", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseIso8601(c.text), c.iso) << c.text;
        EXPECT_EQ(parseRfc3339(c.text), c.rfc) << c.text;
    }
}

TEST(Dates, Rfc3339FormatsMilliseconds) {
    struct Case {
        TimePoint t;
        std::string text;
    };
    const std::vector<Case> cases = {
        {unix(1797084309, 123), "2026-12-12T14:05:09.123Z"},
        {unix(1797084309), "2026-12-12T14:05:09.000Z"},
        {unix(1797084309) + microseconds(999999), "2026-12-12T14:05:09.999Z"},
        {unix(0, -100), "1969-12-31T23:59:59.900Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRfc3339(c.t), c.text);
        EXPECT_EQ(parseRfc3339(c.text), floor<milliseconds>(c.t));
    }
    // Round trips through both formats.
    for (std::int64_t s : {std::int64_t(0), std::int64_t(951782400), std::int64_t(1797084309), std::int64_t(4102444799)}) {
        const TimePoint t = unix(s, 42);
        EXPECT_EQ(parseRfc3339(formatRfc3339(t)), t);
        EXPECT_EQ(parseIso8601(formatIso8601(t)), unix(s));
    }
}

TEST(Dates, SecondsSinceReferenceDate) {
    struct Case {
        double seconds;
        TimePoint t;
    };
    const std::vector<Case> cases = {
        {0, *parseIso8601("2001-01-01T00:00:00Z")},
        {1.5, *parseRfc3339("2001-01-01T00:00:01.500Z")},
        {-1, *parseIso8601("2000-12-31T23:59:59Z")},
        {-978307200, unix(0)},
        {1797033600.0 - 978307200.0, *parseIso8601("2026-12-12T00:00:00Z")},
        {818726709.25, unix(1797033909, 250)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromSecondsSinceReferenceDate(c.seconds), c.t) << c.seconds;
        EXPECT_DOUBLE_EQ(secondsSinceReferenceDate(c.t), c.seconds);
    }
    const TimePoint now = system_clock::now();
    EXPECT_LE(abs(fromSecondsSinceReferenceDate(secondsSinceReferenceDate(now)) - now), microseconds(1));
    EXPECT_EQ(fromSecondsSinceReferenceDate(std::numeric_limits<double>::quiet_NaN()), unix(kReferenceDateUnixSeconds));
    EXPECT_EQ(fromSecondsSinceReferenceDate(std::numeric_limits<double>::infinity()), TimePoint::max());
    EXPECT_EQ(fromSecondsSinceReferenceDate(-std::numeric_limits<double>::infinity()), TimePoint::min());
    EXPECT_EQ(fromSecondsSinceReferenceDate(1e300), TimePoint::max());
}

TEST(Dates, LocalFormatsFollowTz) {
    const TimePoint t = unix(1797084309, 123);  // 2026-12-12T14:05:09.123Z
    const TimePoint late = unix(1797105600);    // 2026-12-12T20:00:00Z
    struct Case {
        const char* tz;
        std::string time, dateHour, date, lateDateHour;
        TimePoint lateDayStart;
    };
    const std::vector<Case> cases = {
        {"UTC", "14:05:09.123", "2026-12-12T14", "2026-12-12", "2026-12-12T20", unix(1797033600)},
        // POSIX zone strings (no time zone database needed); the sign is west-positive.
        {"XST-5:30", "19:35:09.123", "2026-12-12T19", "2026-12-12", "2026-12-13T01", unix(1797033600 + 86400 - 19800)},
        {"YST10", "04:05:09.123", "2026-12-12T04", "2026-12-12", "2026-12-12T10", unix(1797033600 + 36000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        ScopedZone zone(c.tz);
        EXPECT_EQ(formatLocalTimeOfDayMillis(t), c.time);
        EXPECT_EQ(formatLocalTimeOfDay(t), c.time.substr(0, 8));
        EXPECT_EQ(formatLocalDateHour(t), c.dateHour);
        EXPECT_EQ(formatLocalDate(t), c.date);
        EXPECT_EQ(formatLocalDateHour(late), c.lateDateHour);
        EXPECT_EQ(startOfLocalDay(late), c.lateDayStart);
        EXPECT_EQ(startOfLocalDay(c.lateDayStart), c.lateDayStart);
    }
    {
        // The day daylight-saving time starts (at 02:00) still begins at midnight.
        ScopedZone zone("EST5EDT,M3.2.0,M11.1.0");
        const TimePoint noon = *parseIso8601("2026-03-08T12:00:00-04:00");
        EXPECT_EQ(startOfLocalDay(noon), *parseIso8601("2026-03-08T00:00:00-05:00"));
        EXPECT_EQ(formatLocalDateHour(noon), "2026-03-08T12");
    }
}

// The letter names the day the moment falls on in the calendar's zone; without a zone (or with
// one ICU does not know) the day is the one the local-time functions read, POSIX zones included.
TEST(Dates, VeryShortWeekdaySymbols) {
    const TimePoint sundayEvening = unix(1797192000);  // 2026-12-13T20:00:00Z, a Sunday in UTC
    struct Case {
        Calendar calendar;
        const char* processZone;
        std::string letter;
    };
    const std::vector<Case> cases = {
        {{"en_US", "UTC"}, "XST-5:30", "S"},
        {{"en_US", "Asia/Kolkata"}, "UTC", "M"},  // 01:30 on Monday
        {{"fr", "Asia/Kolkata"}, "UTC", "L"},
        {{"ja", "Asia/Tokyo"}, "UTC", "\u6708"},
        {{"de", "America/New_York"}, "UTC", "S"},
        {{"en_US", ""}, "XST-5:30", "M"},
        {{"en_US", "Mars/Olympus"}, "XST-5:30", "M"},
        {{"en_US", ""}, "YST10", "S"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calendar.locale + " " + c.calendar.timeZone + " in " + c.processZone);
        ScopedZone zone(c.processZone);
        EXPECT_EQ(veryShortWeekdaySymbol(sundayEvening, c.calendar), c.letter);
    }
    ScopedZone zone("UTC");
    std::string week;
    for (int day = 0; day < 7; ++day) week += veryShortWeekdaySymbol(sundayEvening + days(day), {"en_US", ""});
    EXPECT_EQ(week, "SMTWTFS");
    EXPECT_EQ(localWeekday(sundayEvening), 1);
}

// A pattern in the calendar's locale and zone; without a zone, the offset the local-time functions
// read for that moment.
TEST(Dates, FormatDateWithAPattern) {
    const TimePoint sundayEvening = unix(1797192000);  // 2026-12-13T20:00:00Z
    struct Case {
        Calendar calendar;
        const char* processZone;
        const char* pattern;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{"en_GB", "UTC"}, "XST-5:30", "EEE d MMM", "Sun 13 Dec"},
        {{"en_GB", ""}, "XST-5:30", "EEE d MMM", "Mon 14 Dec"},  // 01:30 the next day
        {{"en_US", "America/New_York"}, "UTC", "EEE d MMM HH:mm", "Sun 13 Dec 15:00"},
        {{"fr", "UTC"}, "UTC", "EEEE d MMMM", "dimanche 13 d\u00e9cembre"},
        {{"en_GB", ""}, "YST10", "yyyy-MM-dd HH", "2026-12-13 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.calendar.locale + " in " + c.processZone);
        ScopedZone zone(c.processZone);
        EXPECT_EQ(formatDate(sundayEvening, c.pattern, c.calendar), c.text);
    }
}

TEST(Uuid, Version4UpperCase) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string u = newUuid();
        ASSERT_EQ(u.size(), 36u);
        for (std::size_t k = 0; k < u.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23) {
                ASSERT_EQ(u[k], '-') << u;
            } else {
                ASSERT_TRUE((u[k] >= '0' && u[k] <= '9') || (u[k] >= 'A' && u[k] <= 'F')) << u;
            }
        }
        EXPECT_EQ(u[14], '4') << u;
        EXPECT_NE(std::string("89AB").find(u[19]), std::string::npos) << u;
        EXPECT_TRUE(isUuid(u));
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 200u);
    struct Case {
        std::string text;
        bool uuid;
    };
    const std::vector<Case> cases = {
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true},
        {"E621E1F8C36C495A93FC0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", false},
        {"G621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93FC_0C247A3E6E5F", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isUuid(c.text), c.uuid) << c.text;
}

TEST(Numbers, Grouped) {
    struct Case {
        std::int64_t value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1234, "1,234"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {100000, "100,000"},
        {-1234567, "-1,234,567"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) EXPECT_EQ(grouped(c.value), c.text);
}

}  // namespace
}  // namespace scrivlet::text
