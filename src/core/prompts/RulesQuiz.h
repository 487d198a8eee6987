#pragma once
// The rules quiz as data: its questions (the app picker, the person's eleven, the team's
// nineteen), how picked and typed answers become standing rules, how answers survive a change of
// the ticked apps, and the short texts the quiz sheet and the rules editor show around them.
// Pure apart from the one-time building of the personal questions, the fresh ids of the rules
// written and the chosen apps recapLines reads from the standard defaults. The quiz sheet, the
// rules editor, the writing-preferences survey and the guard suite all use it, so no Qt here.
//
// Every app name a question names is one of RuleCategories::all(); a question without apps writes
// its rules for every app (the empty app).
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/prompts/Rules.h"

namespace scrivlet::RulesQuizData {

// A typed answer: the template holds one "%@" that receives the trimmed typed text.
struct Custom {
    std::string templ;
    std::string placeholder;

    bool operator==(const Custom&) const = default;
};

struct Option {
    std::string label;
    std::string detail;
    std::string symbol;
    std::optional<std::string> rule;   // the rule text picking this writes
    std::optional<Custom> custom;      // or a typed answer; neither: an answer that asks for no rule

    bool operator==(const Option&) const = default;
};

struct Question {
    std::string title;
    std::string why;
    std::vector<std::string> apps;  // empty: every app
    bool multi = false;             // several options may be picked
    std::vector<Option> options;
    bool picksApps = false;         // the app picker: its options are apps and write no rule

    bool operator==(const Question&) const = default;
};

// One set of picked option indexes per question (indexes count from 0).
using Picks = std::vector<std::set<int>>;

struct Answers {
    Picks picked;
    std::vector<std::string> typed;

    bool operator==(const Answers&) const = default;
};

// The app lists the team questions are written for.
const std::vector<std::string>& emailApps();
const std::vector<std::string>& chatApps();
const std::vector<std::string>& aiApps();
const std::vector<std::string>& docApps();

// "Where do you write?": every app of every category, in table order (13 options).
Question appPicker();
// The eleven personal questions, built once.
const std::vector<Question>& questions();
// The app picker, then the personal questions that concern the chosen apps, each narrowed to them.
std::vector<Question> personalQuestions(const std::vector<std::string>& chosen);
// The nineteen team questions; the first offers the team's name when it has one.
std::vector<Question> teamQuestions(const std::optional<std::string>& teamName);

// The rules the answers write: question order, then option order, then app order.
std::vector<Rule> rules(const std::vector<Question>& questions, const Picks& picked,
                        const std::vector<std::string>& typed);
// The answers laid out for new questions: a question of the same title keeps its picks and typed
// answer; one that dropped out loses them.
Answers carry(const std::vector<Question>& from, const Picks& picked, const std::vector<std::string>& typed,
              const std::vector<Question>& to);
// The ticked apps of the app picker, in picker order.
std::vector<std::string> chosenApps(const Question& picker, const std::set<int>& picked);
// The picker options to show ticked for a stored list of apps.
std::set<int> pickerSelection(const std::optional<std::vector<std::string>>& apps);
// The number of pages, following the ticks while the app picker is the page at `index`.
int stepCount(const std::vector<Question>& questions, int index, const Picks& picked);

// "Mail, Gmail and Outlook"; one name alone; no names: "".
std::string listed(const std::vector<std::string>& names);
// "This rule applies in every app." or "This rule applies in <label>."
std::string appliesLine(const std::vector<std::string>& apps, const std::string& label);
// The step lines of the writing moment.
std::vector<std::string> writingSteps(bool team, const std::optional<std::vector<std::string>>& chosen);

// The note under the recap of a personal quiz.
inline constexpr const char* kPersonalDone =
    "Lumeno follows them from your next rewrite. Change or remove any of them in Your writing.";

// One line per row of the rules grouped as the editor groups them: "<text> · <label>".
std::vector<std::string> recapLines(const std::vector<Rule>& rules);

}  // namespace scrivlet::RulesQuizData
