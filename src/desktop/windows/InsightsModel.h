#pragma once
// What the Insights pane shows, read fresh from the usage statistics and the writing memory at
// every refresh: the texts, the bar heights and fills, the place rows with their shares and
// percentages, the fixes and the tones. No widgets: the pane's view draws these and the tests read
// them directly. Main thread only.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/account/Stats.h"

namespace scrivlet::windows::Insights {

// --- Texts ---------------------------------------------------------------------------------------

inline constexpr const char* kTitle = "Insights";
inline constexpr const char* kIntro =
    "Everything here is counted from what you have actually typed, as numbers and never the text, and kept with your "
    "account, so when you are logged in it follows you to your other computers. Forget everything clears it along "
    "with the profile.";
inline constexpr const char* kActivityEmpty = "No rewrites in the last 14 days. This fills in as you use it.";
inline constexpr const char* kHoverHint = "Hover a column for its date and count.";
inline constexpr const char* kShapeEmpty = "Nothing yet. Double-tap right Ctrl in anything you are typing.";
inline constexpr const char* kPlacesEmpty = "Nothing yet. Rewrite somewhere and this fills in.";
inline constexpr const char* kFixesEmpty = "Nothing repeated often enough to be worth naming yet.";
inline constexpr const char* kTonesEmpty =
    "None yet. Press 1 to 3 on the panel to set the register for an app, and the one you keep choosing shows up here.";
inline constexpr const char* kEverythingElse = "Everything else";

struct CardText {
    const char* title;
    const char* subtitle;
    int spacing;  // between the views of the card's body
};
// The five cards in order: activity, shape, places, fixes, tones.
extern const CardText kCards[5];

inline constexpr int kDays = 14;
inline constexpr std::size_t kShownPlaces = 5;   // more than this: the rest go under "Everything else"
inline constexpr std::size_t kRestListed = 12;   // the popover lists at most this many
inline constexpr int kFixesLimit = 4;
inline constexpr int kTonesLimit = 4;

// --- Places --------------------------------------------------------------------------------------

// A place label split on the site marker: the app whose icon stands for it, and the site when the
// label names one.
struct PlaceName {
    std::string app;
    std::optional<std::string> site;
    // What a place row calls it: the site when there is one, else the app.
    const std::string& shown() const { return site ? *site : app; }
};
PlaceName splitPlace(std::string_view label);

// A whole percentage: count / total × 100 rounded to the nearest whole number with halves away
// from zero, worked out in whole numbers so a half is never lost to a binary fraction. A total
// below 1 counts as 1.
long long percent(long long count, long long total);
// The same, never below 1: a place summed up under "Everything else" is never shown as 0 %.
long long restPercent(long long count, long long total);

struct PlaceRow {
    std::string place;  // the label; kEverythingElse for the rest row
    long long count = 0;
    double share = 0;  // of the total of every place
    long long percent = 0;
    bool rest = false;
};
struct Places {
    std::vector<PlaceRow> rows;          // at most five places, then the rest row when there are more
    std::vector<Stats::Share> restRows;  // the places the rest row sums up, busiest first
    long long total = 0;                 // of every place
    std::vector<double> shares() const;  // the rows' shares, in order (the donut's slices)
};
// Every place counted: the five busiest, and one row for all the others, each share taken of the
// same total, so the shares add up to 1.
Places places(const std::map<std::string, long long>& counts);

// A line of the rest row's popover: "3%  ·  12".
std::string restDetail(long long count, long long total);
// The popover's closing line for the entries beyond the first twelve, or none.
std::optional<std::string> restMore(std::size_t entries);

// --- The fourteen days ---------------------------------------------------------------------------

inline constexpr double kWell = 78;        // the well a bar stands in
inline constexpr double kEmptyBar = 2;     // a day without rewrites
inline constexpr double kLeastBar = 4;     // the shortest bar of a day with rewrites

enum class BarTone { none, today, other };

struct Column {
    std::chrono::system_clock::time_point date;
    long long count = 0;
    bool today = false;
    double barHeight = 0;
    BarTone tone = BarTone::none;
    std::string letter;   // the narrow weekday symbol
    std::string caption;  // "Yesterday · 2 rewrites"
};
// A bar's height in its well: 2 for no rewrites, else count × 78 / scale but at least 4, the scale
// being the peak when it is above 1, else 1.
double barHeight(long long count, long long peak);
// The tip's caption of a day: "Today", "Yesterday", else "Tuesday 20 October", then " · no
// rewrites" or " · 3 rewrites".
std::string dayCaption(std::chrono::system_clock::time_point date, long long count,
                       std::chrono::system_clock::time_point now);

struct Activity {
    std::vector<Column> columns;  // oldest first, today last
    long long total = 0;
    long long peak = 0;
    std::string summary;  // "37 rewrites in 14 days, busiest day 9. Hover a column for its date and count."
    bool empty() const { return total <= 0; }
};
Activity activity();
// The columns of the given days (oldest first) as of `now`.
std::vector<Column> columns(const std::vector<Stats::Day>& days, std::chrono::system_clock::time_point now);

// --- Word shape, fixes and tones -----------------------------------------------------------------

// How much of a split bar's track is filled: the fraction capped at 1, then at least 0.02.
double splitFill(double fraction);
// How much of a fix's track is filled: capped at 1, then at least 0.04.
double barFill(double fraction);

struct Shape {
    bool empty = true;
    long long typed = 0;
    long long after = 0;
    double typedFraction = 0;
    double afterFraction = 0;
    std::string summary;
};
Shape shape();

struct FixRow {
    std::string label;
    long long count = 0;
    double fraction = 0;  // of the most frequent fix
};
std::vector<FixRow> fixes();

struct ToneRow {
    std::string place;  // the whole label: the row's name and tooltip
    std::string app;    // the label's first piece, whose icon stands for it
    std::string value;  // "Formal · 12 times"
};
std::vector<ToneRow> tones();

}  // namespace scrivlet::windows::Insights
