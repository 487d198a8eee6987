// The learnt profile's model: what the pane shows for memory files from empty to a written
// profile, the kept words folded at fourteen, the starting tones, the learning switch and the
// outcome of forgetting, read from a memory file on the fixture clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/formats/LogCapture.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryStore.h"
#include "desktop/windows/MemoryModel.h"
#include "MemoryFiles.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::windows {
namespace {

namespace Profile = LearntProfile;

// Checks the learnt profile's display model against memory files on disk, with no window involved.
// The fixture points the process-wide memory at a file in a temporary folder. Tests then fill that
// file, or record tones through the memory itself, and compare the result of now() with the exact
// texts and values expected. The file override and the saved learning switch are state shared
// beyond a single call, so the fixture holds both for the length of one test. A test must write
// its memory before calling now(), because a Shown value already taken does not follow later
// writes.
class MemoryModel : public ::testing::Test {
protected:
    // The body runs after the members are built, so dir already exists when file() uses it. No
    // file is written here, which gives tests that skip memory() an empty start.
    MemoryModel() { Memory::setFileOverride(file()); }
    // Clears the override before dir is destroyed, since members go after this body; otherwise the
    // memory would still point into the folder of a finished test.
    ~MemoryModel() override { Memory::setFileOverride(std::nullopt); }

    std::string file() const { return (dir / "memory.json").string(); }
    void memory(int journalled, std::int64_t gathered, bool written, int words = 0) {
        // Inside scrivlet::windows, a plain testing:: finds the helper's namespace first. That is
        // why GoogleTest is written ::testing and the temporary folder scrivlet::testing.
        testing::writeMemory(file(), journalled, gathered, written, words);
    }
    // Reads afresh on every call, so one test can rewrite the file and look again.
    Profile::Shown now(bool showAll = false) { return Profile::shown(Profile::read(), showAll); }

