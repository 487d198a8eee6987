#pragma once
// The rules editor's copy of the team's shared rules: loading it from the account service
// (converting the older one-rule-per-line form into items), changing it and saving it back.
// No widgets: the editor's view and its tests drive it.
//
// Two faults of a copy that is simply replaced by every load and sent whole by every change are
// avoided here:
//   - One save is in flight at a time. Changes made while it runs are folded into one follow-up
//     save of the latest copy, and the status line says "Saved…" (or the failure line) only for
//     the save that carried the current copy, so two quick changes cannot leave the first one's
//     list on the service under a line saying both were saved.
//   - A load whose answer may be older than a local change is dropped: one that started while a
//     change was not yet saved, or that returns after a change was made. A late load can no
//     longer wipe an edit that the next save would then delete on the service.
// Every change is made only when the account knows that this person owns the team; while
// ownership is unknown the copy is read-only, like a member's.
//
// Service calls block, so they run on a background worker; their answers come back through the
// main queue and are dropped once the object is gone. Everything else runs on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/account/Team.h"

namespace scrivlet::rules {

// What the editors read of the account's team facts.
struct TeamFacts {
    bool onTeam = false;
    std::optional<bool> isOwner;  // none until the account said
    std::optional<std::string> teamName;

    // Known to own the team: the only viewer who may change the team's rules.
    bool owner() const { return onTeam && isOwner == true; }
    // Known to be a member who does not own the team.
    bool member() const { return onTeam && isOwner == false; }
};
TeamFacts currentTeamFacts();

// The blocking calls the copy makes, and where they run. Defaults: the account's own calls on a
// background thread of the platform's thread starter.
struct TeamCalls {
    std::function<std::optional<Account::Rules>()> load;
    std::function<bool(const Account::Rules&)> save;
    std::function<std::optional<bool>()> isOwner;
    std::function<void(std::function<void()>)> background;

    static TeamCalls account();
};

inline constexpr const char* kLoadingTeamRules = "Loading your team’s rules…";
inline constexpr const char* kTeamRulesLoadFailed =
    "Could not load your team’s rules. Check your connection, then open My team again.";
inline constexpr const char* kSaving = "Saving…";
inline constexpr const char* kTeamSaved = "Saved. Everyone on your team gets this on their next rewrite.";
inline constexpr const char* kSaveFailed = "Could not save. Check your connection and try again.";
inline constexpr const char* kConvertedNote = "Your team’s earlier rules are now in the list below, one per line.";

// Splits an older rules text into its rules: one per line, spaces and tabs trimmed, a leading
// "- " dropped, empty lines left out.
std::vector<std::string> ruleLines(const std::string& text);
// The older forms moved into items (every-app rules from `global`, "surface:" rules from
// `perSurface`); answers whether anything moved.
bool convertLegacy(Account::Rules& rules);

class TeamRules {
public:
    explicit TeamRules(TeamCalls calls = TeamCalls::account());
    ~TeamRules();
    TeamRules(const TeamRules&) = delete;
    TeamRules& operator=(const TeamRules&) = delete;

    // Called on the main thread after the copy changed (a load applied, a local change) and
    // after the status line changed.
    std::function<void()> onChanged;
    std::function<void(const std::string&)> onStatus;

    const std::optional<Account::Rules>& copy() const { return copy_; }
    bool loaded() const { return copy_.has_value(); }
    // The line shown while the copy is not loaded.
    const std::string& state() const { return state_; }
    bool saving() const { return saving_; }
    // The items, or none while not loaded.
    std::vector<Rule> items() const { return copy_ ? copy_->items : std::vector<Rule>{}; }

    // Starts a load; `done` runs on the main thread when its answer was applied or dropped.
    void load(std::function<void()> done = {});
    // Changes the items when the copy is loaded and the account knows this person owns the team;
    // `edit` answers whether it changed anything. A change is saved (folded into a follow-up when
    // a save runs) with `note` as the success line, else the standard one. Answers whether the
    // change was made.
    bool change(const std::function<bool(std::vector<Rule>&)>& edit, std::optional<std::string> note = std::nullopt);

private:
    struct Life {
        TeamRules* self;
    };
    void startSave();
    void status(const std::string& line);
    void changed();

    TeamCalls calls_;
    std::shared_ptr<Life> life_;
    std::optional<Account::Rules> copy_;
    std::string state_ = kLoadingTeamRules;
    unsigned long version_ = 0;       // local changes made
    unsigned long savedVersion_ = 0;  // the latest change the service holds
    bool saving_ = false;
    std::optional<std::string> note_;  // the success line of the latest change
};

}  // namespace scrivlet::rules
