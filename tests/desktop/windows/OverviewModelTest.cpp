// The Overview pane's model: its texts, figures, challenges and feedback box, read from sample
// statistics, a memory file, rules and settings on the fixture clock and desktop.
#include <gtest/gtest.h>

#include <QLocale>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/account/Stats.h"
#include "core/account/Team.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryStore.h"
#include "core/prompts/Rules.h"
#include "core/text/Dates.h"
#include "desktop/kit/Charts.h"
#include "desktop/windows/OverviewModel.h"
#include "platform/Notifications.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::windows {
namespace {

using namespace std::chrono;

// Checks the text and numbers behind the Overview pane without building a widget. Each test puts
// its input in place through process-wide state (a statistics preview, a rules preview, a memory
// file, the team, the defaults, a clock fixed on a Sunday), then calls the Overview functions and
// compares exact strings and figures. Those functions take their input from that state at the time
// of the call, so the order is set up first, then read. FeedbackBox builds on the same fixture and
// adds a scripted sender, whose answer arrives once the test runs the main queue.
class OverviewModel : public ::testing::Test {
protected:
    OverviewModel() : zone_("TZ", "UTC"), lang_("LANG", "en_GB.UTF-8"), desktop(env.clockPtr()) {
        // The C library keeps its own copy of the zone, so it has to read TZ again after zone_ has
        // set it; otherwise day keys and greeting hours could follow the machine's zone.
        tzset();
        env.clock().setNow(*text::parseIso8601("2026-10-25T15:00:00Z"));  // a Sunday
        // Qt's default locale is set apart from LANG. Labels such as "Mon 19 Oct" and "12,345" are
        // compared as text, so neither may depend on the machine running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Memory::setFileOverride((dir / "memory.json").string());
        desktop.install();
    }
    // The previews, the team and the file override are static state that outlives the fixture, so
    // what is left set would show up in the next test. This body runs before the members are
    // destroyed, so the override is lifted while dir still exists.
    ~OverviewModel() override {
        Stats::setPreview(std::nullopt);
        PersonalRules::setPreview(std::nullopt);
        Account::testing::resetTeam();
        Memory::setFileOverride(std::nullopt);
        QLocale::setDefault(QLocale::c());
        tzset();
    }
    // A memory file with these drafts gathered, a profile made or not, and these learned lines
    // and repeated fixes.
    void memory(std::int64_t gathered, bool profileMade, std::vector<std::string> observations = {},
                std::map<std::string, std::int64_t> fixes = {}) {
        Memory::Store store;
        // This is the count the waiting text and the profile bar work from: drafts gathered since
        // the last profile, not a lifetime total.
        store.sinceDistil = gathered;
        if (profileMade) {
            store.profile.voice = "Writes short.";
            store.profile.samplesSeen = 12;
        }
        store.profile.observations = std::move(observations);
        store.changeTally = std::move(fixes);
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the next line points Memory at it.
        std::ofstream(dir / "memory.json") << Memory::encodeStore(store);
        Memory::setFileOverride((dir / "memory.json").string());
    }
    // Statistics with a count per day counted back from today (0), and these totals.
    void stats(std::map<int, long long> daysAgo, long long draftWords = 0, long long resultWords = 0,
               std::map<std::string, long long> apps = {}) {
        // Starts from an empty snapshot, so a second call in the same test replaces the earlier
        // figures and does not add to them.
        Stats::Snapshot figures;
        for (auto [ago, count] : daysAgo) {
            // Steps of 24 hours from 15:00 UTC land on 15:00 of each earlier day, so every offset
            // gets a key of its own: 0 is Sun 25 Oct, 6 is Mon 19 Oct.
            figures.days[Stats::key(env.clock().now() - hours(24) * ago)] = count;
            // The total is the sum of the days, so a test cannot give a total that disagrees with
            // its bars.
            figures.rewrites += count;
        }
        figures.draftWords = draftWords;
        figures.resultWords = resultWords;
        figures.apps = std::move(apps);
        Stats::setPreview(figures);
    }

