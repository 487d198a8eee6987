#pragma once
// The account's team: its facts (on a team, its name, whether the signed-in person owns it), its
// shared rules on the service, the cache of those rules the rewrite path reads, and their text for
// one rewrite.
//
// The cache keeps the last rules that loaded for the signed-in account, also across launches
// (kept in the defaults under the account's address, dropped on sign-out and when another account
// signs in), so a failed refresh or the first rewrite of a launch does not run without them. A
// good copy is refreshed every 600 s; after a failed refresh the next try comes after 60 s.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/prompts/Rules.h"

namespace scrivlet::Account {

struct Rules {
    std::string global;
    std::map<std::string, std::string> perSurface;
    std::vector<Rule> items;

    bool operator==(const Rules&) const = default;
};

inline constexpr const char* kLastTeamRulesKey = "account.teamRules";
inline constexpr double kTeamRulesLifetime = 600;
inline constexpr double kTeamRulesRetry = 60;

// One rule as the service's rule lists hold it ({"id", "text", "app"}): none unless it is an object
// with a text; a missing id is made new, a missing app means every app.
std::optional<Rule> ruleFromJson(const nlohmann::json& item);
nlohmann::json ruleToJson(const Rule& rule);

// Team facts; not kept across launches.
bool onTeam();
std::optional<std::string> teamName();
std::optional<bool> isOwner();
bool isTeamMember();  // on a team and known not to own it

// Applies the team facts of an account answer ("team": {"isTeam", "name", "isOwner"}, or a bare
// "teamName"); posts kAccountChanged when membership or name changed.
void noteSeats(const nlohmann::json& reply);

std::optional<Rules> loadRules();
bool saveRules(const Rules& rules);
bool setTeamName(const std::string& name);
void poseTeamForReview(const std::string& name);

// The cached rules, starting a background refresh when they are due; none without a token.
std::optional<Rules> cachedTeamRules();
// The team's text for one rewrite: the surface's own text or the general one, then "- " lines of
// the items that apply; none when nothing applies.
std::optional<std::string> teamRuleLines(const std::string& app, const std::optional<std::string>& surface);

// The account shown changed (none: signed out): drops the team rules kept for another account.
void teamAccountChanged(const std::optional<std::string>& email);

// Gives the rules editor the team's items as last loaded.
void installTeamHooks();

namespace testing {
// Runs the background refresh: by default on a detached thread; tests run it when they choose.
void setTeamRefreshRunner(std::function<void(std::function<void()>)> runner);
void resetTeam();
}  // namespace testing

}  // namespace scrivlet::Account
