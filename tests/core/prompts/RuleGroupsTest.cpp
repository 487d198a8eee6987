#include "core/prompts/RuleGroups.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/Defaults.h"
#include "platform/Notifications.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet {
namespace {

using Strings = std::vector<std::string>;
using Kind = RuleEdit::Outcome::Kind;

Strings labels(const std::vector<RuleRow>& rows) {
    Strings out;
    for (const auto& r : rows) out.push_back(r.label);
    return out;
}
Strings labels(const std::vector<RuleTab>& tabs) {
    Strings out;
    for (const auto& t : tabs) out.push_back(t.label);
    return out;
}

TEST(RuleCategories, TableAndNarrowing) {
    ASSERT_EQ(RuleCategories::all().size(), 5u);
    EXPECT_EQ(RuleCategories::all()[0], (RuleCategory{"Email", {"Mail", "Gmail", "Outlook"}, "envelope"}));
    EXPECT_EQ(RuleCategories::all()[3].name, "AI");
    EXPECT_EQ(RuleCategories::apps().size(), 13u);
    EXPECT_EQ(RuleCategories::category("Slack")->name, "Work chat");
    EXPECT_FALSE(RuleCategories::category("slack"));
    EXPECT_FALSE(RuleCategories::category("LinkedIn"));

    auto narrowed = RuleCategories::narrowed(Strings{"Gmail", "Slack"});
    ASSERT_EQ(narrowed.size(), 5u);
    EXPECT_EQ(narrowed[0].apps, Strings{"Gmail"});
    EXPECT_EQ(narrowed[1].apps, Strings{"Slack"});
    EXPECT_EQ(narrowed[2].apps, (Strings{"WhatsApp", "Messages"}));
    EXPECT_EQ(narrowed[4].apps, (Strings{"Notion", "Google Docs", "Word"}));
    EXPECT_EQ(RuleCategories::narrowed(std::nullopt), RuleCategories::all());
}

TEST(RuleGroups, Labels) {
    const auto& all = RuleCategories::all();
    EXPECT_EQ(RuleGroups::label({"Mail", "Gmail", "Outlook"}, all), "Email");
    EXPECT_EQ(RuleGroups::label({"Mail"}, all), "Mail");
    EXPECT_EQ(RuleGroups::label({"Slack", "", "Mail"}, all), "Every app");
    EXPECT_EQ(RuleGroups::label({"Slack", "Teams", "surface:imageGen"}, all), "Work chat, One destination");
    EXPECT_EQ(RuleGroups::label({"Mail", "Gmail"}, RuleCategories::narrowed(Strings{"Mail", "Gmail"})), "Email");
    EXPECT_EQ(RuleGroups::label({"Gmail"}, RuleCategories::narrowed(Strings{"Gmail"})), "Email");
    EXPECT_EQ(RuleGroups::label({"LinkedIn", "Mail"}, all), "LinkedIn, Mail");
}

TEST(RuleGroups, RowsMergeTheSameWordsAcrossApps) {
    std::vector<Rule> rules{{"1", "Never use emoji", "Slack"},
                            {"2", "never use EMOJI ", "Teams"},
                            {"3", "Never use emoji.", "Slack"},
                            {"4", "Never use emoji", "Slack"}};
    auto rows = RuleGroups::rows(rules, RuleCategories::all());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (RuleRow{{"1", "2", "4"}, "Never use emoji", {"Slack", "Teams"}, "Work chat"}));
    EXPECT_EQ(rows[1], (RuleRow{{"3"}, "Never use emoji.", {"Slack"}, "Slack"}));
}

// The rows-and-tabs fixture of the guard suite.
std::vector<Rule> suiteFixture() {
    std::vector<Rule> rules;
    int n = 0;
    for (const auto& app : RuleCategories::all()[0].apps) rules.push_back({"id" + std::to_string(++n), "Open with Hello and their name", app});
    rules.push_back({"slack-open", "open with hello and their name ", "Slack"});
    rules.push_back({"gmail-sources", "Ask for sources", "Gmail"});
    rules.push_back({"slack-sources", "Ask for sources", "Slack"});
    rules.push_back({"every", "Never use emoji", ""});
    rules.push_back({"linkedin", "No hashtags", "LinkedIn"});
    return rules;
}

