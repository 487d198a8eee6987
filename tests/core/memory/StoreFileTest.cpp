// The memory file: its format, the lazy load, the atomic save, and what happens to a file that
// cannot be read or decoded.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "core/memory/MemoryFixture.h"
#include "tools/cases/LinkCases.h"
#include "core/text/Dates.h"
#include "platform/Paths.h"
#include "support/Fingerprint.h"
#include "support/FullDisk.h"
#include "support/Unprivileged.h"

namespace scrivlet::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kGoldenPath = (fs::path(__FILE__).parent_path() / "data" / "small-memory.json").string();

// A small memory made through the operations, at the fixture clock's fixed time.
void makeSmallMemory() {
    Memory::record("hey can you push the kelp build today, QA is blocked", "Slack", "Chat", std::nullopt,
                   "shorter", 1, {"Cut the greeting", "\x01note: kept your sign-off"});
    Memory::record("Please send the Lisbon figures before Friday", "Mail", "Email", "textChat", std::nullopt, 5,
                   {"cut the greeting"});
    Memory::noteUndone();
    Memory::noteCorrection("Please send the Lisbon figures to me before Friday.",
                           "Please send the Lisbon figures to me by Friday.");
    Memory::notePickedTone(5, "Mail");
    Memory::seed({"no exclamation marks"}, {{"Email", "keeps it formal"}});
}

std::vector<fs::path> keptAside(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with("memory.json.unreadable-")) out.push_back(e.path());
    return out;
}

