// Journalling rewrites, and the notes that follow them: instructions, undo, hand corrections.
#include <chrono>
#include <thread>

#include "core/memory/MemoryFixture.h"
#include "core/text/Unicode.h"
#include "platform/MainQueue.h"
#include "platform/fixture/FixtureQueue.h"

namespace scrivlet::testing {
namespace {

const std::string kRewrite =
    "Please review the attached publishing agreement and confirm whether the revenue share is still seventy thirty "
    "before Friday.";

TEST_F(MemoryTest, DraftsOfFewerThanTwelveCharactersAreNotKeptButStillPost) {
    recordDraft("  eleven ch \n");  // 11 characters once trimmed
    const auto s = Memory::snapshot();
    EXPECT_EQ(s, Memory::Store{});
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(std::filesystem::exists(file()));

    recordDraft("\ttwelve chars\n");
    EXPECT_EQ(Memory::snapshot().journal.size(), 1u);
    EXPECT_EQ(Memory::snapshot().journal[0].draft, "twelve chars");
    EXPECT_EQ(posted, 2);
}

TEST_F(MemoryTest, LongDraftIsKeptAsItsFirst600Characters) {
    std::string draft = "  ";
    for (int i = 0; i < 700; ++i) draft += i % 2 ? "e\u0301" : "x";  // a combining accent stays whole
    recordDraft(draft);
    const auto kept = Memory::snapshot().journal.at(0).draft;
    EXPECT_EQ(text::graphemeCount(kept), 600u);
    EXPECT_EQ(kept, std::string(text::graphemePrefix(text::trim(draft), 600)));
}

TEST_F(MemoryTest, JournalKeepsTheNewest60) {
    for (int i = 0; i < 61; ++i) recordDraft("draft number " + std::to_string(i));
    const auto journal = Memory::snapshot().journal;
    ASSERT_EQ(journal.size(), 60u);
    EXPECT_EQ(journal.front().draft, "draft number 1");
    EXPECT_EQ(journal.back().draft, "draft number 60");
    EXPECT_EQ(Memory::snapshot().sinceDistil, 61);
}

TEST_F(MemoryTest, LearningOffRecordsAndPostsNothing) {
    recordDraft("a draft that is kept");
    setLearns(false);
    const auto before = Memory::snapshot();
    const int posts = posted;
    const auto id = recordDraft("a second draft that is not kept");
    Memory::noteInstruction("shorter");
    Memory::noteUndone();
    Memory::noteCorrection(kRewrite, "Please review the agreement and confirm the share is still seventy thirty.");
    Memory::notePickedTone(5, "Mail");
    EXPECT_FALSE(id);
    EXPECT_EQ(Memory::snapshot(), before);
    EXPECT_EQ(posted, posts);
}

TEST_F(MemoryTest, ChangeNotesAreTalliedByTheirTrimmedLowerCasedText) {
    const std::vector<std::string> notes{
        "abc",                     // 3 characters: too short
        "abcd",                    // 4: tallied
        std::string(48, 'n'),      // 48: tallied
        std::string(49, 'n'),      // 49: too long
        "  Cut The Greeting \n",   // the same entry as the next
        "cut the greeting",
        "\x01note: kept your sign-off as it was",  // the program's own
    };
    recordDraft("a draft long enough to keep", "Slack", notes);
    EXPECT_EQ(Memory::snapshot().changeTally,
              (std::map<std::string, std::int64_t>{{"abcd", 1}, {std::string(48, 'n'), 1}, {"cut the greeting", 2}}));
}

TEST_F(MemoryTest, TallyPast300KeepsOnlyRepeatedNotes) {
    std::vector<std::string> notes;
    for (int i = 0; i < 299; ++i) notes.push_back("note number " + std::to_string(i));
    recordDraft("a draft long enough to keep", "Slack", notes);
    recordDraft("a draft long enough to keep", "Slack", {"note number 0", "one more note"});
    EXPECT_EQ(Memory::snapshot().changeTally.size(), 300u);
    recordDraft("a draft long enough to keep", "Slack", {"a brand new note"});
    EXPECT_EQ(Memory::snapshot().changeTally, (std::map<std::string, std::int64_t>{{"note number 0", 2}}));
}

TEST_F(MemoryTest, InstructionsJoinAndUndoKeepsTheEntry) {
    Memory::record("a rewrite to keep short", "Mail", "Email", std::nullopt, "keep it under two sentences", 5, {});
    Memory::noteUndone();
    Memory::noteInstruction("warmer");
    Memory::noteInstruction(std::string());
    Memory::noteInstruction(std::nullopt);
    const auto journal = Memory::snapshot().journal;
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_FALSE(journal[0].kept);
    EXPECT_EQ(journal[0].instruction, "keep it under two sentences; warmer");
}

TEST_F(MemoryTest, NotesWithAnIdGoToThatEntryOnly) {
    const auto first = recordDraft("the first rewrite of the day");
    const auto second = recordDraft("another rewrite in another app", "Mail");
    ASSERT_TRUE(first && second);
    Memory::noteInstruction(*first, "shorter");
    Memory::noteUndone(*first);
    Memory::noteCorrection(*first, kRewrite, "Please review the agreement and confirm the revenue share is still "
                                             "seventy thirty before Friday.");
    const auto journal = Memory::snapshot().journal;
    EXPECT_EQ(journal[0].instruction, "shorter");
    EXPECT_FALSE(journal[0].kept);
    EXPECT_EQ(journal[0].corrected, "cut attached publishing whether");
    EXPECT_EQ(journal[1], (Memory::Signal{journal[1].at, "Mail", "Chat", std::nullopt,
                                          "another rewrite in another app", std::nullopt, 1, true, std::nullopt}));
}

TEST_F(MemoryTest, NotesForAnEntryThatIsGoneChangeNothing) {
    const auto gone = recordDraft("the rewrite that gets pushed out");
    for (int i = 0; i < 60; ++i) recordDraft("a later rewrite number " + std::to_string(i));
    const auto forgotten = recordDraft("a rewrite that gets forgotten");
    Memory::forget();
    const auto afterForget = recordDraft("the rewrite after forgetting");
    for (auto id : {gone, forgotten}) {
        ASSERT_TRUE(id);
        Memory::noteInstruction(*id, "shorter");
        Memory::noteUndone(*id);
        Memory::noteCorrection(*id, kRewrite, "Please review the agreement and confirm the revenue share.");
    }
    const auto journal = Memory::snapshot().journal;
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].entry, *afterForget);
    EXPECT_TRUE(journal[0].kept);
    EXPECT_FALSE(journal[0].instruction);
    EXPECT_FALSE(journal[0].corrected);
}

