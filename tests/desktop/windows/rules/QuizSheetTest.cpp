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
#include <QScrollArea>
#include <QScrollBar>

#include "core/prompts/RuleGroups.h"
#include "desktop/KitTestSupport.h"
#include "desktop/kit/PillButton.h"
#include "desktop/windows/onboarding/OptionCard.h"
#include "desktop/windows/onboarding/PagedSheet.h"
#include "desktop/windows/rules/RulesEditorView.h"
#include "desktop/windows/rules/WritingMomentView.h"

namespace scrivlet::rules {
namespace {

using Page = QuizSheetModel::Page;

// Runs the quiz sheet against its real model. A test builds a RulesQuiz, lays a QuizSheetView over
// its model or lets show() make the window, drives it by clicks, key events or model calls, and
// moves time on with step(). It then reads back geometry, focus, accessibility state and the
// model's answers. Chosen apps are written to the defaults before the quiz is built, and a view
// made by hand gets go(false) before its page is read. Helpers search the current page, so their
// results are fetched again once the page changes.
class QuizSheetTest : public kit::testing::KitTest {
protected:
    // Members are built before the constructor's body runs, so this reset already works with the
    // scoped defaults store in place.
    QuizSheetTest() { PersonalRules::resetForTesting(); }
    // The body runs before the store member is destroyed, so the static rules are cleared while
    // the scoped store still stands.
    ~QuizSheetTest() override { PersonalRules::resetForTesting(); }

