#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "platform/Paths.h"
#include "platform/PlatformLog.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::platform {
namespace {

namespace fs = std::filesystem;
using scrivlet::testing::ScopedEnv;
using scrivlet::testing::TempDir;

TEST(Paths, XdgFoldersFromAbsoluteEnvironmentValuesOnly) {
    ScopedEnv home("HOME", "/home/ann");
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg/");
    ScopedEnv data("XDG_DATA_HOME", "relative/data");
    ScopedEnv state("XDG_STATE_HOME", "/st//");
    ScopedEnv runtime("XDG_RUNTIME_DIR", "run/user/1");
    ScopedEnv tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(platform::home(), "/home/ann");
    EXPECT_EQ(configHome(), "/cfg");
    EXPECT_EQ(dataHome(), "/home/ann/.local/share");  // relative value ignored
    EXPECT_EQ(stateHome(), "/st");
    EXPECT_EQ(runtimeDir(), std::nullopt);
    EXPECT_EQ(tempDir(), "/var/tmp");
}

TEST(Paths, Fallbacks) {
    ScopedEnv home("HOME", "/home/bo");
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv data("XDG_DATA_HOME", "");
    ScopedEnv state("XDG_STATE_HOME", "state");
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/7");
    ScopedEnv tmp("TMPDIR", "tmp");
    EXPECT_EQ(configHome(), "/home/bo/.config");
    EXPECT_EQ(dataHome(), "/home/bo/.local/share");
    EXPECT_EQ(stateHome(), "/home/bo/.local/state");
    EXPECT_EQ(runtimeDir(), "/run/user/7");
    EXPECT_EQ(tempDir(), "/tmp");
}

TEST(Paths, HomeWithoutHomeVariableUsesThePasswordDatabase) {
    ScopedEnv home("HOME", nullptr);
    std::string h = platform::home();
    EXPECT_FALSE(h.empty());
    EXPECT_EQ(h[0], '/');
}

TEST(Paths, WriteFileAtomically) {
    TempDir dir;
    std::string path = (dir / "f.json").string();
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    EXPECT_EQ(readFile(path, 100), "first");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(writeFileAtomically(path, std::string("sec\0nd", 6), 0644));
    EXPECT_EQ(readFile(path, 100), std::string("sec\0nd", 6));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);  // no temp left
    EXPECT_FALSE(writeFileAtomically((dir / "missing" / "f").string(), "x"));
}

TEST(Paths, ReadFileLimits) {
    TempDir dir;
    std::string path = (dir / "f").string();
    ASSERT_TRUE(writeFileAtomically(path, "12345"));
    EXPECT_EQ(readFile(path, 5), "12345");
    EXPECT_EQ(readFile(path, 4), std::nullopt);
    EXPECT_EQ(readFile((dir / "nope").string(), 10), std::nullopt);
    EXPECT_EQ(readFile(dir.path().string(), 10), std::nullopt);  // a folder
    ASSERT_TRUE(writeFileAtomically(path, ""));
    EXPECT_EQ(readFile(path, 0), "");
}

TEST(Paths, MakeFolders) {
    TempDir dir;
    std::string deep = (dir / "a" / "b" / "c").string();
    EXPECT_TRUE(makeFolders(deep, 0700));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(fs::status(dir / "a").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(makeFolders(deep, 0700));
    ASSERT_TRUE(writeFileAtomically((dir / "file").string(), "x"));
    EXPECT_FALSE(makeFolders((dir / "file").string(), 0700));
}

TEST(Paths, KeepAsideUnreadable) {
    fixture::FixtureEnvironment env;
    env.clock().setNow(WallTime(std::chrono::seconds(1797084309)));  // 2026-12-12T14:05:09Z
    EXPECT_EQ(compactUtcStamp(env.clock().now()), "20261212T140509Z");
    TempDir dir;
    std::string path = (dir / "s.json").string();
    ASSERT_TRUE(writeFileAtomically(path, "bad"));
    std::string aside = keepAsideUnreadable(path);
    EXPECT_EQ(aside, path + ".unreadable-20261212T140509Z");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(readFile(aside, 10), "bad");
    ASSERT_TRUE(writeFileAtomically(path, "worse"));
    EXPECT_EQ(keepAsideUnreadable(path), path + ".unreadable-20261212T140509Z-2");
    EXPECT_EQ(readFile(aside, 10), "bad");  // the first one was not replaced
    EXPECT_EQ(keepAsideUnreadable(path), "");  // nothing there any more
}

// A program killed before it removed its private folder leaves it; the next run removes those of
// this user's that are spent, and nothing else that only looks like one.
TEST(Paths, SpentPrivateFoldersAreRemoved) {
    namespace fs = std::filesystem;
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
    auto made = [&](const std::string& name) {
        const fs::path folder = dir / name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all);
        std::ofstream(folder / "service.sock") << "";
        return folder;
    };
    struct Case {
        const char* name;
        std::function<fs::path()> plant;
        bool spent;  // what the test's `spent` answers for it
        bool removed;
    };
    const std::vector<Case> cases = {
        {"a spent folder with its file", [&] { return made("lumeno-a1B2c3"); }, true, true},
        {"one still in use", [&] { return made("lumeno-d4E5f6"); }, false, false},
        {"another prefix's", [&] { return made("lumeno-pages-a1B2c3"); }, true, false},
        {"one open to others", [&] {
             auto f = made("lumeno-g7H8i9");
             fs::permissions(f, fs::perms::all);
             return f;
         }, true, false},
        {"a link to a folder", [&] {
             auto f = made("target-j1K2l3");
             fs::create_directory_symlink(f, dir / "lumeno-j1K2l3");
             return dir / "lumeno-j1K2l3";
         }, true, false},
    };
    if (::geteuid() == 0) {
        auto f = made("lumeno-m4N5o6");
        ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
    }
    std::vector<std::pair<const Case*, fs::path>> planted;
    for (const auto& c : cases) planted.emplace_back(&c, c.plant());
    const auto removed = platform::removeSpentPrivateFolders("lumeno", [&](const std::string& folder) {
        if (fs::path(folder).parent_path() != dir.path()) return false;  // the machine's own /tmp: not the test's
        for (const auto& [c, path] : planted)
            if (path == folder) return c->spent;
        return true;  // another account's, as root
    });
    EXPECT_EQ(removed, 1u);
    for (const auto& [c, path] : planted) EXPECT_EQ(!fs::exists(fs::symlink_status(path)), c->removed) << c->name;
    if (::geteuid() == 0) EXPECT_TRUE(fs::exists(dir / "lumeno-m4N5o6"));
}

TEST(PlatformLog, ForwardsToTheInstalledSink) {
    logLine("nobody hears this");
    std::mutex m;
    std::vector<std::string> lines;
    setLogSink([&](std::string_view l) {
        std::lock_guard lock(m);
        lines.emplace_back(l);
    });
    logLine("one");
    std::thread([] { logLine("two"); }).join();
    setLogSink(nullptr);
    logLine("three");
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}

}  // namespace
}  // namespace scrivlet::platform
