/*
 * Turns the usage counters and the writing memory into plain values that a view can draw without
 * further arithmetic. Place counts are ranked, cut to a few rows plus one summed row, and rounded
 * to percentages; day counts become columns scaled against the busiest day. Word counts, fixes and
 * tones are reduced to fractions and finished strings in the same way. Nothing is kept between
 * calls, so each result shows the counters as they stood when it was asked for.
 */
#include "desktop/windows/InsightsModel.h"

#include <algorithm>
#include <limits>

#include "core/memory/Memory.h"
#include "core/text/Calendar.h"
#include "core/text/Dates.h"
#include "core/text/Unicode.h"
#include "desktop/kit/Charts.h"
#include "platform/Clock.h"

namespace scrivlet::windows::Insights {

// InsightsPane::build pairs these with the card bodies by index, so a change of order here must be
// made there too.
const CardText kCards[5] = {
    {"Last 14 days", "Number of rewrites a day.", 10},
    {"What your drafts turn into",
     "Words you typed, against words in the rewrites. Prompts for AI tools come out longer on purpose, because a good "
     "prompt spells out what you left unsaid; emails and messages should stay close to the length you wrote.",
     6},
    {"Where you use it", "Each app's share of your rewrites.", 7},
    {"What it keeps fixing for you", "The changes it has made most often.", 7},
    {"Tones you have asked for", "The register you keep choosing, per app.", 5},
};

namespace {

const char* plural(long long n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

// --- Places --------------------------------------------------------------------------------------

PlaceName splitPlace(std::string_view label) {
    // The first marker decides: a second one further on stays part of the site.
    const auto at = label.find(Stats::siteMarker);
    if (at == std::string_view::npos) return {std::string(label), std::nullopt};
    std::string_view site = label.substr(at + Stats::siteMarker.size());
    // A label that ends in the marker names no site.
    if (site.empty()) return {std::string(label.substr(0, at)), std::nullopt};
    return {std::string(label.substr(0, at)), std::string(site)};
}

long long percent(long long count, long long total) {
    // An empty set of counts has a total of 0, which would divide by zero below.
    total = std::max(total, 1LL);
    // round(100 · count / total), halves away from zero, without a binary fraction in between.
    const long long twice = 200 * count;
    // Adding half the divisor before the division rounds up from a half: 1 of 8 gives (200 + 8) /
    // 16 = 13 for 12.5. Integer division cuts towards zero, so a negative count is rounded as its
    // positive twin and then negated.
    return twice >= 0 ? (twice + total) / (2 * total) : -((-twice + total) / (2 * total));
}

// 12 of 5000 rounds to 0 and is shown as 1, so these lines can add up to more than the row that
// sums them.
long long restPercent(long long count, long long total) { return std::max(percent(count, total), 1LL); }

// Index i here is rows[i], the rest row included.
std::vector<double> Places::shares() const {
    std::vector<double> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back(r.share);
    return out;
}

Places places(const std::map<std::string, long long>& counts) {
    Places out;
    // Every place, so the rest row sums all the others and every share is of the same total.
    const auto all = Stats::shares(counts, std::numeric_limits<std::size_t>::max());
    for (const auto& s : all) out.total += s.count;
    // The divisor is kept apart from out.total, which stays 0 when nothing was counted.
    const long long total = std::max(out.total, 1LL);
    // Each percentage is rounded by itself, so the shown ones need not add up to 100: three equal
    // places give 33 each.
    for (std::size_t i = 0; i < all.size() && i < kShownPlaces; ++i)
        out.rows.push_back({all[i].app, all[i].count, all[i].share, percent(all[i].count, total), false});
    if (all.size() > kShownPlaces) {
        // With seven places the first five have rows of their own and the last two are moved here;
        // with exactly five there is no rest row.
        out.restRows.assign(all.begin() + static_cast<std::ptrdiff_t>(kShownPlaces), all.end());
        long long sum = 0;
        for (const auto& s : out.restRows) sum += s.count;
        // The percentage comes from the summed count, not from adding rounded ones, which would
        // add up their rounding errors too.
        out.rows.push_back({kEverythingElse, sum, static_cast<double>(sum) / static_cast<double>(total), percent(sum, total), true});
    }
    return out;
}

std::string restDetail(long long count, long long total) {
    return std::to_string(restPercent(count, total)) + "%  ·  " + std::to_string(count);
}

std::optional<std::string> restMore(std::size_t entries) {
    // Exactly twelve entries fit the list and need no closing line; fifteen give "and 3 more".
    if (entries <= kRestListed) return std::nullopt;
    return "and " + std::to_string(entries - kRestListed) + " more";
}

// --- The fourteen days ---------------------------------------------------------------------------

double barHeight(long long count, long long peak) {
    if (count <= 0) return kEmptyBar;
    const double scale = peak > 1 ? static_cast<double>(peak) : 1.0;
    // With a peak of 9, a count of 3 stands 26 high. With a peak of 100, a count of 1 would be
    // 0.78 and is raised to 4, which keeps it apart from an empty day's 2.
    return std::max(static_cast<double>(count) * kWell / scale, kLeastBar);
}

std::string dayCaption(std::chrono::system_clock::time_point date, long long count,
                       std::chrono::system_clock::time_point now) {
    using std::chrono::hours;
    // Both times are cut to the start of their local day, so the hour does not matter in the
    // comparisons.
    const auto day = text::startOfLocalDay(date);
    const auto today = text::startOfLocalDay(now);
    std::string name;
    if (day == today) name = "Today";
    else if (day == text::startOfLocalDay(today - hours(12))) name = "Yesterday";
    else name = text::formatDate(date, "EEEE d MMMM");
    if (count == 0) return name + " · no rewrites";
    return name + " · " + std::to_string(count) + " " + plural(count, "rewrite", "rewrites");
}

std::vector<Column> columns(const std::vector<Stats::Day>& days, std::chrono::system_clock::time_point now) {
    // The peak is taken from the days passed in, so the tallest bar fills the well whenever there
    // is a rewrite at all.
    long long peak = 0;
    for (const auto& d : days) peak = std::max(peak, d.count);
    const auto today = text::startOfLocalDay(now);
    std::vector<Column> out;
    out.reserve(days.size());
    for (const auto& d : days) {
        Column c;
        c.date = d.date;
        c.count = d.count;
        c.today = text::startOfLocalDay(d.date) == today;
        c.barHeight = barHeight(d.count, peak);
        c.tone = d.count <= 0 ? BarTone::none : c.today ? BarTone::today : BarTone::other;
        c.letter = text::formatDate(d.date, "EEEEE");
        c.caption = dayCaption(d.date, d.count, now);
        out.push_back(std::move(c));
    }
    return out;
}

Activity activity() {
    Activity a;
    const auto days = Stats::recentDays(kDays);
    for (const auto& d : days) {
        a.total += d.count;
        a.peak = std::max(a.peak, d.count);
    }
    // Without rewrites the columns and the summary stay empty, so callers check empty() before
    // they draw.
    if (a.empty()) return a;
    a.columns = columns(days, platform::Clock::current().now());
    a.summary = kit::Charts::grouped(a.total) + " " + plural(a.total, "rewrite", "rewrites") + " in 14 days, busiest day " +
                kit::Charts::grouped(a.peak) + ". " + kHoverHint;
    return a;
}

// --- Word shape, fixes and tones -----------------------------------------------------------------

double splitFill(double fraction) { return std::max(std::min(fraction, 1.0), 0.02); }
double barFill(double fraction) { return std::max(std::min(fraction, 1.0), 0.04); }

Shape shape() {
    Shape s;
    const Stats::Snapshot now = Stats::current();
    if (now.rewrites < 1) return s;
    s.empty = false;
    s.typed = now.draftWords;
    s.after = now.resultWords;
    long long scale = std::max(s.typed, s.after);
    // Two counts of 0 would otherwise divide by zero; the fractions are then both 0.
    if (scale < 2) scale = 1;
    // Both fractions share one scale, so the larger count fills its track: 200 words typed and 500
    // after give 0.4 and 1.
    s.typedFraction = static_cast<double>(s.typed) / static_cast<double>(scale);
    s.afterFraction = static_cast<double>(s.after) / static_cast<double>(scale);
    s.summary = Stats::shapeSummary([](long long n) { return kit::Charts::grouped(n); });
    return s;
}

std::vector<FixRow> fixes() {
    const auto counted = Memory::commonFixesForDisplay(kFixesLimit);
    std::vector<FixRow> out;
    if (counted.empty()) return out;
    // The first entry sets the scale, which relies on the memory listing the most frequent fix
    // first: counts of 8 and 2 give 1 and 0.25.
    const double scale = static_cast<double>(std::max<std::int64_t>(counted.front().count, 1));
    for (const auto& c : counted) out.push_back({c.text, c.count, static_cast<double>(c.count) / scale});
    return out;
}

std::vector<ToneRow> tones() {
    std::vector<ToneRow> out;
    for (const auto& t : Memory::preferredTones(kTonesLimit)) {
        // The whole label is kept beside its app part, because two sites in one browser would
        // otherwise look alike.
        out.push_back({t.app, splitPlace(t.app).app, text::capitalizedFirst(name(t.tone)) + " · " + std::to_string(t.count) + " times"});
    }
    return out;
}

}  // namespace scrivlet::windows::Insights
