#pragma once
// What the Team pane shows, without widgets: one row per computer of the team's roster, the first
// team rules, the lines of a failed load and of a rename, and who may rename the team. Numbers go
// through the formatter the caller passes (the kit's grouped number writer in the pane).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/account/TeamRoster.h"
#include "core/prompts/Rules.h"

namespace scrivlet::rules::TeamPaneModel {

using Grouped = std::function<std::string(long long)>;

inline constexpr const char* kPeopleFailed =
    "Could not reach your team just now. It loads again next time you open this page.";
inline constexpr const char* kNameNotSaved = "The name was not saved. Only the team’s owner can change it.";

struct Person {
    std::string name;
    std::string detail;
    std::optional<long long> rewrites;  // none when the roster carries no usage
    long long days = 0;
    bool isYou = false;

    bool operator==(const Person&) const = default;
};

// "d MMM" of a date in the local time zone ("3 Dec").
std::string shortDate(std::chrono::system_clock::time_point when);
// One person per computer, in the roster's order.
std::vector<Person> people(const Account::Roster& roster);
// "1,234 rewrites · 3 days"; empty when the person has no count.
std::string usageLine(const Person& person, const Grouped& grouped);

struct RuleLine {
    std::string app;  // as stored, "Every app" for the empty app
    std::string text;
};
struct RulesCard {
    std::vector<RuleLine> lines;  // the first five
    std::string more;             // "and 3 more", or empty
    std::string empty;            // the line shown without rules, or empty
};
RulesCard rulesCard(const std::vector<Rule>& items, bool member);

// The figures tile: the team's rewrites over the daily list, and one bar label per day: the day
// ("EEE d MMM", UTC; the key itself when it is not "yyyy-MM-dd"), " · " and its count.
long long teamTotal(const Account::TeamUsage& usage);
std::string dayLabel(const std::string& key, long long count, const Grouped& grouped);

// The status line after a rename.
std::string renamed(const std::string& name, bool saved);
// The name row shows only once the roster says this person owns the team.
bool nameRowShown(const std::optional<Account::Roster>& roster);
// A rename is sent only when the account knows this person owns the team.
bool mayRename(const std::optional<bool>& isOwner);
// The web site's privacy page.
std::string privacyPage();

}  // namespace scrivlet::rules::TeamPaneModel
