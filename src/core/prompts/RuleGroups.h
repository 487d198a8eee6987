#pragma once
// Rule categories, the grouping of rules into the editor's tabs and rows, and the renaming of a
// rule's wording with its refusals. Pure logic over Rule lists, except
// PersonalRules::edit, which applies a renaming to the user's own list through the serialised
// read-modify-write of Rules.h, and the default categories of RuleGroups::rows, which read the
// rules quiz's chosen apps from the standard defaults.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/prompts/Rules.h"

namespace scrivlet {

struct RuleCategory {
    std::string name;               // the tab title
    std::vector<std::string> apps;  // app names, in display order
    std::string symbol;             // the name of the symbol image shown beside it

    bool operator==(const RuleCategory&) const = default;
};

struct RuleTab {
    std::string label;
    std::vector<std::string> apps;  // the tab for every app has the single empty name

    bool operator==(const RuleTab&) const = default;
};

struct RuleRow {
    std::vector<std::string> ids;   // the merged rules' ids, in list order
    std::string text;               // the first rule's text, as stored
    std::vector<std::string> apps;  // distinct apps in order of first appearance
    std::string label;              // where the row applies

    bool operator==(const RuleRow&) const = default;
};

namespace RuleCategories {

// The user-defaults array of app names ticked on the rules quiz's app page.
inline constexpr const char* kChosenAppsKey = "io.harborkit.scrivlet.rules.chosenApps";

// Email, Work chat, Texts, AI, Docs.
const std::vector<RuleCategory>& all();
// Every category's apps in table order (13 names).
std::vector<std::string> apps();
// The first category of the full table whose apps contain the name exactly.
std::optional<RuleCategory> category(std::string_view app);
// The five categories with their apps narrowed to the chosen ones (a category none of whose apps
// was chosen keeps all its apps); the table as it is with no chosen list.
std::vector<RuleCategory> narrowed(const std::optional<std::vector<std::string>>& chosen);
// The chosen apps stored by the rules quiz, read from the standard defaults; none when absent.
std::optional<std::vector<std::string>> chosenApps();

}  // namespace RuleCategories

namespace RuleGroups {

std::string label(const std::vector<std::string>& apps, const std::vector<RuleCategory>& categories);
std::vector<RuleRow> rows(const std::vector<Rule>& rules, const std::vector<RuleCategory>& categories);
// With the default categories: narrowed to the chosen apps read at this call.
std::vector<RuleRow> rows(const std::vector<Rule>& rules);
std::vector<RuleTab> tabs(const std::vector<Rule>& rules, const std::optional<std::vector<std::string>>& chosen);
std::vector<Rule> rules(const std::vector<Rule>& rules, const RuleTab& tab);

}  // namespace RuleGroups

namespace RuleEdit {

struct Outcome {
    enum class Kind { unchanged, empty, duplicate, coveredByTeam, saved };
    Kind kind = Kind::unchanged;
    std::vector<Rule> rules;  // the whole new list, for saved only

    static Outcome of(Kind k) { return Outcome{k, {}}; }
    static Outcome saved(std::vector<Rule> list) { return Outcome{Kind::saved, std::move(list)}; }
    bool operator==(const Outcome&) const = default;
};

// Trimmed, lower-cased, every trailing "." removed.
std::string key(std::string_view text);
Outcome renaming(const std::vector<Rule>& rules, const std::vector<std::string>& ids, std::string_view to,
                 const std::vector<Rule>& team);
bool teamHas(std::string_view text, std::string_view app, const std::vector<Rule>& team);

}  // namespace RuleEdit

namespace PersonalRules {
// Renames rules of the current list (posed, else preview, else stored). Only a saved outcome
// changes anything: into the preview when set, else the store (announced and synchronised).
RuleEdit::Outcome edit(const std::vector<std::string>& ids, std::string_view to, const std::vector<Rule>& team);
}  // namespace PersonalRules

}  // namespace scrivlet
