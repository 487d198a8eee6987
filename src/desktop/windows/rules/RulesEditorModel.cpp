/*
 * Holds the rules editor's state (which list shows, the picked tab, the open edit row, the status
 * line) and builds a whole EditorView from it on request. Actions write through PersonalRules or
 * through team_.change(), then notify the listener, which can read the view again. Tabs and rows
 * are worked out anew from the showing list each time, so they can't fall out of step with it.
 * start() hooks up the notifications and the first team load; showTeamList() may be called before
 * it. Changes to the team's list require that it is loaded and that this person may edit it.
 */
#include "desktop/windows/rules/RulesEditorModel.h"

#include <algorithm>

#include "core/account/AccountData.h"
#include "core/prompts/Rules.h"
#include "core/prompts/RulesQuiz.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "platform/Defaults.h"

namespace scrivlet::rules {
namespace {

constexpr const char* kEveryApp = "Every app";
constexpr const char* kSurfacePrefix = "surface:";
constexpr const char* kAlreadyYours = "You already have that rule there.";
constexpr const char* kAlreadyTeams = "The team already has that rule there.";
constexpr const char* kCoveredByTeam = "Your team already has that rule, so it applies to you without a copy of your own.";
constexpr const char* kNeedsWords = "A rule needs some words. To get rid of one, remove it instead.";
constexpr const char* kTeamReworded = "Saved. Everyone on your team gets the new wording on their next rewrite.";
constexpr const char* kHouseStyleSaved = "House style saved. Everyone on your team writes this way from their next rewrite.";
constexpr const char* kTeamUnreachable = "Could not reach your team’s rules. Your answers were not saved; try again.";

// An empty app name stands for every app, and the tab must hold that one entry and nothing else.
bool isEveryAppTab(const RuleTab& tab) { return tab.apps == std::vector<std::string>{""}; }

std::vector<std::string> displayNames(const std::vector<std::string>& apps) {
    std::vector<std::string> out;
    for (const auto& app : apps) out.push_back(appDisplayName(app));
    return out;
}

std::string count(const char* one, const char* many, std::size_t n) {
    // The callers pass the number of rule ids in a row: 1 gives the plain tip, 3 gives "Change the
    // wording in all 3 apps".
    return n < 2 ? std::string(one) : std::string(many) + std::to_string(n) + " apps";
}

// Case is ignored, so "Use commas" and "use commas" count as the same rule.
bool sameText(const std::string& a, const std::string& b) { return text::lower(a) == text::lower(b); }

// The status line of a refused wording change; none when the change was not refused.
std::optional<std::string> refusal(RuleEdit::Outcome::Kind kind, const char* duplicate) {
    using Kind = RuleEdit::Outcome::Kind;
    switch (kind) {
        case Kind::empty: return std::string(kNeedsWords);
        case Kind::duplicate: return std::string(duplicate);
        case Kind::coveredByTeam: return std::string(kCoveredByTeam);
        // An unchanged wording is not a refusal: saveEdit() closes the row as it does after a
        // save, but writes nothing.
        case Kind::unchanged:
        case Kind::saved: break;
    }
    return std::nullopt;
}

}  // namespace

// The first of each pair is what follows "surface:" in a rule's app, the second is what people
// see.
const std::vector<std::pair<std::string, std::string>>& surfaceNames() {
    static const std::vector<std::pair<std::string, std::string>> table{
        {"imageGen", "Image prompts"}, {"videoGen", "Video prompts"}, {"textChat", "AI chats"},
        {"search", "Search prompts"},  {"codeBuilder", "Code tools"}, {"codingAgent", "Coding agents"}};
    return table;
}

// For example "" gives "Every app", "surface:textChat" gives "AI chats", and a name without the
// prefix comes back as it is. A surface kind missing from the table still gets a readable label.
std::string appDisplayName(const std::string& app) {
    if (app.empty()) return kEveryApp;
    if (app.rfind(kSurfacePrefix, 0) != 0) return app;
    const std::string kind = app.substr(std::string_view(kSurfacePrefix).size());
    for (const auto& [raw, name] : surfaceNames())
        if (raw == kind) return name;
    return "One destination";
}

HeroView heroFor(const TeamFacts& facts) {
    HeroView hero;
    hero.teamOwner = facts.owner();
    hero.heading = "Teach Lumeno how you write";
    hero.link = "or add a rule yourself";
    // Anyone who is not a team's owner, team members included, gets the personal wording and no
    // team button text.
    if (!hero.teamOwner) {
        hero.body = "Tick the apps you write in, then a few quick questions about them. Lumeno turns your answers into "
                    "rules, and you can change any of them after.";
        hero.primary = "Set up my rules";
        return hero;
    }
    hero.body = "Your own rules shape your rewrites. Your team’s rules go to every seat on " +
                facts.teamName.value_or("your team") + ", you included. A few quick questions write either, and you " +
                "can change any rule after.";
    hero.primary = "Set up my own rules";
    hero.teamButton = "Set up rules for " + facts.teamName.value_or("my team");
    return hero;
}

// Returns true when the labels were replaced and the control has to be rebuilt, false when only
// the selection moved. The built flag makes the first call count as a change even if the labels
// are empty.
bool TabSelector::fill(const std::vector<std::string>& labels, int index, double pickerWidth, double leadWidth,
                       double listWidth) {
    if (built && labels == titles) {
        selected = index;
        return false;
    }
    titles = labels;
    built = true;
    selected = index;
    // With a list 600 wide and a lead of 150, a picker wider than 438 becomes a popup. The widths
    // are compared only when the labels change.
    popup = pickerWidth > listWidth - leadWidth - 12;
    return true;
}

RulesEditorModel::RulesEditorModel() : RulesEditorModel(Options{}) {}

// team_ is built from options_.calls, so options_ has to be declared before it in the class. The
// callbacks below hold this model's address, so it must not move while team_ can call them.
RulesEditorModel::RulesEditorModel(Options options) : options_(std::move(options)), team_(options_.calls) {
    team_.onChanged = [this] { changed(); };
    team_.onStatus = [this](const std::string& line) { setStatus(line); };
}

void RulesEditorModel::start() {
    if (started_) return;
    started_ = true;
    const TeamFacts f = facts();
    // A person without a team gets the list picker only if showTeamList() was called before the
    // start.
    pickerShown_ = f.onTeam || forTeam_;
    observer_ = platform::NotificationCenter::standard().observe(
        PersonalRules::kChanged, platform::Delivery::mainQueue, [this](const platform::Notification&) {
            // The person's rules don't affect the team's list, so nothing is redrawn while that
            // list shows.
            if (!forTeam_) changed();
        });
    // A sync that could not read the account's rules says so here.
    dataObserver_ = platform::NotificationCenter::standard().observe(
        AccountData::kChanged, platform::Delivery::mainQueue, [this](const platform::Notification&) {
            if (!forTeam_) changed();
        });
    if (f.onTeam && !team_.loaded()) team_.load();
}

void RulesEditorModel::changed() {
    if (editing_) {
        const auto rows = currentRows();
        // An edit row is recognised by its rule ids. If no row showing has the same ids, because
        // the tab changed or the rule is gone, the edit is dropped before the listener reads the
        // view.
        if (std::none_of(rows.begin(), rows.end(), [&](const RuleRow& r) { return r.ids == editing_->ids; })) editing_.reset();
    }
    if (onChanged) onChanged();
}

void RulesEditorModel::setStatus(std::string line) {
    status_ = std::move(line);
    // Notifies directly instead of through changed(), so a new status line alone never closes the
    // open edit row.
    if (onChanged) onChanged();
}

std::vector<Rule> RulesEditorModel::rulesShowing() const {
    return forTeam_ ? teamItems() : PersonalRules::current();
}

std::vector<RuleTab> RulesEditorModel::currentTabs() const {
    const auto list = rulesShowing();
    // The person's tabs follow the apps they chose, while the team's list is grouped without any
    // such choice.
    if (!forTeam_) return RuleGroups::tabs(list, RuleCategories::chosenApps());
    // The team's list also has a tab per surface its older rules were written for, so that its
    // owner can see and remove them: no other tab holds them.
    auto tabs = RuleGroups::tabs(list, std::nullopt);
    // Collected in the order the rules first mention them, each surface once, so two rules for the
    // same surface share a tab.
    std::vector<std::string> surfaces;
    for (const auto& rule : list)
        if (rule.app.rfind(kSurfacePrefix, 0) == 0 && std::find(surfaces.begin(), surfaces.end(), rule.app) == surfaces.end())
            surfaces.push_back(rule.app);
    for (const auto& surface : surfaces) tabs.push_back({appDisplayName(surface), {surface}});
    return tabs;
}

RuleTab RulesEditorModel::currentTab() const {
    const auto tabs = currentTabs();
    // The tab is remembered by label, not position, so it survives tabs being added or removed
    // around it. An unknown label falls back to the first tab, which means the tab list must never
    // be empty.
    const auto it = std::find_if(tabs.begin(), tabs.end(), [&](const RuleTab& t) { return t.label == tabLabel_; });
    return it != tabs.end() ? *it : tabs.front();
}

std::vector<RuleRow> RulesEditorModel::currentRows() const {
    const auto categories = RuleCategories::narrowed(forTeam_ ? std::nullopt : RuleCategories::chosenApps());
    // Takes the showing list, keeps the rules of the current tab, then folds them into rows that
    // can each stand for several rule ids.
    return RuleGroups::rows(RuleGroups::rules(rulesShowing(), currentTab()), categories);
}

std::string RulesEditorModel::whereOf(const RuleTab& tab) const {
    return isEveryAppTab(tab) ? "every app" : RulesQuizData::listed(displayNames(tab.apps));
}

RowView RulesEditorModel::rowView(const RuleRow& row, bool readOnly) const {
    RowView view;
    view.row = row;
    view.readOnly = readOnly;
    view.chipTip = text::join(displayNames(row.apps), ", ");
    view.editTip = count("Change the wording", "Change the wording in all ", row.ids.size());
    view.removeTip = count("Remove this rule", "Remove this rule from all ", row.ids.size());
    // Marks a member's own rule that the team also has. One shared app in the row is enough,
    // whereas add() turns a rule away only when the team has it for every app of the tab.
    if (!forTeam_ && !readOnly && team_.loaded() && facts().member()) {
        const auto items = teamItems();
        view.alsoTeamRule = std::any_of(row.apps.begin(), row.apps.end(),
                                        [&](const std::string& app) { return RuleEdit::teamHas(row.text, app, items); });
    }
    // The open edit belongs to the row with exactly the same ids. Its text comes from editText_,
    // so what was typed is kept when the view is rebuilt.
    if (editing_ && editing_->ids == row.ids) {
        view.editing = true;
        view.editText = editText_;
        view.editHint = RulesQuizData::appliesLine(row.apps, row.label) + " Return saves, Esc cancels.";
    }
    return view;
}

EditorView RulesEditorModel::view() const {
    EditorView v;
    const TeamFacts f = facts();
    const auto list = rulesShowing();
    // Only the person's list has this first-run state, and addByHand() ends it even while the list
    // is still empty. An empty team list gets a note instead.
    const bool empty = !forTeam_ && list.empty() && !addingByHand_;
    const bool readOnly = forTeam_ && teamReadOnly();
    const bool notLoaded = forTeam_ && !team_.loaded();
    v.forTeam = forTeam_;
    v.pickerShown = pickerShown_;
    // Without these three conditions the card would offer adding in a state where add() refuses or
    // where the hero stands in its place.
    v.addCardShown = !(empty || readOnly || notLoaded);
    v.tabsShown = !(empty || notLoaded);
    v.quizButtonShown = v.addCardShown;
    v.status = status_;
    // Trouble reading the account's rules appears only when no other status is waiting, and only
    // on the person's own list.
    if (v.status.empty() && !forTeam_) v.status = AccountData::rulesTrouble().value_or(std::string());
    v.hero = heroFor(f);

    v.scopeNoteShown = pickerShown_;
    const std::string teamName = f.teamName.value_or("your team");
    if (!forTeam_) v.scopeNote = "Your own rules. They shape your rewrites and nobody else’s.";
    else if (readOnly)
        v.scopeNote = "Set by " + teamName + "’s owner. Your rewrites follow these; only the owner can change them.";
    else v.scopeNote = "Rules for everyone on " + teamName + ", you included. Only you can change them.";

    if (!forTeam_) v.quizButtonTitle = "Answer the questions again";
    else v.quizButtonTitle = team_.loaded() && !teamItems().empty() ? "Answer the team’s questions again" : "Set up the team’s rules";

    const auto tabs = currentTabs();
    const RuleTab tab = currentTab();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        v.tabs.push_back(tabs[i].label);
        // Compared with the tab currentTab() settled on, so the fallback to the first tab is also
        // what the picker marks as selected.
        if (tabs[i].label == tab.label) v.selectedTab = static_cast<int>(i);
    }
    v.addTitle = isEveryAppTab(tab) ? "Add a rule for every app" : "Add a rule for " + tab.label;

