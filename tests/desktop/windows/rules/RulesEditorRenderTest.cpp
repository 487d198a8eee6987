// The rules editor's pane drawn off screen in both appearances: with sample rules (the scope chip
// filled with marigold, the rule text drawn) and empty (the collage blurred behind the panel). And
// the editor as the program holds it, inside the "Your writing" pane: the quizzes through the
// installed sheet and what their answers change, the banner's action following the stored rules.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <cmath>
#include <iostream>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <QKeyEvent>
#include <QApplication>

#include "desktop/KitTestSupport.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/HeroBanner.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/WritingPane.h"
#include "desktop/windows/rules/RulesEditor.h"
#include "desktop/windows/rules/RulesEditorView.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::rules {
namespace {

using kit::Appearance;
using kit::testing::pixelAt;

class RulesEditorRenders : public kit::testing::KitTest {
protected:
    RulesEditorRenders() { PersonalRules::resetForTesting(); }
    ~RulesEditorRenders() override {
        kit::Theme::setApplication(Appearance::light);
        PersonalRules::resetForTesting();
    }
    static RulesEditorModel::Options noTeam() {
        RulesEditorModel::Options options;
        options.facts = [] { return TeamFacts{}; };
        options.calls.background = [](std::function<void()>) {};
        options.calls.isOwner = [] { return std::optional<bool>(); };
        return options;
    }
    static QWidget* tipped(QWidget& root, const QString& tip) {
        for (auto* w : root.findChildren<QWidget*>())
            if (w->toolTip() == tip && !w->isHidden()) return w;
        return nullptr;
    }
    static void press(QWidget* field, Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(field, &down);
    }
    platform::fixture::ScopedDefaultsStore store;
};

TEST_F(RulesEditorRenders, RowsShowTheirChipsAndTexts) {
    PersonalRules::setPosed(std::vector<Rule>{Rule{"1", "Use British spelling", ""}, Rule{"2", "Sign as Sam", "Mail"},
                                              Rule{"3", "Sign as Sam", "Gmail"}, Rule{"4", "Sign as Sam", "Outlook"}});
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        kit::Theme::setApplication(a);  // cards take their colours from it when they are made
        RulesEditorModel model(noTeam());
        RulesEditorView view(model, false);
        model.pickTab("Email");
        const QImage img = render(view, a, a == Appearance::dark ? "rows-dark" : "rows-light");
        QWidget* chip = tipped(view, "Mail, Gmail, Outlook");
        ASSERT_NE(chip, nullptr);
        const QPoint at = chip->mapTo(&view, QPoint(0, 0));
        const QColor fill = pixelAt(img, at.x() + 3, at.y() + chip->height() / 2.0);
        const QColor background = kit::SystemColor::windowBackground().resolve(a);
        EXPECT_FALSE(kit::testing::near(fill, background, 4)) << "the chip's fill";
        EXPECT_GT(fill.red(), fill.blue() + 6) << "marigold, warm";
        // The row's text is drawn in the label colour, not left as background.
        QLabel* text = nullptr;
        for (auto* l : view.findChildren<QLabel*>())
            if (l->text() == "Sign as Sam" && !l->isHidden()) text = l;
        ASSERT_NE(text, nullptr);
        const QPoint t = text->mapTo(&view, QPoint(0, 0));
        const QColor ink = kit::SystemColor::label().resolve(a);
        EXPECT_GT(kit::testing::countPixels(img, QRectF(t, text->size()), ink, 60), 10);
        // A row's edit and remove marks are controls a user must see: 3:1 or more on the row.
        int marks = 0;
        for (auto* w : view.findChildren<QAbstractButton*>()) {
            if (w->isHidden() || !(w->toolTip().startsWith("Change the wording") || w->toolTip().startsWith("Remove this rule")))
                continue;
            ++marks;
            const QRectF box(w->mapTo(&view, QPoint(0, 0)), w->size());
            const double ratio = kit::testing::inkContrast(img, box, img.width() / double(view.width()));
            std::cout << w->toolTip().toStdString() << (a == Appearance::dark ? ", dark: " : ", light: ") << std::round(ratio * 100) / 100 << "\n";
            EXPECT_GE(ratio, 3.0) << w->toolTip().toStdString() << (a == Appearance::dark ? " dark" : " light");
        }
        EXPECT_GE(marks, 2);
    }
}

