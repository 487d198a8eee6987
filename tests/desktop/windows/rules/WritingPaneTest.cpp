// The rules editor as the program holds it, inside the "Your writing" pane: the quizzes through
// the installed sheet and what their answers change, the banner's action following the stored
// rules, and the pane drawn in both appearances.
#include "desktop/windows/WritingPane.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "desktop/KitTestSupport.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/HeroBanner.h"
#include "desktop/windows/rules/RulesEditor.h"
#include "desktop/windows/rules/RulesEditorView.h"
#include "platform/Defaults.h"

namespace scrivlet::rules {
namespace {

using kit::Appearance;

// Puts a RulesEditor inside a WritingPane with the team side switched off: the facts are empty,
// ownership is unknown and background work is dropped, so only personal rules play a part. A click
// on the banner's pill goes through the pane to the editor and on to whatever quiz sheet is
// installed; the answers come back as rules, are stored in PersonalRules, and the banner follows
// them on a later turn of the main queue.
RulesEditorModel::Options noTeam() {
    RulesEditorModel::Options options;
    options.facts = [] { return TeamFacts{}; };
    options.calls.background = [](std::function<void()>) {};
    options.calls.isOwner = [] { return std::optional<bool>(); };
    return options;
}

class WritingPaneTest : public kit::testing::KitTest {
protected:
    // The personal rules are shared by the whole process, so they are cleared before and after
    // each test.
    WritingPaneTest() { PersonalRules::resetForTesting(); }
    ~WritingPaneTest() override {
        kit::Theme::setApplication(Appearance::light);
        PersonalRules::resetForTesting();
    }
    // Both functions hold the editor by shared pointer, so it lives at least as long as the pane
    // that keeps them.
    windows::WritingPane::Parts partsFor(const std::shared_ptr<RulesEditor>& editor) {
        windows::WritingPane::Parts parts;
        parts.rules = [editor] { return editor->pane(); };
        parts.runSurvey = [editor](QWidget* over) { editor->runSurvey(over); };
        return parts;
    }
    // As a member it is built before the constructor's body and destroyed after the destructor's,
    // so both resets run while it is in place.
    platform::fixture::ScopedDefaultsStore store;
};

TEST_F(WritingPaneTest, TheQuizzesGoThroughTheInstalledSheet) {
    auto editor = RulesEditor::create(noTeam());
    editor->setEmbedded(true);
    editor->runSurvey(nullptr);  // no sheet yet: a log line and nothing else
    EXPECT_TRUE(PersonalRules::current().empty());

    // Keeps what the sheet was asked for instead of showing one, so the test can finish the quiz
    // when it chooses by calling onFinish.
    struct Asked {
        bool team;
        QWidget* over;
        std::function<void(std::vector<Rule>)> onFinish;
    };
    std::vector<Asked> asked;
    editor->setQuizSheet([&](bool team, QWidget* over, std::function<void(std::vector<Rule>)> onFinish) {
        asked.push_back({team, over, std::move(onFinish)});
    });
    // The pane owns its tree while no window holds it.
    auto owned = std::make_unique<windows::WritingPane>(partsFor(editor));
    // Valid only until owned is reset further down.
    windows::WritingPane& pane = *owned;
    QWidget* view = pane.view();
    ASSERT_NE(pane.banner(), nullptr);
    ASSERT_FALSE(pane.banner()->pills().empty());
    EXPECT_EQ(pane.banner()->pills().front()->text(), "Set up my rules");
    pane.banner()->pills().front()->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].team);
    EXPECT_EQ(asked[0].over, view) << "over the pane's own window";

    // Both rules have the same text and app, so one is stored and the second is passed over.
    asked[0].onFinish({Rule::make("Lead with the ask", "Slack"), Rule::make("Lead with the ask", "Slack")});
    EXPECT_EQ(PersonalRules::current().size(), 1u) << "a rule already there for that app is skipped";
    EXPECT_TRUE(platform::Defaults::standard().boolValue(kIntroOfferedKey));
    // The new wording needs a turn of the main queue after the rules have changed.
    env.runPending();
    EXPECT_EQ(pane.banner()->pills().front()->text(), "Set up rules again");

    // The team's quiz uses the same sheet and differs in the flag. It is never finished here, so
    // the personal rule stays as it was.
    editor->startTeamQuiz(nullptr);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].team);

    // Removing the only rule brings back the first wording, so the pill follows the stored rules
    // and not the fact that a quiz was once finished.
    PersonalRules::remove({PersonalRules::current().front().id});
    env.runPending();
    EXPECT_EQ(pane.banner()->pills().front()->text(), "Set up my rules");

    // The editor's view outlives the pane that held it.
    QPointer<QWidget> rulesView = editor->pane();
    QPointer<QWidget> tree = view;
    owned.reset();
    EXPECT_TRUE(tree.isNull());
    ASSERT_FALSE(rulesView.isNull());
    // Qt deletes children along with their parent, so the editor's view has to be taken out of the
    // tree before the tree goes.
    EXPECT_EQ(rulesView->parentWidget(), nullptr);
}

TEST_F(WritingPaneTest, RendersWithTheEditorInBothAppearances) {
    PersonalRules::add("Never use emoji", "");
    PersonalRules::add("Sign as Sam", std::vector<std::string>{"Mail", "Gmail"});
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        // Set before the editor and the pane are made, as the cards take their colours at that
        // moment.
        kit::Theme::setApplication(a);
        auto editor = RulesEditor::create(noTeam());
        editor->setEmbedded(true);
        windows::WritingPane pane(partsFor(editor));
        std::unique_ptr<QWidget> view(pane.view());
        const QImage img = render(*view, a, a == Appearance::dark ? "dark" : "light");
        // The heading in the label colour, the banner's picture, and the rule under them.
        QLabel* heading = nullptr;
        QLabel* rule = nullptr;
        // The labels are found by their exact text, so a change of wording shows up here as a
        // missing label.
        for (auto* l : view->findChildren<QLabel*>()) {
            if (l->text() == "Your writing") heading = l;
            if (l->text() == "Never use emoji") rule = l;
        }
        ASSERT_NE(heading, nullptr);
        ASSERT_NE(rule, nullptr) << "the editor sits under the banner";
        const QColor ink = kit::SystemColor::label().resolve(a);
        const QPoint h = heading->mapTo(view.get(), QPoint(0, 0));
        EXPECT_GT(kit::testing::countPixels(img, QRectF(h, heading->size()), ink, 60), 20);
        const QPoint r = rule->mapTo(view.get(), QPoint(0, 0));
        EXPECT_GT(kit::testing::countPixels(img, QRectF(r, rule->size()), ink, 60), 10);
        // Both positions are mapped into the view, so the rule's top can be compared with the
        // banner's lower edge.
        EXPECT_GT(r.y(), pane.banner()->mapTo(view.get(), QPoint(0, 0)).y() + pane.banner()->height());
        const QPoint b = pane.banner()->mapTo(view.get(), QPoint(0, 0));
        // The point is 480 pixels from the banner's left edge and 20 below its top, so the banner
        // must stay wider than that for the check to land on the picture.
        const QColor picture = kit::testing::pixelAt(img, b.x() + 480, b.y() + 20);
        EXPECT_FALSE(kit::testing::near(picture, kit::SystemColor::windowBackground().resolve(a), 8)) << "the amber picture";
    }
}

}  // namespace
}  // namespace scrivlet::rules
