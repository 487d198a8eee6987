// The writing-preferences survey as a dialog on the virtual clock: over a window or on its own, a
// second opening only raising it, picks sliding to the next page, "Back" and "Not now", a close
// just after the last pick, the recap's button; and its pictures in light and dark.
#include "desktop/windows/onboarding/WritingSurvey.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include "../../KitTestSupport.h"
#include "core/memory/Memory.h"
#include "core/prompts/Rules.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/onboarding/OptionCard.h"
#include "desktop/windows/onboarding/PagedSheet.h"
#include "support/TempDir.h"

namespace scrivlet::onboarding {
namespace {

using kit::Appearance;
using kit::testing::countPixels;
using kit::testing::pixelAt;

// Besides the rules and the memory file, these tests change the kit's reduced motion and theme.
// Those are process-wide too, so the destructor restores them even when an assertion has ended a
// test early.
class WritingSurveyTest : public kit::testing::KitTest {
protected:
    WritingSurveyTest() {
        PersonalRules::resetForTesting();
        Memory::setFileOverride((memoryDir / "memory.json").string());
        survey.onFinish = [this] { ++finished; };
    }
    ~WritingSurveyTest() override {
        kit::Motion::setReduced(false);
        kit::Theme::setApplication(Appearance::light);
        Memory::setFileOverride(std::nullopt);
        PersonalRules::resetForTesting();
    }
    // Sends a press with no release, so the cards must answer to the press itself. sendEvent()
    // delivers before it returns, and a test can read the card's state on the next line.
    static void press(QWidget* w) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Dereferences the survey's content, so call it while the survey is open, and call it again
    // after a reopening rather than keeping the reference.
    SurveyView& view() { return *survey.content(); }
    // Picks an option on the page showing, as a click on its card does.
    void pick(int option) { press(view().cards().at(static_cast<std::size_t>(option))); }
    // Looks at the stage's direct children, so widgets inside a page are not counted as pages.
    // isHidden() reports a widget's own state, whether or not its parents are on screen. The
    // result is two pages during a slide and one at rest.
    std::vector<QWidget*> showingPages() {
        std::vector<QWidget*> out;
        for (QWidget* w : view().stage()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden()) out.push_back(w);
        return out;
    }
    // Takes a new snapshot on each call, so it shows what has been saved so far.
    static std::vector<std::string> preferences() { return Memory::snapshot().profile.preferences; }

