// The rules editor's model: what its list, tabs, chips, buttons, notes and status line show, and
// what adding, editing and removing change, on the person's list and on the team's.
#include "desktop/windows/rules/RulesEditorModel.h"

#include <gtest/gtest.h>

#include "core/prompts/RulesQuiz.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::rules {
namespace {

using Strings = std::vector<std::string>;
using Content = EditorView::Content;

// Drives a RulesEditorModel without any widgets: a test sets up rules and team facts, builds the
// model, calls what a view would call, and reads back view(), status() and the stored rules. The
// team's service is played by lambdas that read the fixture's fields when they are called, so
// facts and service are set before model(), while a later change to saveWorks still takes effect.
// Personal rules live in static state shared between tests, so they are reset on both sides of
// each one. Work the model leaves queued runs only when a test calls env.runPending(), which
// therefore comes before a check on a team save.
class RulesEditorModelTest : public ::testing::Test {
protected:
    // The fixture's fields are built before SetUp and destroyed after TearDown, so both resets run
    // while the scoped defaults store and the environment are in place.
    void SetUp() override { PersonalRules::resetForTesting(); }
    void TearDown() override { PersonalRules::resetForTesting(); }

    // A model whose team calls answer at once from `service` and whose team facts are `facts`.
    std::unique_ptr<RulesEditorModel> model() {
        // The lambdas capture the fixture itself, so the model must not outlive it. Tests keep the
        // returned pointer in a local, which is gone before the fixture is.
        RulesEditorModel::Options options;
        options.facts = [this] { return facts; };
        options.calls.load = [this] { return service; };
        options.calls.save = [this](const Account::Rules& rules) {
            saves.push_back(rules);
            return saveWorks;
        };
        // Three answers are possible: owner, not owner, and not known. Off a team it is not known,
        // whatever facts.isOwner holds.
        options.calls.isOwner = [this] { return facts.onTeam ? facts.isOwner : std::nullopt; };
        // Runs the work on the spot instead of on another thread, so a load or save has reached
        // the fixture by the time this call returns.
        options.calls.background = [](std::function<void()> work) { work(); };
        auto m = std::make_unique<RulesEditorModel>(std::move(options));
        m->start();
        // Runs what start() left queued, so a test can read the team's rules from the model as
        // soon as it has it.
        env.runPending();
        return m;
    }
    // The qualification matters: inside the class a plain texts(rules) would find this member
    // first and call itself without end.
    static Strings texts(const std::vector<Rule>& rules) { return scrivlet::texts(rules); }
    // One entry per stored copy, in stored order. A rule added once for three apps therefore gives
    // three names, which is how the tests tell copies apart from rows.
    static Strings apps(const std::vector<Rule>& rules) {
        Strings out;
        for (const auto& r : rules) out.push_back(r.app);
        return out;
    }
    void chosen(const Strings& apps) {
        platform::Defaults::standard().setStringArray(RuleCategories::kChosenAppsKey, apps);
    }

    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureEnvironment env;
    TeamFacts facts;
    std::optional<Account::Rules> service = Account::Rules{};
    // A save is recorded before saveWorks is returned, so a save that is answered with failure is
    // listed here too.
    std::vector<Account::Rules> saves;
    bool saveWorks = true;
};

TEST_F(RulesEditorModelTest, NoRulesShowTheEmptyStateUntilTheUserAddsByHand) {
    auto m = model();
    auto v = m->view();
    EXPECT_EQ(v.content, Content::emptyState);
    EXPECT_FALSE(v.addCardShown);
    EXPECT_FALSE(v.tabsShown);
    EXPECT_FALSE(v.quizButtonShown);
    EXPECT_FALSE(v.pickerShown);
    EXPECT_FALSE(v.teamBox.shown);
    EXPECT_EQ(v.hero.primary, "Set up my rules");

    // Nothing is stored by this call. The list is as empty as before, yet the add card and the
    // tabs replace the empty state.
    m->addByHand();
    v = m->view();
    EXPECT_EQ(v.content, Content::note);
    EXPECT_EQ(v.note, "No rules yet. Add one below, or answer a few questions and Lumeno writes your first few.");
    EXPECT_TRUE(v.addCardShown);
    EXPECT_TRUE(v.tabsShown);
    EXPECT_EQ(v.addTitle, "Add a rule for every app");
    EXPECT_EQ(v.quizButtonTitle, "Answer the questions again");
}

TEST_F(RulesEditorModelTest, TheEmptyStateOffersTheTeamOnlyToAKnownOwner) {
    struct Case {
        TeamFacts facts;
        const char* primary;
        std::optional<std::string> teamButton;
        const char* bodyHas;
    };
    // The facts read: on a team, is the owner, team's name. Ownership that is not known gets the
    // same offer as a plain member, and an owner whose team has no name gets "my team" and "your
    // team" in its place.
    const Case cases[] = {
        {{false, std::nullopt, std::nullopt}, "Set up my rules", std::nullopt, "Tick the apps you write in"},
        {{true, false, "Editors"}, "Set up my rules", std::nullopt, "Tick the apps you write in"},
        {{true, std::nullopt, "Editors"}, "Set up my rules", std::nullopt, "Tick the apps you write in"},
        {{true, true, "Editors"}, "Set up my own rules", "Set up rules for Editors", "go to every seat on Editors, you included"},
        {{true, true, std::nullopt}, "Set up my own rules", "Set up rules for my team", "every seat on your team, you"},
    };
    for (const auto& c : cases) {
        const HeroView hero = heroFor(c.facts);
        EXPECT_EQ(hero.primary, c.primary);
        EXPECT_EQ(hero.teamButton, c.teamButton);
        EXPECT_NE(hero.body.find(c.bodyHas), std::string::npos) << hero.body;
        EXPECT_EQ(hero.link, "or add a rule yourself");
    }
}

TEST_F(RulesEditorModelTest, EmptyTabsSayWhereARuleWouldGo) {
    // One rule for Mail is enough to leave the empty state, but it belongs to the Email tab, so
    // the first tab has no rows and shows its own note.
    PersonalRules::add("No greeting", "Mail");
    auto m = model();
    auto v = m->view();
    EXPECT_EQ(v.content, Content::note);
    EXPECT_EQ(v.note, "No rules for every app yet. Add one below.");
    m->pickTab("Work chat");
    v = m->view();
    EXPECT_EQ(v.note, "No rules for Work chat yet. One added here goes into Slack and Teams.");
    EXPECT_EQ(v.addTitle, "Add a rule for Work chat");
    EXPECT_EQ(v.tabs[static_cast<std::size_t>(v.selectedTab)], "Work chat");

    // The tab's label gone from the tabs: the first tab shows.
    chosen({"Mail"});
    // With Mail the only chosen app, Work chat has no tab. Picking it by its label must still
    // leave a valid selection, here index 0.
    m->pickTab("Work chat");
    v = m->view();
    EXPECT_EQ(v.tabs, (Strings{"Every app", "Email"}));
    EXPECT_EQ(v.selectedTab, 0);
}

TEST_F(RulesEditorModelTest, TheSameTextInTwoAppsIsOneRowWithItsTips) {
    // This stores two rules, one for each app. The view folds them into one row, and removing that
    // row has to take both away, which the last check proves by finding nothing left.
    PersonalRules::add("Sign as Sam", Strings{"Mail", "Gmail"});
    auto m = model();
    m->pickTab("Email");
    const auto v = m->view();
    ASSERT_EQ(v.content, Content::rows);
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0].removeTip, "Remove this rule from all 2 apps");
    EXPECT_EQ(v.rows[0].editTip, "Change the wording in all 2 apps");
    EXPECT_EQ(v.rows[0].chipTip, "Mail, Gmail");
    EXPECT_EQ(v.rows[0].row.label, "Mail, Gmail");
    EXPECT_FALSE(v.rows[0].readOnly);

    m->remove(v.rows[0].row);
    EXPECT_TRUE(PersonalRules::current().empty());
}

