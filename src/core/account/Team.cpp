#include "core/account/Team.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/account/Account.h"
#include "core/account/AccountProfile.h"
#include "core/account/AuthorisedCall.h"
#include "core/account/LoginGate.h"
#include "core/prompts/AccountHooks.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/MainQueue.h"
#include "platform/Notifications.h"

namespace scrivlet::Account {
namespace {

using json = nlohmann::json;

struct Facts {
    std::mutex mutex;
    bool onTeam = false;
    std::optional<std::string> name;
    std::optional<bool> owner;
};

Facts& facts() {
    static Facts f;
    return f;
}

struct Cache {
    std::mutex mutex;
    bool seeded = false;                        // the kept copy was looked at
    std::optional<platform::MonoTime> at;       // when the last refresh started or ended
    std::optional<Rules> rules;                 // the last rules that loaded for this account
    bool lastLoadFailed = false;
    bool inFlight = false;
    unsigned long long epoch = 0;               // bumped when the account changes
    std::function<void(std::function<void()>)> runner;
};

Cache& cache() {
    static Cache c;
    return c;
}

void announceOnMain() {
    platform::MainQueue::current().post([] { platform::NotificationCenter::standard().post(kAccountChanged); });
}

std::optional<std::string> nonEmptyString(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
}

Rules rulesFromJson(const json& value) {
    Rules out;
    if (const auto it = value.find("global"); it != value.end() && it->is_string()) out.global = it->get<std::string>();
    if (const auto it = value.find("perSurface"); it != value.end() && it->is_object()) {
        bool allText = true;
        for (const auto& item : *it) allText = allText && item.is_string();
        if (allText) {
            for (const auto& [key, text] : it->items()) out.perSurface[key] = text.get<std::string>();
        }
    }
    if (const auto it = value.find("items"); it != value.end() && it->is_array()) {
        bool allObjects = true;
        for (const auto& item : *it) allObjects = allObjects && item.is_object();
        if (allObjects) {
            for (const auto& item : *it) {
                auto rule = ruleFromJson(item);
                if (rule && !rule->text.empty()) out.items.push_back(std::move(*rule));
            }
        }
    }
    return out;
}

json rulesToJson(const Rules& rules) {
    json items = json::array();
    for (const auto& rule : rules.items) items.push_back(ruleToJson(rule));
    json perSurface = json::object();
    for (const auto& [key, text] : rules.perSurface) perSurface[key] = text;
    return {{"global", rules.global}, {"perSurface", perSurface}, {"items", items}};
}

platform::Defaults keptStore() { return platform::Defaults::standard(); }

// The kept copy: {"owner": address, "rules": {...}}.
std::optional<std::pair<std::string, Rules>> keptCopy() {
    const auto kept = keptStore().object(kLastTeamRulesKey);
    if (!kept || !kept->is_object()) return std::nullopt;
    const auto owner = nonEmptyString(*kept, "owner");
    const auto rules = kept->find("rules");
    if (!owner || rules == kept->end() || !rules->is_object()) return std::nullopt;
    return std::make_pair(*owner, rulesFromJson(*rules));
}

// The address of the account the kept copy must belong to: the loaded profile's, or, before the
// first answer of this launch, the kept copy's own while the gate remembers a sign-in.
std::optional<std::string> currentOwner(const std::optional<std::pair<std::string, Rules>>& kept) {
    if (const auto shown = profile()) return shown->signedIn ? shown->email : std::nullopt;
    if (kept && LoginGate::isSignedIn()) return kept->first;
    return std::nullopt;
}

void refreshInBackground(unsigned long long epoch) {
    const auto loaded = loadRules();
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    c.inFlight = false;
    c.at = platform::Clock::current().monotonic();
    if (epoch != c.epoch) return;  // loaded for an account that is no longer shown
    if (!loaded) {
        c.lastLoadFailed = true;  // keep what we have; try again sooner
        return;
    }
    c.lastLoadFailed = false;
    c.rules = loaded;
    if (const auto owner = currentOwner(keptCopy())) {
        keptStore().set(kLastTeamRulesKey, json{{"owner", *owner}, {"rules", rulesToJson(*loaded)}});
    }
}

}  // namespace

std::optional<Rule> ruleFromJson(const json& item) {
    if (!item.is_object()) return std::nullopt;
    const auto text = item.find("text");
    if (text == item.end() || !text->is_string()) return std::nullopt;
    Rule rule;
    rule.text = text->get<std::string>();
    const auto id = item.find("id");
    rule.id = id != item.end() && id->is_string() ? id->get<std::string>() : Rule::newID();
    const auto app = item.find("app");
    rule.app = app != item.end() && app->is_string() ? app->get<std::string>() : "";
    return rule;
}

json ruleToJson(const Rule& rule) { return {{"id", rule.id}, {"text", rule.text}, {"app", rule.app}}; }

bool onTeam() {
    std::lock_guard lock(facts().mutex);
    return facts().onTeam;
}

std::optional<std::string> teamName() {
    std::lock_guard lock(facts().mutex);
    return facts().name;
}

std::optional<bool> isOwner() {
    std::lock_guard lock(facts().mutex);
    return facts().owner;
}

bool isTeamMember() {
    std::lock_guard lock(facts().mutex);
    return facts().onTeam && facts().owner == false;
}

void noteSeats(const json& reply) {
    if (!reply.is_object()) return;
    bool changed = false;
    {
        auto& f = facts();
        std::lock_guard lock(f.mutex);
        if (const auto team = reply.find("team"); team != reply.end() && team->is_object()) {
            const auto isTeam = team->find("isTeam");
            const bool member = isTeam != team->end() && isTeam->is_boolean() && isTeam->get<bool>();
            const auto name = nonEmptyString(*team, "name");
            changed = member != f.onTeam || name != f.name;
            f.onTeam = member;
            f.name = name;
            if (const auto owner = team->find("isOwner"); owner != team->end() && owner->is_boolean()) {
                f.owner = owner->get<bool>();
            }
        } else if (reply.contains("teamName")) {
            const auto name = nonEmptyString(reply, "teamName");
            changed = name != f.name;
            f.name = name;
        }
    }
    if (changed) announceOnMain();
}

std::optional<Rules> loadRules() {
    const auto top = objectOn200(authorisedCall("GET", "v1/rules", 15));
    if (!top) return std::nullopt;
    const auto rules = top->find("rules");
    if (rules == top->end() || !rules->is_object()) return std::nullopt;
    return rulesFromJson(*rules);
}

bool saveRules(const Rules& rules) {
    const auto answer = authorisedCall("PUT", "v1/rules", 20, rulesToJson(rules));
    return answer && answer->status == 200;
}

bool setTeamName(const std::string& name) {
    const auto top = objectOn200(authorisedCall("POST", "v1/team", 15, json{{"name", name}}));
    if (!top) return false;
    {
        std::lock_guard lock(facts().mutex);
        facts().name = nonEmptyString(*top, "name");
    }
    announceOnMain();
    return true;
}

void poseTeamForReview(const std::string& name) {
    std::lock_guard lock(facts().mutex);
    facts().onTeam = true;
    facts().name = name;
}

std::optional<Rules> cachedTeamRules() {
    if (!installToken()) return std::nullopt;
    auto& c = cache();
    std::unique_lock lock(c.mutex);
    if (!c.seeded) {
        c.seeded = true;
        const auto kept = keptCopy();
        if (kept && currentOwner(kept) == kept->first) c.rules = kept->second;
    }
    const auto now = platform::Clock::current().monotonic();
    const double wait = c.lastLoadFailed ? kTeamRulesRetry : kTeamRulesLifetime;
    const bool due = !c.at || std::chrono::duration<double>(now - *c.at).count() > wait;
    std::optional<Rules> answer = c.rules;
    if (due && !c.inFlight) {
        c.at = now;
        c.inFlight = true;
        const auto epoch = c.epoch;
        auto runner = c.runner;
        lock.unlock();
        auto task = [epoch] { refreshInBackground(epoch); };
        if (runner) runner(task);
        else std::thread(task).detach();
    }
    return answer;
}

std::optional<std::string> teamRuleLines(const std::string& app, const std::optional<std::string>& surface) {
    const auto rules = cachedTeamRules();
    if (!rules) return std::nullopt;
    std::string general = rules->global;
    if (surface) {
        if (const auto it = rules->perSurface.find(*surface); it != rules->perSurface.end()) general = it->second;
    }
    std::vector<std::string> lines;
    general = text::trimmed(general);
    if (!general.empty()) lines.push_back(general);
    for (const auto& rule : scrivlet::Rules::applying(rules->items, app, surface)) lines.push_back("- " + rule.text);
    if (lines.empty()) return std::nullopt;
    return text::join(lines, "\n");
}

void teamAccountChanged(const std::optional<std::string>& email) {
    {
        auto& c = cache();
        std::lock_guard lock(c.mutex);
        const auto kept = keptCopy();
        if (!email || !kept || kept->first != *email) keptStore().remove(kLastTeamRulesKey);
        c.seeded = true;
        if (!email || !kept || kept->first != *email) {
            c.rules.reset();
            c.at.reset();  // the new account's rules load at the next rewrite
            c.lastLoadFailed = false;
            ++c.epoch;
        }
    }
    if (!email) {
        std::lock_guard lock(facts().mutex);
        facts().onTeam = false;
        facts().name.reset();
        facts().owner.reset();
    }
}

void installTeamHooks() {
    setTeamRulesSource([] {
        auto& c = cache();
        std::lock_guard lock(c.mutex);
        return c.rules ? c.rules->items : std::vector<Rule>();
    });
}

namespace testing {
void setTeamRefreshRunner(std::function<void(std::function<void()>)> runner) {
    std::lock_guard lock(cache().mutex);
    cache().runner = std::move(runner);
}

void resetTeam() {
    {
        auto& c = cache();
        std::lock_guard lock(c.mutex);
        c.seeded = false;
        c.at.reset();
        c.rules.reset();
        c.lastLoadFailed = false;
        c.inFlight = false;
        ++c.epoch;
    }
    std::lock_guard lock(facts().mutex);
    facts().onTeam = false;
    facts().name.reset();
    facts().owner.reset();
}
}  // namespace testing

}  // namespace scrivlet::Account