    if (empty) {
        v.content = EditorView::Content::emptyState;
    } else if (notLoaded) {
        v.content = EditorView::Content::teamState;
        v.note = team_.state();
    } else {
        for (const auto& row : currentRows()) v.rows.push_back(rowView(row, readOnly));
        // An empty tab gets a note that fits the reason: the list is read-only, other tabs have
        // rules, or there are none at all. The last two are told apart by the whole list, not by
        // the tab's rows.
        if (!v.rows.empty()) {
            v.content = EditorView::Content::rows;
        } else if (readOnly) {
            v.note = "No team rules here yet.";
        } else if (!list.empty()) {
            v.note = isEveryAppTab(tab) ? "No rules for every app yet. Add one below."
                                        : "No rules for " + tab.label + " yet. One added here goes into " + whereOf(tab) + ".";
        } else {
            v.note = forTeam_ ? "Your team has no rules yet. One added below reaches everyone on the team at their next rewrite."
                              : "No rules yet. Add one below, or answer a few questions and Lumeno writes your first few.";
        }
    }

    // Suggestions for the tab: not already there, and on the person's list not already the team's.
    std::vector<std::string> there;
    for (const auto& rule : RuleGroups::rules(list, tab)) there.push_back(text::lower(rule.text));
    const auto team = teamItems();
    // Candidates come from the tab's first app alone, even when the tab groups several.
    for (const auto& candidate : Rules::suggestions(tab.apps.empty() ? std::string() : tab.apps.front())) {
        // The limit counts accepted suggestions, not candidates: with five candidates of which the
        // first is already there, the second, third and fourth are shown.
        if (v.suggestions.size() == 3) break;
        if (std::find(there.begin(), there.end(), text::lower(candidate)) != there.end()) continue;
        // A candidate is dropped if the team has it for any app of the tab, which is stricter than
        // the check in add().
        if (!forTeam_ && team_.loaded() &&
            std::any_of(tab.apps.begin(), tab.apps.end(), [&](const std::string& a) { return RuleEdit::teamHas(candidate, a, team); }))
            continue;
        v.suggestions.push_back(candidate);
    }

