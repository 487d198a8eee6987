// The rules quiz sheet's pages, counter, buttons and timed moves on the virtual clock, and the
// writing moment's timeline.
#include "desktop/windows/rules/QuizSheetModel.h"

#include <gtest/gtest.h>

#include "core/prompts/RuleGroups.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::rules {
namespace {

using Page = QuizSheetModel::Page;

// Each test gets its own defaults store, so apps saved by one quiz cannot reach the next test, and
// a virtual clock for the timed moves.
class QuizSheetModelTest : public ::testing::Test {
protected:
    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureEnvironment env;
};

TEST_F(QuizSheetModelTest, AFirstQuizCountsSixPagesUntilAppsAreTicked) {
    QuizSheetModel quiz(false);
    EXPECT_EQ(quiz.counter(), "1 of 6");
    EXPECT_TRUE(quiz.forward().shown);
    EXPECT_FALSE(quiz.forward().enabled);
    EXPECT_FALSE(quiz.backShown());
    // The first page takes several answers: each pick adds a tick and the page stays put. The
    // ticked apps decide which questions follow, so the count grows from 6 to 12.
    for (int i = 0; i < 13; ++i) quiz.choose(i);
    EXPECT_EQ(quiz.counter(), "1 of 12");
    EXPECT_TRUE(quiz.forward().enabled);
    // The fill here is (index + 1) / count, with no extra step for the recap as in the writing
    // survey.
    EXPECT_DOUBLE_EQ(quiz.fill(), 1.0 / 12);
}

TEST_F(QuizSheetModelTest, PicksMoveOnAfterAFifthOfASecondAndTheLastPageFinishes) {
    QuizSheetModel quiz(false);
    quiz.choose(1);  // Gmail
    // Leaving the app page is what stores the chosen apps and settles the list of questions, eight
    // for Gmail alone.
    quiz.advance();
    EXPECT_EQ(platform::Defaults::standard().stringArray(RuleCategories::kChosenAppsKey),
              (std::vector<std::string>{"Gmail"}));
    ASSERT_EQ(quiz.questions().size(), 8u);
    EXPECT_EQ(quiz.index(), 1);
    EXPECT_TRUE(quiz.backShown());
    EXPECT_FALSE(quiz.forward().shown);  // a one-answer question moves on by itself
    quiz.choose(0);
    // The two advances, 0.19 and 0.011, fall on either side of the 0.2 s delay.
    env.advance(platform::Seconds(0.19));
    EXPECT_EQ(quiz.index(), 1);
    env.advance(platform::Seconds(0.011));
    EXPECT_EQ(quiz.index(), 2);

    // A pick made and then left by going back does not move the quiz later.
    quiz.choose(0);
    quiz.back();
    env.advance(platform::Seconds(1));
    EXPECT_EQ(quiz.index(), 1);

    // "Something else" stays for the typed answer; blanks keep Continue disabled.
    while (quiz.questions()[static_cast<std::size_t>(quiz.index())].title != "How should your emails start?") {
        // Answers each question until the email one shows. The loop has no other end, so the title
        // in its condition must match the model's text exactly.
        quiz.choose(0);
        env.advance(platform::Seconds(0.2));
    }
    quiz.choose(5);
    env.advance(platform::Seconds(1));
    ASSERT_TRUE(quiz.fieldShown());
    EXPECT_TRUE(quiz.forward().shown);
    EXPECT_FALSE(quiz.forward().enabled);
    quiz.typed(" \t ");
    // Return in the field acts as Continue does, so with nothing but blanks typed it must leave
    // the page where it is.
    quiz.fieldReturn();
    EXPECT_FALSE(quiz.forward().enabled);
    EXPECT_EQ(quiz.questions()[static_cast<std::size_t>(quiz.index())].title, "How should your emails start?");
    quiz.typed("Hey all,");
    EXPECT_EQ(quiz.forward().title, "Continue");
    quiz.fieldReturn();
    // Index 7 is the last of the eight questions, which turns the button's title from Continue to
    // Finish.
    EXPECT_EQ(quiz.index(), 7);
    EXPECT_EQ(quiz.forward().title, "Finish");
}

TEST_F(QuizSheetModelTest, TheWritingPageFinishesOnceAndTheRecapFollowsAtFiveOhFive) {
    QuizSheetModel quiz(true, std::string("Editors"));
    int finished = 0;
    std::vector<Rule> handed;
    quiz.onFinish = [&](const std::vector<Rule>& rules) {
        ++finished;
        handed = rules;
    };
    EXPECT_EQ(quiz.counter(), "1 of 19");
    for (int i = 0; i < 19; ++i) {
        // The reference points into the quiz's own list, so it is read before each pick and not
        // after, in case a pick changes that list.
        const auto& q = quiz.questions()[static_cast<std::size_t>(i)];
        if (q.multi) {
            quiz.choose(0);
            quiz.advance();
        } else {
            // Takes the second option, or the first when there is just one. Where that opens the
            // text field the timer does not move the page, so the answer is typed and advanced by
            // hand.
            quiz.choose(static_cast<int>(q.options.size()) - 1 == 0 ? 0 : 1);
            if (quiz.fieldShown()) {
                quiz.typed("ours");
                quiz.advance();
            }
            env.advance(platform::Seconds(0.2));
        }
    }
    ASSERT_EQ(quiz.page(), Page::writing);
    EXPECT_EQ(quiz.counter(), "Writing");
    EXPECT_FALSE(quiz.forward().shown);
    EXPECT_FALSE(quiz.notNowShown());
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(handed.empty());
    EXPECT_EQ(handed, quiz.written());

    // Seven steps: rows at 0.25 + 0.6 i seconds, each ticked 0.35 s later, "Done." at 4.8 s.
    const WritingMoment* moment = quiz.moment();
    ASSERT_NE(moment, nullptr);
    ASSERT_EQ(moment->steps().size(), 7u);
    env.runPending();  // the moment starts on the next turn
    // Holds the seconds since the moment began, so each advance covers just the gap. For the
    // second row, at 0.85, it is 0.85 - 0.001 - 0.25 = 0.599, then 0.001 to reach it.
    double now = 0;
    for (int i = 0; i < 7; ++i) {
        const double at = 0.25 + 0.6 * i;
        env.advance(platform::Seconds(at - 0.001 - now));
        EXPECT_EQ(moment->arrived(), i) << i;
        env.advance(platform::Seconds(0.001));
        EXPECT_EQ(moment->arrived(), i + 1) << i;
        now = at;
    }
    EXPECT_EQ(moment->heading(), "Writing your rules…");
    // The last row came at 3.85 and was ticked at 4.2, so all seven ticks are there while the
    // heading still waits for 4.8.
    env.advance(platform::Seconds(4.8 - 0.001 - now));
    EXPECT_FALSE(moment->done());
    EXPECT_EQ(moment->ticked(), 7);
    env.advance(platform::Seconds(0.001));
    EXPECT_TRUE(moment->done());
    EXPECT_EQ(moment->heading(), "Done.");
    // "Done." stays up for a quarter of a second: at 5.0 the writing page still shows, and at 5.05
    // the recap replaces it.
    env.advance(platform::Seconds(5.0 - 4.8));
    EXPECT_EQ(quiz.page(), Page::writing);
    env.advance(platform::Seconds(0.05));
    EXPECT_EQ(quiz.page(), Page::recap);
    EXPECT_EQ(quiz.counter(), "Done");
    EXPECT_EQ(quiz.recapTitle(), "Your house style is ready.");
    EXPECT_EQ(quiz.forward().title, "See the house style");
    // Rules are handed over when the writing page opens, so reaching the recap must not hand them
    // over again.
    EXPECT_EQ(finished, 1);
}

TEST_F(QuizSheetModelTest, NotNowAfterThePickerKeepsTheAppsAndWritesNothing) {
    QuizSheetModel quiz(false);
    int finished = 0, closed = 0;
    quiz.onFinish = [&](const std::vector<Rule>&) { ++finished; };
    quiz.onClose = [&] { ++closed; };
    quiz.choose(3);  // Slack
    quiz.choose(4);  // Teams
    quiz.advance();
    quiz.notNow();
    // Ten seconds is longer than the whole writing moment, so a finish left on a timer would have
    // shown up.
    env.advance(platform::Seconds(10));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(platform::Defaults::standard().stringArray(RuleCategories::kChosenAppsKey),
              (std::vector<std::string>{"Slack", "Teams"}));
    // The next quiz starts with those ticks.
    QuizSheetModel again(false);
    EXPECT_EQ(again.answers().picked[0], (std::set<int>{3, 4}));
    // The restored ticks count at once, before Continue is pressed: seven pages for Slack and
    // Teams instead of the six of a quiz with no ticks.
    EXPECT_EQ(again.counter(), "1 of 7");
}

}  // namespace
}  // namespace scrivlet::rules