TEST_F(RulesEditorRenders, TheEmptyStateBlursItsCollage) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        kit::Theme::setApplication(a);  // cards take their colours from it when they are made
        RulesEditorModel model(noTeam());
        RulesEditorView view(model, false);
        const QImage img = render(view, a, a == Appearance::dark ? "empty-dark" : "empty-light");
        QWidget* hero = nullptr;
        for (auto* w : view.findChildren<QWidget*>())
            if (w->width() == 964 && w->height() == 356) hero = w;
        ASSERT_NE(hero, nullptr);
        const QPoint origin = hero->mapTo(&view, QPoint(0, 0));
        // Around the first card's app name, left of the panel: blurred ink, no sharp strokes.
        int lowest = 255, highest = 0, steepest = 0;
        for (double y = 10; y < 40; y += 0.5) {
            for (double x = 40; x < 110; x += 0.5) {
                const QColor c = pixelAt(img, origin.x() + x, origin.y() + y);
                const QColor next = pixelAt(img, origin.x() + x + 0.5, origin.y() + y);
                lowest = std::min(lowest, c.value());
                highest = std::max(highest, c.value());
                steepest = std::max(steepest, std::abs(c.value() - next.value()));
            }
        }
        EXPECT_GT(highest - lowest, 2) << "the name leaves a trace";
        EXPECT_LT(steepest, 12) << "a sharp glyph edge at 0.35 would jump by far more";
    }
}

// Return in the add field adds and empties it; in the edit field it saves; Esc cancels the edit.
TEST_F(RulesEditorRenders, ReturnSavesAndEscCancels) {
    RulesEditorModel model(noTeam());
    RulesEditorView view(model, true);
    model.addByHand();
    ASSERT_NE(view.addField(), nullptr);
    view.addField()->setText("Never use emoji");
    press(view.addField(), Qt::Key_Return);
    EXPECT_EQ(texts(PersonalRules::current()), std::vector<std::string>{"Never use emoji"});
    ASSERT_NE(view.addField(), nullptr);
    EXPECT_TRUE(view.addField()->text().isEmpty());

    model.beginEditing(model.currentRows().at(0));
    ASSERT_NE(view.editField(), nullptr);
    view.editField()->setText("Never use emoji at all");
    press(view.editField(), Qt::Key_Escape);
    EXPECT_FALSE(model.editing());
    EXPECT_EQ(texts(PersonalRules::current()), std::vector<std::string>{"Never use emoji"});

    model.beginEditing(model.currentRows().at(0));
    view.editField()->setText("No emoji");
    press(view.editField(), Qt::Key_Return);
    EXPECT_FALSE(model.editing());
    EXPECT_EQ(texts(PersonalRules::current()), std::vector<std::string>{"No emoji"});
    EXPECT_EQ(model.status(), "Saved. Your next rewrite in every app uses the new wording.");
}

// A change to the list leaves the add card, the status line and the quiz button in place: the
// rule half typed keeps its caret and its undo, and the field keeps the focus. A suggestion taken
// from the card leaves the focus on the card, its chip being gone.
TEST_F(RulesEditorRenders, AChangeRefillsTheListAndKeepsTheAddCard) {
    PersonalRules::add("Use British spelling", "");
    RulesEditorModel model(noTeam());
    RulesEditorView view(model, true);
    view.show();
    view.activateWindow();
    QLineEdit* field = view.addField();
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::TabFocusReason);
    field->insert("Never use emoji");
    field->setCursorPosition(5);
    const auto statusLine = [&] {
        for (auto* label : view.findChildren<kit::WrappingLabel*>())
            if (!label->isHidden() && !label->fullText().isEmpty() && label->fullText() == QString::fromStdString(model.status()))
                return label;
        return static_cast<kit::WrappingLabel*>(nullptr);
    };
    const auto quiz = [&] {
        for (auto* b : view.findChildren<QAbstractButton*>())
            if (b->text() == "Answer the questions again") return b;
        return static_cast<QAbstractButton*>(nullptr);
    };
    QAbstractButton* quizButton = quiz();
    ASSERT_NE(quizButton, nullptr);
    QPointer<kit::WrappingLabel> status;
    const std::function<void()> changes[] = {
        [&] { model.add("Sign as Sam"); },
        [&] { model.remove(model.currentRows().at(0)); },
    };
    for (const auto& change : changes) {
        const std::size_t rows = model.currentRows().size();
        change();
        QApplication::processEvents();
        ASSERT_NE(model.currentRows().size(), rows);
        EXPECT_EQ(view.addField(), field);
        EXPECT_EQ(field->text(), "Never use emoji");
        EXPECT_EQ(field->cursorPosition(), 5);
        EXPECT_TRUE(field->isUndoAvailable());
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(quiz(), quizButton);
        if (!status) status = statusLine();
        ASSERT_TRUE(status) << "no status line saying " << model.status();
        EXPECT_EQ(status->fullText().toStdString(), model.status()) << "the status line was made again";
    }

    QAbstractButton* chip = nullptr;
    for (auto* b : view.findChildren<QAbstractButton*>())
        if (!b->isHidden() && b->text().startsWith("+ ") && !chip) chip = b;
    ASSERT_NE(chip, nullptr) << "no suggestion on the card";
    const QString taken = chip->text().mid(2);
    chip->setFocus(Qt::TabFocusReason);
    chip->click();
    QApplication::processEvents();
    const auto kept = texts(PersonalRules::current());
    EXPECT_NE(std::find(kept.begin(), kept.end(), taken.toStdString()), kept.end()) << taken.toStdString();
    // The focus stays on the card: on the suggestion that took the chip's place, or the field.
    QWidget* now = QApplication::focusWidget();
    ASSERT_TRUE(now);
    EXPECT_TRUE(now == field || (qobject_cast<QAbstractButton*>(now) && qobject_cast<QAbstractButton*>(now)->text().startsWith("+ ")))
        << now->metaObject()->className();
    EXPECT_FALSE(now->isHidden());
    EXPECT_EQ(field->text(), "Never use emoji");
}