    TeamBoxView& box = v.teamBox;
    box.shown = !forTeam_ && f.onTeam;
    if (box.shown) {
        const std::string name = f.teamName.value_or("Your team");
        // An owner is only pointed to the other list, where the rules can be changed; other
        // members get them here to read.
        if (f.owner()) {
            box.pointer = name + "’s rules are under My team. They apply to everyone on the team, you included.";
        } else {
            box.heading = name + "’s rules";
            box.note = "Managed by your team’s owner. Your rewrites follow them too; only the owner can change them.";
            if (!team_.loaded()) {
                box.line = team_.state();
            } else {
                // In the first-run state no tabs are shown, so all the team's rules are listed;
                // otherwise just those of the current tab.
                const auto shown = empty ? team : RuleGroups::rules(team, tab);
                // Grouped by all categories, not the person's narrowed ones, because their choice
                // of apps does not limit the team's rules.
                for (const auto& row : RuleGroups::rows(shown, RuleCategories::all())) box.rows.push_back(rowView(row, true));
                if (box.rows.empty()) box.line = team.empty() ? name + " has no team rules yet." : "No team rules here.";
            }
        }
        box.precedence = "Where rules disagree, your team’s rules win over yours, and yours win over what Lumeno has "
                         "learned from your drafts.";
    }
    return v;
}

