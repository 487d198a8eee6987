// The quiz sheet drawn off screen in both appearances at its review poses: the app picker, a
// question, the writing moment on its way and the recap.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <set>

#include "core/prompts/RuleGroups.h"
#include "core/prompts/RulesQuiz.h"
#include "desktop/kit/Symbols.h"

#include "desktop/KitTestSupport.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/onboarding/OptionCard.h"
#include "desktop/windows/rules/QuizSheet.h"
#include "desktop/windows/rules/WritingMomentView.h"

namespace scrivlet::rules {
namespace {

using kit::Appearance;
using kit::testing::countPixels;
using kit::testing::pixelAt;

class QuizSheetRenders : public kit::testing::KitTest {
protected:
    QuizSheetRenders() { PersonalRules::resetForTesting(); }
    ~QuizSheetRenders() override {
        kit::Theme::setApplication(Appearance::light);
        PersonalRules::resetForTesting();
    }
    static std::string named(const char* page, Appearance a) {
        return std::string(page) + (a == Appearance::dark ? "-dark" : "-light");
    }
    // The label colour's ink inside a child's frame.
    static int ink(const QImage& img, QWidget& root, QWidget* child, Appearance a) {
        const QPoint at = child->mapTo(&root, QPoint(0, 0));
        return countPixels(img, QRectF(at, child->size()), kit::SystemColor::label().resolve(a), 70);
    }
    static QLabel* labelled(QWidget& root, const QString& text) {
        for (auto* l : root.findChildren<QLabel*>())
            if (l->text() == text && !l->isHidden()) return l;
        return nullptr;
    }
    platform::fixture::ScopedDefaultsStore store;
};

TEST_F(QuizSheetRenders, PickerAndQuestion) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        kit::Theme::setApplication(a);
        const QColor window = kit::SystemColor::windowBackground().resolve(a);
        {
            RulesQuiz quiz(false);
            auto sheet = quiz.renderForReview(0);
            const QImage img = render(*sheet, a, named("picker", a));
            EXPECT_EQ(sheet->counter()->text(), "1 of 6");
            // The eyebrow in marigold text over the wash, the title's ink, a chip's edge.
            QLabel* eyebrow = labelled(*sheet, "YOUR RULES");
            ASSERT_NE(eyebrow, nullptr);
            const QColor marigoldText = kit::Brand::marigoldText().resolve(a);
            EXPECT_GT(countPixels(img, QRectF(eyebrow->geometry()), marigoldText, 50), 10);
            QLabel* title = labelled(*sheet, "Where do you write?");
            ASSERT_NE(title, nullptr);
            EXPECT_GT(ink(img, *sheet, title, a), 40);
            // A sixth of the track filled.
            EXPECT_TRUE(kit::testing::near(pixelAt(img, 32 + 60, 26 + 13 + 10 + 2), kit::Brand::marigold(), 40));
            EXPECT_FALSE(kit::testing::near(pixelAt(img, 32 + 120, 26 + 13 + 10 + 2), kit::Brand::marigold(), 60));
            // The page's lower half is the window's colour, not left blank black or white.
            EXPECT_TRUE(kit::testing::near(pixelAt(img, 560, 560), window, 6));
            // The stage draws nothing of its own: the wash runs on behind it, above the page.
            const int y = sheet->stageScroll()->y() + 4;
            EXPECT_TRUE(kit::testing::near(pixelAt(img, 40, y), pixelAt(img, 20, y), 3));
            EXPECT_TRUE(kit::testing::near(pixelAt(img, 300, y), pixelAt(img, 20, y), 3));
        }
        {
            RulesQuiz quiz(false);
            auto sheet = quiz.renderForReview(2);
            const QImage img = render(*sheet, a, named("question", a));
            EXPECT_EQ(sheet->counter()->text(), "3 of 6");
            // The fill covers half the track: marigold at its start, not at its end.
            const QPoint track(32, 26 + 13 + 10);
            EXPECT_TRUE(kit::testing::near(pixelAt(img, track.x() + 100, track.y() + 2), kit::Brand::marigold(), 40));
            EXPECT_FALSE(kit::testing::near(pixelAt(img, track.x() + 400, track.y() + 2), kit::Brand::marigold(), 60));
            std::vector<onboarding::OptionCard*> cards;
            for (QWidget* w : sheet->page()->findChildren<QWidget*>())
                if (auto* c = dynamic_cast<onboarding::OptionCard*>(w)) cards.push_back(c);
            ASSERT_GE(cards.size(), 3u);
            onboarding::OptionCard* card = cards.at(0);
            const QPoint at = card->mapTo(sheet.get(), QPoint(0, 0));
            const QColor box = pixelAt(img, at.x() + 400, at.y() + 4);
            EXPECT_FALSE(kit::testing::near(box, window, 1)) << "the card's box is drawn";
            EXPECT_GT(ink(img, *sheet, &card->label(), a), 10);
            // The card's symbol is drawn in the secondary colour left of the label.
            const QColor secondary = kit::SystemColor::secondaryLabel().resolve(a);
            EXPECT_GT(countPixels(img, QRectF(at.x() + 15, at.y() + 8, 20, card->height() - 16),
                                  kit::testing::over(secondary, window), 60),
                      4)
                << card->symbol();
        }
    }
}