    platform::fixture::FixtureEnvironment env;
    platform::fixture::ScopedDefaultsStore defaults;
    scrivlet::testing::TempDir dir;
};

TEST_F(MemoryModel, FromAnEmptyMemoryToAWrittenProfile) {
    const Profile::Shown empty = now();
    EXPECT_EQ(empty.headline, "Nothing learned yet.");
    EXPECT_EQ(empty.progressNote, "Press the trigger a few times and this fills in on its own. Nothing to set up.");
    EXPECT_FALSE(empty.bar.shown);
    EXPECT_FALSE(empty.learnedShown);
    EXPECT_FALSE(empty.editNote);
    EXPECT_FALSE(empty.wordsShown);
    EXPECT_TRUE(empty.fixes.empty());
    EXPECT_EQ(empty.tones, "");
    EXPECT_FALSE(empty.canForget);

    // Three gathered drafts fill half the bar and the caption asks for 3 more, so a first profile
    // is measured against six.
    memory(3, 3, false);
    const Profile::Shown counting = now();
    EXPECT_EQ(counting.headline, "Learned from 3 of your drafts.");
    EXPECT_EQ(counting.progressNote,
              "Counting patterns in your drafts. A few more and the first ones appear here. Very short drafts, and "
              "rewrites you undo, are not counted.");
    ASSERT_TRUE(counting.bar.shown);
    EXPECT_EQ(counting.bar.color, Profile::BarColor::marigold);
    EXPECT_DOUBLE_EQ(counting.bar.fraction, 0.5);
    EXPECT_EQ(counting.bar.caption, "3 more rewrites to your first full profile");
    EXPECT_TRUE(counting.canForget);

    memory(5, 5, false);
    EXPECT_EQ(now().progressNote,
              "These are counted on this computer, for free, and are already in every rewrite. Very short drafts, and "
              "rewrites you undo, are not counted.");

    // A written profile counts its samples with the journal; past the twelve needed the bar is full.
    memory(2, 15, true);
    // The headline adds the 24 samples stored in the profile to the 2 journalled drafts, giving
    // 26; the 15 gathered drafts drive only the bar.
    const Profile::Shown written = now();
    EXPECT_EQ(written.headline, "Learned from 26 of your drafts.");
    EXPECT_EQ(written.bar.color, Profile::BarColor::ember);
    EXPECT_DOUBLE_EQ(written.bar.fraction, 1.0);
    EXPECT_EQ(written.bar.caption, "It updates on your next rewrite");
    EXPECT_TRUE(written.learnedShown);
    EXPECT_EQ(written.learned.front(), "You skip the greeting in chat.");
    // The note is optional, so it is tested for a value before being dereferenced.
    EXPECT_TRUE(written.editNote && written.editNote->starts_with("Written by Lumeno"));

    // Gathered drafts without any seen yet (a journal emptied by distillation) still show the bar.
    memory(0, 1, false);
    EXPECT_TRUE(now().bar.shown);
}

TEST_F(MemoryModel, KeptWordsFoldAtFourteen) {
    struct Case {
        int words;
        bool showAll;
        std::size_t chips;
        std::optional<std::string> more;
    };
    // Both sides of the fold: 14 words fit with no button, while 15 show 14 chips and offer the
    // rest. The button gives the total, not the hidden number, so 24 words read "Show all 24".
    const Case cases[] = {
        {15, false, 14, "Show all 15"}, {15, true, 15, "Show fewer"}, {14, false, 14, std::nullopt},
        {24, false, 14, "Show all 24"}, {1, false, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        memory(1, 1, false, c.words);
        const Profile::Shown s = now(c.showAll);
        EXPECT_EQ(s.words.size(), c.chips) << c.words;
        EXPECT_EQ(s.words.front(), "term0");
        EXPECT_EQ(s.moreTitle, c.more) << c.words;
        EXPECT_TRUE(s.wordsShown);
    }
}

TEST_F(MemoryModel, TonesNameTheStartingRegisterOfSixAppsAtMost) {
    EXPECT_EQ(Profile::toneName(5), "Formal");
    EXPECT_EQ(Profile::toneName(3), "Neutral");
    EXPECT_EQ(Profile::toneName(1), "Casual");
    // Listed out of alphabetical order, so the expected line also proves the sorting.
    const std::vector<std::pair<std::string, int>> picks = {{"Mail", 5}, {"Slack", 1}, {"Notion", 3}, {"Teams", 5},
                                                            {"Docs", 1}, {"Zed", 3},   {"Arc", 5}};
    for (const auto& [app, tone] : picks)
        for (int i = 0; i < 3; ++i) Memory::notePickedTone(tone, app);
    // In the memory's order (by app), the seventh (Zed) left out.
    EXPECT_EQ(now().tones,
              "Arc: Formal · Docs: Casual · Mail: Formal · Notion: Neutral · Slack: Casual · Teams: Formal");
}

TEST_F(MemoryModel, FixesReadAsCapitalisedLinesWithTheirCounts) {
    // Built by hand because writeMemory has fixed tallies of 12 and 4, and a count above 999 is
    // needed to show the thousands comma.
    Memory::Store store;
    store.changeTally = {{"cut the greeting", 1200}, {"shortened it", 3}};
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // anything reads it.
    std::ofstream(file()) << Memory::encodeStore(store);
    Memory::setFileOverride(file());
    const auto fixes = now().fixes;
    // Asserted, not merely expected, because the lines below index into the list.
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_EQ(fixes[0].text, "Cut the greeting");
    EXPECT_EQ(fixes[0].count, "1,200 times");
}

TEST_F(MemoryModel, PausedLearningKeepsWhatItLearnt) {
    memory(3, 3, true);
    EXPECT_EQ(Profile::setLearning(false), "Paused. What it already knows is kept; Forget everything removes it.");
    EXPECT_FALSE(platform::Defaults::standard().boolValue("learnsFromWriting"));
    const Profile::Shown paused = now();
    EXPECT_EQ(paused.headline, "Learning is paused. Nothing new is being recorded.");
    EXPECT_EQ(paused.progressNote, "Turn it back on and it picks up where it left off.");
    EXPECT_FALSE(paused.bar.shown);
    EXPECT_TRUE(paused.learnedShown);
    EXPECT_EQ(paused.editNote, "Paused. This is what it had learned when you turned it off.");
    EXPECT_EQ(Profile::setLearning(true), "Learning again.");
    // The file has not changed since the start of the test, so the bar was hidden by the pause
    // alone.
    EXPECT_TRUE(now().bar.shown);
}

TEST_F(MemoryModel, ForgettingSaysSoOnlyWhenEverythingIsGone) {
    scrivlet::testing::LogCapture log;
    memory(3, 3, true);
    EXPECT_EQ(Profile::forget(), "Forgotten. It starts again from your next rewrite.");
    EXPECT_FALSE(now().canForget);

    // A copy kept aside that cannot be removed (a non-empty folder by that name).
    std::filesystem::create_directories(dir / "memory.json.unreadable-20260101T000000Z" / "inside");
    EXPECT_EQ(Profile::forget(), "Not all of it could be deleted. Try Forget everything again.");
    EXPECT_EQ(log.messages().back(), "learnt profile: forget everything left something on disk");
}

}  // namespace
}  // namespace scrivlet::windows