void RulesEditorModel::pickTab(const std::string& label) {
    // The label is not checked here; currentTab() deals with one that no longer exists.
    tabLabel_ = label;
    changed();
}

void RulesEditorModel::switchList(bool toTeam) {
    forTeam_ = toTeam;
    // The status line spoke about the list being left. The tab label stays, so the same tab opens
    // in the other list if it exists there.
    status_.clear();
    if (toTeam && !team_.loaded()) team_.load();
    changed();
}

void RulesEditorModel::showTeamList() {
    if (!started_) {
        // Before the start this only records the wish: start() reads the flag for the picker and
        // does the loading itself.
        forTeam_ = true;
        return;
    }
    if (!forTeam_) switchList(true);
}

void RulesEditorModel::addByHand() {
    addingByHand_ = true;
    changed();
}

// Returns what the field should hold next: the same text when it was blank, so nothing typed is
// lost, and an empty string once the text has been passed to add().
std::string RulesEditorModel::addTyped(const std::string& fieldText) {
    if (text::isBlank(fieldText)) {
        setStatus("Write the rule first.");
        return fieldText;
    }
    add(fieldText);
    return {};
}

void RulesEditorModel::add(const std::string& typed) {
    const RuleTab tab = currentTab();
    const std::string ruleText = cutRuleText(typed);
    // Cutting can leave nothing, and an empty rule must not reach either list.
    if (ruleText.empty()) return;
    if (!forTeam_) {
        const auto team = teamItems();
        // Refused only if the team has the rule for every app of the tab. If the tab has two apps
        // and the team covers one, the personal rule is still added. Before the team's list is
        // loaded the check is skipped.
        if (team_.loaded() && std::all_of(tab.apps.begin(), tab.apps.end(), [&](const std::string& a) {
                return RuleEdit::teamHas(ruleText, a, team);
            })) {
            setStatus(kCoveredByTeam);
            return;
        }
        const int added = PersonalRules::add(ruleText, tab.apps);
        // Set directly rather than through setStatus(), because changed() below already notifies
        // and one redraw is enough.
        status_ = added == 0 ? kAlreadyYours : "Saved. It goes into your next rewrite in " + whereOf(tab) + ".";
        changed();
        return;
    }
    if (!team_.loaded() || teamReadOnly()) return;
    const bool made = team_.change([&](std::vector<Rule>& items) {
        bool appended = false;
        // One rule is stored per app. In a tab of three apps where one already has this text, two
        // are added; if all three have it, the callback returns false to say that nothing changed.
        for (const auto& app : tab.apps) {
            const bool has = std::any_of(items.begin(), items.end(),
                                         [&](const Rule& r) { return r.app == app && sameText(r.text, ruleText); });
            if (has) continue;
            items.push_back(Rule::make(ruleText, app));
            appended = true;
        }
        return appended;
    });
    if (!made) setStatus(kAlreadyTeams);
    else changed();
}