    // Tests index this list by option number, so it relies on the page creating its cards in the
    // order of the question's options. The pointers belong to the page and hold only until it is
    // redrawn.
    static std::vector<onboarding::OptionCard*> cards(QuizSheetView& view) {
        // The card has no meta-object of its own: findChildren<OptionCard*> would answer any widget.
        std::vector<onboarding::OptionCard*> found;
        for (QWidget* w : view.page()->findChildren<QWidget*>())
            if (auto* c = dynamic_cast<onboarding::OptionCard*>(w)) found.push_back(c);
        return found;
    }
    // Sends the press alone, with no release, so a test using it also shows that a card reacts on
    // the way down. The point (10, 10) is in the widget's own coordinates and must lie inside it.
    static void press(QWidget* w) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Sends a key press without text or release, which is enough for Return and the arrows. Space
    // needs both halves and is sent by hand where it is tested.
    static void key(QWidget* w, Qt::Key k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Looks at direct children only, so the widgets inside a page are not counted as pages. It
    // asks isHidden() because isVisible() is false for every child of a view that was never shown.
    static std::vector<QWidget*> showingPages(QuizSheetView& view) {
        std::vector<QWidget*> out;
        for (QWidget* w : view.stage()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden()) out.push_back(w);
        return out;
    }
    platform::fixture::ScopedDefaultsStore store;
};

TEST_F(QuizSheetTest, PagesSlideAndTheFillGrows) {
    // Must be set before the quiz is built. With one app ticked the run is 8 pages long, the
    // picker counted as the first.
    platform::Defaults::standard().setStringArray(RuleCategories::kChosenAppsKey, {"Gmail"});
    RulesQuiz quiz(false);
    QuizSheetView view(quiz.model());
    view.go(false);
    EXPECT_EQ(view.counter()->text(), "1 of 8");
    // 516 is the whole track, so page 1 of 8 fills 64.5 and page 2 fills 129.
    EXPECT_DOUBLE_EQ(view.fillWidth(), 516.0 / 8);
    // isVisibleTo() answers whether the button would show if the view did, which works although
    // this view is never shown.
    EXPECT_FALSE(view.backButton()->isVisibleTo(&view));
    EXPECT_EQ(view.nextButton()->text(), "Continue");
    EXPECT_TRUE(view.nextButton()->isEnabled());

    // Kept because page() answers the new page as soon as the click is handled. The old one is
    // read only while the slide still runs.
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
    // 0.12 + 0.13 = 0.25 s since the click: the slide is over, while the 0.28 s fill is still
    // growing.
    step(0.13);
    EXPECT_FALSE(view.sliding());
    EXPECT_EQ(view.page()->x(), 0);
    EXPECT_EQ(showingPages(view), std::vector<QWidget*>{view.page()});
    // Now 0.30 s since the click, past the end of the fill, so the width can be compared exactly.
    step(0.05);
    EXPECT_DOUBLE_EQ(view.fillWidth(), 2 * 516.0 / 8);
    EXPECT_TRUE(view.backButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.nextButton()->isVisibleTo(&view)) << "a one-answer page moves on by itself";

    // Pressing a card moves on 0.2 s later; "Back" slides the other way.
    press(cards(view).at(0));
    EXPECT_TRUE(cards(view).at(0)->chosen());
    // 0.19 s is just short of the 0.2 s delay and the next 0.02 s crosses it, which pins the
    // moment from both sides.
    step(0.19);
    EXPECT_EQ(quiz.model().index(), 1);
    step(0.02);
    EXPECT_EQ(quiz.model().index(), 2);
    // Lets the slide to the third page finish, so that Back starts from a page at rest.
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
    // On the picker choose() ticks an app rather than answering, so the index stays at 0 while the
    // number of pages changes.
    quiz.model().choose(3);  // Slack
    EXPECT_EQ(view.counter()->text(), "1 of 7") << "the count follows the ticks at once";
    EXPECT_DOUBLE_EQ(view.fillWidth(), 516.0 / 7);
    view.nextButton()->click();
    EXPECT_FALSE(view.sliding());
    EXPECT_EQ(showingPages(view).size(), 1u);
    // No step() comes between the click and this check: the fill has to stand at its final width,
    // about 147.4, straight away.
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
    // The picker is question 0, so advance() has led to the first real question. Picking the first
    // option and waiting 0.2 s moves one page on, until the wanted title comes up.
    while (model.questions()[static_cast<std::size_t>(model.index())].title != "How should your emails start?") {
        model.choose(0);
        step(0.2);
    }
    // The last 0.2 s only brought the page on; this lets its slide finish before a card is
    // pressed.
    step(0.3);
    const auto& options = model.questions()[static_cast<std::size_t>(model.index())].options;
    const auto custom = std::find_if(options.begin(), options.end(), [](const auto& o) { return o.custom.has_value(); });
    ASSERT_NE(custom, options.end());
    // The distance from begin() is the option's number, which is also the number of its card.
    press(cards(view).at(static_cast<std::size_t>(custom - options.begin())));
    step(0.5);
    const int page = model.index();
    QLineEdit* field = view.customField();
    ASSERT_NE(field, nullptr);
    // Asks the view for its own focus child, which is set even when the window is not the active
    // one; QApplication::focusWidget() would depend on activation.
    EXPECT_EQ(view.focusWidget(), field) << "focused on the next turn";
    EXPECT_TRUE(view.nextButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.nextButton()->isEnabled());
    key(field, Qt::Key_Return);
    EXPECT_EQ(model.index(), page) << "blanks do not move on";
    field->setText("Hi Sam,");
    // QLineEdit sends textEdited only for edits by the user, not for setText(), so the signal is
    // sent by hand to stand for typing.
    emit field->textEdited(field->text());
    EXPECT_TRUE(view.nextButton()->isEnabled());
    EXPECT_EQ(view.customField(), field) << "typing does not rebuild the page";
    key(field, Qt::Key_Return);
    // A key event the field does not accept goes on to its parent, so one Return could be acted on
    // by the field and again by the sheet.
    EXPECT_EQ(model.index(), page + 1) << "one page on, not two";
    EXPECT_EQ(model.answers().typed[static_cast<std::size_t>(page)], "Hi Sam,");

    // Return on the sheet presses an enabled "Continue" and nothing else.
    step(0.3);
    // Moves the focus off the page, so the key reaches the sheet's own handler and not a card.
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
    // QApplication::focusWidget() answers only for the active window, so the focus checks below
    // need the sheet to be active first.
    QApplication::setActiveWindow(quiz.window());
    QApplication::processEvents();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(quiz.window())->text(QAccessible::Name), "Rules quiz");
    ASSERT_TRUE(quiz.model().questions()[0].picksApps);
    // Collected anew at each call, so the checks hold whether a tick keeps the chips or replaces
    // them.
    auto chips = [&] {
        std::vector<QAbstractButton*> out;
        for (auto* b : view.page()->findChildren<QAbstractButton*>())
            if (QAccessible::queryAccessibleInterface(b)->role() == QAccessible::CheckBox) out.push_back(b);
        return out;
    };
    ASSERT_GE(chips().size(), 3u);
    // Chip 2 comes round twice: the third pass meets it in the state the first one left, so
    // ticking and unticking are both covered.
    for (std::size_t i : {2u, 0u, 2u}) {
        SCOPED_TRACE(i);
        QAbstractButton* chip = chips()[i];
        const QString name = chip->accessibleName();
        const bool was = QAccessible::queryAccessibleInterface(chip)->state().checked;
        chip->setFocus(Qt::TabFocusReason);
        // A Qt button is pressed down by Space and clicks on the release, so both events are
        // needed.
        for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, " ");
            QApplication::sendEvent(chip, &e);
        }
        step(0.2);
        QAbstractButton* now = chips()[i];
        EXPECT_EQ(QApplication::focusWidget(), now) << "the focus went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "nothing");
        // The same name at the same place shows that the tick did not reorder the chips, so the
        // state below belongs to the same app.
        EXPECT_EQ(now->accessibleName(), name);
        const QAccessible::State state = QAccessible::queryAccessibleInterface(now)->state();
        EXPECT_TRUE(state.checkable);
        EXPECT_NE(state.checked, was);
    }
    // Closed and deleted while the quiz (whose model the sheet reads) still lives.
    quiz.window()->close();
    // Carries out pending deleteLater() calls now, because the quiz is destroyed at the end of
    // this scope and its sheet must be gone by then.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A question of one answer is a group named by the question: one Tab stop, the arrow keys from
// card to card (round at the ends) without choosing, the focus kept on the card picked while the
// page is redrawn, and each new page, after Continue too, takes the focus to its first card.
TEST_F(QuizSheetTest, AQuestionIsAGroupOfOneTabStopWalkedByTheArrows) {
    platform::Defaults::standard().setStringArray(RuleCategories::kChosenAppsKey, {"Gmail"});
    RulesQuiz quiz(false);
    quiz.show(nullptr);
    QApplication::setActiveWindow(quiz.window());
    QApplication::processEvents();
    QuizSheetView& view = *quiz.content();
    auto& model = quiz.model();
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto groupOf = [&](QWidget* card) { return QAccessible::queryAccessibleInterface(card)->parent(); };
    EXPECT_TRUE(view.page()->isAncestorOf(focused())) << "the first page takes the focus";

    // Starts the focus on the button that the coming one-answer page hides, so the page has to
    // take it over.
    view.nextButton()->setFocus(Qt::TabFocusReason);
    view.nextButton()->click();
    step(0.3);
    const auto& question = model.questions()[static_cast<std::size_t>(model.index())];
    ASSERT_FALSE(question.multi);
    auto cs = cards(view);
    ASSERT_GE(cs.size(), 3u);
    EXPECT_EQ(focused(), cs[0]) << "after Continue the focus is on the new page's first answer";
    QAccessibleInterface* group = groupOf(cs[0]);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QString::fromStdString(question.title));
    // Captures cs by reference, so after cs is collected again it counts the new page's cards.
    const auto tabStops = [&] {
        return std::count_if(cs.begin(), cs.end(), [](QWidget* c) { return (c->focusPolicy() & Qt::TabFocus) != 0; });
    };
    EXPECT_EQ(tabStops(), 1);