    scrivlet::testing::ScopedEnv zone_;
    scrivlet::testing::ScopedEnv lang_;
    // Members are built in the order they are declared. env has to stand before desktop, which
    // takes env's clock in the constructor.
    platform::fixture::FixtureEnvironment env;
    platform::fixture::ScopedDefaultsStore defaults;
    platform::fixture::FixtureDesktop desktop;
    scrivlet::testing::TempDir dir;
};

TEST_F(OverviewModel, TheGreetingFollowsTheHour) {
    // Each change of greeting is tested a minute before and on the hour: 05:00, 12:00, 18:00 and
    // 23:00. "Still up." covers the night across midnight, from 23:00 to 04:59.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"04:59", "Still up."},     {"05:00", "Good morning."},   {"11:59", "Good morning."},
        {"12:00", "Good afternoon."}, {"17:59", "Good afternoon."}, {"18:00", "Good evening."},
        {"22:59", "Good evening."}, {"23:00", "Still up."},
    };
    for (const auto& [time, text] : cases) {
        SCOPED_TRACE(time);
        env.clock().setNow(*text::parseIso8601(std::string("2026-10-25T") + time + ":00Z"));
        EXPECT_EQ(Overview::salutation(), text);
    }
}

TEST_F(OverviewModel, TheLineUnderTheGreetingAndTheBannerAction) {
    EXPECT_EQ(Overview::underGreeting(), "Double-tap right Ctrl wherever you type.");
    Account::noteSeats(nlohmann::json{{"team", {{"isTeam", true}, {"name", "Harbor Writers"}}}});
    EXPECT_EQ(Overview::underGreeting(), "Harbor Writers · Double-tap right Ctrl wherever you type.");
    // A later answer replaces the earlier one. A team without a name adds nothing in front, not
    // even the separating dot.
    Account::noteSeats(nlohmann::json{{"team", {{"isTeam", true}}}});
    EXPECT_EQ(Overview::underGreeting(), "Double-tap right Ctrl wherever you type.");

    EXPECT_EQ(Overview::heroTitle(), "Set up your rules");
    PersonalRules::setPreview(std::vector<Rule>{Rule::make("Short", ""), Rule::make("No emoji", ""),
                                                Rule::make("Sign as Sam", "Mail")});
    EXPECT_EQ(Overview::heroTitle(), "See your rules (3)");
    // An empty list is a preview of no rules, whereas the nullopt in the destructor takes the
    // preview away.
    PersonalRules::setPreview(std::vector<Rule>{});
    EXPECT_EQ(Overview::standingRules(), 0u);  // the click reads the count again
}

TEST_F(OverviewModel, TheWaitingTextCountsTowardsTheNextProfile) {
    const std::string lead = Overview::kWaitingLead;
    struct Case {
        std::int64_t gathered;
        bool profileMade;
        std::string text;
    };
    // The target is 6 drafts before the first profile and 12 after it: 2 gathered leaves 4, while
    // 5 with a profile made leaves 12 - 5 = 7. At or past the target the count is dropped and the
    // lead stands alone, so no zero or negative number is shown.
    const std::vector<Case> cases = {
        {2, false, lead + " Ready in about 4 more rewrites."},
        {5, false, lead + " Ready in about 1 more rewrite."},
        {6, false, lead},
        {7, false, lead},
        {5, true, lead + " Ready in about 7 more rewrites."},
        {12, true, lead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gathered);
        memory(c.gathered, c.profileMade);
        EXPECT_EQ(Overview::waiting(lead), c.text);
    }
}

