#pragma once
// The least of the account subsystem that the rules model calls, built here
// because the account module sits above the prompts module and arrives later. The
// account issue fills these in through the setters below rather than replacing them:
//
//   AccountData::defaultsOverride   where the personal rules (and the account data) live instead of
//                                   the standard defaults; the self-tests set it to a suite of
//                                   their own. Read at every access of the stored rules.
//   AccountData::rulesEdited()      called after every write of the stored rules: marks the rules
//                                   for the next synchronisation ("data.rules.dirty" = true) and,
//                                   when an owner is recorded ("data.owner"), asks the installed
//                                   rules-sync scheduler to sync about one second later. Until the
//                                   account module installs a scheduler nothing is scheduled.
//   Account::teamRules()            the team's rules (Account.Rules.items) as the account last
//                                   loaded them, through a source the account module installs;
//                                   empty until then. The rules editor passes them as `team`.
//
// Everything here is thread-safe.
#include <functional>
#include <optional>
#include <vector>

#include "platform/Defaults.h"

namespace scrivlet {

struct Rule;

namespace AccountData {

inline constexpr const char* kRulesDirtyKey = "data.rules.dirty";
inline constexpr const char* kOwnerKey = "data.owner";

// The override store, when set.
std::optional<platform::Defaults> defaultsOverride();
void setDefaultsOverride(std::optional<platform::Defaults> defaults);
// The override when set, else the standard defaults.
platform::Defaults defaults();

// Marks the personal rules as changed for the next synchronisation and schedules one when an
// account owner is recorded. Never fails.
void rulesEdited();

// The account module's scheduler of a rules synchronisation (it runs the sync about 1 s later on a
// background task). An empty function removes it.
void setRulesSyncScheduler(std::function<void()> schedule);

}  // namespace AccountData

namespace Account {

using TeamRulesSource = std::function<std::vector<Rule>()>;
// The team's rules as the account last loaded them; empty while no source is installed.
std::vector<Rule> teamRules();
// Installed by the account module (an empty function removes it).
void setTeamRulesSource(TeamRulesSource source);

}  // namespace Account
}  // namespace scrivlet
