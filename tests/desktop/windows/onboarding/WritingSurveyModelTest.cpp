// The writing-preferences survey without widgets: which questions the rules quiz has settled,
// the counter and the bar, the timed move after a pick, and what the last pick saves.
#include "desktop/windows/onboarding/WritingSurveyModel.h"

#include <gtest/gtest.h>

#include "core/memory/Memory.h"
#include "core/prompts/Rules.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::onboarding {
namespace {

using Model = WritingSurveyModel;

// Comparing titles checks the order of the questions as well as which ones are there, and a
// failure prints readable text.
std::vector<std::string> titles(const std::vector<SurveyQuestion>& questions) {
    std::vector<std::string> out;
    for (const auto& q : questions) out.push_back(q.title);
    return out;
}

// Each pair is the rule's text, then its app. The list is taken by value, so a braced table can be
// passed straight in.
std::vector<Rule> rules(std::vector<std::pair<std::string, std::string>> texts) {
    std::vector<Rule> out;
    for (auto& [text, app] : texts) out.push_back(Rule::make(text, app));
    return out;
}

// The rules and the memory file path are process-wide statics, so both are set before each test
// and put back after it. The destructor's body runs before the members are destroyed, so the
// override is lifted while the temporary folder still exists.
class WritingSurveyModelTest : public ::testing::Test {
protected:
    WritingSurveyModelTest() {
        PersonalRules::resetForTesting();
        Memory::setFileOverride((dir / "memory.json").string());
    }
    ~WritingSurveyModelTest() override {
        Memory::setFileOverride(std::nullopt);
        PersonalRules::resetForTesting();
    }
    // A survey as the main window makes it, shown by a view that is only the model's hooks.
    std::unique_ptr<Model> opened() {
        // The view must be attached before go(), which refuses to move without one. renarrow()
        // takes the questions from the rules as they stand, so a test writes its rules before
        // calling this. The finish hook captures the fixture, so the model must not outlive it.
        auto model = std::make_unique<Model>(std::nullopt, "That is everything.", "Lede", "Start rewriting");
        model->onFinish = [this] { ++finished; };
        model->attach(true);
        model->renarrow();
        model->go(0, false);
        return model;
    }
    // Moves the virtual clock, so the timed page changes run without any real waiting.
    void advance(double seconds) { env.advance(platform::Seconds(seconds)); }

    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureEnvironment env;
    scrivlet::testing::TempDir dir;
    int finished = 0;
};

// These titles must match the model's text exactly, down to the curly quotes in the last one, and
// they stand in the order the survey asks them.
const std::string kSpelling = "Which spelling?";
const std::string kEmoji = "Emoji?";
const std::string kEmail = "How do you open an email?";
const std::string kLength = "How long should it be?";
const std::string kContractions = "Do you write \u201Cdon\u2019t\u201D or \u201Cdo not\u201D?";

TEST_F(WritingSurveyModelTest, QuestionsTheRulesQuizSettledAreNotAsked) {
    // Each row gives the stored rules and the questions that should remain. A rule settles its
    // question even when it is tied to one app, as the WhatsApp emoji rule does. An email opening
    // counts whatever its quoted words are, but "Open emails with" and no quoted words does not.
    const struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> stored;
        std::vector<std::string> asked;
    } cases[] = {
        {"no rules", {}, {kSpelling, kEmoji, kEmail, kLength, kContractions}},
        {"a quiz answer's rule", {{"Use British spelling", ""}}, {kEmoji, kEmail, kLength, kContractions}},
        {"a typed email opening, in one app",
         {{"Open emails with \u201CHiya,\u201D", "Gmail"}},
         {kSpelling, kEmoji, kLength, kContractions}},
        {"only the same text counts",
         {{"use British spelling", ""}, {"Use British spelling, mostly", ""}, {"Open emails with", ""}},
         {kSpelling, kEmoji, kEmail, kLength, kContractions}},
        {"all five",
         {{"Use American spelling", ""},
          {"Never use emoji", "WhatsApp"},
          {"Open emails with \u201CHey team,\u201D", "Mail"},
          {"Keep it brief: cut rather than add", ""},
          {"Keep contractions exactly as I wrote them", ""}},
         {}},
    };
    for (const auto& c : cases) {
        // Writing replaces the whole stored list, so no row inherits rules from the row before it.
        PersonalRules::write(rules(c.stored));
        EXPECT_EQ(titles(Model::unanswered()), c.asked) << c.name;
    }