void RulesEditorModel::beginEditing(const RuleRow& row) {
    if (forTeam_ && teamReadOnly()) return;
    // Keeps a copy of the row, so the edit does not depend on the view it came from.
    editing_ = row;
    editText_ = row.text;
    status_.clear();
    changed();
}

void RulesEditorModel::cancelEdit() {
    editing_.reset();
    status_.clear();
    changed();
}

// Returns true when the edit row has closed, which includes an unchanged wording, and false when
// it stays open or there was none.
bool RulesEditorModel::saveEdit(const std::string& typed) {
    if (!editing_) return false;
    // Stored before any check, so that after a refusal the rebuilt row shows what was typed and
    // not the old wording.
    editText_ = typed;
    // The ids and the place name are taken now because editing_ is reset before the status line is
    // written.
    const std::vector<std::string> ids = editing_->ids;
    const std::string where =
        std::find(editing_->apps.begin(), editing_->apps.end(), "") != editing_->apps.end()
            ? std::string("every app")
            : RulesQuizData::listed(displayNames(editing_->apps));
    using Kind = RuleEdit::Outcome::Kind;
    if (forTeam_ && (!team_.loaded() || teamReadOnly())) return false;
    // The two paths differ: the team's only works out a new list, which is written further down,
    // while PersonalRules::edit() makes the change itself. The person's path also passes the
    // team's rules, so a wording the team already covers can be refused.
    const auto outcome = forTeam_ ? RuleEdit::renaming(teamItems(), ids, typed, {}) : PersonalRules::edit(ids, typed, teamItems());
    if (const auto refused = refusal(outcome.kind, forTeam_ ? kAlreadyTeams : kAlreadyYours)) {
        setStatus(*refused);  // the edit row stays open with what was typed
        return false;
    }
    editing_.reset();
    status_.clear();
    if (outcome.kind == Kind::saved) {
        if (!forTeam_) {
            status_ = "Saved. Your next rewrite in " + where + " uses the new wording.";
        } else {
            // Replaces the whole list with the one worked out above and hands over the line to
            // show for it.
            team_.change([&](std::vector<Rule>& items) {
                items = outcome.rules;
                return true;
            }, std::string(kTeamReworded));
        }
    }
    changed();
    return true;
}

