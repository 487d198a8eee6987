// The rules quiz's data: the question tables, the narrowing to ticked apps, the rules that answers
// write, answers carried across a change of apps, and the texts around them.
#include "core/prompts/RulesQuiz.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/prompts/RuleGroups.h"
#include "core/text/Unicode.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::RulesQuizData {
namespace {

using Strings = std::vector<std::string>;

Strings titles(const std::vector<Question>& list) {
    Strings out;
    for (const auto& q : list) out.push_back(q.title);
    return out;
}

const Question& titled(const std::vector<Question>& list, const std::string& title) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const Question& q) { return q.title == title; });
    if (it == list.end()) throw std::runtime_error("no question " + title);
    return *it;
}

int indexOf(const std::vector<Question>& list, const std::string& title) {
    return static_cast<int>(&titled(list, title) - list.data());
}

// (text, app) of each rule, ids aside.
std::vector<std::pair<std::string, std::string>> written(const std::vector<Rule>& rules) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : rules) out.emplace_back(r.text, r.app);
    return out;
}

// Every table holds together: one slot per template, one custom option at most per question, a
// symbol on every tile, only the categories' app names, and the titles the survey pairs with.
TEST(RulesQuizTables, HoldTogether) {
    const Strings known = RuleCategories::apps();
    std::vector<Question> all = questions();
    for (const auto& q : teamQuestions("Editors")) all.push_back(q);
    ASSERT_EQ(questions().size(), 11u);
    for (const auto& q : all) {
        SCOPED_TRACE(q.title);
        EXPECT_FALSE(q.picksApps);
        EXPECT_FALSE(q.options.empty());
        int customs = 0;
        for (const auto& o : q.options) {
            EXPECT_FALSE(o.label.empty());
            EXPECT_FALSE(o.symbol.empty());
            EXPECT_FALSE(o.rule && o.custom) << o.label;
            if (!o.custom) continue;
            ++customs;
            const auto& t = o.custom->templ;
            ASSERT_NE(t.find("%@"), std::string::npos) << t;
            EXPECT_EQ(t.find("%@", t.find("%@") + 2), std::string::npos) << t;
            EXPECT_FALSE(o.custom->placeholder.empty());
        }
        EXPECT_LE(customs, 1);
        for (const auto& app : q.apps) EXPECT_NE(std::find(known.begin(), known.end(), app), known.end()) << app;
    }
    for (const char* title : {"Which spelling should Lumeno use?", "Should Lumeno add emoji?", "How should your emails start?",
                              "How long should rewrites be?", "Do you write “don’t” or “do not”?"})
        EXPECT_NO_THROW(titled(questions(), title));

    const Question& starts = titled(questions(), "How should your emails start?");
    EXPECT_EQ(starts.options.size(), 6u);
    EXPECT_EQ(starts.options[5].custom, (Custom{"Open emails with “%@”", "Hey team,"}));
    EXPECT_EQ(starts.options[1].rule, "Open with “Hi” and their name");
    const Question& ai = titled(questions(), "What should your AI prompts ask for?");
    EXPECT_TRUE(ai.multi);
    EXPECT_EQ(ai.options[4], (Option{"Questions first", "Check what I mean before answering.", "questionmark.bubble",
                                     "Ask it to ask me questions before it answers", std::nullopt}));
}

TEST(RulesQuizTables, TheAppPickerListsEveryAppUnderItsCategory) {
    const Question picker = appPicker();
    EXPECT_TRUE(picker.picksApps);
    EXPECT_TRUE(picker.multi);
    EXPECT_EQ(picker.title, "Where do you write?");
    ASSERT_EQ(picker.options.size(), 13u);
    EXPECT_EQ(picker.options[0], (Option{"Mail", "Email", "envelope", std::nullopt, std::nullopt}));
    EXPECT_EQ(picker.options[4], (Option{"Teams", "Work chat", "bubble.left.and.bubble.right", std::nullopt, std::nullopt}));
    EXPECT_EQ(picker.options[12], (Option{"Word", "Docs", "doc.text", std::nullopt, std::nullopt}));
}