    // The preview stands in for the stored list, and a posed list for both.
    PersonalRules::write(rules({{"Use British spelling", ""}}));
    // An empty preview is still a preview: it hides the stored spelling rule, so all five
    // questions come back.
    PersonalRules::setPreview(std::vector<Rule>{});
    EXPECT_EQ(Model::unanswered().size(), 5u);
    // With the posed list in force the spelling question is asked although its rule is stored, and
    // the contractions question drops out instead.
    PersonalRules::setPosed(rules({{"Do not use contractions", ""}}));
    EXPECT_EQ(titles(Model::unanswered()), (std::vector<std::string>{kSpelling, kEmoji, kEmail, kLength}));
}

TEST_F(WritingSurveyModelTest, CounterAndBarFollowThePages) {
    PersonalRules::write(rules({{"Use British spelling", ""}}));
    auto model = opened();
    ASSERT_EQ(model->count(), 4);
    EXPECT_EQ(model->questions()[0].title, kEmoji);
    EXPECT_EQ(model->counter(), "1 of 4");
    EXPECT_FALSE(model->backShown());

    // The model keeps its questions until renarrow() reads the rules again. Here that brings the
    // spelling question back and the count goes from 4 to 5.
    PersonalRules::write({});
    model->renarrow();
    ASSERT_TRUE(model->go(1, false));
    EXPECT_EQ(model->counter(), "2 of 5");
    // The bar counts the recap as one more step: (index + 1) / (count + 1) of 476. Index 1 of five
    // questions gives 2/6, about 158.7.
    EXPECT_DOUBLE_EQ(model->fillWidth(), 476.0 * 2 / 6);
    EXPECT_TRUE(model->backShown());
    EXPECT_TRUE(model->skipShown());
    // With five questions the valid pages are 0 to 5, where 5 is the recap, so 6 is the first one
    // refused.
    EXPECT_FALSE(model->go(6, false));
    EXPECT_FALSE(model->go(-1, false));
    EXPECT_EQ(model->index(), 1) << "a page outside 0 … count is ignored";

    // Page 2 is within range, so the refusal that follows can come from nothing but the missing
    // view.
    model->attach(false);
    EXPECT_FALSE(model->go(2, false)) << "no view, no move";
    model->attach(true);

    // The review poses: the questions before the page answered with their first option.
    model->pose(2);
    EXPECT_EQ(model->index(), 2);
    EXPECT_EQ(model->picked(), (std::vector<std::optional<int>>{0, 0, std::nullopt, std::nullopt, std::nullopt}));
    // A pose beyond the end lands on the recap instead of being refused as go() would.
    model->pose(40);
    EXPECT_TRUE(model->onRecap());
    EXPECT_EQ(model->counter(), "Done");
    EXPECT_DOUBLE_EQ(model->fillWidth(), 476.0);
    EXPECT_FALSE(model->backShown());
    EXPECT_FALSE(model->skipShown());
}

TEST_F(WritingSurveyModelTest, AllFiveSettledOpensOnTheRecapWithTheDefaultsText) {
    PersonalRules::write(rules({{"Use British spelling", ""},
                                {"Never use emoji", ""},
                                {"No greeting: start with the point", ""},
                                {"Length is not a limit: say it properly", ""},
                                {"Do not use contractions", ""}}));
    auto model = opened();
    // With no questions, index 0 already equals the count, which makes the first page the recap.
    // The fraction follows the same rule as elsewhere: (0 + 1) / (0 + 1) = 1.
    EXPECT_EQ(model->count(), 0);
    EXPECT_TRUE(model->onRecap());
    EXPECT_EQ(model->counter(), "Done");
    EXPECT_DOUBLE_EQ(model->fraction(), 1.0);
    EXPECT_FALSE(model->backShown());
    EXPECT_FALSE(model->skipShown());
    EXPECT_TRUE(model->recapLines().empty()) << "the recap shows the defaults text instead";
}

