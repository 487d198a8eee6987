#include "core/text/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace scrivlet::text {

namespace {

// 1 (Sunday) to 7 (Saturday) in the named zone; none when ICU does not know the zone.
std::optional<int> weekdayIn(TimePoint date, const std::string& zoneId) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.release(), icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !calendar) return std::nullopt;
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    calendar->setTime(static_cast<UDate>(millis), status);
    const int weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status) || weekday < UCAL_SUNDAY || weekday > UCAL_SATURDAY) return std::nullopt;
    return weekday;
}

// The locale's narrow stand-alone weekday names, by ICU's day numbers ([1] is Sunday, [0] unused;
// empty where the locale has none). Loading a locale's symbols reads its data afresh, and a week's
// row asks for seven names at once: each locale's are loaded once and kept (and never moved).
const std::array<std::string, 8>& narrowWeekdays(const std::string& localeName) {
    static std::mutex mutex;
    static std::map<std::string, std::array<std::string, 8>, std::less<>> kept;
    std::lock_guard lock(mutex);
    if (auto it = kept.find(localeName); it != kept.end()) return it->second;
    std::array<std::string, 8> names;
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icu::Locale(localeName.c_str()), status);
    int32_t count = 0;
    const icu::UnicodeString* read =
        U_SUCCESS(status) ? symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW) : nullptr;
    for (int32_t day = 1; read && day < count && day < 8; ++day) read[day].toUTF8String(names[std::size_t(day)]);
    return kept.emplace(localeName, names).first->second;
}

}  // namespace

Calendar Calendar::current() { return Calendar{icu::Locale::getDefault().getName(), ""}; }

std::string veryShortWeekdaySymbol(TimePoint date, const Calendar& calendar) {
    std::optional<int> weekday;
    if (!calendar.timeZone.empty()) weekday = weekdayIn(date, calendar.timeZone);
    const int day = weekday.value_or(localWeekday(date));

    std::string out = narrowWeekdays(calendar.locale.empty() ? icu::Locale::getDefault().getName() : calendar.locale)[std::size_t(day)];
    if (out.empty()) {
        static constexpr const char* kFallback[] = {"", "S", "M", "T", "W", "T", "F", "S"};
        out = kFallback[day];
    }
    return out;
}

std::string formatDate(TimePoint date, std::string_view pattern, const Calendar& calendar) {
    const icu::Locale locale = calendar.locale.empty() ? icu::Locale::getDefault() : icu::Locale(calendar.locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
                                 locale, status);
    if (U_FAILURE(status)) return {};
    // The zone the local-time functions read (TZ when set), unless the calendar names one ICU knows.
    std::unique_ptr<icu::TimeZone> zone;
    if (!calendar.timeZone.empty()) {
        zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
        if (zone && *zone == icu::TimeZone::getUnknown()) zone.reset();
    }
    if (!zone) {
        // The offset the C library gives this moment, so a POSIX TZ ("XST-5:30") reads as it does
        // for the local-time functions.
        const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
        std::tm local{};
        if (localtime_r(&seconds, &local)) zone = std::make_unique<icu::SimpleTimeZone>(static_cast<int32_t>(local.tm_gmtoff) * 1000, UNICODE_STRING_SIMPLE("local"));
    }
    if (zone) format.adoptTimeZone(zone.release());
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString out;
    format.format(static_cast<UDate>(millis), out);
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

}  // namespace scrivlet::text