TEST_F(RulesEditorModelTest, ScopeChipTipsNameEveryAppAndSurfaces) {
    EXPECT_EQ(appDisplayName(""), "Every app");
    EXPECT_EQ(appDisplayName("surface:imageGen"), "Image prompts");
    EXPECT_EQ(appDisplayName("surface:codingAgent"), "Coding agents");
    // A surface key with no name of its own gets a general label, so the raw key is never shown. A
    // plain app name, as below, passes through unchanged.
    EXPECT_EQ(appDisplayName("surface:holograms"), "One destination");
    EXPECT_EQ(appDisplayName("LinkedIn"), "LinkedIn");
}

TEST_F(RulesEditorModelTest, TabsTooWideBecomeAPopUpThatKeepsItsSelection) {
    // fill() takes the labels, the selected index, the tabs' width and the width kept beside them.
    // It returns true when the labels had to be filled in again, and false when just the selection
    // moved.
    TabSelector tabs;
    const Strings labels{"Every app", "Email", "Work chat", "Texts", "AI", "Docs", "LinkedIn", "Figma"};
    EXPECT_TRUE(tabs.fill(labels, 0, 900, 80));
    EXPECT_TRUE(tabs.popup);
    EXPECT_FALSE(tabs.fill(labels, 6, 900, 80));  // same labels: kept, the selection follows
    EXPECT_TRUE(tabs.popup);
    EXPECT_EQ(tabs.selected, 6);
    EXPECT_TRUE(tabs.fill({"Every app", "Email"}, 1, 200, 80));
    EXPECT_FALSE(tabs.popup);
    // The limit is inclusive: tabs, the 80 beside them and a further 12 add up to exactly
    // kListWidth, so no pop-up is needed. The 900 above is too wide by the same sum.
    EXPECT_TRUE(tabs.fill(labels, 0, kListWidth - 80 - 12, 80));  // exactly fitting stays segmented
    EXPECT_FALSE(tabs.popup);
}

