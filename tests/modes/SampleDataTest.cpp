// The sample data the renders are posed with: the memory seed's states read back from the
// temporary store, the daily counts, and the isolation of the user's own settings and memory.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/account/Stats.h"
#include "core/foundation/Settings.h"
#include "core/memory/Memory.h"
#include "modes/DashboardSample.h"
#include "modes/MemoryRender.h"
#include "desktop/shell/Install.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/VolatileOverlay.h"
#include "platform/Paths.h"
#include "support/UserFiles.h"

namespace scrivlet::modes {
namespace {

namespace fs = std::filesystem;

using scrivlet::testing::userFiles;

std::vector<std::string> temporaryMemoryFiles() {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(platform::tempDir()))
        if (entry.path().filename().string().starts_with("scrivlet-")) out.push_back(entry.path().string());
    return out;
}

// The user's own memory holds one draft and their settings have learning switched off.
class SampleData : public ::testing::Test {
protected:
    void SetUp() override {
        platform::restoreVolatileOverlay(std::nullopt);
        Memory::setFileOverride(std::nullopt);
        fs::remove(Memory::fileURL());
        platform::Defaults::standard().setBool("learnsFromWriting", true);
        Memory::record("the user's own draft about the quarterly numbers", "Mail", "email", std::nullopt, std::nullopt,
                       3, {});
        platform::Defaults::standard().setBool("learnsFromWriting", false);
        Memory::setFileOverride(std::nullopt);  // the next reader loads the file again
    }
    void TearDown() override {
        platform::restoreVolatileOverlay(std::nullopt);
        Memory::setFileOverride(std::nullopt);
        Stats::setPreview(std::nullopt);
    }