    const int page = model.index();
    const std::size_t last = cs.size() - 1;
    struct Walk {
        Qt::Key key;
        std::size_t to;
    };
    // From card 0 the walk goes 1, 2, 1, 0, then up past the top to the last card, down past the
    // end to 0, and stops on card 1, the one Space picks below.
    for (const Walk w : {Walk{Qt::Key_Down, 1}, Walk{Qt::Key_Right, 2}, Walk{Qt::Key_Up, 1}, Walk{Qt::Key_Left, 0},
                         Walk{Qt::Key_Up, last}, Walk{Qt::Key_Down, 0}, Walk{Qt::Key_Down, 1}}) {
        key(focused(), w.key);
        EXPECT_EQ(focused(), cs[w.to]) << w.key;
        EXPECT_EQ(tabStops(), 1);
        EXPECT_TRUE(cs[w.to]->focusPolicy() & Qt::TabFocus) << "Tab comes back to the card last reached";
    }
    // Longer than the 0.2 s delay after a pick, so a choice made by an arrow would have changed
    // the page by now.
    step(0.5);
    EXPECT_EQ(model.index(), page) << "the arrows choose nothing";
    EXPECT_TRUE(model.answers().picked[static_cast<std::size_t>(page)].empty());

    // Space picks: the page is drawn again, and the focus stays on the card picked.
    for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(focused(), &e);
    }
    // The pick redraws the page, so the earlier card pointers must not be used any more.
    cs = cards(view);
    ASSERT_GE(cs.size(), 2u);
    EXPECT_TRUE(cs[1]->chosen());
    EXPECT_EQ(focused(), cs[1]);
    EXPECT_EQ(tabStops(), 1);
    step(0.5);
    ASSERT_EQ(model.index(), page + 1);
    cs = cards(view);
    ASSERT_FALSE(cs.empty());
    // Either is right: a question may open with its answer field focused instead of its first
    // card.
    EXPECT_TRUE(cs.front()->hasFocus() || view.customField() == focused()) << "the next question takes the focus";
    EXPECT_EQ(groupOf(cs.front())->text(QAccessible::Name),
              QString::fromStdString(model.questions()[static_cast<std::size_t>(page + 1)].title));
    quiz.window()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// On a short screen (1024 × 600 with a top panel; 1280 × 800 at scale 1.5) the sheet comes out
