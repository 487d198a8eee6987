#include "core/prompts/AccountHooks.h"

#include <mutex>

#include "core/prompts/Rules.h"

namespace scrivlet {
namespace {

struct Hooks {
    std::mutex mutex;
    std::optional<platform::Defaults> override;
    std::function<void()> scheduleSync;
    Account::TeamRulesSource teamSource;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

}  // namespace

namespace AccountData {

std::optional<platform::Defaults> defaultsOverride() {
    std::lock_guard lock(hooks().mutex);
    return hooks().override;
}

void setDefaultsOverride(std::optional<platform::Defaults> defaults) {
    std::lock_guard lock(hooks().mutex);
    hooks().override = std::move(defaults);
}

platform::Defaults defaults() {
    if (auto o = defaultsOverride()) return *o;
    return platform::Defaults::standard();
}

void setRulesSyncScheduler(std::function<void()> schedule) {
    std::lock_guard lock(hooks().mutex);
    hooks().scheduleSync = std::move(schedule);
}

void rulesEdited() {
    auto d = defaults();
    d.setBool(kRulesDirtyKey, true);
    if (!d.stringValue(kOwnerKey)) return;
    std::function<void()> schedule;
    {
        std::lock_guard lock(hooks().mutex);
        schedule = hooks().scheduleSync;
    }
    if (schedule) schedule();
}

}  // namespace AccountData

namespace Account {

std::vector<Rule> teamRules() {
    TeamRulesSource source;
    {
        std::lock_guard lock(hooks().mutex);
        source = hooks().teamSource;
    }
    return source ? source() : std::vector<Rule>{};
}

void setTeamRulesSource(TeamRulesSource source) {
    std::lock_guard lock(hooks().mutex);
    hooks().teamSource = std::move(source);
}

}  // namespace Account
}  // namespace scrivlet