TEST_F(RulesEditorModelTest, MessagesOfAddingEditingAndRemoving) {
    auto m = model();
    m->addByHand();

    // addTyped() returns what the field should hold next: the untouched text when the rule is
    // refused, so nothing typed is lost, and an empty string once it is saved.
    EXPECT_EQ(m->addTyped("  \n "), "  \n ");
    EXPECT_EQ(m->status(), "Write the rule first.");
    EXPECT_TRUE(PersonalRules::current().empty());

    const std::string longText(300, 'a');
    EXPECT_EQ(m->addTyped(longText), "");
    ASSERT_EQ(PersonalRules::current().size(), 1u);
    // 300 characters go in and the first 280 are kept. The rule is cut, not refused.
    EXPECT_EQ(PersonalRules::current()[0].text, std::string(280, 'a'));
    EXPECT_EQ(m->status(), "Saved. It goes into your next rewrite in every app.");
    // Clears the long rule away, so the counts below start from nothing.
    PersonalRules::remove({PersonalRules::current()[0].id});

    PersonalRules::add("Sign as Sam", "Mail");
    m->pickTab("Email");
    // Mail has this rule already, and case does not count in the comparison, so only the Gmail and
    // Outlook copies are added. The status still names all three apps, since the rule now holds in
    // each.
    m->add("sign as sam");
    EXPECT_EQ(apps(PersonalRules::current()), (Strings{"Mail", "Gmail", "Outlook"}));
    EXPECT_EQ(m->status(), "Saved. It goes into your next rewrite in Mail, Gmail and Outlook.");
    m->add("Sign as Sam");
    EXPECT_EQ(m->status(), "You already have that rule there.");
    EXPECT_EQ(PersonalRules::current().size(), 3u);

    // A three-app row changes all three.
    auto v = m->view();
    ASSERT_EQ(v.rows.size(), 1u);
    m->beginEditing(v.rows[0].row);
    v = m->view();
    ASSERT_TRUE(v.rows[0].editing);
    EXPECT_EQ(v.rows[0].editText, "Sign as Sam");
    EXPECT_EQ(v.rows[0].editHint, "This rule applies in Email. Return saves, Esc cancels.");
    // True means the edit has closed. One save rewrites all three copies behind the row.
    EXPECT_TRUE(m->saveEdit("Sign as Sam B."));
    EXPECT_EQ(texts(PersonalRules::current()), (Strings{"Sign as Sam B.", "Sign as Sam B.", "Sign as Sam B."}));
    EXPECT_EQ(m->status(), "Saved. Your next rewrite in Mail, Gmail and Outlook uses the new wording.");
    EXPECT_FALSE(m->editing());

    // An empty edit stays open with what was typed.
    m->beginEditing(m->view().rows[0].row);
    EXPECT_FALSE(m->saveEdit("   "));
    EXPECT_EQ(m->status(), "A rule needs some words. To get rid of one, remove it instead.");
    v = m->view();
    EXPECT_TRUE(v.rows[0].editing);
    // The refused text comes back from the model, so a view built again from it shows what the
    // user typed and not the stored wording.
    EXPECT_EQ(v.rows[0].editText, "   ");
    // The same words close it silently; cancelling (Esc) closes it and changes nothing.
    EXPECT_TRUE(m->saveEdit("Sign as Sam B."));
    // The empty status also wipes the complaint left by the refused save above.
    EXPECT_EQ(m->status(), "");
    m->beginEditing(m->view().rows[0].row);
    m->editTextChanged("half typed");
    EXPECT_EQ(m->view().rows[0].editText, "half typed");
    m->cancelEdit();
    EXPECT_FALSE(m->editing());
    EXPECT_EQ(texts(PersonalRules::current())[0], "Sign as Sam B.");

    // Removing the row being edited closes the edit and removes every copy.
    m->beginEditing(m->view().rows[0].row);
    m->remove(m->view().rows[0].row);
    EXPECT_FALSE(m->editing());
    EXPECT_TRUE(PersonalRules::current().empty());
}