TEST(RuleGroups, TheGuardSuiteFixture) {
    auto rules = suiteFixture();
    auto rows = RuleGroups::rows(rules, RuleCategories::narrowed(std::nullopt));
    EXPECT_EQ(labels(rows), (Strings{"Email, Slack", "Gmail, Slack", "Every app", "LinkedIn"}));
    EXPECT_EQ(rows[0].ids, (Strings{"id1", "id2", "id3", "slack-open"}));

    auto tabs = RuleGroups::tabs(rules, std::nullopt);
    EXPECT_EQ(labels(tabs), (Strings{"Every app", "Email", "Work chat", "Texts", "AI", "Docs", "LinkedIn"}));

    auto emailRows = RuleGroups::rows(RuleGroups::rules(rules, tabs[1]), RuleCategories::all());
    EXPECT_EQ(labels(emailRows), (Strings{"Email", "Gmail"}));
    EXPECT_EQ(emailRows[0].ids, (Strings{"id1", "id2", "id3"}));

    auto everyRows = RuleGroups::rows(RuleGroups::rules(rules, tabs[0]), RuleCategories::all());
    ASSERT_EQ(everyRows.size(), 1u);
    EXPECT_EQ(everyRows[0].text, "Never use emoji");

    auto picked = RuleGroups::tabs({}, Strings{"Gmail", "ChatGPT"});
    ASSERT_EQ(labels(picked), (Strings{"Every app", "Email", "AI"}));
    EXPECT_EQ(picked[1].apps, Strings{"Gmail"});
    EXPECT_EQ(picked[2].apps, Strings{"ChatGPT"});
}

TEST(RuleGroups, Tabs) {
    EXPECT_EQ(labels(RuleGroups::tabs({}, Strings{"Gmail"})), (Strings{"Every app", "Email"}));
    std::vector<Rule> withNotion{{"1", "Keep my structure", "Notion"}};
    EXPECT_EQ(labels(RuleGroups::tabs(withNotion, Strings{"Gmail"})), (Strings{"Every app", "Email", "Docs"}));
    std::vector<Rule> other{{"1", "x", "Figma"}, {"2", "y", "surface:imageGen"}, {"3", "z", "Figma"}, {"4", "w", ""}};
    auto tabs = RuleGroups::tabs(other, Strings{"Gmail"});
    EXPECT_EQ(labels(tabs), (Strings{"Every app", "Email", "Figma"}));
    EXPECT_EQ(tabs.back().apps, Strings{"Figma"});
    EXPECT_EQ(labels(RuleGroups::tabs({}, std::nullopt)).size(), 6u);
    EXPECT_EQ(RuleGroups::tabs({}, std::nullopt)[0], (RuleTab{"Every app", {""}}));
}

TEST(RuleGroups, RulesOfATabNarrowedToOneApp) {
    std::vector<Rule> rules{{"1", "a", "Mail"}, {"2", "b", "Outlook"}, {"3", "c", "Gmail"}, {"4", "d", ""}, {"5", "e", "Slack"}};
    RuleTab email{"Email", {"Gmail"}};
    auto shown = RuleGroups::rules(rules, email);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].id, "1");
    EXPECT_EQ(shown[2].id, "3");
    auto every = RuleGroups::rules(rules, RuleTab{"Every app", {""}});
    ASSERT_EQ(every.size(), 1u);
    EXPECT_EQ(every[0].id, "4");
    EXPECT_EQ(RuleGroups::rules(rules, RuleTab{"Figma", {"Figma"}}).size(), 0u);
}

TEST(RuleGroups, DefaultCategoriesComeFromTheChosenApps) {
    platform::fixture::ScopedDefaultsStore store;
    std::vector<Rule> rules{{"1", "Open with Hello", "Gmail"}};
    EXPECT_EQ(RuleGroups::rows(rules)[0].label, "Gmail");
    platform::Defaults::standard().setStringArray(RuleCategories::kChosenAppsKey, {"Gmail"});
    EXPECT_EQ(RuleGroups::rows(rules)[0].label, "Email");
}

TEST(RuleEdit, Key) {
    EXPECT_EQ(RuleEdit::key("  Be Brief...\n"), "be brief");
    EXPECT_EQ(RuleEdit::key("..."), "");
    EXPECT_EQ(RuleEdit::key("Be brief. Really."), "be brief. really");
}