bool logged(const LogCapture& log, const std::string& line) {
    const auto lines = log.messages();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(MemoryTest, SmallMemoryMatchesTheGoldenFile) {
    makeSmallMemory();
    EXPECT_EQ(onDisk(), read(kGoldenPath));
}

TEST_F(MemoryTest, CanonicalFileRoundTripsByteForByte) {
    const std::string golden = read(kGoldenPath);
    ASSERT_FALSE(golden.empty());
    write(file(), golden);
    reload();
    Memory::seed({}, {});  // saves, changing nothing
    EXPECT_EQ(onDisk(), golden);
    EXPECT_EQ(Memory::encodeStore(*Memory::decodeStore(golden)), golden);
}

TEST_F(MemoryTest, FullStoreRoundTripsThroughItsFile) {
    Memory::Store s;
    s.profile = {"Short and direct \u2014 rarely formal.", {"opens with \u201Chey\u201D"}, {{"imageGen", "lists sizes"}},
                 {"kelp", "QA"}, {"no emoji"}, text::parseIso8601("2026-03-14T09:26:53Z"), 30};
    for (int i = 0; i < 60; ++i) {
        Memory::Signal e;
        e.at = *text::parseIso8601("2026-03-14T09:26:53Z") + std::chrono::minutes(i);
        e.app = i % 2 ? "Slack" : "Mail";
        e.mode = "Chat";
        if (i % 3 == 0) e.surface = "";
        e.draft = std::string(i, 'x') + " caf\u00E9 \"quoted\"\n\ttabbed \\ / \U0001F389";
        if (i % 5 == 0) e.instruction = "shorter; warmer";
        e.formality = 1 + 2 * (i % 3);
        e.kept = i % 4 != 0;
        if (i % 7 == 0) e.corrected = "cut Please";
        s.journal.push_back(e);
    }
    s.habits.observe("Hi Ana,\nwe don't ship the QA build \U0001F389\nThanks!");
    s.sinceDistil = 7;
    s.tones = {{"Mail", {{"5", 3}, {"2", 1}}}, {"Slack", {{"1", 4}}}};
    s.hasRevealed = true;
    s.changeTally = {{"cut the greeting", 3}};
    const std::string bytes = Memory::encodeStore(s);
    write(file(), bytes);
    reload();
    EXPECT_EQ(Memory::snapshot(), s);
    Memory::seed({}, {});
    EXPECT_EQ(onDisk(), bytes);
}

TEST_F(MemoryTest, AbsentOptionalMembersAreNotWritten) {
    recordDraft("a draft long enough to keep");
    Memory::saveWaiting();  // the change's save, not waiting for its delay
    const auto j = json::parse(onDisk());
    for (const char* key : {"surface", "instruction", "corrected"}) EXPECT_FALSE(j["journal"][0].contains(key)) << key;
    EXPECT_FALSE(j["profile"].contains("updated"));
    EXPECT_EQ(onDisk().find("null"), std::string::npos);
}

TEST_F(MemoryTest, UnknownKeysAreReadAndDroppedAtTheNextSave) {
    auto j = json::parse(read(kGoldenPath));
    j["future"] = {{"anything", 1}};
    j["profile"]["tone"] = "unknown member";
    j["journal"][0]["extra"] = true;
    write(file(), j.dump());
    reload();
    EXPECT_EQ(Memory::snapshot().journal.size(), 2u);
    Memory::seed({}, {});
    EXPECT_EQ(onDisk(), read(kGoldenPath));
}

TEST_F(MemoryTest, OlderProfileWithoutObservationsLoads) {
    auto j = json::parse(read(kGoldenPath));
    j["profile"] = {{"voice", "Writes in short sentences."}, {"vocabulary", {"kelp"}}, {"preferences", json::array()},
                    {"perSurface", json::object()}, {"samplesSeen", 42}};
    write(file(), j.dump());
    reload();
    const auto p = Memory::snapshot().profile;
    EXPECT_EQ(p.voice, "Writes in short sentences.");
    EXPECT_EQ(p.vocabulary, std::vector<std::string>{"kelp"});
    EXPECT_EQ(p.samplesSeen, 42);
    EXPECT_TRUE(p.observations.empty());
    EXPECT_FALSE(p.updated);
}

TEST_F(MemoryTest, NullProfileMembersTakeTheirDefaults) {
    auto j = json::parse(read(kGoldenPath));
    j["profile"]["voice"] = nullptr;
    j["profile"]["samplesSeen"] = nullptr;
    j["journal"][0]["instruction"] = nullptr;
    write(file(), j.dump());
    reload();
    const auto s = Memory::snapshot();
    EXPECT_EQ(s.profile.voice, "");
    EXPECT_EQ(s.profile.samplesSeen, 0);
    EXPECT_FALSE(s.journal[0].instruction);
}

// Each edit makes the golden file undecodable.
struct Breakage {
    std::string name;
    std::function<void(json&)> edit;
};

std::vector<Breakage> breakages() {
    std::vector<Breakage> out;
    for (const char* key :
         {"profile", "journal", "habits", "sinceDistil", "tones", "hasRevealed", "unseenUpdate", "changeTally"}) {
        out.push_back({std::string("missing_") + key, [key](json& j) { j.erase(key); }});
        out.push_back({std::string("null_") + key, [key](json& j) { j[key] = nullptr; }});
    }
    out.push_back({"entryWithoutKept", [](json& j) { j["journal"][0].erase("kept"); }});
    out.push_back({"entryKeptAsText", [](json& j) { j["journal"][0]["kept"] = "true"; }});
    out.push_back({"fractionalDate", [](json& j) { j["journal"][0]["at"] = "2026-01-01T00:00:00.5Z"; }});
    out.push_back({"numericDate", [](json& j) { j["journal"][0]["at"] = 789000000; }});
    out.push_back({"dateWithoutZone", [](json& j) { j["journal"][0]["at"] = "2026-01-01T00:00:00"; }});
    out.push_back({"habitsWithoutWordCount", [](json& j) { j["habits"].erase("wordCount"); }});
    out.push_back({"voiceAsNumber", [](json& j) { j["profile"]["voice"] = 3; }});
    out.push_back({"vocabularyOfNumbers", [](json& j) { j["profile"]["vocabulary"] = {1, 2}; }});
    out.push_back({"toneCountAsText", [](json& j) { j["tones"]["Mail"]["5"] = "1"; }});
    out.push_back({"formalityFraction", [](json& j) { j["journal"][0]["formality"] = 1.5; }});
    return out;
}

TEST_F(MemoryTest, FileThatDoesNotDecodeIsKeptAsideBeforeItIsReplaced) {
    const json golden = json::parse(read(kGoldenPath));
    for (const auto& b : breakages()) {
        SCOPED_TRACE(b.name);
        for (const auto& p : keptAside(dir.path())) fs::remove(p);
        json j = golden;
        b.edit(j);
        const std::string broken = j.dump();
        write(file(), broken);
        reload();
        EXPECT_EQ(Memory::snapshot(), Memory::Store{});
        EXPECT_TRUE(logged(log, "memory: unreadable store, starting fresh"));
        EXPECT_EQ(onDisk(), broken);  // reading alone changes nothing

        recordDraft("the next change after it");
        Memory::saveWaiting();  // the change's save, not waiting for its delay
        const auto aside = keptAside(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read(aside[0]), broken);
        EXPECT_EQ(Memory::decodeStore(onDisk())->journal.size(), 1u);
    }
}

TEST_F(MemoryTest, NonJsonFileIsKeptAsideToo) {
    for (const std::string& broken : {std::string("{\"profile\":"), std::string("[]"), std::string("\xff\xfe{}")}) {
        for (const auto& p : keptAside(dir.path())) fs::remove(p);
        write(file(), broken);
        reload();
        recordDraft("the next change after it");
        Memory::saveWaiting();  // the change's save, not waiting for its delay
        const auto aside = keptAside(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read(aside[0]), broken);
    }
    EXPECT_TRUE(logged(log, "memory: kept the unreadable store aside as " + keptAside(dir.path())[0].filename().string()));
}

TEST_F(MemoryTest, FileThatCannotBeReadIsNeverSavedOver) {
    // A pipe in the file's place opens but cannot be read as a store (and must not hang the load).
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    reload();
    recordDraft("a change that would have replaced it");
    Memory::saveWaiting();  // the change's save, not waiting for its delay
    EXPECT_EQ(Memory::snapshot().journal.size(), 1u);  // the running process keeps what it learnt
    struct stat st{};
    ASSERT_EQ(::lstat(file().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(keptAside(dir.path()).empty());
}

// A rewrite journalled while the disk has no room stays waiting, and the file takes it once there
// is room: it is not kept only for as long as this run lasts.
TEST_F(MemoryTest, AnEntryADiskWithoutRoomRefusedIsSavedOnceThereIsRoom) {
    const std::string draft = "a change the full disk could not take";
    {
        FullDisk full;
        recordDraft(draft);
        Memory::saveWaiting();
    }
    EXPECT_EQ(onDisk().find(draft), std::string::npos);
    EXPECT_EQ(Memory::snapshot().journal.size(), 1u);
    Memory::saveWaiting();  // the retry the failed save asked for, not waiting for its delay
    EXPECT_NE(onDisk().find(draft), std::string::npos) << onDisk();
}

TEST_F(MemoryTest, HostileFilesAreKeptAsideOrLeftAloneNeverLost) {
    struct Hostile {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool keptAside;  // read but not decoded; else it cannot be read and stays where it is
    };
    const Hostile table[] = {
        {"truncated", [](const fs::path& p) { write(p, read(kGoldenPath).substr(0, 200)); }, true},
        {"wrong type", [](const fs::path& p) { write(p, R"({"profile": [], "journal": {}})"); }, true},
        {"not UTF-8", [](const fs::path& p) { write(p, "\xff\xfe{\"journal\": []}"); }, true},
        {"100 MB", [](const fs::path& p) { write(p, ""); fs::resize_file(p, 100u << 20); }, true},
        {"100,000 levels deep",
         [](const fs::path& p) { write(p, R"({"x": )" + std::string(100000, '[') + std::string(100000, ']') + "}"); },
         true},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
    };
    for (const auto& hostile : table) {
        SCOPED_TRACE(hostile.name);
        for (const auto& p : keptAside(dir.path())) fs::remove(p);
        fs::remove_all(file());
        hostile.make(file());
        const std::string before = fingerprint(file());
        reload();
        EXPECT_EQ(Memory::snapshot(), Memory::Store{});
        recordDraft("the next change after it");
        Memory::saveWaiting();  // the change's save, not waiting for its delay
        EXPECT_EQ(Memory::snapshot().journal.size(), 1u);  // the run goes on with what it learns
        const auto aside = keptAside(dir.path());
        if (hostile.keptAside) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(fingerprint(aside[0]), before);
            EXPECT_EQ(Memory::decodeStore(onDisk())->journal.size(), 1u);
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(fingerprint(file()), before);
        }
    }
}

// As root these run as the user nobody (permissions do not bind the super-user).
TEST_F(MemoryTest, FilesWithoutPermissionsAreNeverSavedOver) {
    SCRIVLET_RUN_WITHOUT_PRIVILEGES([&] {
        const std::string golden = read(kGoldenPath);
        {
            SCOPED_TRACE("no read permission");
            write(file(), golden);
            fs::permissions(file(), fs::perms::none);
            reload();
            recordDraft("a change that would have replaced it");
            Memory::saveWaiting();  // the change's save, not waiting for its delay
            fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(onDisk(), golden);
            EXPECT_TRUE(keptAside(dir.path()).empty());
        }
        {
            SCOPED_TRACE("no write permission on the folder");
            write(file(), golden);
            fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
            reload();
            const auto before = Memory::snapshot().journal.size();
            recordDraft("a change that cannot be saved");
            Memory::saveWaiting();  // the change's save, not waiting for its delay
            EXPECT_EQ(Memory::snapshot().journal.size(), before + 1);
            fs::permissions(dir.path(), fs::perms::owner_all);
            EXPECT_EQ(onDisk(), golden);
        }
    });
}

TEST_F(MemoryTest, MissingFolderIsCreatedByTheFirstChange) {
    const auto deep = dir / "not" / "yet" / "memory.json";
    Memory::setFileOverride(deep.string());
    EXPECT_EQ(Memory::snapshot(), Memory::Store{});
    EXPECT_FALSE(fs::exists(deep));
    recordDraft("the first change creates it");
    Memory::saveWaiting();  // the change's save, not waiting for its delay
    EXPECT_EQ(Memory::decodeStore(read(deep))->journal.size(), 1u);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(MemoryTest, WithoutOverrideTheFileIsInTheDataFolder) {
    Memory::setFileOverride(std::nullopt);
    EXPECT_EQ(Memory::fileURL(), platform::dataHome() + "/Scrivlet/memory.json");
    recordDraft("written to the user's own file");
    reload();
    EXPECT_TRUE(Memory::snapshot().journal.empty());
    Memory::setFileOverride(std::nullopt);
    EXPECT_EQ(Memory::snapshot().journal.size(), 1u);
    fs::remove_all(platform::dataHome() + "/Scrivlet");
}

TEST_F(MemoryTest, ReadingTheFileFiltersAddressesFromTheVocabulary) {
    auto j = json::parse(read(kGoldenPath));
    j["profile"]["vocabulary"] = {"kelp", "ana@example.com", "https://example.com/docs", "#launch", "example.com"};
    write(file(), j.dump());
    reload();
    EXPECT_EQ(Memory::snapshot().profile.vocabulary, (std::vector<std::string>{"kelp", "example.com"}));
}

TEST(MemoryVocabulary, AddressFilterDropsAddressesAndKeeps24Untrimmed) {
    EXPECT_EQ(Memory::vocabularyWithoutAddresses({"a@b.co", "https://x.io/a", " #tag", "x.io", " spaced ", "\t", ""}),
              (std::vector<std::string>{"x.io", " spaced "}));
    std::vector<std::string> thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back("term" + std::to_string(i));
    const auto kept = Memory::vocabularyWithoutAddresses(thirty);
    EXPECT_EQ(kept, std::vector<std::string>(thirty.begin(), thirty.begin() + 24));
    for (const auto& row : cases::kVocabularyCases)
        EXPECT_EQ(Memory::vocabularyWithoutAddresses(row.terms), row.kept) << row.name;
}

}  // namespace
}  // namespace scrivlet::testing