// The replaced rows leave the window as the change comes, not when the loop next turns: hidden
// copies ahead of the new rows would be what a screen reader's walk of the window finds first. A
// change that shows the same (the account's answer bringing what is there) keeps every widget.
TEST_F(RulesEditorRenders, ReplacedRowsLeaveAtOnceAndTheSameViewKeepsItsWidgets) {
    PersonalRules::add("Use British spelling", "");
    RulesEditorModel model(noTeam());
    RulesEditorView view(model, true);
    view.show();
    QApplication::processEvents();
    const auto widgets = [&] { return view.findChildren<QWidget*>(); };
    const auto before = widgets();
    model.onChanged();
    EXPECT_EQ(widgets(), before) << "the same view was built again";
    model.add("Sign as Sam");
    QApplication::processEvents();  // deletes nothing left for later
    const auto changed = widgets();
    EXPECT_NE(changed, before);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(widgets(), changed) << "replaced widgets stayed in the window until they were deleted";
}

// What the "Your writing" pane needs of the editor: its kept view and its personal quiz.
windows::WritingPane::Parts writingParts(const std::shared_ptr<RulesEditor>& editor) {
    windows::WritingPane::Parts parts;
    parts.rules = [editor] { return editor->pane(); };
    parts.runSurvey = [editor](QWidget* over) { editor->runSurvey(over); };
    return parts;
}

TEST_F(RulesEditorRenders, TheQuizzesGoThroughTheInstalledSheet) {
    auto editor = RulesEditor::create(noTeam());
    editor->setEmbedded(true);
    editor->runSurvey(nullptr);  // no sheet yet: a log line and nothing else
    EXPECT_TRUE(PersonalRules::current().empty());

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
    auto owned = std::make_unique<windows::WritingPane>(writingParts(editor));
    windows::WritingPane& pane = *owned;
    QWidget* view = pane.view();
    ASSERT_NE(pane.banner(), nullptr);
    ASSERT_FALSE(pane.banner()->pills().empty());
    EXPECT_EQ(pane.banner()->pills().front()->text(), "Set up my rules");
    pane.banner()->pills().front()->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].team);
    EXPECT_EQ(asked[0].over, view) << "over the pane's own window";

    asked[0].onFinish({Rule::make("Lead with the ask", "Slack"), Rule::make("Lead with the ask", "Slack")});
    EXPECT_EQ(PersonalRules::current().size(), 1u) << "a rule already there for that app is skipped";
    EXPECT_TRUE(platform::Defaults::standard().boolValue(kIntroOfferedKey));
    env.runPending();
    EXPECT_EQ(pane.banner()->pills().front()->text(), "Set up rules again");

    editor->startTeamQuiz(nullptr);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].team);

    PersonalRules::remove({PersonalRules::current().front().id});
    env.runPending();
    EXPECT_EQ(pane.banner()->pills().front()->text(), "Set up my rules");

    // The editor's view outlives the pane that held it.
    QPointer<QWidget> rulesView = editor->pane();
    QPointer<QWidget> tree = view;
    owned.reset();
    EXPECT_TRUE(tree.isNull());
    ASSERT_FALSE(rulesView.isNull());
    EXPECT_EQ(rulesView->parentWidget(), nullptr);
}

TEST_F(RulesEditorRenders, YourWritingHoldsTheEditorInBothAppearances) {
    PersonalRules::add("Never use emoji", "");
    PersonalRules::add("Sign as Sam", std::vector<std::string>{"Mail", "Gmail"});
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        kit::Theme::setApplication(a);
        auto editor = RulesEditor::create(noTeam());
        editor->setEmbedded(true);
        windows::WritingPane pane(writingParts(editor));
        std::unique_ptr<QWidget> view(pane.view());
        const QImage img = render(*view, a, a == Appearance::dark ? "dark" : "light");
        // The heading in the label colour, the banner's picture, and the rule under them.
        QLabel* heading = nullptr;
        QLabel* rule = nullptr;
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
        EXPECT_GT(r.y(), pane.banner()->mapTo(view.get(), QPoint(0, 0)).y() + pane.banner()->height());
        const QPoint b = pane.banner()->mapTo(view.get(), QPoint(0, 0));
        const QColor picture = kit::testing::pixelAt(img, b.x() + 480, b.y() + 20);
        EXPECT_FALSE(kit::testing::near(picture, kit::SystemColor::windowBackground().resolve(a), 8)) << "the amber picture";
    }
}

}  // namespace
}  // namespace scrivlet::rules
