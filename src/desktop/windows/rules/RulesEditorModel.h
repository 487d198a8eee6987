#pragma once
// The rules editor without widgets: which list shows (the person's own or the team's), its tabs,
// rows, chips, buttons, notes and status line, and what each action changes (the person's
// stored rules, or the editor's copy of the team's rules). The Qt view draws what view() answers
// and calls the actions; the tests drive this directly.
//
// Team rules are changed only by a person the account knows to own the team: while ownership is
// unknown the team list is read-only, as a member's is (TeamRules holds the same rule).
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/prompts/RuleGroups.h"
#include "desktop/windows/rules/TeamRules.h"
#include "platform/Notifications.h"

namespace scrivlet::rules {

// The width of the editor's list column, in points.
inline constexpr double kListWidth = 964;
inline constexpr const char* kIntroOfferedKey = "io.harborkit.scrivlet.rules.introOffered";

// Display names of the surface kinds a "surface:" rule names.
const std::vector<std::pair<std::string, std::string>>& surfaceNames();
// "" as "Every app", "surface:<kind>" as the kind's display name (or "One destination"), any other
// app as itself.
std::string appDisplayName(const std::string& app);

struct RowView {
    RuleRow row;
    bool readOnly = false;      // no edit or remove button
    bool alsoTeamRule = false;  // "  Also a team rule" after the text
    std::string chipTip;        // the scope chip's tool tip
    std::string editTip;
    std::string removeTip;
    bool editing = false;       // shown as the edit row
    std::string editText;       // the edit field's text
    std::string editHint;       // the line under the edit row

    bool operator==(const RowView&) const = default;
};

struct TeamBoxView {
    bool shown = false;
    std::string pointer;              // a non-member's one line
    std::string heading;              // a member's heading and note
    std::string note;
    std::vector<RowView> rows;        // read-only
    std::string line;                 // the load state, or why there are no rows
    std::string precedence;

    bool operator==(const TeamBoxView&) const = default;
};

struct HeroView {
    bool teamOwner = false;
    std::string heading;
    std::string body;
    std::string primary;
    std::optional<std::string> teamButton;
    std::string link;

    bool operator==(const HeroView&) const = default;
};

struct EditorView {
    enum class Content { emptyState, teamState, rows, note };
    bool forTeam = false;
    bool pickerShown = false;
    bool scopeNoteShown = false;
    std::string scopeNote;
    bool tabsShown = false;
    std::vector<std::string> tabs;
    int selectedTab = 0;
    Content content = Content::note;
    std::string note;  // the team state line, or the note of an empty tab
    std::vector<RowView> rows;
    HeroView hero;     // for the empty state
    bool addCardShown = false;
    std::string addTitle;
    std::vector<std::string> suggestions;  // at most three, without the "+ "
    std::string status;
    bool quizButtonShown = false;
    std::string quizButtonTitle;
    TeamBoxView teamBox;

    bool operator==(const EditorView&) const = default;
};

// The empty state's texts for these team facts.
HeroView heroFor(const TeamFacts& facts);

// The tab selector as last built: a segmented picker, or a pop-up when the labels do not fit
// beside "Rules for:". Rebuilt only when the labels change; a pop-up otherwise only follows the
// selection.
struct TabSelector {
    std::vector<std::string> titles;
    bool built = false;
    bool popup = false;
    int selected = 0;

    // Answers whether the selector was made anew. `pickerWidth` is the fitting width a segmented
    // picker of the labels would take; `leadWidth` that of "Rules for:"; `listWidth` the rules'
    // column's.
    bool fill(const std::vector<std::string>& labels, int index, double pickerWidth, double leadWidth,
              double listWidth = kListWidth);
};

class RulesEditorModel {
public:
    struct Options {
        std::function<TeamFacts()> facts = currentTeamFacts;
        TeamCalls calls = TeamCalls::account();
    };
    RulesEditorModel();
    explicit RulesEditorModel(Options options);
    RulesEditorModel(const RulesEditorModel&) = delete;
    RulesEditorModel& operator=(const RulesEditorModel&) = delete;

    // Runs on the main thread after anything the view shows changed.
    std::function<void()> onChanged;

    // What building the pane does once: decides whether the list picker shows, watches the
    // person's rules and starts loading the team's rules for a person on a team.
    void start();
    EditorView view() const;

    bool forTeam() const { return forTeam_; }
    // The team's name as the account holds it (none off a team), for the team's quiz.
    std::optional<std::string> teamName() const { return facts().teamName; }
    TeamRules& team() { return team_; }
    std::vector<RuleTab> currentTabs() const;
    RuleTab currentTab() const;
    std::vector<RuleRow> currentRows() const;
    std::vector<Rule> rulesShowing() const;
    const std::string& status() const { return status_; }
    bool editing() const { return editing_.has_value(); }

    void pickTab(const std::string& label);
    void switchList(bool toTeam);
    void showTeamList();
    void addByHand();
    // The add field's Return and its Add button; answers the text the field keeps (always empty).
    std::string addTyped(const std::string& fieldText);
    void add(const std::string& text);
    void beginEditing(const RuleRow& row);
    // Keeps the edit field's text across rebuilds.
    void editTextChanged(const std::string& text) { editText_ = text; }
    void cancelEdit();
    // Return in the edit field and its Save button; answers whether the edit row closed.
    bool saveEdit(const std::string& text);
    void remove(const RuleRow& row);
    // The personal quiz's rules: added to the person's list, which then shows.
    void personalQuizFinished(const std::vector<Rule>& rules);
    // The team quiz's rules: merged into the team's list and saved, which then shows.
    void teamQuizFinished(const std::vector<Rule>& rules);

private:
    void changed();
    void setStatus(std::string line);
    TeamFacts facts() const { return options_.facts(); }
    bool teamReadOnly() const { return !facts().owner(); }
    std::vector<Rule> teamItems() const { return team_.items(); }
    RowView rowView(const RuleRow& row, bool readOnly) const;
    std::string whereOf(const RuleTab& tab) const;
    void mergeTeamRules(const std::vector<Rule>& rules);

    Options options_;
    TeamRules team_;
    bool started_ = false;
    bool pickerShown_ = false;
    bool forTeam_ = false;
    bool addingByHand_ = false;
    std::string tabLabel_ = "Every app";
    std::optional<RuleRow> editing_;
    std::string editText_;
    std::string status_;
    platform::Observer observer_;
    platform::Observer dataObserver_;
};

}  // namespace scrivlet::rules