TEST_F(WritingSurveyModelTest, TheLastPickSavesPreferencesAndTheEmailNote) {
    auto model = opened();
    int pages = 0;
    // opened() has already made its unanimated move to page 0, so this hook sees just the five
    // moves that follow picks.
    model->onPage = [&](int, bool animated) {
        ++pages;
        EXPECT_TRUE(animated);
    };
    const int picks[] = {0, 0, 1, 1, 2};  // British, Never, Just the name, About the same, Depends where
    for (int q = 0; q < 5; ++q) {
        model->pick(q, picks[q]);
        // The two advances, 0.17 and then 0.011, fall on either side of the 0.18 s delay between a
        // pick and its move.
        advance(0.17);
        EXPECT_EQ(model->index(), q) << "still on the page just before the move";
        advance(0.011);
        EXPECT_EQ(model->index(), q + 1);
    }
    EXPECT_EQ(pages, 5);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(model->onRecap());
    const auto profile = Memory::snapshot().profile;
    // Five answers make four preferences, because the email answer is stored apart under the
    // "email" surface.
    EXPECT_EQ(profile.preferences, (std::vector<std::string>{"use British spelling", "never use emoji",
                                                             "keep the rewrite about the same length as the draft",
                                                             "contractions in chat and messages, written out in email"}));
    EXPECT_EQ(profile.perSurface, (std::map<std::string, std::string>{{"email", "open with the name and nothing else"}}));
    EXPECT_EQ(model->recapLines(),
              (std::vector<std::string>{"British spelling", "no emoji, ever", "email opens with the name alone",
                                        "about the length you wrote", "contractions in chat, not in email"}));

    // A save of the owner's own gets the pairs in question order and the memory is left alone.
    Memory::setFileOverride((dir / "other.json").string());
    Model::Answers given;
    // The fifth argument replaces the usual save. The memory now points at a new file, so the
    // empty preferences checked at the end show that nothing was written there.
    Model custom(std::nullopt, "t", "l", "d", [&](const Model::Answers& answers) { given = answers; });
    custom.attach(true);
    // Questions 0 to 2 stay unanswered, and the save receives two pairs rather than five with
    // gaps. An answer can be set for a page that is not showing.
    custom.pick(3, 2);
    custom.pick(4, 1);
    custom.go(4, false);
    advance(0.2);
    ASSERT_EQ(given.size(), 2u);
    EXPECT_EQ(given[0].first.title, kLength);
    EXPECT_EQ(given[0].second.label, "As long as it needs");
    EXPECT_EQ(given[1].second.label, "Do not");
    EXPECT_TRUE(Memory::snapshot().profile.preferences.empty());
}

TEST_F(WritingSurveyModelTest, AClosedSurveyStillSavesItsLastPickOnce) {
    auto model = opened();
    for (int q = 0; q < 4; ++q) {
        model->pick(q, 0);
        // Exactly 0.18 s is enough: the move is due at that moment, not after it.
        advance(0.18);
    }
    ASSERT_EQ(model->index(), 4);
    model->pick(4, 0);
    model->pick(4, 1);  // changes the answer, not the move
    model->attach(false);  // closed before the move
    // The close cancels the page change but not the save, which still runs once and uses the later
    // of the two answers, option 1.
    advance(0.5);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(model->index(), 4) << "nothing to move on a closed survey";
    const auto prefs = Memory::snapshot().profile.preferences;
    ASSERT_FALSE(prefs.empty());
    EXPECT_EQ(prefs.back(), "do not use contractions");

    // A pick left behind by the last opening moves nothing in the next one.
    model->attach(true);
    model->renarrow();
    model->go(0, false);
    // This pick is not on the last question, so unlike the one above it leaves nothing to be saved
    // when the survey closes.
    model->pick(0, 2);
    model->attach(false);
    model->renarrow();
    model->attach(true);
    model->go(0, false);
    advance(0.5);
    EXPECT_EQ(model->index(), 0);
    EXPECT_EQ(model->picked()[0], std::nullopt);
}

}  // namespace
}  // namespace scrivlet::onboarding