TEST_F(RulesEditorModelTest, ATeamRuleBlocksAPersonalCopy) {
    facts = {true, false, "Editors"};
    service = Account::Rules{"", {}, {Rule{"t1", "Use British spelling", ""}, Rule{"t2", "Lead with the ask", "Slack"}}};
    auto m = model();
    ASSERT_TRUE(m->team().loaded());
    m->addByHand();
    m->pickTab("Email");
    // Differs from t1 in case and by a full stop, and still counts as the same rule. As t1 is for
    // every app, it covers all of the Email tab.
    m->add("use british spelling.");
    EXPECT_EQ(m->status(), "Your team already has that rule, so it applies to you without a copy of your own.");
    EXPECT_TRUE(PersonalRules::current().empty());
    // A team rule for Slack alone does not cover Work chat's Teams: the person gets both copies.
    m->pickTab("Work chat");
    m->add("Lead with the ask");
    EXPECT_EQ(apps(PersonalRules::current()), (Strings{"Slack", "Teams"}));
    auto v = m->view();
    ASSERT_EQ(v.rows.size(), 1u);
    // One copy with a team counterpart is enough to mark the row: Slack has one, Teams has none.
    EXPECT_TRUE(v.rows[0].alsoTeamRule);
    // The suggestions leave out what the tab or the team already has; three at most.
    EXPECT_LE(v.suggestions.size(), 3u);
    for (const auto& s : v.suggestions) EXPECT_NE(s, "Lead with the ask");
    // A member's team box lists the tab's team rules, read-only.
    ASSERT_TRUE(v.teamBox.shown);
    EXPECT_EQ(v.teamBox.heading, "Editors’s rules");
    // The team has two rules, but t1 is for every app and is not repeated under Work chat, which
    // leaves t2.
    ASSERT_EQ(v.teamBox.rows.size(), 1u);
    EXPECT_TRUE(v.teamBox.rows[0].readOnly);
}

TEST_F(RulesEditorModelTest, AtMostThreeSuggestionsAndNoneAlreadyThere) {
    auto m = model();
    m->addByHand();
    EXPECT_EQ(m->view().suggestions, (Strings{"Use British spelling", "Never use emoji", "No exclamation marks"}));
    // Stored behind the model's back, so the queue must run before the view is read. The match
    // ignores case, and the next suggestion moves up to fill the gap.
    PersonalRules::add("NEVER USE EMOJI", "");
    env.runPending();
    EXPECT_EQ(m->view().suggestions, (Strings{"Use British spelling", "No exclamation marks", "Keep it about the length I wrote"}));
}

TEST_F(RulesEditorModelTest, AnOwnerSeesAndRemovesSurfaceRulesUnderTheirOwnTab) {
    facts = {true, true, "Editors"};
    service = Account::Rules{"", {}, {Rule{"s1", "Wide shots", "surface:imageGen"}, Rule{"e1", "No emoji", ""}}};
    auto m = model();
    m->showTeamList();
    auto v = m->view();
    ASSERT_TRUE(v.pickerShown);
    EXPECT_EQ(v.scopeNote, "Rules for everyone on Editors, you included. Only you can change them.");
    EXPECT_EQ(v.tabs.back(), "Image prompts");
    m->pickTab("Image prompts");
    v = m->view();
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0].row.text, "Wide shots");
    EXPECT_EQ(v.rows[0].chipTip, "Image prompts");
    EXPECT_FALSE(v.rows[0].readOnly);
    m->remove(v.rows[0].row);
    env.runPending();
    ASSERT_EQ(saves.size(), 1u);
    // A save carries the whole list that remains, not just the change.
    EXPECT_EQ(texts(saves[0].items), (Strings{"No emoji"}));
    EXPECT_EQ(m->status(), kTeamSaved);
    // The person's own tabs do not gain surface tabs.
    m->switchList(false);
    EXPECT_EQ(m->view().tabs.back(), "Docs");
}