TEST(RuleEdit, Renaming) {
    std::vector<Rule> list{{"s1", "Lead with the ask", "Slack"},
                           {"s2", "Keep it short", "Slack"},
                           {"m1", "Be brief", "Mail"}};
    EXPECT_EQ(RuleEdit::renaming(list, {"nope"}, "   ", {}).kind, Kind::empty);
    EXPECT_EQ(RuleEdit::renaming(list, {"nope"}, "New words", {}).kind, Kind::unchanged);
    EXPECT_EQ(RuleEdit::renaming(list, {"s1"}, " Lead with the ask ", {}).kind, Kind::unchanged);
    auto caps = RuleEdit::renaming(list, {"s1"}, "LEAD WITH THE ASK", {});
    ASSERT_EQ(caps.kind, Kind::saved);
    EXPECT_EQ(caps.rules[0], (Rule{"s1", "LEAD WITH THE ASK", "Slack"}));
    EXPECT_EQ(RuleEdit::renaming(list, {"s1"}, "keep it SHORT..", {}).kind, Kind::duplicate);
    EXPECT_EQ(RuleEdit::renaming(list, {"s1"}, "be brief", {}).kind, Kind::saved);  // only Mail has it
    EXPECT_EQ(RuleEdit::renaming(list, {"s1"}, "Use British spelling", {{"t", "use british spelling.", ""}}).kind,
              Kind::coveredByTeam);
    EXPECT_EQ(RuleEdit::renaming(list, {"s1"}, "Use British spelling", {{"t", "Use British spelling", "slack"}}).kind,
              Kind::coveredByTeam);
    EXPECT_EQ(RuleEdit::renaming(list, {"s1"}, "Use British spelling", {{"t", "Use British spelling", "Mail"}}).kind,
              Kind::saved);
    auto cut = RuleEdit::renaming(list, {"s1"}, std::string(300, 'y'), {});
    ASSERT_EQ(cut.kind, Kind::saved);
    EXPECT_EQ(cut.rules[0].text.size(), 280u);
}

TEST(RuleEdit, TeamHas) {
    std::vector<Rule> everyApp{{"t", "Use British spelling", ""}};
    std::vector<Rule> mailOnly{{"t", "Use British spelling", "Mail"}};
    EXPECT_TRUE(RuleEdit::teamHas("use british spelling.", "Slack", everyApp));
    EXPECT_FALSE(RuleEdit::teamHas("use british spelling.", "Slack", mailOnly));
    EXPECT_TRUE(RuleEdit::teamHas("use british spelling", "MAIL", mailOnly));
}

class PersonalEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        PersonalRules::resetForTesting();
        observer = platform::NotificationCenter::standard().observe(
            PersonalRules::kChanged, platform::Delivery::postingThread, [this](const auto&) { ++changes; });
    }
    void TearDown() override { PersonalRules::resetForTesting(); }
    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureEnvironment env;
    platform::Observer observer;
    int changes = 0;
};

TEST_F(PersonalEditTest, TheGuardSuiteRenamingChecks) {
    PersonalRules::setPreview(std::vector<Rule>{{"m", "Open with Hello", "Mail"},
                                                {"g", "Open with Hello", "Gmail"},
                                                {"s", "Lead with the ask", "Slack"},
                                                {"e", "Never use emoji", ""}});
    Strings row{"m", "g"};
    EXPECT_EQ(PersonalRules::edit(row, "   ", {}).kind, Kind::empty);
    EXPECT_EQ(PersonalRules::edit(row, "Use British spelling", {{"t", "Use British spelling", ""}}).kind, Kind::coveredByTeam);
    EXPECT_EQ(PersonalRules::edit(row, "Open with Hello", {}).kind, Kind::unchanged);
    auto saved = PersonalRules::edit(row, "  Open with “Hi” and their first name ", {});
    EXPECT_EQ(saved.kind, Kind::saved);
    auto current = PersonalRules::current();
    ASSERT_EQ(current.size(), 4u);
    EXPECT_EQ(current[0], (Rule{"m", "Open with “Hi” and their first name", "Mail"}));
    EXPECT_EQ(current[1], (Rule{"g", "Open with “Hi” and their first name", "Gmail"}));
    EXPECT_EQ(current[2], (Rule{"s", "Lead with the ask", "Slack"}));
    auto block = Rules::personalBlock("Mail", std::nullopt);
    ASSERT_TRUE(block);
    EXPECT_NE(block->find("- Open with “Hi” and their first name"), std::string::npos);
    EXPECT_EQ(block->find("- Open with Hello"), std::string::npos);
    env.runPending();
    EXPECT_EQ(changes, 0);  // all in the preview
    EXPECT_FALSE(platform::Defaults::standard().object(PersonalRules::kStoreKey));
}

TEST_F(PersonalEditTest, OnlyASavedOutcomeWritesTheStore) {
    auto rule = PersonalRules::add("Lead with the ask", "Slack");
    env.runPending();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(PersonalRules::edit({rule->id}, "Lead with the ask", {}).kind, Kind::unchanged);
    EXPECT_EQ(PersonalRules::edit({rule->id}, "", {}).kind, Kind::empty);
    env.runPending();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(PersonalRules::edit({rule->id}, "Ask first", {}).kind, Kind::saved);
    env.runPending();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(PersonalRules::stored()[0], (Rule{rule->id, "Ask first", "Slack"}));
}

}  // namespace
}  // namespace scrivlet