    platform::fixture::ScopedDefaultsStore store;
    scrivlet::testing::TempDir memoryDir;
    WritingSurvey survey{std::nullopt, "That is everything.", "Your next rewrite already knows this.", "Start rewriting"};
    int finished = 0;
};

TEST_F(WritingSurveyTest, OpensOverAWindowOrOnItsOwnAndASecondShowOnlyRaisesIt) {
    QWidget main;
    main.resize(900, 640);
    main.show();
    survey.show(&main);
    // A QPointer turns null when its widget is destroyed, which lets the test tell a dialog that
    // is closed from one that is really gone.
    QPointer<QWidget> sheet = survey.sheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->parentWidget(), &main);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 540);
    EXPECT_GE(sheet->height(), 410) << "taller only when a page needs it";
    EXPECT_EQ(sheet->size(), view().size());
    // The title bar offers no close button, so the test closes the dialog with the survey's own
    // buttons.
    EXPECT_FALSE(sheet->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(view().counter()->text(), "1 of 5");

    pick(1);
    step(0.2);
    ASSERT_EQ(survey.model().index(), 1);
    // Asking for a survey without a window while one is open over a window must neither replace
    // the dialog nor reset its page and answers.
    survey.show(nullptr);
    EXPECT_EQ(survey.sheet(), sheet.data()) << "the open dialog is kept";
    EXPECT_EQ(survey.model().index(), 1);
    EXPECT_EQ(survey.model().picked()[0], 1);

    // The survey lets go of its dialog at once, but the widget itself lives on until its deferred
    // deletion is handled.
    view().skipButton()->click();
    EXPECT_EQ(survey.sheet(), nullptr);
    // No event loop is running here to carry out deferred deletions, so they are flushed by hand.
    // Without this the pointer below would still be set.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet) << "the closed dialog goes";

    // Without a window: a window of its own, not modal, on the first page again with nothing chosen.
    survey.show(nullptr);
    ASSERT_TRUE(survey.sheet());
    EXPECT_EQ(survey.sheet()->parentWidget(), nullptr);
    EXPECT_EQ(survey.sheet()->windowModality(), Qt::NonModal);
    EXPECT_EQ(survey.model().index(), 0);
    for (OptionCard* card : view().cards()) EXPECT_FALSE(card->chosen());
}

TEST_F(WritingSurveyTest, PicksSlideOnAndBackShowsTheEarlierAnswer) {
    survey.show(nullptr);
    EXPECT_FALSE(view().backButton()->isVisibleTo(&view()));
    // The first of five questions already fills one of six steps, about 79.3 of 476, because the
    // recap counts as the sixth.
    EXPECT_DOUBLE_EQ(view().fillWidth(), 476.0 / 6);
    // Kept to compare by address: the page is a different widget once the survey has moved on.
    QWidget* first = view().page();
    pick(2);
    // The card is marked at the press, well before the page moves, and choosing one card leaves
    // the others unmarked.
    EXPECT_TRUE(view().cards()[2]->chosen());
    EXPECT_FALSE(view().cards()[0]->chosen());
    step(0.17);
    EXPECT_EQ(view().page(), first) << "the page waits 0.18 s";
    step(0.011);
    ASSERT_NE(view().page(), first);
    EXPECT_TRUE(view().sliding());
    EXPECT_EQ(showingPages().size(), 2u);
    EXPECT_GT(view().page()->x(), 0) << "the next page comes in from the right";
    EXPECT_EQ(view().counter()->text(), "2 of 5");
    EXPECT_LT(view().fillWidth(), 476.0 * 2 / 6) << "the fill grows over 0.28 s";
    // The slide and the fill start together but end apart. After 0.23 s the slide is over, and the
    // further 0.06 s makes 0.29 s, just past the fill's 0.28 s.
    step(0.23);
    EXPECT_FALSE(view().sliding());
    EXPECT_EQ(view().page()->x(), 0);
    EXPECT_EQ(showingPages().size(), 1u);
    step(0.06);
    EXPECT_DOUBLE_EQ(view().fillWidth(), 476.0 * 2 / 6);
    EXPECT_TRUE(view().backButton()->isVisibleTo(&view()));

    view().backButton()->click();
    EXPECT_EQ(survey.model().index(), 0);
    EXPECT_LT(view().page()->x(), 0) << "going back, the page comes in from the left";
    step(0.25);
    EXPECT_TRUE(view().cards()[2]->chosen());
    // Picking the option that is already chosen must still move on, or someone who went back could
    // not go forward with the same answer.
    pick(2);
    step(0.2);
    EXPECT_EQ(survey.model().index(), 1);

    // With reduced motion pages change and the fill moves at once.
    kit::Motion::setReduced(true);
    // The last move was 0.02 s into its slide when motion was reduced. This wait lets that slide
    // and its fill end, so the checks below see the next move alone.
    step(0.3);
    pick(0);
    // The move comes at 0.18 s, so this looks 0.01 s after it, when a normal slide would still be
    // running. The fill is already at its full 3/6, 238 of 476.
    step(0.19);
    EXPECT_FALSE(view().sliding());
    EXPECT_EQ(showingPages().size(), 1u);
    EXPECT_DOUBLE_EQ(view().fillWidth(), 476.0 * 3 / 6);
}

TEST_F(WritingSurveyTest, NotNowSavesNothing) {
    survey.show(nullptr);
    pick(0);
    step(0.2);
    pick(0);
    step(0.2);
    ASSERT_EQ(survey.model().index(), 2);
    view().skipButton()->click();
    // A full second on the clock would bring out any save still waiting from the two answers.
    step(1);
    EXPECT_EQ(survey.sheet(), nullptr);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(preferences().empty());
    EXPECT_TRUE(Memory::snapshot().profile.perSurface.empty());
}

TEST_F(WritingSurveyTest, AClosingJustAfterTheLastPickStillSavesOnce) {
    survey.show(nullptr);
    for (int q = 0; q < 4; ++q) {
        pick(0);
        step(0.2);
    }
    ASSERT_EQ(survey.model().index(), 4);
    pick(1);
    // Closes the survey 0.1 s after the last pick, inside the 0.18 s wait. The next 0.1 s carries
    // the clock past the moment when the move was due.
    step(0.1);
    view().skipButton()->click();
    ASSERT_EQ(survey.sheet(), nullptr);
    step(0.1);
    EXPECT_EQ(finished, 1);
    // Waits well beyond the delay to show that the close and the timer do not each trigger a save.
    step(1);
    EXPECT_EQ(finished, 1);
    // Four preferences for five answers: the email answer is kept under its surface, not in this
    // list.
    EXPECT_EQ(preferences().size(), 4u);
    EXPECT_EQ(preferences().back(), "do not use contractions");
    EXPECT_EQ(Memory::snapshot().profile.perSurface.at("email"), "do not add greetings");
}

TEST_F(WritingSurveyTest, TheRecapListsTheAnswersAndItsButtonCloses) {
    PersonalRules::write({Rule::make("Use British spelling", "")});
    survey.show(nullptr);
    EXPECT_EQ(view().counter()->text(), "1 of 4");
    for (int q = 0; q < 4; ++q) {
        // Gives options 0, 1, 2 and 0, so the recap is reached from mixed answers and no index
        // goes above 2.
        pick(q % 3);
        step(0.2);
    }
    ASSERT_TRUE(survey.model().onRecap());
    step(0.3);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(view().counter()->text(), "Done");
    EXPECT_FALSE(view().backButton()->isVisibleTo(&view()));
    EXPECT_FALSE(view().skipButton()->isVisibleTo(&view()));
    ASSERT_NE(view().doneButton(), nullptr);
    EXPECT_EQ(view().doneButton()->text(), "Start rewriting");
    EXPECT_EQ(view().doneButton()->height(), 34);
    EXPECT_GE(view().doneButton()->width(), 170);
    // The answers were saved on reaching the recap, so this button closes the dialog and must not
    // call onFinish a second time.
    view().doneButton()->click();
    EXPECT_EQ(survey.sheet(), nullptr);
    EXPECT_EQ(finished, 1);
}

// --- Pictures ------------------------------------------------------------------------------

class WritingSurveyRenders : public WritingSurveyTest {
protected:
    // Finds a label by its exact text and gives null when none matches. Labels hidden within the
    // root are passed over, so text on a page that is not showing does not count.
    static QLabel* labelled(QWidget& root, const QString& text) {
        for (auto* l : root.findChildren<QLabel*>())
            if (l->text() == text && l->isVisibleTo(&root)) return l;
        return nullptr;
    }
    // Counts the pixels close to the text colour inside a child's area, to show that its text was
    // really drawn. The child's position is mapped to the root because the picture is of the whole
    // root.
    static int ink(const QImage& img, QWidget& root, QWidget* child, Appearance a) {
        const QPoint at = child->mapTo(&root, QPoint(0, 0));
        return countPixels(img, QRectF(at, child->size()), kit::SystemColor::label().resolve(a), 70);
    }
    // The fill's right end: marigold just inside it, the track just beyond it.
    static void expectFillTo(const QImage& img, SurveyView& view, double width) {
        // QRect::bottom() is one less than the true lower edge, hence the + 1 before the offsets
        // down to the bar.
        const double y = view.counter()->geometry().bottom() + 1 + 10 + 2;
        // The bar starts at x = 32, as 540 less 32 on each side leaves its full 476. Sampling 4
        // short of the end keeps clear of the blended edge.
        EXPECT_TRUE(kit::testing::near(pixelAt(img, 32 + width - 4, y), kit::Brand::marigold(), 40)) << width;
        // A full bar has no track beyond its end, so the second sample is taken for partial fills
        // alone.
        if (width < 470) {
            EXPECT_FALSE(kit::testing::near(pixelAt(img, 32 + width + 4, y), kit::Brand::marigold(), 60)) << width;
        }
    }
};

TEST_F(WritingSurveyRenders, QuestionPagesAndTheRecapInBothAppearances) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(a == Appearance::dark ? "dark" : "light");
        // The application's theme and the colours resolved below must use the same appearance, or
        // the pixel checks would compare light with dark.
        kit::Theme::setApplication(a);
        const std::string suffix = a == Appearance::dark ? "-dark" : "-light";
        const QColor window = kit::SystemColor::windowBackground().resolve(a);
        {
            auto view = survey.renderForReview(0);
            const QImage img = render(*view, a, "page0" + suffix);
            EXPECT_EQ(view->counter()->text(), "1 of 5");
            QLabel* eyebrow = labelled(*view, "HOW YOU WRITE");
            ASSERT_NE(eyebrow, nullptr);
            // Uses the label's geometry without mapping it, which is right as long as the eyebrow
            // is a direct child of the view.
            EXPECT_GT(countPixels(img, QRectF(eyebrow->geometry()), kit::Brand::marigoldText().resolve(a), 50), 10);
            QLabel* title = labelled(*view, "Which spelling?");
            ASSERT_NE(title, nullptr);
            EXPECT_GT(ink(img, *view, title, a), 40);
            ASSERT_EQ(view->cards().size(), 3u);
            for (OptionCard* card : view->cards()) {
                EXPECT_EQ(card->width(), 440);
                EXPECT_FALSE(card->chosen());
                EXPECT_LE(card->mapTo(view.get(), QPoint(0, card->height())).y(), view->skipButton()->y())
                    << "the cards stand clear of the footer";
            }
            expectFillTo(img, *view, 476.0 / 6);
            EXPECT_TRUE(view->skipButton()->isVisibleTo(view.get()));
            EXPECT_FALSE(view->backButton()->isVisibleTo(view.get()));
            // Below the wash the sheet is the window's colour.
            EXPECT_TRUE(kit::testing::near(pixelAt(img, 520, 250), window, 6));
        }
        {
            auto view = survey.renderForReview(2);
            const QImage img = render(*view, a, "page2" + suffix);
            EXPECT_EQ(view->counter()->text(), "3 of 5");
            EXPECT_NE(labelled(*view, "How do you open an email?"), nullptr);
            expectFillTo(img, *view, 476.0 * 3 / 6);
            EXPECT_TRUE(view->backButton()->isVisibleTo(view.get()));
            EXPECT_EQ(view->backButton()->x(), 26);
            // Both footer buttons keep 26 from their side. right() is the last column inside the
            // button, so the + 1 gives its edge, 514.
            EXPECT_EQ(view->skipButton()->geometry().right() + 1, 540 - 26);
        }
        {
            // The longest page: a title on two lines.
            auto view = survey.renderForReview(4);
            render(*view, a, "page4" + suffix);
            const OptionCard* last = view->cards().back();
            EXPECT_LE(last->mapTo(view.get(), QPoint(0, last->height())).y(), view->skipButton()->y());
        }
        {
            // Page 9 is past the end, so the pose settles on the recap with each question answered
            // by its first option. That is why five rows are expected, starting with British
            // spelling.
            auto view = survey.renderForReview(9);
            const QImage img = render(*view, a, "recap" + suffix);
            EXPECT_EQ(view->counter()->text(), "Done");
            expectFillTo(img, *view, 476.0);
            EXPECT_NE(labelled(*view, "That is everything."), nullptr);
            ASSERT_NE(view->doneButton(), nullptr);
            EXPECT_FALSE(view->skipButton()->isVisibleTo(view.get()));
            // Five ticked lines, each with its marigold mark.
            std::vector<TickRow*> rows;
            // Walks all the child widgets and picks the rows by their C++ type.
            for (QWidget* w : view->findChildren<QWidget*>())
                if (auto* row = dynamic_cast<TickRow*>(w)) rows.push_back(row);
            ASSERT_EQ(rows.size(), 5u);
            EXPECT_EQ(rows[0]->accessibleName(), "British spelling");
            const QPoint mark = rows[0]->mapTo(view.get(), QPoint(0, 0));
            EXPECT_GT(countPixels(img, QRectF(mark, QSizeF(14, 14)), kit::Brand::marigoldText().resolve(a), 60), 3);
            // The button is 34 high, so this is its lower edge, which must fit within the sheet's
            // least height of 410.
            EXPECT_LE(view->doneButton()->mapTo(view.get(), QPoint(0, 34)).y(), 410);
        }
    }
}