// The team's quiz: its own eyebrow, the count of nineteen, a question about the team's e-mail apps.
TEST_F(QuizSheetRenders, TeamQuestion) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        kit::Theme::setApplication(a);
        RulesQuiz quiz(true, std::string("Editors"));
        auto sheet = quiz.renderForReview(2);
        const QImage img = render(*sheet, a, named("team", a));
        EXPECT_EQ(sheet->counter()->text(), "3 of 19");
        QLabel* eyebrow = labelled(*sheet, QString::fromUtf8("YOUR COMPANY’S HOUSE STYLE"));
        ASSERT_NE(eyebrow, nullptr);
        EXPECT_GT(countPixels(img, QRectF(eyebrow->geometry()), kit::Brand::marigoldText().resolve(a), 50), 20);
        QLabel* title = labelled(*sheet, QString::fromStdString(quiz.model().questions()[2].title));
        ASSERT_NE(title, nullptr);
        EXPECT_GT(ink(img, *sheet, title, a), 40);
    }
}

TEST_F(QuizSheetRenders, WritingAndRecap) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        kit::Theme::setApplication(a);
        {
            RulesQuiz quiz(false);
            auto sheet = quiz.renderForReview(6);
            auto* moment = dynamic_cast<WritingMomentView*>(sheet->page());
            ASSERT_NE(moment, nullptr);
            EXPECT_EQ(sheet->counter()->text(), "Writing");
            step(0);
            step(2.0);  // on its way: 57 % of the ring, the first rows
            const QImage img = render(*sheet, a, named("writing", a));
            const QPoint at = moment->mapTo(sheet.get(), QPoint(0, 0));
            // The ring starts at the top and runs clockwise: its top right quarter is marigold,
            // its left side still the faint track.
            EXPECT_GT(countPixels(img, QRectF(at.x() + 34, at.y() + 1, 26, 26), kit::Brand::marigold(), 40), 20);
            EXPECT_EQ(countPixels(img, QRectF(at.x() + 1, at.y() + 24, 8, 16), kit::Brand::marigold(), 40), 0);
            EXPECT_GT(countPixels(img, QRectF(at.x() + 20, at.y() + 20, 24, 24), kit::Brand::marigold(), 40), 20)
                << "the wand";
            EXPECT_GT(countPixels(img, QRectF(at.x(), at.y() + 80, 516, 40), kit::SystemColor::label().resolve(a), 70), 60)
                << "the heading";
            EXPECT_GE(moment->rowOpacity(2), 1);
        }
        {
            RulesQuiz quiz(false);
            auto sheet = quiz.renderForReview(7);
            const QImage img = render(*sheet, a, named("recap", a));
            EXPECT_EQ(sheet->counter()->text(), "Done");
            EXPECT_EQ(sheet->nextButton()->text(), "See my rules");
            QLabel* title = labelled(*sheet, "Your rules are ready.");
            ASSERT_NE(title, nullptr);
            EXPECT_GT(ink(img, *sheet, title, a), 40);
            std::vector<QWidget*> rows;
            for (QWidget* w : sheet->page()->findChildren<QWidget*>())
                if (!w->accessibleName().isEmpty()) rows.push_back(w);
            ASSERT_EQ(rows.size(), quiz.model().recapLines().size());
            const QPoint row = rows.front()->mapTo(sheet.get(), QPoint(0, 0));
            EXPECT_GT(countPixels(img, QRectF(row.x(), row.y(), 14, 16), kit::Brand::marigoldText().resolve(a), 60), 3)
                << "the check mark";
            EXPECT_GT(ink(img, *sheet, rows.front(), a), 20) << "shown at once in the review pose";
        }
    }
}

}  // namespace
}  // namespace scrivlet::rules

namespace scrivlet::rules {
namespace {

// Every symbol an answer tile or a category names is in the set and leaves ink at tile size; the
// sheet of them is kept with the renders.
TEST_F(QuizSheetRenders, EveryAnswerSymbolDraws) {
    std::set<std::string> names;
    const auto collect = [&](const std::vector<RulesQuizData::Question>& questions) {
        for (const auto& q : questions)
            for (const auto& o : q.options)
                if (!q.picksApps) names.insert(o.symbol);
    };
    collect(RulesQuizData::questions());
    collect(RulesQuizData::teamQuestions(std::string("Editors")));
    for (const auto& category : RuleCategories::all()) names.insert(category.symbol);
    QWidget sheet;
    const int columns = 10;
    const int rows = static_cast<int>((names.size() + columns - 1) / columns);
    sheet.setFixedSize(columns * 36, rows * 36);
    std::vector<std::pair<std::string, QRectF>> cells;
    int i = 0;
    for (const auto& name : names) {
        EXPECT_TRUE(kit::Symbols::has(name)) << name;
        cells.push_back({name, QRectF((i % columns) * 36 + 6, (i / columns) * 36 + 6, 24, 24)});
        ++i;
    }
    class Grid final : public QWidget {
    public:
        explicit Grid(std::vector<std::pair<std::string, QRectF>> cells, QWidget* parent) : QWidget(parent), cells_(std::move(cells)) {}
    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            for (const auto& [name, rect] : cells_)
                kit::Symbols::drawCentered(p, name, rect.center(), 15, Qt::black, kit::Weight::medium);
        }
    private:
        std::vector<std::pair<std::string, QRectF>> cells_;
    };
    auto* grid = new Grid(cells, &sheet);
    grid->setGeometry(sheet.rect());
    const QImage img = render(sheet, Appearance::light, "answer-symbols");
    for (const auto& [name, rect] : cells) EXPECT_GT(countPixels(img, rect, Qt::black, 90), 6) << name;
}

}  // namespace
}  // namespace scrivlet::rules
