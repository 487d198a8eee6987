#include "core/prompts/RuleGroups.h"

#include <algorithm>

#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "platform/Defaults.h"

namespace scrivlet {
namespace {

bool listed(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string trimmedRuleText(std::string_view t) {
    return std::string(text::trim(t, text::TrimSet::spacesTabsAndLineBreaks));
}

}  // namespace

namespace RuleCategories {

const std::vector<RuleCategory>& all() {
    static const std::vector<RuleCategory> table{
        {"Email", {"Mail", "Gmail", "Outlook"}, "envelope"},
        {"Work chat", {"Slack", "Teams"}, "bubble.left.and.bubble.right"},
        {"Texts", {"WhatsApp", "Messages"}, "message"},
        {"AI", {"ChatGPT", "Claude", "Gemini"}, "sparkles"},
        {"Docs", {"Notion", "Google Docs", "Word"}, "doc.text"},
    };
    return table;
}

std::vector<std::string> apps() {
    std::vector<std::string> out;
    for (const auto& c : all()) out.insert(out.end(), c.apps.begin(), c.apps.end());
    return out;
}

std::optional<RuleCategory> category(std::string_view app) {
    for (const auto& c : all())
        if (listed(c.apps, app)) return c;
    return std::nullopt;
}

std::vector<RuleCategory> narrowed(const std::optional<std::vector<std::string>>& chosen) {
    if (!chosen) return all();
    std::vector<RuleCategory> out;
    for (const auto& c : all()) {
        RuleCategory n = c;
        n.apps.clear();
        for (const auto& a : c.apps)
            if (listed(*chosen, a)) n.apps.push_back(a);
        if (n.apps.empty()) n.apps = c.apps;
        out.push_back(std::move(n));
    }
    return out;
}

std::optional<std::vector<std::string>> chosenApps() {
    return platform::Defaults::standard().stringArray(kChosenAppsKey);
}

}  // namespace RuleCategories

namespace RuleGroups {

std::string label(const std::vector<std::string>& appNames, const std::vector<RuleCategory>& categories) {
    if (listed(appNames, "")) return "Every app";
    std::vector<std::string> parts;
    std::vector<std::string> remaining = appNames;
    for (const auto& c : categories) {
        if (c.apps.empty()) continue;
        bool whole = std::all_of(c.apps.begin(), c.apps.end(), [&](const std::string& a) { return listed(appNames, a); });
        if (!whole) continue;
        parts.push_back(c.name);
        for (const auto& full : RuleCategories::all())
            if (full.name == c.name)
                std::erase_if(remaining, [&](const std::string& a) { return listed(full.apps, a); });
    }
    for (const auto& a : remaining) parts.push_back(textops::startsWith(a, "surface:") ? "One destination" : a);
    return textops::join(parts, ", ");
}

std::vector<RuleRow> rows(const std::vector<Rule>& list, const std::vector<RuleCategory>& categories) {
    std::vector<std::string> keys;
    std::vector<std::vector<const Rule*>> groups;
    for (const auto& r : list) {
        std::string k = text::lower(trimmedRuleText(r.text));
        auto it = std::find(keys.begin(), keys.end(), k);
        if (it == keys.end()) {
            keys.push_back(k);
            groups.push_back({&r});
        } else {
            groups[static_cast<std::size_t>(it - keys.begin())].push_back(&r);
        }
    }
    std::vector<RuleRow> out;
    for (const auto& g : groups) {
        RuleRow row;
        row.text = g.front()->text;
        for (const Rule* r : g) {
            row.ids.push_back(r->id);
            if (!listed(row.apps, r->app)) row.apps.push_back(r->app);
        }
        row.label = label(row.apps, categories);
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<RuleRow> rows(const std::vector<Rule>& list) {
    return rows(list, RuleCategories::narrowed(RuleCategories::chosenApps()));
}

std::vector<RuleTab> tabs(const std::vector<Rule>& list, const std::optional<std::vector<std::string>>& chosen) {
    std::vector<RuleTab> out{{"Every app", {""}}};
    auto narrowedCategories = RuleCategories::narrowed(chosen);
    const auto& full = RuleCategories::all();
    for (std::size_t k = 0; k < narrowedCategories.size(); ++k) {
        const auto& fullApps = full[k].apps;
        bool wasChosen = chosen && std::any_of(fullApps.begin(), fullApps.end(),
                                               [&](const std::string& a) { return listed(*chosen, a); });
        bool used = std::any_of(list.begin(), list.end(), [&](const Rule& r) { return listed(fullApps, r.app); });
        if (!chosen || wasChosen || used) out.push_back({narrowedCategories[k].name, narrowedCategories[k].apps});
    }
    std::vector<std::string> others;
    for (const auto& r : list) {
        if (r.app.empty() || textops::startsWith(r.app, "surface:") || RuleCategories::category(r.app)) continue;
        if (!listed(others, r.app)) others.push_back(r.app);
    }
    for (const auto& a : others) out.push_back({a, {a}});
    return out;
}

std::vector<Rule> rules(const std::vector<Rule>& list, const RuleTab& tab) {
    std::vector<Rule> out;
    if (tab.apps == std::vector<std::string>{""}) {
        for (const auto& r : list)
            if (r.app.empty()) out.push_back(r);
        return out;
    }
    std::vector<std::string> apps = tab.apps;
    for (const auto& c : RuleCategories::all())
        if (c.name == tab.label) apps.insert(apps.end(), c.apps.begin(), c.apps.end());
    for (const auto& r : list)
        if (listed(apps, r.app)) out.push_back(r);
    return out;
}

}  // namespace RuleGroups

namespace RuleEdit {

std::string key(std::string_view t) {
    std::string k = text::lower(text::trim(t, text::TrimSet::spacesTabsAndLineBreaks));
    while (!k.empty() && k.back() == '.') k.pop_back();
    return k;
}

bool teamHas(std::string_view t, std::string_view app, const std::vector<Rule>& team) {
    std::string k = key(t);
    std::string lowApp = text::lower(app);
    return std::any_of(team.begin(), team.end(), [&](const Rule& r) {
        return key(r.text) == k && (r.app.empty() || text::lower(r.app) == lowApp);
    });
}

Outcome renaming(const std::vector<Rule>& list, const std::vector<std::string>& ids, std::string_view to,
                 const std::vector<Rule>& team) {
    std::string cut = cutRuleText(to);
    if (cut.empty()) return Outcome::of(Outcome::Kind::empty);

    std::vector<const Rule*> targets;
    for (const auto& r : list)
        if (listed(ids, r.id)) targets.push_back(&r);
    if (targets.empty()) return Outcome::of(Outcome::Kind::unchanged);
    if (std::all_of(targets.begin(), targets.end(), [&](const Rule* r) { return r->text == cut; }))
        return Outcome::of(Outcome::Kind::unchanged);

    std::vector<std::string> targetApps;
    for (const Rule* r : targets)
        if (!listed(targetApps, r->app)) targetApps.push_back(r->app);
    std::string k = key(cut);

    for (const auto& r : list) {
        if (listed(ids, r.id)) continue;
        if (listed(targetApps, r.app) && key(r.text) == k) return Outcome::of(Outcome::Kind::duplicate);
    }
    for (const auto& t : team) {
        if (key(t.text) != k) continue;
        if (t.app.empty()) return Outcome::of(Outcome::Kind::coveredByTeam);
        std::string lowTeamApp = text::lower(t.app);
        for (const auto& a : targetApps)
            if (text::lower(a) == lowTeamApp) return Outcome::of(Outcome::Kind::coveredByTeam);
    }
    std::vector<Rule> renamed = list;
    for (auto& r : renamed)
        if (listed(ids, r.id)) r.text = cut;
    return Outcome::saved(std::move(renamed));
}

}  // namespace RuleEdit

namespace PersonalRules {

RuleEdit::Outcome edit(const std::vector<std::string>& ids, std::string_view to, const std::vector<Rule>& team) {
    auto outcome = RuleEdit::Outcome::of(RuleEdit::Outcome::Kind::unchanged);
    update([&](std::vector<Rule> list) -> std::optional<std::vector<Rule>> {
        outcome = RuleEdit::renaming(list, ids, to, team);
        if (outcome.kind != RuleEdit::Outcome::Kind::saved) return std::nullopt;
        return outcome.rules;
    });
    return outcome;
}

}  // namespace PersonalRules
}  // namespace scrivlet