TEST(RulesQuizTables, PersonalQuestionsFollowTheTickedApps) {
    const auto none = personalQuestions({});
    EXPECT_EQ(titles(none), (Strings{"Where do you write?", "Which spelling should Lumeno use?", "Should Lumeno add emoji?",
                                     "How long should rewrites be?", "Bullet points, or plain sentences?",
                                     "Do you write “don’t” or “do not”?"}));

    const auto every = personalQuestions(RuleCategories::apps());
    ASSERT_EQ(every.size(), 12u);
    for (std::size_t i = 1; i < every.size(); ++i) EXPECT_EQ(every[i], questions()[i - 1]);

    const auto claude = personalQuestions({"Claude"});
    ASSERT_EQ(claude.size(), 7u);
    const Question& ai = claude.back();
    EXPECT_EQ(ai.apps, Strings{"Claude"});
    EXPECT_EQ(ai.why, "In Claude, Lumeno adds these to every prompt you write. Pick any.");
    const auto aiRules = rules(claude, {{}, {}, {}, {}, {}, {}, {0, 2}}, {});
    EXPECT_EQ(written(aiRules), (std::vector<std::pair<std::string, std::string>>{
                                    {"Ask for sources", "Claude"}, {"Ask for a short, direct answer", "Claude"}}));

    const auto mail = personalQuestions({"Outlook", "Mail"});
    ASSERT_EQ(mail.size(), 8u);
    EXPECT_EQ(mail[6].title, "How should your emails start?");
    EXPECT_EQ(mail[6].apps, (Strings{"Mail", "Outlook"}));
    EXPECT_EQ(mail[6].why, "For Mail and Outlook.");
    EXPECT_EQ(mail[7].apps, (Strings{"Mail", "Outlook"}));
    EXPECT_EQ(mail[7].why, "Your sign-off, added every time so you never type it.");
}