void RulesEditorModel::remove(const RuleRow& row) {
    // Removing the row being edited ends the edit, so a later save cannot refer to rules that are
    // gone.
    if (editing_ && editing_->ids == row.ids) editing_.reset();
    if (!forTeam_) {
        PersonalRules::remove(row.ids);
        status_.clear();
    } else if (team_.loaded() && !teamReadOnly()) {
        team_.change([&](std::vector<Rule>& items) {
            // A row can stand for the same rule in several apps, so every rule whose id is in the
            // row goes. Matching by id leaves rules with the same text in other rows alone.
            std::erase_if(items, [&](const Rule& r) { return std::find(row.ids.begin(), row.ids.end(), r.id) != row.ids.end(); });
            return true;
        });
    }
    changed();
}

void RulesEditorModel::personalQuizFinished(const std::vector<Rule>& rules) {
    for (const auto& rule : rules) PersonalRules::add(rule.text, rule.app);
    // Finishing the quiz also counts as having been offered the intro. RulesEditor does the same
    // two steps itself when the editor is gone before the quiz ends, so the two places must stay
    // in step.
    platform::Defaults::standard().setBool(kIntroOfferedKey, true);
    // switchList() already notifies, so changed() is called only when the person's list was
    // showing.
    if (forTeam_) switchList(false);
    else changed();
}

void RulesEditorModel::teamQuizFinished(const std::vector<Rule>& rules) {
    if (team_.loaded()) {
        mergeTeamRules(rules);
        return;
    }
    // The rules are captured by value because the load may finish after the caller's list is gone.
    // The callback checks loaded() again, since a load can end without success.
    team_.load([this, rules] {
        if (!team_.loaded()) setStatus(kTeamUnreachable);
        else mergeTeamRules(rules);
    });
}

// Expects a loaded list; both callers check that first.
void RulesEditorModel::mergeTeamRules(const std::vector<Rule>& rules) {
    if (teamReadOnly()) return;
    team_.change([&](std::vector<Rule>& items) {
        for (const auto& rule : rules) {
            // Cut before comparing, because the list stores cut text; a long answer would
            // otherwise not match its own stored copy and be added again.
            const std::string cut = cutRuleText(rule.text);
            // Looks through the list as it grows, so two equal rules for the same app within one
            // set of answers are added once.
            const bool has = std::any_of(items.begin(), items.end(),
                                         [&](const Rule& r) { return r.app == rule.app && sameText(r.text, cut); });
            if (!has) items.push_back(Rule::make(cut, rule.app));
        }
        return true;  // saved even when nothing was new
    }, std::string(kHouseStyleSaved));
    // Ends on the team's list in both cases, so the owner sees what was saved.
    if (forTeam_) changed();
    else showTeamList();
}

}  // namespace scrivlet::rules