TEST_F(OverviewModel, LearnedAndFixesCardsAreCut) {
    std::vector<std::string> observations;
    for (int i = 1; i <= 10; ++i) observations.push_back("Uses phrase number " + std::to_string(i) + ".");
    // The map iterates by name, which would put "added a comma" first. The expected lines go by
    // count instead: 9, 7, 5 and 4 stay, 3 and 2 are cut.
    memory(0, true, observations,
           {{"cut filler", 9}, {"fixed a typo", 7}, {"shortened a sentence", 5}, {"dropped a greeting", 4},
            {"softened the tone", 3}, {"added a comma", 2}});
    EXPECT_EQ(Overview::learnedLines().size(), 8u);
    const auto fixes = Overview::fixLines();
    ASSERT_EQ(fixes.size(), 4u);
    EXPECT_EQ(fixes[0], "Cut filler, 9 times");
    EXPECT_EQ(fixes[3], "Dropped a greeting, 4 times");
    memory(0, true);
    EXPECT_TRUE(Overview::fixLines().empty());  // the card hides
}

TEST_F(OverviewModel, FiguresOfOneRewrite) {
    memory(4, false);
    // One rewrite from 10 words to 14 gives 4 words added, and the average over one rewrite is the
    // same 4. The memory's 4 drafts of 6 fill the bar separately and leave 2 to go.
    stats({{0, 1}}, 10, 14);
    const Overview::Figures f = Overview::figures();
    EXPECT_EQ(f.week, 1);
    ASSERT_EQ(f.barLabels.size(), 7u);
    // Bars and dots run from the oldest day to today, so today is at the back, and its label says
    // "Today" in place of a date.
    EXPECT_EQ(f.barLabels.back(), "Today · 1 rewrite");
    EXPECT_EQ(f.barLabels.front(), "Mon 19 Oct · 0 rewrites");
    EXPECT_EQ(f.dots, (std::vector<bool>{false, false, false, false, false, false, true}));
    EXPECT_EQ(f.average, 4);
    EXPECT_EQ(f.averageSentence, "words Lumeno adds to a draft, on average.");
    EXPECT_EQ(f.totalRewrites, 1);
    EXPECT_EQ(f.totalWords, 4);
    EXPECT_EQ(f.totalWordsLabel, "words added");
    EXPECT_EQ(f.streak, 1);
    EXPECT_DOUBLE_EQ(f.profileFraction, 4.0 / 6.0);
    EXPECT_EQ(f.profileLede, "Lumeno is learning how you write.");
    EXPECT_EQ(f.profileNote, "Unlocks in 2 rewrites");
}

// The totals' labels read as their numbers do: none, one, two.
TEST_F(OverviewModel, TheTotalsLabelsFollowTheirCounts) {
    memory(0, false);
    struct Case {
        long long rewrites, draft, result;
        const char* rewritesLabel;
        const char* wordsLabel;
    };
    // The word label takes its direction from result minus draft and its plural from the size of
    // that difference: 9 - 10 reads "word cut". No difference counts as added, in the plural.
    const Case cases[] = {{0, 0, 0, "rewrites", "words added"},  {1, 10, 11, "rewrite", "word added"},
                          {1, 10, 9, "rewrite", "word cut"},     {2, 10, 12, "rewrites", "words added"},
                          {2, 10, 8, "rewrites", "words cut"},   {3, 10, 10, "rewrites", "words added"}};
    for (const auto& c : cases) {
        stats({{0, c.rewrites}}, c.draft, c.result);
        const Overview::Figures f = Overview::figures();
        EXPECT_EQ(f.totalRewritesLabel, c.rewritesLabel) << c.rewrites;
        EXPECT_EQ(f.totalWordsLabel, c.wordsLabel) << c.draft << " → " << c.result;
    }
}