TEST(RulesQuizRules, AnswersWriteRules) {
    const auto list = personalQuestions(RuleCategories::apps());
    const int spelling = indexOf(list, "Which spelling should Lumeno use?");
    const int chat = indexOf(list, "How should work chat be written?");
    const int starts = indexOf(list, "How should your emails start?");
    const int texts = indexOf(list, "How should your texts sound?");
    using Written = std::vector<std::pair<std::string, std::string>>;

    struct Case {
        const char* name;
        int question;
        std::set<int> picked;
        std::string typed;
        Written rules;
    };
    const Case cases[] = {
        {"a one-answer pick, for every app", spelling, {0}, "", {{"Use British spelling", ""}}},
        {"one rule per app of the question", chat, {1}, "", {{"Keep it to three lines or fewer", "Slack"},
                                                             {"Keep it to three lines or fewer", "Teams"}}},
        {"picks in option order, not click order", texts, {4, 1}, "",
         {{"Keep messages short", "WhatsApp"}, {"Keep messages short", "Messages"},
          {"Only fix typos and spelling; keep my wording", "WhatsApp"}, {"Only fix typos and spelling; keep my wording", "Messages"}}},
        {"a typed answer trimmed and kept literally", starts, {5}, " \n %s {} \t",
         {{"Open emails with “%s {}”", "Mail"}, {"Open emails with “%s {}”", "Gmail"}, {"Open emails with “%s {}”", "Outlook"}}},
        {"a typed answer holding the slot is not filled again", starts, {5}, "%@",
         {{"Open emails with “%@”", "Mail"}, {"Open emails with “%@”", "Gmail"}, {"Open emails with “%@”", "Outlook"}}},
        {"a blank typed answer writes nothing", starts, {5}, " \n\t ", {}},
        {"indexes outside the options are skipped", spelling, {-1, 6, 99}, "", {}},
        {"the app picker writes nothing", 0, {0, 1, 2, 3, 12}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picks picked(list.size());
        std::vector<std::string> typed(list.size());
        picked[static_cast<std::size_t>(c.question)] = c.picked;
        typed[static_cast<std::size_t>(c.question)] = c.typed;
        const auto made = rules(list, picked, typed);
        EXPECT_EQ(written(made), c.rules);
        for (const auto& r : made) {
            EXPECT_EQ(r.id.size(), 36u);
            EXPECT_EQ(r.id, text::upper(r.id));
        }
    }

    // Fewer picked sets or typed answers than questions: the rest count as unanswered and empty.
    Picks short_{{}, {0}};
    EXPECT_EQ(written(rules(list, short_, {})), (Written{{"Use British spelling", ""}}));
    Picks custom(static_cast<std::size_t>(starts) + 1);
    custom.back() = {5};
    EXPECT_TRUE(rules(list, custom, {}).empty());
    // Two questions writing the same words both keep them; ids are fresh each time.
    Picks twice(list.size());
    twice[static_cast<std::size_t>(chat)] = {4};
    twice[static_cast<std::size_t>(indexOf(list, "Should Lumeno add emoji?"))] = {0};
    const auto both = rules(list, twice, {});
    ASSERT_EQ(both.size(), 3u);
    EXPECT_NE(both[1].id, both[2].id);
}

TEST(RulesQuizRules, CarryFollowsTheTickedApps) {
    const auto every = personalQuestions(RuleCategories::apps());
    Picks picked(every.size());
    std::vector<std::string> typed(every.size());
    picked[0] = pickerSelection(RuleCategories::apps());
    const int chat = indexOf(every, "How should work chat be written?");
    const int starts = indexOf(every, "How should your emails start?");
    picked[1] = {2};
    picked[static_cast<std::size_t>(chat)] = {0, 3};
    picked[static_cast<std::size_t>(starts)] = {5};
    typed[static_cast<std::size_t>(starts)] = "Hey all,";

    // Slack and Teams unticked: the work-chat question and its answer go; the others stay.
    const auto noChat = personalQuestions({"Mail", "Gmail", "Outlook", "Claude"});
    const Answers dropped = carry(every, picked, typed, noChat);
    EXPECT_EQ(dropped.picked.size(), noChat.size());
    EXPECT_EQ(dropped.picked[1], std::set<int>{2});
    const int startsNow = indexOf(noChat, "How should your emails start?");
    EXPECT_EQ(dropped.picked[static_cast<std::size_t>(startsNow)], std::set<int>{5});
    EXPECT_EQ(dropped.typed[static_cast<std::size_t>(startsNow)], "Hey all,");
    EXPECT_THROW(titled(noChat, "How should work chat be written?"), std::runtime_error);

    // Ticked again: the question comes back unanswered, the others keep theirs.
    const Answers back = carry(noChat, dropped.picked, dropped.typed, every);
    EXPECT_TRUE(back.picked[static_cast<std::size_t>(chat)].empty());
    EXPECT_EQ(back.picked[1], std::set<int>{2});
    EXPECT_EQ(back.typed[static_cast<std::size_t>(starts)], "Hey all,");

    // Old lists shorter than the old questions hand over only what they reach.
    const Answers partial = carry(every, {{}, {1}}, {}, noChat);
    EXPECT_EQ(partial.picked[1], std::set<int>{1});
    EXPECT_EQ(partial.typed, Strings(noChat.size()));
}

TEST(RulesQuizRules, PickerSelectionAndStepCount) {
    EXPECT_TRUE(pickerSelection(std::nullopt).empty());
    EXPECT_EQ(pickerSelection(Strings{"Word", "Gmail", "LinkedIn"}), (std::set<int>{1, 12}));
    EXPECT_EQ(chosenApps(appPicker(), {12, 1, 40, -2}), (Strings{"Gmail", "Word"}));

    const auto every = personalQuestions(RuleCategories::apps());
    EXPECT_EQ(stepCount(every, 0, {{}}), 6);  // nothing ticked yet on the picker page
    EXPECT_EQ(stepCount(every, 0, {pickerSelection(RuleCategories::apps())}), 12);
    EXPECT_EQ(stepCount(every, 0, {{1}}), 8);  // Gmail: both email questions
    EXPECT_EQ(stepCount(every, 2, {{}}), 12);   // not the picker page
    EXPECT_EQ(stepCount(every, 0, {}), 12);     // picks not reaching the page
    EXPECT_EQ(stepCount(every, 40, {{}}), 12);  // outside the questions
    EXPECT_EQ(stepCount(teamQuestions(std::nullopt), 0, {{}}), 19);
}

TEST(RulesQuizTables, TeamQuestionsOfferTheTeamName) {
    for (const std::optional<std::string>& name : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const auto list = teamQuestions(name);
        ASSERT_EQ(list.size(), 19u);
        ASSERT_EQ(list[0].options.size(), 1u);
        EXPECT_EQ(list[0].options[0].label, "Type it");
        EXPECT_EQ(list[0].options[0].custom->templ, "Always write our company name exactly as “%@”");
    }
    const auto editors = teamQuestions("Editors");
    ASSERT_EQ(editors[0].options.size(), 2u);
    EXPECT_EQ(editors[0].options[0], (Option{"As in our team name", "“Editors”", "building.2",
                                             "Always write our company name exactly as “Editors”", std::nullopt}));
    EXPECT_EQ(editors[0].options[1].label, "Type it");
    for (std::size_t i = 1; i < editors.size(); ++i) EXPECT_EQ(editors[i], teamQuestions(std::nullopt)[i]);

    EXPECT_EQ(editors[5].apps, emailApps());
    EXPECT_EQ(editors[6].apps, chatApps());
    EXPECT_EQ(editors[16].apps, aiApps());
    EXPECT_EQ(editors[18].apps, docApps());
    EXPECT_EQ(editors[18].title, "How should documents and proposals read?");
    Picks picked(editors.size());
    picked[0] = {0};
    picked[17] = {0, 1};  // "Leave as written" writes nothing
    picked[1] = {0};
    const auto made = rules(editors, picked, {"", " Tide, Tide Go "});
    EXPECT_EQ(written(made), (std::vector<std::pair<std::string, std::string>>{
                                 {"Always write our company name exactly as “Editors”", ""},
                                 {"Keep these names exactly as written, never change or translate them: Tide, Tide Go", ""},
                                 {"Replace client and customer names with placeholders like [Client]", "ChatGPT"},
                                 {"Replace client and customer names with placeholders like [Client]", "Claude"},
                                 {"Replace client and customer names with placeholders like [Client]", "Gemini"}}));
}

TEST(RulesQuizTexts, ListedAppliesAndSteps) {
    EXPECT_EQ(listed({}), "");
    EXPECT_EQ(listed({"Mail"}), "Mail");
    EXPECT_EQ(listed({"Slack", "Teams"}), "Slack and Teams");
    EXPECT_EQ(listed({"Mail", "Gmail", "Outlook"}), "Mail, Gmail and Outlook");

    EXPECT_EQ(appliesLine({"Mail", ""}, "Email"), "This rule applies in every app.");
    EXPECT_EQ(appliesLine({"Mail"}, "Every app"), "This rule applies in every app.");
    EXPECT_EQ(appliesLine({"Mail"}, ""), "This rule applies in every app.");
    EXPECT_EQ(appliesLine({"Mail", "Gmail"}, "Mail, Gmail"), "This rule applies in Mail, Gmail.");

    EXPECT_EQ(writingSteps(true, Strings{"Gmail"}).size(), 7u);
    EXPECT_EQ(writingSteps(false, Strings{"Gmail"}), (Strings{"Spelling and tone, for every app", "Your emails"}));
    EXPECT_EQ(writingSteps(false, Strings{}), (Strings{"Spelling and tone, for every app"}));
    EXPECT_EQ(writingSteps(false, std::nullopt),
              (Strings{"Spelling and tone, for every app", "Your emails", "Work chat", "Your texts", "Your AI prompts",
                       "Your documents"}));
    EXPECT_EQ(writingSteps(false, Strings{"Word", "Slack"}),
              (Strings{"Spelling and tone, for every app", "Work chat", "Your documents"}));
}

TEST(RulesQuizTexts, RecapLinesGroupAsTheEditorDoes) {
    platform::fixture::ScopedDefaultsStore store;
    const std::vector<Rule> made{Rule::make("Use British spelling", ""), Rule::make("Lead with the ask", "Slack"),
                                 Rule::make("No greeting: start with the point", "Gmail"),
                                 Rule::make("lead with the ask", "Teams")};
    EXPECT_EQ(recapLines(made), (Strings{"Use British spelling · Every app", "Lead with the ask · Work chat",
                                         "No greeting: start with the point · Gmail"}));
    // With Gmail the one email app ticked, a Gmail rule stands for the whole category.
    platform::Defaults::standard().setStringArray(RuleCategories::kChosenAppsKey, {"Gmail", "Slack"});
    EXPECT_EQ(recapLines(made), (Strings{"Use British spelling · Every app", "Lead with the ask · Work chat",
                                         "No greeting: start with the point · Email"}));
    EXPECT_TRUE(recapLines({}).empty());
}

}  // namespace
}  // namespace scrivlet::RulesQuizData
