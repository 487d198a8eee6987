// The quiz sheet's view on the virtual clock: pages slide in and out, the progress fill grows,
// the answer field takes the focus and Return moves on once, the recap rows fade in one by one,
// reduced motion changes pages and the fill at once, and the sheet opens from the rules editor.
#include "desktop/windows/rules/QuizSheet.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "core/prompts/RuleGroups.h"
#include "desktop/KitTestSupport.h"
#include "desktop/kit/PillButton.h"
#include "desktop/windows/onboarding/OptionCard.h"
#include "desktop/windows/rules/RulesEditorView.h"
#include "desktop/windows/rules/WritingMomentView.h"

namespace scrivlet::rules {
namespace {

using Page = QuizSheetModel::Page;

class QuizSheetTest : public kit::testing::KitTest {
protected:
    QuizSheetTest() { PersonalRules::resetForTesting(); }
    ~QuizSheetTest() override { PersonalRules::resetForTesting(); }

    static std::vector<onboarding::OptionCard*> cards(QuizSheetView& view) {
        // The card has no meta-object of its own: findChildren<OptionCard*> would answer any widget.
        std::vector<onboarding::OptionCard*> found;
        for (QWidget* w : view.page()->findChildren<QWidget*>())
            if (auto* c = dynamic_cast<onboarding::OptionCard*>(w)) found.push_back(c);
        return found;
    }
    static void press(QWidget* w) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void key(QWidget* w, Qt::Key k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static std::vector<QWidget*> showingPages(QuizSheetView& view) {
        std::vector<QWidget*> out;
        for (QWidget* w : view.stage()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden()) out.push_back(w);
        return out;
    }
    platform::fixture::ScopedDefaultsStore store;
};

TEST_F(QuizSheetTest, PagesSlideAndTheFillGrows) {
    platform::Defaults::standard().setStringArray(RuleCategories::kChosenAppsKey, {"Gmail"});
    RulesQuiz quiz(false);
    QuizSheetView view(quiz.model());
    view.go(false);
    EXPECT_EQ(view.counter()->text(), "1 of 8");
    EXPECT_DOUBLE_EQ(view.fillWidth(), 516.0 / 8);
    EXPECT_FALSE(view.backButton()->isVisibleTo(&view));
    EXPECT_EQ(view.nextButton()->text(), "Continue");
    EXPECT_TRUE(view.nextButton()->isEnabled());

    QWidget* picker = view.page();
    view.nextButton()->click();
    EXPECT_EQ(quiz.model().index(), 1);
    EXPECT_TRUE(view.sliding());
    EXPECT_EQ(showingPages(view).size(), 2u) << "the old page leaves while the new one arrives";
    const int arriving = view.page()->x();
    EXPECT_GT(arriving, 0) << "the next page comes in from the right";
    EXPECT_EQ(view.counter()->text(), "2 of 8");
    EXPECT_LT(view.fillWidth(), 2 * 516.0 / 8) << "the fill grows over 0.28 s";
    step(0.12);
    EXPECT_LT(view.page()->x(), arriving);
    EXPECT_LT(picker->x(), 0) << "the old page leaves to the left";
    step(0.13);
    EXPECT_FALSE(view.sliding());
    EXPECT_EQ(view.page()->x(), 0);
    EXPECT_EQ(showingPages(view), std::vector<QWidget*>{view.page()});
    step(0.05);
    EXPECT_DOUBLE_EQ(view.fillWidth(), 2 * 516.0 / 8);
    EXPECT_TRUE(view.backButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.nextButton()->isVisibleTo(&view)) << "a one-answer page moves on by itself";

    // Pressing a card moves on 0.2 s later; "Back" slides the other way.
    press(cards(view).at(0));
    EXPECT_TRUE(cards(view).at(0)->chosen());
    step(0.19);
    EXPECT_EQ(quiz.model().index(), 1);
    step(0.02);
    EXPECT_EQ(quiz.model().index(), 2);
    step(0.3);
    view.backButton()->click();
    EXPECT_EQ(quiz.model().index(), 1);
    EXPECT_LT(view.page()->x(), 0) << "the earlier page comes in from the left";
    step(0.3);
    EXPECT_TRUE(cards(view).at(0)->chosen()) << "its answer kept";
}

TEST_F(QuizSheetTest, ReducedMotionChangesPagesAndTheFillAtOnce) {
    kit::Motion::setReduced(true);
    RulesQuiz quiz(false);
    QuizSheetView view(quiz.model());
    view.go(false);
    quiz.model().choose(3);  // Slack
    EXPECT_EQ(view.counter()->text(), "1 of 7") << "the count follows the ticks at once";
    EXPECT_DOUBLE_EQ(view.fillWidth(), 516.0 / 7);
    view.nextButton()->click();
    EXPECT_FALSE(view.sliding());
    EXPECT_EQ(showingPages(view).size(), 1u);
    EXPECT_DOUBLE_EQ(view.fillWidth(), 2 * 516.0 / 7);
}

TEST_F(QuizSheetTest, TheAnswerFieldTakesTheFocusAndReturnMovesOnOnce) {
    platform::Defaults::standard().setStringArray(RuleCategories::kChosenAppsKey, {"Gmail"});
    RulesQuiz quiz(false);
    QuizSheetView view(quiz.model());
    view.go(false);
    view.show();
    auto& model = quiz.model();
    model.advance();
    while (model.questions()[static_cast<std::size_t>(model.index())].title != "How should your emails start?") {
        model.choose(0);
        step(0.2);
    }
    step(0.3);
    const auto& options = model.questions()[static_cast<std::size_t>(model.index())].options;
    const auto custom = std::find_if(options.begin(), options.end(), [](const auto& o) { return o.custom.has_value(); });
    ASSERT_NE(custom, options.end());
    press(cards(view).at(static_cast<std::size_t>(custom - options.begin())));
    step(0.5);
    const int page = model.index();
    QLineEdit* field = view.customField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(view.focusWidget(), field) << "focused on the next turn";
    EXPECT_TRUE(view.nextButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.nextButton()->isEnabled());
    key(field, Qt::Key_Return);
    EXPECT_EQ(model.index(), page) << "blanks do not move on";
    field->setText("Hi Sam,");
    emit field->textEdited(field->text());
    EXPECT_TRUE(view.nextButton()->isEnabled());
    EXPECT_EQ(view.customField(), field) << "typing does not rebuild the page";
    key(field, Qt::Key_Return);
    EXPECT_EQ(model.index(), page + 1) << "one page on, not two";
    EXPECT_EQ(model.answers().typed[static_cast<std::size_t>(page)], "Hi Sam,");

    // Return on the sheet presses an enabled "Continue" and nothing else.
    step(0.3);
    view.setFocus();
    key(&view, Qt::Key_Return);
    EXPECT_EQ(model.index(), page + 1) << "no Continue on a one-answer page";
}

// The app chips are check boxes to a screen reader, ticked or not, and a tick by Space keeps the
// focus on the chip it ticked; the sheet has a name.
TEST_F(QuizSheetTest, AppChipsAreCheckBoxesThatKeepTheFocus) {
    RulesQuiz quiz(false);
    quiz.show(nullptr);
    QuizSheetView& view = *quiz.content();
    QApplication::setActiveWindow(quiz.window());
    QApplication::processEvents();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(quiz.window())->text(QAccessible::Name), "Rules quiz");
    ASSERT_TRUE(quiz.model().questions()[0].picksApps);
    auto chips = [&] {
        std::vector<QAbstractButton*> out;
        for (auto* b : view.page()->findChildren<QAbstractButton*>())
            if (QAccessible::queryAccessibleInterface(b)->role() == QAccessible::CheckBox) out.push_back(b);
        return out;
    };
    ASSERT_GE(chips().size(), 3u);
    for (std::size_t i : {2u, 0u, 2u}) {
        SCOPED_TRACE(i);
        QAbstractButton* chip = chips()[i];
        const QString name = chip->accessibleName();
        const bool was = QAccessible::queryAccessibleInterface(chip)->state().checked;
        chip->setFocus(Qt::TabFocusReason);
        for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, " ");
            QApplication::sendEvent(chip, &e);
        }
        step(0.2);
        QAbstractButton* now = chips()[i];
        EXPECT_EQ(QApplication::focusWidget(), now) << "the focus went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "nothing");
        EXPECT_EQ(now->accessibleName(), name);
        const QAccessible::State state = QAccessible::queryAccessibleInterface(now)->state();
        EXPECT_TRUE(state.checkable);
        EXPECT_NE(state.checked, was);
    }
    // Closed and deleted while the quiz (whose model the sheet reads) still lives.
    quiz.window()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(QuizSheetTest, TheRecapRowsFadeInOneByOne) {
    RulesQuiz quiz(false);
    QuizSheetView view(quiz.model());
    view.go(false);
    auto& model = quiz.model();
    model.advance();  // no app: the every-app questions
    const int count = static_cast<int>(model.questions().size());
    while (model.index() < count) {
        model.choose(0);
        step(0.2);
    }
    ASSERT_EQ(model.page(), Page::writing);
    EXPECT_NE(dynamic_cast<WritingMomentView*>(view.page()), nullptr);
    EXPECT_EQ(view.counter()->text(), "Writing");
    EXPECT_FALSE(view.skipButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.nextButton()->isVisibleTo(&view));
    step(5.05);
    ASSERT_EQ(model.page(), Page::recap);
    step(0.3);
    EXPECT_EQ(view.nextButton()->text(), "See my rules");
    EXPECT_TRUE(view.nextButton()->isEnabled());
    std::vector<QWidget*> rows;
    for (QWidget* w : view.page()->findChildren<QWidget*>())
        if (!w->accessibleName().isEmpty()) rows.push_back(w);
    ASSERT_EQ(rows.size(), model.recapLines().size());
    ASSERT_GE(rows.size(), 3u);
    // Row i starts at 0.25 + 0.3 i s and takes 0.35 s; 0.3 s have passed since the page came.
    // How much of row i differs from the sheet's background in a render of the whole sheet.
    int renders = 0;
    const QColor background = kit::SystemColor::windowBackground().resolve(kit::Appearance::light);
    const auto inked = [&](int i) {
        const QImage img = render(view, kit::Appearance::light, "recap-" + std::to_string(renders++));
        QWidget* row = rows[static_cast<std::size_t>(i)];
        const QPoint at = row->mapTo(&view, QPoint(0, 0));
        int n = 0;
        for (double y = 0; y < row->height(); y += 0.5)
            for (double x = 0; x < row->width(); x += 0.5)
                n += kit::testing::near(kit::testing::pixelAt(img, at.x() + x, at.y() + y), background, 8) ? 0 : 1;
        return n;
    };
    EXPECT_GT(inked(0), 0);
    EXPECT_EQ(inked(1), 0);
    step(0.3);
    EXPECT_GT(inked(1), 0);
    EXPECT_EQ(inked(2), 0);
    int closed = 0;
    model.onClose = [&] { ++closed; };
    view.nextButton()->click();
    EXPECT_EQ(closed, 1);
}

// The editor's quiz button opens the person's quiz over the editor's window; its rules go into
// the person's list and a second open only brings the sheet to the front.
TEST_F(QuizSheetTest, TheEditorOpensTheQuizAndTakesItsRules) {
    RulesEditorModel::Options options;
    options.facts = [] { return TeamFacts{}; };
    options.calls.background = [](std::function<void()>) {};
    options.calls.isOwner = [] { return std::optional<bool>(); };
    PersonalRules::setPosed(std::vector<Rule>{Rule{"1", "Use British spelling", ""}});
    RulesEditorModel model(options);
    RulesEditorView editor(model, false);
    editor.show();
    PersonalRules::setPosed(std::nullopt);
    kit::PillButton* again = nullptr;
    for (auto* b : editor.findChildren<kit::PillButton*>())
        if (b->text() == "Answer the questions again") again = b;
    ASSERT_NE(again, nullptr);
    again->click();
    RulesQuiz* quiz = editor.quiz();
    ASSERT_NE(quiz, nullptr);
    ASSERT_NE(quiz->window(), nullptr);
    EXPECT_EQ(quiz->window()->parentWidget(), editor.window());
    EXPECT_EQ(quiz->window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(quiz->window()->size(), QSize(580, 660));
    QWidget* first = quiz->window();
    editor.runSurvey(nullptr);
    EXPECT_EQ(editor.quiz()->window(), first);

    auto& m = editor.quiz()->model();
    m.advance();
    while (m.page() == Page::question) {
        m.choose(0);
        step(0.2);
    }
    EXPECT_FALSE(PersonalRules::stored().empty());
    EXPECT_TRUE(platform::Defaults::standard().boolValue(kIntroOfferedKey));
    step(5.5);
    editor.quiz()->content()->nextButton()->click();
    EXPECT_EQ(editor.quiz()->window(), nullptr) << "closed and torn down";
}

}  // namespace
}  // namespace scrivlet::rules