TEST_F(WritingSurveyRenders, TheSheetGrowsOnlyForAPageThatNeedsIt) {
    // A posed rule settles the contractions question, the one whose title takes two lines, and so
    // removes the tallest page.
    PersonalRules::setPosed(std::vector<Rule>{Rule::make("Do not use contractions", "")});
    auto shorter = survey.renderForReview(0);
    EXPECT_EQ(shorter->width(), 540);
    EXPECT_GE(shorter->height(), 410);
    PersonalRules::setPosed(std::nullopt);
    // Both views show the spelling page, yet this one is taller: the height comes from all the
    // pages to be asked, not from the one showing, so the sheet need not change size between
    // pages.
    auto all = survey.renderForReview(0);
    EXPECT_GT(all->height(), shorter->height()) << "the two-line title needs room";
    EXPECT_EQ(all->skipButton()->geometry().bottom() + 1, all->height() - 20);
}

TEST_F(WritingSurveyRenders, EveryQuestionSettledShowsTheDefaultsText) {
    PersonalRules::setPosed(std::vector<Rule>{Rule::make("Use British spelling", ""), Rule::make("Never use emoji", ""),
                                              Rule::make("No greeting: start with the point", ""),
                                              Rule::make("Keep it brief: cut rather than add", ""),
                                              Rule::make("Do not use contractions", "")});
    // Page 0 is asked for, but with no questions left page 0 is the recap.
    auto view = survey.renderForReview(0);
    render(*view, Appearance::light, "defaults-light");
    EXPECT_EQ(view->counter()->text(), "Done");
    EXPECT_DOUBLE_EQ(view->fillTarget(), 476.0);
    EXPECT_FALSE(view->backButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->skipButton()->isVisibleTo(view.get()));
    bool found = false;
    // Compares the label's full text, so the check does not depend on where the lines wrap.
    for (auto* label : view->findChildren<kit::WrappingLabel*>())
        found = found || label->fullText().toStdString() == WritingSurveyModel::kDefaultsText;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace scrivlet::onboarding