TEST_F(RulesEditorModelTest, TheTeamListIsReadOnlyUnlessOwnershipIsKnown) {
    service = Account::Rules{"", {}, {Rule{"e1", "No emoji", ""}}};
    for (const TeamFacts& who : {TeamFacts{true, false, "Editors"}, TeamFacts{true, std::nullopt, "Editors"}}) {
        facts = who;
        // saves belongs to the fixture and lasts through both rounds, so it is emptied for each.
        saves.clear();
        auto m = model();
        m->showTeamList();
        auto v = m->view();
        EXPECT_FALSE(v.addCardShown);
        EXPECT_FALSE(v.quizButtonShown);
        ASSERT_EQ(v.rows.size(), 1u);
        EXPECT_TRUE(v.rows[0].readOnly);
        EXPECT_EQ(v.scopeNote, "Set by Editors’s owner. Your rewrites follow these; only the owner can change them.");
        // From here each way of changing the team's list is tried in turn. Each must be turned
        // down by the model itself, since hiding the add card does not stop a call.
        m->add("Be brief");
        m->beginEditing(v.rows[0].row);
        EXPECT_FALSE(m->editing());
        EXPECT_FALSE(m->saveEdit("Changed"));
        m->remove(v.rows[0].row);
        m->teamQuizFinished({Rule::make("Use British spelling", "")});
        env.runPending();
        // Both sides are checked: nothing was sent to the service, and the model's own copy did
        // not change either.
        EXPECT_TRUE(saves.empty());
        EXPECT_EQ(texts(m->team().items()), (Strings{"No emoji"}));
        m->pickTab("Email");
        EXPECT_EQ(m->view().note, "No team rules here yet.");
    }
}

TEST_F(RulesEditorModelTest, TheOwnersTeamListTakesAddsEditsAndTheQuiz) {
    facts = {true, true, std::nullopt};
    service = Account::Rules{"", {}, {Rule{"e1", "No emoji", ""}}};
    auto m = model();
    m->showTeamList();
    m->pickTab("Email");
    m->add("Sign as the team");
    env.runPending();
    // The rule for every app stays first, and the Email tab's three apps follow as copies of their
    // own.
    EXPECT_EQ(apps(m->team().items()), (Strings{"", "Mail", "Gmail", "Outlook"}));
    EXPECT_EQ(m->status(), kTeamSaved);
    m->add("sign as the team");
    EXPECT_EQ(m->status(), "The team already has that rule there.");
    m->pickTab("Every app");
    m->beginEditing(m->view().rows.at(0).row);
    EXPECT_TRUE(m->saveEdit("No emoji at all"));
    env.runPending();
    EXPECT_EQ(m->status(), "Saved. Everyone on your team gets the new wording on their next rewrite.");

    m->switchList(false);
    // The quiz ends while the person's own list is showing, and the model turns to the team's.
    // Four rules are stored by now; the second answer repeats the one just reworded, in another
    // case, so only the first is added and the count is five.
    m->teamQuizFinished({Rule::make("Use British spelling", ""), Rule::make("no emoji at all", "")});
    env.runPending();
    EXPECT_TRUE(m->forTeam());
    EXPECT_EQ(texts(m->team().items()).back(), "Use British spelling");
    EXPECT_EQ(m->team().items().size(), 5u);
    EXPECT_EQ(m->status(), "House style saved. Everyone on your team writes this way from their next rewrite.");

    // Read at the moment of the next save, so the same model now meets a failure.
    saveWorks = false;
    m->remove(m->view().rows.at(0).row);
    env.runPending();
    EXPECT_EQ(m->status(), kSaveFailed);
}

TEST_F(RulesEditorModelTest, ThePersonalQuizAddsItsRulesAndTurnsBackToThePersonsList) {
    facts = {true, true, "Editors"};
    auto m = model();
    m->showTeamList();
    // Started from the team's list, yet the answers go to the person's rules and the list turns
    // back to theirs. Finishing also sets the stored flag checked below.
    m->personalQuizFinished({Rule::make("Use British spelling", ""), Rule::make("Lead with the ask", "Slack")});
    EXPECT_FALSE(m->forTeam());
    EXPECT_EQ(texts(PersonalRules::current()), (Strings{"Use British spelling", "Lead with the ask"}));
    EXPECT_TRUE(platform::Defaults::standard().boolValue(kIntroOfferedKey));
    EXPECT_EQ(m->view().content, Content::rows);
}

}  // namespace
}  // namespace scrivlet::rules