TEST_F(MemoryTest, IdsStayDistinctAfterAReload) {
    const auto before = recordDraft("a rewrite from before the reload");
    reload();
    const auto after = recordDraft("a rewrite from after the reload");
    const auto journal = Memory::snapshot().journal;
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_NE(journal[0].entry, journal[1].entry);
    EXPECT_EQ(journal[1].entry, *after);
    Memory::noteUndone(*before);  // the id from before the reload no longer names an entry
    EXPECT_TRUE(Memory::snapshot().journal[0].kept);
    Memory::noteUndone(journal[0].entry);
    EXPECT_FALSE(Memory::snapshot().journal[0].kept);
}

// A rewrite's journal entry and Esc's undo on it are in the memory at once and reach the file in
// one save a little later, off the journalling thread; a change still waiting goes to its own file
// when the memory is pointed elsewhere, and at quit.
TEST_F(MemoryTest, JournalChangesAreSavedOnceOffTheJournallingThread) {
    auto queue = std::make_shared<platform::fixture::FixtureQueue>(clock);
    platform::MainQueue::install(queue);
    struct Uninstall {
        ~Uninstall() { platform::MainQueue::install(nullptr); }
    } uninstall;
    const auto id = recordDraft("a rewrite journalled and then undone");
    Memory::noteUndone(*id);
    EXPECT_FALSE(Memory::snapshot().journal.at(0).kept);
    EXPECT_FALSE(std::filesystem::exists(file())) << "the file was written on the journalling thread";

    queue->advance(platform::Seconds(Memory::kJournalSaveDelay));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(file()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    reload();
    ASSERT_EQ(Memory::snapshot().journal.size(), 1u);
    EXPECT_FALSE(Memory::snapshot().journal[0].kept);

    // Pointed at another file before its save was due: the change goes to the file it belongs to.
    recordDraft("a second rewrite, not yet saved");
    const auto other = (dir / "other.json").string();
    Memory::setFileOverride(other);
    EXPECT_TRUE(Memory::snapshot().journal.empty());
    reload();
    EXPECT_EQ(Memory::snapshot().journal.size(), 2u);

    // The quit's save, before the deferred one is due.
    recordDraft("a third rewrite, saved at quit");
    EXPECT_EQ(onDisk().find("a third rewrite"), std::string::npos);
    Memory::saveWaiting();
    EXPECT_NE(onDisk().find("a third rewrite"), std::string::npos);
}

TEST_F(MemoryTest, CorrectionOnAnEmptyJournalStillLogsAndPosts) {
    Memory::noteCorrection(kRewrite, kRewrite + " Thanks Ana.");
    EXPECT_EQ(log.messages(), std::vector<std::string>{"memory: hand edit noted \u2014 wrote Thanks Ana"});
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(MemoryTest, UnrelatedOrVerbatimCorrectionChangesLogsAndPostsNothing) {
    recordDraft("a rewrite that stays as it is");
    const int posts = posted;
    Memory::noteCorrection(kRewrite, kRewrite);
    Memory::noteCorrection(kRewrite, "different subject entirely, nothing to do with the last one at all");
    EXPECT_FALSE(Memory::snapshot().journal[0].corrected);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(posted, posts);
}

struct SummaryCase {
    std::string ours;
    std::string theirs;
    std::optional<std::string> summary;
};

TEST(MemoryCorrectionSummary, CutsAndAdditionsOfAHandEdit) {
    const SummaryCase cases[] = {
        {kRewrite, "Please review the publishing agreement and confirm the revenue share is still seventy thirty "
                   "before Friday.", "cut attached whether"},
        {kRewrite, "Review the publishing agreement and confirm the revenue share before Friday.",
         "cut Please attached whether is still seventy thirty"},
        {kRewrite, kRewrite + " Thanks Ana.", "wrote Thanks Ana"},
        {kRewrite, "Please review the deal and confirm whether the share is still seventy thirty before Friday.",
         "cut attached publishing agreement revenue; wrote deal"},
        {kRewrite, "different subject entirely, nothing to do with the last one at all", std::nullopt},
        {kRewrite, kRewrite, std::nullopt},
        // Only the order, case or punctuation changed.
        {kRewrite, "before friday: PLEASE review the attached publishing agreement, and confirm whether the revenue "
                   "share is still seventy thirty", std::nullopt},
        {"Ship it Friday.", "Ship it Monday.", std::nullopt},
        // Repeats are kept, and at most 8 words are listed.
        {"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen",
         "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen a b c d e f "
         "g h i j a",
         "wrote a b c d e f g h"},
        // Symbols are no punctuation, so "$5" stays a word of its own.
        {"Send the invoice for $5 to Ana today please", "Send the invoice for $6 to Ana today please",
         "cut $5; wrote $6"},
    };
    for (const auto& c : cases) EXPECT_EQ(Memory::correctionSummary(c.ours, c.theirs), c.summary) << c.theirs;
}

}  // namespace
}  // namespace scrivlet::testing