// shorter, whole on the free area, with its buttons on it; the page scrolls in the stage.
TEST_F(QuizSheetTest, TheSheetFitsAShortScreen) {
    struct Case {
        const char* name;
        QRect available;
        QRect sheet;
        QRect fitted;
    };
    const int bar = onboarding::kSheetTitleBar;
    // In the second case the sheet's top at -30 moves down to 27 + bar, leaving room for the title
    // bar, and the height becomes 573 - bar - 2, which keeps 2 free at the bottom. In the last
    // case only x changes, from 900 to 442.
    const Case cases[] = {
        {"room to spare", {0, 0, 1920, 1050}, {670, 195, 580, 660}, {670, 195, 580, 660}},
        {"1024 x 600 under a panel", {0, 27, 1024, 573}, {222, -30, 580, 660}, {222, 27 + bar, 580, 573 - bar - 2}},
        {"1280 x 800 at 1.5", {0, 0, 853, 505}, {136, -77, 580, 660}, {136, bar, 580, 505 - bar - 2}},
        {"off the right edge", {0, 0, 1024, 768}, {900, 40, 580, 660}, {1024 - 2 - 580, 40, 580, 660}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(onboarding::fitSheet(c.sheet, c.available, bar), c.fitted);
    }

    platform::Defaults::standard().setStringArray(RuleCategories::kChosenAppsKey, {"Gmail"});
    RulesQuiz quiz(false);
    QuizSheetView view(quiz.model());
    view.go(false);
    // The height the third case above works out, so the layout is tried at a size fitSheet()
    // really gives.
    view.resize(RulesQuiz::kWidth, 505 - bar - 2);
    view.show();
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n == 0 ? "the app picker" : "a question");
        const QRect next = view.nextButton()->geometry();
        if (view.nextButton()->isVisibleTo(&view)) {
            // QRect::bottom() is y + height - 1, so 1 is added to get the true lower edge.
            EXPECT_LE(next.bottom() + 1, view.height() - 20) << "Continue on the sheet";
        }
        EXPECT_LE(view.stageScroll()->geometry().bottom() + 1, view.height() - 50 - 12);
        EXPECT_GE(view.stage()->height(), view.page()->height()) << "the whole page in the stage";
        // A page that fits needs no scrolling, so the scroll range is checked only for a taller
        // one.
        if (view.page()->height() > view.stageScroll()->height()) {
            EXPECT_GT(view.stageScroll()->verticalScrollBar()->maximum(), 0) << "and the stage scrolls";
        }
        view.nextButton()->click();
        step(0.3);
    }
    // A quiz window opens resizable down to the short height.
    quiz.show(nullptr);
    EXPECT_LE(quiz.window()->minimumHeight(), RulesQuiz::kMinHeight);
    // The normal height is also the upper limit: the window can be made shorter but not taller.
    EXPECT_EQ(quiz.window()->maximumHeight(), RulesQuiz::kHeight);
    quiz.window()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(QuizSheetTest, TheRecapRowsFadeInOneByOne) {
    RulesQuiz quiz(false);
    QuizSheetView view(quiz.model());
    view.go(false);
    auto& model = quiz.model();
    model.advance();  // no app: the every-app questions
    // Read after advance(), as the ticks on the picker decide how many questions there are. An
    // index equal to this count is the first page after the questions.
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
    // A row is told from the other widgets of the page by its accessible name; the size check
    // against recapLines() would catch a stray one.
    for (QWidget* w : view.page()->findChildren<QWidget*>())
        if (!w->accessibleName().isEmpty()) rows.push_back(w);
    ASSERT_EQ(rows.size(), model.recapLines().size());
    ASSERT_GE(rows.size(), 3u);
    // Row i starts at 0.25 + 0.3 i s and takes 0.35 s; 0.3 s have passed since the page came.
    // How much of row i differs from the sheet's background in a render of the whole sheet.
    int renders = 0;
    const QColor background = kit::SystemColor::windowBackground().resolve(kit::Appearance::light);
    // Samples the row at every half unit and counts the points more than 8 off the background. A
    // row whose fade has not begun must give exactly 0.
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
    // At 0.3 s row 0 is 0.05 s into its fade and row 1 waits until 0.55 s.
    EXPECT_GT(inked(0), 0);
    EXPECT_EQ(inked(1), 0);
    // At 0.6 s row 1 has just begun, and row 2 waits until 0.85 s.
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
    // Drops the work it is handed, so nothing the editor sends to the background ever runs or
    // calls back.
    options.calls.background = [](std::function<void()>) {};
    options.calls.isOwner = [] { return std::optional<bool>(); };
    // The posed rule stands only while the model and the editor are built and shown. It is lifted
    // before the quiz starts, so the check of stored() below is not answered by the pose.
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
    // Asks for the quiz a second time while it is open; the window pointer must stay the same.
    editor.runSurvey(nullptr);
    EXPECT_EQ(editor.quiz()->window(), first);

    auto& m = editor.quiz()->model();
    m.advance();
    while (m.page() == Page::question) {
        m.choose(0);
        step(0.2);
    }
    // Checked before the writing moment has run, so the rules are stored when the last question is
    // answered, not when the sheet closes.
    EXPECT_FALSE(PersonalRules::stored().empty());
    EXPECT_TRUE(platform::Defaults::standard().boolValue(kIntroOfferedKey));
    // Outlasts the writing moment, so the button clicked next is the recap's.
    step(5.5);
    editor.quiz()->content()->nextButton()->click();
    // Read straight after the click with no turn of the event loop, so the quiz has to let go of
    // its window during the close itself.
    EXPECT_EQ(editor.quiz()->window(), nullptr) << "closed and torn down";
}

}  // namespace
}  // namespace scrivlet::rules