    // The store as saved in the file, not as cached.
    static Memory::Store stored(const std::string& file) {
        Memory::setFileOverride(file);
        return Memory::snapshot();
    }
};

TEST_F(SampleData, SeedStatesAreReadBackFromTheTemporaryStore) {
    struct Case {
        std::string state;
        std::size_t journal;
        std::map<std::string, std::int64_t> tally;
        std::map<std::string, std::map<std::string, std::int64_t>> tones;
        bool profile;
        std::int64_t sinceDistil;
    };
    const std::vector<Case> cases = {
        {"written",
         8,
         {{"moved the ask up front", 4},
          {"cut the filler", 3},
          {"fixed the spelling", 2},
          {"set the output size", 2},
          {"added success criteria", 2}},
         {{"Slack", {{"2", 3}}}, {"Mail", {{"4", 3}}}},
         true,
         8},
        {"counted", 4, {}, {}, false, 4},
        {"no such state", 4, {}, {}, false, 4},
        {"fresh", 0, {}, {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        MemoryRender::TemporaryMemory memory("scrivlet-render-");
        PinnedSettings settings;
        settings.pin("learnsFromWriting", true);
        ASSERT_EQ(MemoryRender::seed(c.state), 0);
        const Memory::Store store = stored(memory.path());
        EXPECT_EQ(store.journal.size(), c.journal);
        EXPECT_EQ(store.changeTally, c.tally);
        EXPECT_EQ(store.tones, c.tones);
        EXPECT_EQ(store.sinceDistil, c.sinceDistil);
        EXPECT_EQ(store.profile == MemoryRender::sampleProfile(), c.profile);
        if (c.state == "written") {
            EXPECT_EQ(store.journal.front().draft, MemoryRender::drafts().front());
            EXPECT_EQ(store.journal.back().app, "Claude");
            EXPECT_EQ(store.journal.back().surface, std::optional<std::string>("textChat"));
        }
    }
    EXPECT_TRUE(temporaryMemoryFiles().empty());
    EXPECT_EQ(Memory::fileOverride(), std::nullopt);
}

TEST_F(SampleData, SeedingWithoutATemporaryFileRefusesAndChangesNothing) {
    PinnedSettings settings;
    settings.pin("learnsFromWriting", true);
    const auto before = userFiles();
    const Memory::Store memory = Memory::snapshot();
    ASSERT_EQ(memory.journal.size(), 1u);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MemoryRender::seed("written"), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    EXPECT_EQ(Memory::snapshot(), memory);
    EXPECT_EQ(userFiles(), before);
}

TEST_F(SampleData, DaysEndTodayOnConsecutiveDaysWithZerosKept) {
    const std::vector<long long> counts = {14, 18, 0, 0, 16, 20, 15, 17, 19, 0, 0, 22, 18, 25};
    const auto map = DashboardSample::days(counts);
    ASSERT_EQ(map.size(), 14u);
    EXPECT_EQ(map.rbegin()->first, Stats::key(platform::Clock::current().now()));
    auto parse = [](const std::string& key) {
        return std::chrono::sys_days(std::chrono::year{std::stoi(key.substr(0, 4))} /
                                     std::chrono::month{unsigned(std::stoi(key.substr(5, 2)))} /
                                     std::chrono::day{unsigned(std::stoi(key.substr(8, 2)))});
    };
    std::size_t i = 0;
    std::optional<std::chrono::sys_days> previous;
    for (const auto& [key, count] : map) {
        EXPECT_EQ(count, counts[i++]) << key;
        if (previous) { EXPECT_EQ((parse(key) - *previous).count(), 1) << key; }
        previous = parse(key);
    }
}

TEST_F(SampleData, PoseSeedsWithLearningOffAndLeavesOverlayAndUserFilesAsFound) {
    // Without an overlay, and with one already laid that holds a value and a removal.
    std::optional<platform::VolatileLayer> laid = platform::VolatileLayer{};
    laid->entries["formality"] = 5;
    laid->entries["learnsFromWriting"] = std::nullopt;
    for (const auto& before : {std::optional<platform::VolatileLayer>(), laid}) {
        SCOPED_TRACE(before ? "overlay laid" : "no overlay");
        platform::restoreVolatileOverlay(before);
        const auto files = userFiles();
        std::string file;
        {
            const auto pose = DashboardSample::pose("member");
            file = pose->memoryFile();
            EXPECT_TRUE(Settings::learns());
            EXPECT_TRUE(platform::Defaults::standard().boolValue("overview.challenges.celebrated"));
            EXPECT_EQ(Stats::current().rewrites, 486);
            EXPECT_EQ(Memory::snapshot().journal.size(), 8u);
            EXPECT_TRUE(fs::exists(file));
        }
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(platform::volatileOverlay(), before);
        EXPECT_EQ(Memory::fileOverride(), std::nullopt);
        EXPECT_NE(Stats::current().rewrites, 486);
        EXPECT_EQ(userFiles(), files);
        EXPECT_EQ(Memory::snapshot().journal.size(), 1u);
    }
}

// A sample posed inside a render ends before the render does: the login item stays held until the
// outermost pin ends, so nothing switched in between reaches the autostart entry.
TEST_F(SampleData, AnInnerPinEndingLeavesTheLoginItemHeld) {
    Install::setLaunchesAtLogin(false);
    {
        PinnedSettings outer;
        { const auto pose = DashboardSample::pose("counted"); }
        Install::setLaunchesAtLogin(true);
        EXPECT_TRUE(Install::launchesAtLogin());
        EXPECT_FALSE(fs::exists(Install::autostartEntryPath()));
    }
    EXPECT_FALSE(Install::launchesAtLogin());
    EXPECT_FALSE(fs::exists(Install::autostartEntryPath()));
}

TEST_F(SampleData, EmptyPoseReadsAsNothingWhateverTheAccountHolds) {
    const auto pose = DashboardSample::pose("empty");
    EXPECT_EQ(Stats::current(), Stats::Snapshot{});
    EXPECT_TRUE(Memory::snapshot().journal.empty());
    EXPECT_FALSE(platform::Defaults::standard().boolValue("overview.challenges.celebrated"));
}

}  // namespace
}  // namespace scrivlet::modes
