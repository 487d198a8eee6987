#pragma once
// A calendar as the user reads dates: a locale (its weekday names) and a time zone (which day a
// moment falls on). The weekday letters of the streak strip come from here.
#include <string>
#include <string_view>

#include "core/text/Dates.h"

namespace scrivlet::text {

struct Calendar {
    std::string locale;    // a locale identifier ("en_US", "de"); empty: the process's locale
    std::string timeZone;  // a zone identifier ("Europe/Berlin"); empty or unknown: the process's zone

    // The process's locale and zone. The zone is the one the local-time functions of Dates.h
    // read (TZ when set), so a day named here is the day the statistics keyed it under.
    static Calendar current();
    bool operator==(const Calendar&) const = default;
};

// The very short stand-alone name of the weekday on which `date` falls in the calendar: "M" for
// a Monday in English, "L" in French. Never empty.
std::string veryShortWeekdaySymbol(TimePoint date, const Calendar& calendar);

// The date formatted with an ICU pattern ("EEE d MMM" gives "Sun 25 Oct" in en_GB) in the
// calendar's locale and zone (empty: the process's). Empty when ICU refuses the pattern.
std::string formatDate(TimePoint date, std::string_view pattern, const Calendar& calendar = Calendar::current());

}  // namespace scrivlet::text
