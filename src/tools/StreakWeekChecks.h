#pragma once
// The guard suite's checks of the streak shown with the celebration: which days of the week are
// filled, which is today, the weekday letters of the calendar's locale, and the words of the notice
// (headline and tail, the day count read back, the headline of the day before). Pure: a fixed
// calendar and fixed dates, no settings or statistics.
#include "tools/CheckPrinter.h"

namespace scrivlet::StreakWeekChecks {

// Calls `check` seven times, in a fixed order, and never stops early.
void run(const tools::Check& check);

}  // namespace scrivlet::StreakWeekChecks