// The average tile never says that nothing changed beside totals that changed: lengths that moved
// by less than half a word a rewrite read "<1" (the pane's figure), added or cut as the totals say.
TEST_F(OverviewModel, TheAverageAgreesWithTheTotalsBesideIt) {
    memory(0, false);
    struct Case {
        long long rewrites, draft, result;
        long long average;
        bool belowOne;
        const char* sentence;
        const char* wordsLabel;
    };
    const std::string adds = " Lumeno adds to a draft, on average.";
    const std::string cuts = " Lumeno cuts from a draft, on average: the parts you did not need.";
    // The average is the difference divided by the rewrites, rounded, without its sign: 1 / 3 and
    // 2 / 5 round to 0 but set belowOne, while 3 / 2 gives 2. Equal totals also give 0, yet
    // belowOne stays false, because nothing changed.
    const Case cases[] = {
        {3, 30, 31, 0, true, "word", "word added"},   // the user's "1 word added" beside "0 words … adds"
        {3, 31, 30, 0, true, "word", "word cut"},
        {5, 50, 52, 0, true, "word", "words added"},  // 0.4 a rewrite
        {2, 20, 20, 0, false, "words", "words added"},
        {1, 10, 11, 1, false, "word", "word added"},
        {2, 20, 23, 2, false, "words", "words added"},  // 1.5, halves away from zero
        {2, 20, 17, 2, false, "words", "words cut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rewrites) + " rewrites, " + std::to_string(c.draft) + " → " + std::to_string(c.result));
        stats({{0, c.rewrites}}, c.draft, c.result);
        const Overview::Figures f = Overview::figures();
        EXPECT_EQ(f.average, c.average);
        EXPECT_EQ(f.averageBelowOne, c.belowOne);
        // The direction comes from the totals, not from the rounded average, which is 0 in the
        // first three cases and could not tell adding from cutting.
        EXPECT_EQ(f.averageSentence, c.sentence + (c.result >= c.draft ? adds : cuts));
        EXPECT_EQ(f.totalWordsLabel, c.wordsLabel);
    }
}

TEST_F(OverviewModel, FiguresWithoutRewritesCutsGroupingAndAFullBar) {
    memory(0, false);
    Overview::Figures none = Overview::figures();
    EXPECT_EQ(none.week, 0);
    EXPECT_EQ(none.averageSentence, "Rewrite something and this fills in.");
    EXPECT_EQ(none.totalWordsLabel, "words added");
    EXPECT_EQ(none.barLabels[5], "Sat 24 Oct · 0 rewrites");

    // Each rewrite goes from 10 words to 7, so the average is 3 and the total 37,035. Both are
    // positive; the word "cut" carries the direction.
    stats({{0, 12345}}, 12345 * 10, 12345 * 7);
    const Overview::Figures cut = Overview::figures();
    EXPECT_EQ(kit::Charts::grouped(cut.totalRewrites), "12,345");
    EXPECT_EQ(cut.average, 3);
    EXPECT_EQ(cut.averageSentence, "words Lumeno cuts from a draft, on average: the parts you did not need.");
    EXPECT_EQ(cut.totalWordsLabel, "words cut");
    EXPECT_EQ(cut.totalWords, 12345 * 3);

    // 15 drafts against a target of 12 would be 1.25; the fraction stops at 1.0 so that the bar
    // cannot overfill.
    memory(15, true);
    const Overview::Figures full = Overview::figures();
    EXPECT_DOUBLE_EQ(full.profileFraction, 1.0);
    EXPECT_EQ(full.profileLede, "Lumeno knows how you write.");
    EXPECT_EQ(full.profileNote, "Updates on your next rewrite");

    std::map<int, long long> forty;
    // Offsets 0 to 39 are 40 days in a row, today included. The streak has to look past the seven
    // days the bars show.
    for (int ago = 0; ago < 40; ++ago) forty[ago] = 1;
    stats(forty);
    EXPECT_EQ(Overview::figures().streak, 40);
}

TEST_F(OverviewModel, ThePickerStandsForTheDeepModelSetting) {
    EXPECT_EQ(Overview::modelIndex(), 0);
    Overview::pickModel(1);
    EXPECT_TRUE(platform::Defaults::standard().boolValue("betterModelAlways"));
    EXPECT_EQ(Overview::modelIndex(), 1);
    // The index was 1 before this call, so reading 0 afterwards shows that an unknown index
    // replaces the earlier choice and is not merely ignored.
    Overview::pickModel(7);  // outside the list: the quick model
    EXPECT_EQ(Overview::modelIndex(), 0);
}

TEST_F(OverviewModel, ChallengeHintsNameWhatIsInstalled) {
    // The challenges are worked out again on every call, so each list reflects the applications
    // set just before it.
    auto hints = [] {
        std::vector<std::string> out;
        for (const auto& c : Overview::challenges()) out.push_back(c.hint + " | " + c.app);
        return out;
    };
    EXPECT_EQ(hints(), (std::vector<std::string>{"in any email, even in the browser | Mail",
                                                 "in ChatGPT, Claude or Gemini in your browser | ChatGPT",
                                                 "in any chat app | Messages"}));
    desktop.setInstalledApplications({{"com.apple.mail", "Mail"}, {"ru.keepcoder.Telegram", "Telegram Desktop"}});
    // Naming an installed application replaces the general wording. The name shown is "Telegram",
    // although the desktop lists it as "Telegram Desktop".
    EXPECT_EQ(hints()[0], "in Mail | Mail");
    EXPECT_EQ(hints()[2], "in Telegram | Telegram");
    // Linux applications of the same kind count as candidates, after the table's own.
    desktop.setInstalledApplications(
        {{"org.gnome.Geary", "Geary"}, {"org.mozilla.Thunderbird", "Thunderbird"}, {"org.signal.Signal", "Signal"}});
    // Geary is listed first on the desktop, yet Thunderbird leads the hint and is the application
    // chosen: the order of the candidates decides, not that of the installed list.
    EXPECT_EQ(hints()[0], "in Thunderbird or Geary | Thunderbird");
    EXPECT_EQ(hints()[2], "in Signal | Signal");
}

TEST_F(OverviewModel, ChallengesTickCelebrateOnceAndHideForGood) {
    Overview::ChallengeCard card = Overview::fillChallenges();
    EXPECT_TRUE(card.shown);
    EXPECT_EQ(card.counter(), "0 of 3");
    EXPECT_EQ(card.title(), "Your first challenges");

    // An application's count in the statistics is what ticks a challenge; one rewrite in Outlook
    // is enough for the email one.
    stats({{0, 1}}, 0, 0, {{"Outlook", 1}});
    card = Overview::fillChallenges();
    EXPECT_EQ(card.done, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(card.counter(), "1 of 3");

    stats({{0, 3}}, 0, 0, {{"Outlook", 1}, {"Firefox — chatgpt.com", 1}, {"Signal", 1}});
    // Filling has a side effect: the fill that first finds all three done returns a shown card and
    // records the celebration. The card is therefore kept in a variable, as a second call here
    // would already return a hidden one.
    card = Overview::fillChallenges();
    EXPECT_TRUE(card.shown);
    EXPECT_TRUE(card.allDone());
    EXPECT_EQ(card.title(), "All three done. Lumeno is part of your day now.");
    EXPECT_EQ(card.counter(), "3 of 3");
    EXPECT_TRUE(platform::Defaults::standard().boolValue(Challenges::kCelebratedKey));
    EXPECT_FALSE(Overview::fillChallenges().shown);  // the next fill, and every one after a relaunch
}

TEST_F(OverviewModel, ClosingHidesTheChallengesForGood) {
    // Closing works with no challenge done, and is stored under a different key from the
    // celebration.
    Overview::closeChallenges();
    EXPECT_FALSE(Overview::fillChallenges().shown);
    EXPECT_TRUE(platform::Defaults::standard().boolValue(Challenges::kClosedKey));
}

// The feedback box on the fixture: the send runs on its own thread and answers on the main queue.
class FeedbackBox : public OverviewModel {
protected:
    // A sender that answers what the test scripts, recording what it was given and where.
    Overview::Feedback::Sender scripted(std::optional<std::string> answer) {
        // answer is captured by copy because the lambda outlives this call. It writes sent and
        // onMain from the sending thread, so tests that send read them after settle().
        return [this, answer](const std::string& message, const std::string& version) {
            sent.push_back(message + " @ " + version);
            // Once true it stays true, so a single send on the main thread is enough to fail the
            // check.
            onMain = onMain || platform::MainQueue::current().isMainThread();
            return answer;
        };
    }
    void settle(Overview::Feedback& box) {
        // Runs the main queue until the answer has been delivered there, for at most five seconds,
        // so a lost answer fails the test and does not hang it.
        ASSERT_TRUE(env.runUntil([&] { return box.status() != Overview::kSending; }, seconds(5)));
    }
    std::vector<std::string> sent;
    bool onMain = false;
};

TEST_F(FeedbackBox, BlankTextNeverSends) {
    Overview::Feedback box(scripted(std::nullopt));
    EXPECT_TRUE(box.placeholderShown());
    EXPECT_FALSE(box.buttonEnabled());
    // The placeholder goes by the raw text and the button by the text without surrounding blanks,
    // so spaces alone hide the one without enabling the other.
    box.setText("   \n\t ");
    EXPECT_FALSE(box.placeholderShown());
    EXPECT_FALSE(box.buttonEnabled());
    // Called directly, past the disabled button: send() has to refuse blank text itself.
    box.send();
    EXPECT_EQ(box.status(), std::nullopt);
    EXPECT_TRUE(sent.empty());
}

TEST_F(FeedbackBox, AFailureKeepsTheText) {
    Overview::Feedback box(scripted("That did not send. Check your connection and try again."));
    box.setText("  The pill hides my cursor.\nSometimes.  ");
    box.send();
    // The status changes inside send(), before the queue runs, so the button is already disabled
    // while the message is on its way.
    EXPECT_EQ(box.status(), "Sending…");
    EXPECT_FALSE(box.buttonEnabled());
    settle(box);
    EXPECT_EQ(box.status(), "That did not send. Check your connection and try again.");
    EXPECT_EQ(box.text(), "  The pill hides my cursor.\nSometimes.  ");
    EXPECT_TRUE(box.buttonEnabled());
    // The message is trimmed at both ends with its inner line break kept. The trimming applies to
    // what is sent; the box still holds the text as typed, ready for another try.
    EXPECT_EQ(sent, (std::vector<std::string>{"The pill hides my cursor.\nSometimes. @ " + Overview::feedbackVersion()}));
    EXPECT_FALSE(onMain);
}

TEST_F(FeedbackBox, SuccessEmptiesTheBoxButKeepsWhatWasTypedMeanwhile) {
    Overview::Feedback box(scripted(std::nullopt));
    int changes = 0;
    box.onChange = [&] { ++changes; };
    box.setText("Love it");
    box.send();
    settle(box);
    EXPECT_EQ(box.text(), "");
    EXPECT_TRUE(box.placeholderShown());
    EXPECT_EQ(box.status(), "Sent. Thank you.");
    EXPECT_FALSE(box.buttonEnabled());
    // Typing, sending and the answer together make one call of onChange.
    EXPECT_EQ(changes, 1);
    box.setText("M");
    EXPECT_EQ(box.status(), std::nullopt);  // typing on hides the thanks

    box.setText("Second note");
    box.send();
    // The answer waits for the main queue, which runs in settle(), so this edit comes before it.
    // Success empties the box when the text is still what was sent; here it differs and stays.
    box.setText("Second note, and a third thought");  // typed while it is sent
    settle(box);
    EXPECT_EQ(box.text(), "Second note, and a third thought");
    EXPECT_TRUE(box.buttonEnabled());
    EXPECT_FALSE(onMain);
}

TEST(FeedbackVersion, NoVersionSendsDev) {
    // An empty version would leave the message without one, so "dev" takes its place; any other
    // string passes unchanged.
    EXPECT_EQ(Overview::feedbackVersion(""), "dev");
    EXPECT_EQ(Overview::feedbackVersion("1.4.2"), "1.4.2");
}

}  // namespace
}  // namespace scrivlet::windows
