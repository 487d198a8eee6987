// FileDefaultsStore: the file format, kept-aside files, refused suite names, and the
// cross-process tests (a second process is tests/helpers/defaults_tool, run with posix_spawn).
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/Defaults.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"
#include "platform/PlatformLog.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"
#include "support/Fingerprint.h"
#include "support/FullDisk.h"
#include "support/Unprivileged.h"

extern char** environ;

namespace scrivlet::platform {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;
using testing::fingerprint;
using testing::FullDisk;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Collects platform log lines for the life of the object.
struct LogCapture {
    std::mutex mutex;
    std::vector<std::string> lines;
    LogCapture() {
        setLogSink([this](std::string_view l) {
            std::lock_guard lock(mutex);
            lines.emplace_back(l);
        });
    }
    ~LogCapture() { setLogSink(nullptr); }
    std::string all() {
        std::lock_guard lock(mutex);
        std::string s;
        for (auto& l : lines) s += l + "\n";
        return s;
    }
};

class FileDefaultsStoreTest : public ::testing::Test {
protected:
    testing::TempDir tmp;
    fs::path folder = tmp / "Lumeno";
    std::shared_ptr<FileDefaultsStore> store = std::make_shared<FileDefaultsStore>(folder.string());
    const std::string suite = "io.harborkit.scrivlet";
    fs::path file() const { return folder / (suite + ".json"); }
};

TEST_F(FileDefaultsStoreTest, WritesOneJsonFilePerSuiteInAPrivateFolder) {
    EXPECT_FALSE(fs::exists(folder));  // nothing is made by reading
    EXPECT_EQ(store->read(suite, "a"), std::nullopt);
    EXPECT_TRUE(store->keys(suite).empty());
    EXPECT_FALSE(fs::exists(folder));

    store->write(suite, "a", 1);
    store->write(suite, "b", "two");
    store->write("other.suite", "c", true);
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    json onDisk = json::parse(slurp(file()));
    EXPECT_EQ(onDisk, (json{{"a", 1}, {"b", "two"}}));
    EXPECT_EQ(json::parse(slurp(folder / "other.suite.json")), (json{{"c", true}}));
    // No temporary files are left behind; the lock files stay.
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"io.harborkit.scrivlet.json", "io.harborkit.scrivlet.lock",
                                                          "other.suite.json", "other.suite.lock"}));

    EXPECT_EQ(store->read(suite, "a"), json(1));
    EXPECT_EQ(store->keys(suite), (std::vector<std::string>{"a", "b"}));
    store->remove(suite, "a");
    EXPECT_EQ(json::parse(slurp(file())), (json{{"b", "two"}}));
}

TEST_F(FileDefaultsStoreTest, SeesChangesMadeBehindItsBack) {
    store->write(suite, "a", 1);
    EXPECT_EQ(store->read(suite, "a"), json(1));  // now cached
    // Another writer (same size, so only inode/mtime tell): replace the file atomically.
    ASSERT_TRUE(writeFileAtomically(file().string(), R"({"a": 2})"));
    EXPECT_EQ(store->read(suite, "a"), json(2));
    // A second store instance in this process sees the first one's writes too.
    FileDefaultsStore other(folder.string());
    store->write(suite, "a", 3);
    EXPECT_EQ(other.read(suite, "a"), json(3));
    other.write(suite, "b", 4);
    EXPECT_EQ(store->read(suite, "b"), json(4));
    EXPECT_EQ(store->read(suite, "a"), json(3));  // kept: the write read the file first
    fs::remove(file());
    EXPECT_EQ(store->read(suite, "a"), std::nullopt);
}

// Reads that settle on the file answer from memory until the folder changes: each kind of change
// made behind the store's back after settled reads is still seen by the next read.
TEST_F(FileDefaultsStoreTest, SettledReadsStillSeeEveryChangeBehindTheirBack) {
    const auto overwrite = [&](const char* text) {
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << text;
    };
    struct Change {
        const char* name;
        std::function<void()> make;
        std::optional<json> a;
    };
    const std::vector<Change> changes{
        {"written in place, same size", [&] { overwrite(R"({"a": 5})"); }, json(5)},
        {"replaced by a rename", [&] { ASSERT_TRUE(writeFileAtomically(file().string(), R"({"a": 6})")); }, json(6)},
        {"removed", [&] { fs::remove(file()); }, std::nullopt},
        {"made again", [&] { overwrite(R"({"a": 7})"); }, json(7)},
        {"folder removed and made again",
         [&] {
             fs::remove_all(folder);
             fs::create_directories(folder);
             overwrite(R"({"a": 8})");
         },
         json(8)},
        {"written after the folder came back", [&] { overwrite(R"({"a": 9})"); }, json(9)},
    };
    store->write(suite, "a", 1);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        for (int k = 0; k < 3; ++k) store->read(suite, "a");
        change.make();
        EXPECT_EQ(store->read(suite, "a"), change.a);
        EXPECT_EQ(store->read(suite, "a"), change.a);
    }
}

TEST_F(FileDefaultsStoreTest, BinaryDataRoundTripsThroughTheFileAsBase64) {
    std::string bytes("\0\1\2\xff\xfe hello", 11);
    Defaults d(store, suite);
    d.setData("blob", bytes);
    d.setData("empty", "");
    d.set("nested", json{{"list", json::array({json::binary({1, 2, 3}), "x"})}});
    json onDisk = json::parse(slurp(file()));
    EXPECT_EQ(onDisk["blob"], (json{{"$data", "AAEC//4gaGVsbG8="}}));
    EXPECT_EQ(onDisk["empty"], (json{{"$data", ""}}));
    EXPECT_EQ(onDisk["nested"]["list"][0], (json{{"$data", "AQID"}}));

    FileDefaultsStore fresh(folder.string());
    Defaults again(std::shared_ptr<DefaultsStore>(&fresh, [](DefaultsStore*) {}), suite);
    EXPECT_EQ(again.data("blob"), bytes);
    EXPECT_EQ(again.data("empty"), "");
    auto nested = again.object("nested");
    ASSERT_TRUE(nested);
    EXPECT_TRUE((*nested)["list"][0].is_binary());
    EXPECT_EQ((*nested)["list"][1], "x");
    // Every length modulo 3 decodes back.
    for (std::size_t n = 0; n < 8; ++n) {
        std::string b(n, '\x7f');
        d.setData("n", b);
        EXPECT_EQ(FileDefaultsStore(folder.string()).read(suite, "n"),
                  json::binary(std::vector<std::uint8_t>(b.begin(), b.end())));
    }
    // Something that only looks like data stays what it is.
    d.set("fake", json{{"$data", "not base64!"}});
    EXPECT_EQ(fresh.read(suite, "fake"), (json{{"$data", "not base64!"}}));
}

TEST_F(FileDefaultsStoreTest, UnreadableFileIsKeptAsideBeforeTheFirstWrite) {
    fixture::FixtureEnvironment env;  // fixes the time in the kept-aside name
    env.clock().setNow(WallTime(std::chrono::seconds(1797084309)));  // 2026-12-12T14:05:09Z
    LogCapture log;
    fs::create_directories(folder);
    spit(file(), "{ this is not json");
    EXPECT_EQ(store->read(suite, "a"), std::nullopt);  // reads give nothing, never throw
    EXPECT_TRUE(store->keys(suite).empty());
    store->remove(suite, "a");  // nothing to change: the file stays where it is
    EXPECT_EQ(slurp(file()), "{ this is not json");
    EXPECT_EQ(log.all(), "");

    store->write(suite, "a", 1);
    const fs::path aside = folder / (suite + ".json.unreadable-20261212T140509Z");
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(slurp(aside), "{ this is not json");
    EXPECT_EQ(json::parse(slurp(file())), (json{{"a", 1}}));
    EXPECT_NE(log.all().find(aside.string()), std::string::npos) << log.all();

    // A second bad file in the same second gets its own name.
    spit(file(), "[1, 2, 3]");  // JSON, but not an object
    EXPECT_EQ(store->read(suite, "a"), std::nullopt);
    store->write(suite, "b", 2);
    EXPECT_EQ(slurp(folder / (suite + ".json.unreadable-20261212T140509Z-2")), "[1, 2, 3]");
    EXPECT_EQ(json::parse(slurp(file())), (json{{"b", 2}}));
}

TEST_F(FileDefaultsStoreTest, OversizedFileIsUnreadable) {
    fs::create_directories(folder);
    std::string big = R"({"a": ")" + std::string(FileDefaultsStore::kMaxFileBytes, 'x') + R"("})";
    spit(file(), big);
    EXPECT_EQ(store->read(suite, "a"), std::nullopt);
    LogCapture log;
    store->write(suite, "b", 1);
    EXPECT_EQ(json::parse(slurp(file())), (json{{"b", 1}}));
    bool keptAside = false;
    for (auto& name : filesIn(folder)) keptAside |= name.find(".json.unreadable-") != std::string::npos;
    EXPECT_TRUE(keptAside);
    EXPECT_NE(log.all().find("kept it aside"), std::string::npos);
}

TEST_F(FileDefaultsStoreTest, InvalidUtf8IsReplacedNotThrown) {
    store->write(suite, "s", std::string("bad \xff\xfe text"));
    auto v = FileDefaultsStore(folder.string()).read(suite, "s");
    ASSERT_TRUE(v && v->is_string());
    EXPECT_EQ(v->get<std::string>().substr(0, 4), "bad ");
}

TEST_F(FileDefaultsStoreTest, RefusesSuiteNamesThatAreNotPlainFileNames) {
    for (const std::string& bad :
         std::vector<std::string>{"", ".hidden", "../escape", "a/b", "/abs", std::string("nul\0x", 5)}) {
        store->write(bad, "k", 1);
        store->update(bad, "k", [](auto) { return json(2); });
        EXPECT_EQ(store->read(bad, "k"), std::nullopt) << bad;
        EXPECT_TRUE(store->keys(bad).empty());
        store->removeSuite(bad);
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(tmp / "escape.json"));
}

TEST_F(FileDefaultsStoreTest, RemoveSuiteDeletesTheFile) {
    store->write(suite, "a", 1);
    store->write("other", "a", 1);
    store->removeSuite(suite);
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(store->read(suite, "a"), std::nullopt);
    EXPECT_TRUE(fs::exists(folder / "other.json"));
    store->removeSuite("never.written");  // nothing to do, no error
}

TEST_F(FileDefaultsStoreTest, UpdateRemovesWhenTheChangeAnswersNone) {
    store->update(suite, "n", [](std::optional<json> v) {
        EXPECT_FALSE(v);
        return json(1);
    });
    store->update(suite, "n", [](std::optional<json> v) {
        EXPECT_EQ(v, json(1));
        return std::optional<json>();
    });
    EXPECT_EQ(store->read(suite, "n"), std::nullopt);
}

TEST_F(FileDefaultsStoreTest, ConcurrentUpdatesFromThreadsLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Half the threads share the store, half have their own (separate caches and locks).
            FileDefaultsStore own(folder.string());
            DefaultsStore& s = t % 2 ? static_cast<DefaultsStore&>(own) : *store;
            for (int i = 0; i < 25; ++i)
                s.update(suite, "count", [](std::optional<json> v) {
                    return json((v ? v->get<int>() : 0) + 1);
                });
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(store->read(suite, "count"), json(100));
}

// ---- reads beside a save in flight ----

// Holds every save of `store` just before it replaces the file, until released.
class HeldSaves {
public:
    explicit HeldSaves(FileDefaultsStore& store) : store_(store) {
        store_.setBeforeSaveForTesting([this](const std::string&) {
            held_.set_value();
            release_.wait();
        });
    }
    ~HeldSaves() {
        release();
        store_.setBeforeSaveForTesting(nullptr);
    }
    void waitUntilHeld() { held_.get_future().wait(); }
    void release() {
        if (!released_) released_ = true, let_.set_value();
    }

private:
    FileDefaultsStore& store_;
    std::promise<void> held_;
    std::promise<void> let_;
    std::shared_future<void> release_ = let_.get_future().share();
    bool released_ = false;
};

// Runs `read` on another thread and answers what it got. The read must not wait for the held save:
// if it has not answered after a minute, the save is let go so the test ends (and fails).
template <class Read>
auto readBesideHeldSave(HeldSaves& held, Read read) {
    auto answer = std::async(std::launch::async, read);
    const bool prompt = answer.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    if (!prompt) held.release();
    EXPECT_TRUE(prompt) << "the read waited for the save's file work";
    return answer.get();
}

TEST_F(FileDefaultsStoreTest, ReadsAnswerFromASaveInFlightWithoutWaitingForIt) {
    // A save that lands, and one whose file work fails (the folder goes away under it): either way,
    // reads during the save answer the new value at once, and so do reads after it.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the save fails" : "the save lands");
        fs::remove_all(folder);
        LogCapture log;
        store = std::make_shared<FileDefaultsStore>(folder.string());
        store->write(suite, "model", "claude-sonnet-5");
        store->write("other.suite", "kept", true);
        EXPECT_EQ(store->read(suite, "model"), json("claude-sonnet-5"));  // now cached

        std::optional<HeldSaves> held(std::in_place, *store);
        std::thread saver([&] { store->write(suite, "formality", 5); });
        held->waitUntilHeld();
        const auto [formality, model, keys, other] = readBesideHeldSave(*held, [&] {
            return std::make_tuple(store->read(suite, "formality"), store->read(suite, "model"),
                                   store->keys(suite), store->read("other.suite", "kept"));
        });
        EXPECT_EQ(formality, json(5));
        EXPECT_EQ(model, json("claude-sonnet-5"));
        EXPECT_EQ(keys, (std::vector<std::string>{"formality", "model"}));
        EXPECT_EQ(other, json(true));
        // Not on disk yet: a store with no share in the save still reads the old file.
        EXPECT_EQ(FileDefaultsStore(folder.string()).read(suite, "formality"), std::nullopt);
        if (fails) fs::remove_all(folder);
        held->release();
        saver.join();
        held.reset();

        EXPECT_EQ(store->read(suite, "formality"), json(5));
        EXPECT_EQ(store->read(suite, "model"), json("claude-sonnet-5"));
        if (fails) {
            EXPECT_NE(log.all().find("kept in memory and saved as soon as the file can be written"), std::string::npos)
                << log.all();
            store->write(suite, "formality", 6);  // the next change saves what waited, folder and all
            EXPECT_EQ(store->read(suite, "formality"), json(6));
            EXPECT_EQ(json::parse(slurp(file())), (json{{"formality", 6}}));
        } else {
            EXPECT_EQ(json::parse(slurp(file())), (json{{"formality", 5}, {"model", "claude-sonnet-5"}}));
            EXPECT_EQ(log.all(), "");
        }
    }
}

TEST_F(FileDefaultsStoreTest, ReadsNeverGoBackWhileAnotherThreadSaves) {
    // Each save hands its value from "in flight" to the cache: a read in between must not fall back
    // to an older value.
    constexpr int last = 100;
    std::thread saver([&] {
        for (int n = 1; n <= last; ++n) store->write(suite, "n", n);
    });
    int seen = 0;
    while (seen < last) {
        const auto v = store->read(suite, "n");
        const int now = v ? v->get<int>() : 0;
        EXPECT_GE(now, seen);
        if (now < seen) break;
        seen = now;
    }
    saver.join();
}

TEST_F(FileDefaultsStoreTest, DefaultFolderFollowsXdgConfigHome) {
    testing::ScopedEnv env("XDG_CONFIG_HOME", "/some/where");
    EXPECT_EQ(FileDefaultsStore::defaultFolder(), "/some/where/Lumeno");
    testing::ScopedEnv rel("XDG_CONFIG_HOME", "relative/path");
    testing::ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(FileDefaultsStore::defaultFolder(), "/home/someone/.config/Lumeno");
}


// ---- hostile files at the suite's path ----

// What the store does with a file it finds: `keptAside` files are read but do not decode, and
// go aside before the first write replaces them; the others cannot be read at all, are left
// exactly where they are, and the settings live in memory for the run.
struct HostileFile {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool keptAside;
};

std::string deepNesting(std::size_t levels) {
    return R"({"x": )" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

std::vector<HostileFile> hostileFiles() {
    return {
        {"truncated", [](const fs::path& p) { spit(p, R"({"model": "claude-son)"); }, true},
        {"wrong type", [](const fs::path& p) { spit(p, R"(["model", 3])"); }, true},
        {"not UTF-8", [](const fs::path& p) { spit(p, "{\"model\": \"\xff\xfe\"}"); }, true},
        {"100 MB", [](const fs::path& p) {
             const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_EQ(::ftruncate(fd, 100 << 20), 0);
             ::close(fd);
         }, true},
        {"100,000 levels deep", [](const fs::path& p) { spit(p, deepNesting(100000)); }, true},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
    };
}

TEST_F(FileDefaultsStoreTest, HostileFilesAreReadSafelyAndNeverLost) {
    fixture::FixtureEnvironment env;
    env.clock().setNow(WallTime(std::chrono::seconds(1797084309)));  // 2026-12-12T14:05:09Z
    for (const auto& hostile : hostileFiles()) {
        SCOPED_TRACE(hostile.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        hostile.make(file());
        const std::string before = fingerprint(file());
        LogCapture log;
        FileDefaultsStore fresh(folder.string());  // as a new start would
        EXPECT_EQ(fresh.read(suite, "model"), std::nullopt);
        fresh.write(suite, "model", "claude-opus-5");
        EXPECT_EQ(fresh.read(suite, "model"), json("claude-opus-5"));  // the run goes on with it
        const fs::path aside = folder / (suite + ".json.unreadable-20261212T140509Z");
        if (hostile.keptAside) {
            EXPECT_EQ(fingerprint(aside), before);
            EXPECT_EQ(json::parse(slurp(file())), (json{{"model", "claude-opus-5"}}));
            EXPECT_NE(log.all().find("kept it aside"), std::string::npos) << log.all();
        } else {
            EXPECT_EQ(fingerprint(file()), before);
            EXPECT_FALSE(fs::exists(aside));
            EXPECT_NE(log.all().find("kept in memory for this run"), std::string::npos) << log.all();
            // Nothing written later in the run goes to the file either.
            fresh.remove(suite, "model");
            EXPECT_EQ(fresh.read(suite, "model"), std::nullopt);
            EXPECT_EQ(fingerprint(file()), before);
        }
    }
}

// A change the disk has no room for is not lost and not passed over in silence: the run goes on
// with it, the reason is there for the tray and the window that made the change, and it is saved
// once the disk has room (at the next change, or a retry), beside what another process saved
// meanwhile.
TEST_F(FileDefaultsStoreTest, AChangeOnAFullDiskIsSaidAndSavedOnceThereIsRoom) {
    struct Case {
        const char* name;
        std::function<void(FileDefaultsStore&)> again;
        json expected;
    };
    const std::vector<Case> cases = {
        {"the next change", [&](FileDefaultsStore& s) { s.write(suite, "formality", 3); },
         json{{"showPill", false}, {"model", "other"}, {"formality", 3}}},
        {"a retry", [](FileDefaultsStore& s) { EXPECT_TRUE(s.retrySaving()); },
         json{{"showPill", false}, {"model", "other"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        store = std::make_shared<FileDefaultsStore>(folder.string());
        store->write(suite, "showPill", true);
        int notices = 0;
        auto observer = NotificationCenter::standard().observe(kSettingsSaveChanged, Delivery::postingThread,
                                                               [&](const Notification&) { ++notices; });
        {
            FullDisk full;
            store->write(suite, "showPill", false);
            store->retrySaving();  // still full: still waiting, said once
        }
        EXPECT_EQ(store->read(suite, "showPill"), json(false));
        EXPECT_EQ(json::parse(slurp(file())), (json{{"showPill", true}}));
        ASSERT_TRUE(unsavedSettings());
        EXPECT_NE(unsavedSettings()->find("cannot be written ("), std::string::npos) << *unsavedSettings();
        EXPECT_EQ(notices, 1);
        FileDefaultsStore(folder.string()).write(suite, "model", "other");
        c.again(*store);
        EXPECT_EQ(json::parse(slurp(file())), c.expected);
        EXPECT_EQ(unsavedSettings(), std::nullopt);
        EXPECT_EQ(notices, 2);
    }
}

// A suite's lock held by someone who does not let go (here this process, through a descriptor of
// its own, as a lock file shared by mistake would be) delays a write only to a deadline: the
// change is kept in memory and told, and saved once the lock is free.
TEST_F(FileDefaultsStoreTest, AHeldLockDelaysAWriteOnlyToADeadline) {
    store->write(suite, "showPill", true);
    const int holder = ::open((folder / (suite + ".lock")).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    auto written = std::async(std::launch::async, [&] { store->write(suite, "showPill", false); });
    ASSERT_EQ(written.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "the write waited on the lock";
    EXPECT_EQ(store->read(suite, "showPill"), json(false));
    ASSERT_TRUE(unsavedSettings());
    EXPECT_NE(unsavedSettings()->find("cannot lock"), std::string::npos) << *unsavedSettings();
    EXPECT_EQ(json::parse(slurp(file())), (json{{"showPill", true}}));
    ::close(holder);
    EXPECT_TRUE(store->retrySaving());
    EXPECT_EQ(json::parse(slurp(file())), (json{{"showPill", false}}));
}

// Without permissions: a file that cannot be read is left alone (a root-owned file from a sudo
// run must not reset every setting), and a folder that cannot be written keeps the file as it
// was while the run goes on with the change in memory.
void permissionCases(const fs::path& folder, const std::string& suite) {
    const fs::path file = folder / (suite + ".json");
    {
        SCOPED_TRACE("no read permission");
        fs::remove_all(folder);
        fs::create_directories(folder);
        spit(file, R"({"model": "claude-sonnet-5"})");
        fs::permissions(file, fs::perms::none);
        FileDefaultsStore fresh(folder.string());
        EXPECT_EQ(fresh.read(suite, "model"), std::nullopt);
        fresh.write(suite, "formality", 5);
        EXPECT_EQ(fresh.read(suite, "formality"), json(5));
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(slurp(file), R"({"model": "claude-sonnet-5"})");
        EXPECT_EQ(filesIn(folder), (std::vector<std::string>{suite + ".json"}));  // nothing kept aside
    }
    {
        SCOPED_TRACE("no write permission on the folder");
        fs::remove_all(folder);
        fs::create_directories(folder);
        spit(file, R"({"model": "claude-sonnet-5"})");
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        FileDefaultsStore fresh(folder.string());
        EXPECT_EQ(fresh.read(suite, "model"), json("claude-sonnet-5"));
        fresh.write(suite, "formality", 5);
        EXPECT_EQ(fresh.read(suite, "formality"), json(5));
        EXPECT_EQ(fresh.read(suite, "model"), json("claude-sonnet-5"));
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(slurp(file), R"({"model": "claude-sonnet-5"})");
    }
    {
        SCOPED_TRACE("neither readable nor in a writable folder");
        fs::remove_all(folder);
        fs::create_directories(folder);
        spit(file, R"({"model": "claude-sonnet-5"})");
        fs::permissions(file, fs::perms::none);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        FileDefaultsStore fresh(folder.string());
        fresh.write(suite, "formality", 5);  // the first thing this run does
        EXPECT_EQ(fresh.read(suite, "formality"), json(5));
        fs::permissions(folder, fs::perms::owner_all);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(slurp(file), R"({"model": "claude-sonnet-5"})");
    }
}

TEST_F(FileDefaultsStoreTest, FilesWithoutPermissionsAreLeftAsTheyAre) {
    SCRIVLET_RUN_WITHOUT_PRIVILEGES([&] { permissionCases(folder, suite); });
}

TEST_F(FileDefaultsStoreTest, RemovingASuiteRemovesItsLockFile) {
    store->write(suite, "a", 1);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{suite + ".json", suite + ".lock"}));
    store->removeSuite(suite);
    EXPECT_TRUE(filesIn(folder).empty());
    store->write(suite, "b", 2);  // a new lock file serves the next writes
    EXPECT_EQ(FileDefaultsStore(folder.string()).read(suite, "b"), json(2));
}

TEST_F(FileDefaultsStoreTest, TemporariesOfDeadWritersGoAtTheNextLoad) {
    fs::create_directories(folder);
    spit(file(), R"({"a": 1})");
    // A process id that is certainly not running: above the kernel's limit.
    const std::string dead = file().string() + ".tmp-4194305-1";
    const std::string mine = file().string() + ".tmp-" + std::to_string(::getpid()) + "-99";
    const std::string live = file().string() + ".tmp-1-3";  // pid 1 lives as long as the machine
    const std::string other = file().string() + ".tmp-notapid";
    for (const auto& p : {dead, mine, live, other}) spit(p, "half");
    FileDefaultsStore fresh(folder.string());
    EXPECT_EQ(fresh.read(suite, "a"), json(1));
    EXPECT_FALSE(fs::exists(dead));
    for (const auto& p : {mine, live, other}) EXPECT_TRUE(fs::exists(p)) << p;
}

// ---- across processes ----

#ifdef DEFAULTS_TOOL

struct Spawned {
    pid_t pid = -1;
    int out = -1;  // the child's stdout
};

class CrossProcess : public FileDefaultsStoreTest {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(DEFAULTS_TOOL)) << DEFAULTS_TOOL; }

    Spawned spawnTool(const std::vector<std::string>& args) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).substr(0, 16) != "XDG_CONFIG_HOME=") env.emplace_back(*e);
        env.push_back("XDG_CONFIG_HOME=" + tmp.path().string());
        std::vector<char*> envp;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> all{DEFAULTS_TOOL};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : all) argv.push_back(s.data());
        argv.push_back(nullptr);

        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        Spawned s;
        int rc = posix_spawn(&s.pid, DEFAULTS_TOOL, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        EXPECT_EQ(rc, 0);
        s.out = fds[0];
        return s;
    }

    // Waits for the tool; answers its exit status and stdout.
    std::pair<int, std::string> finish(Spawned s) {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(s.out, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) out.append(buf, static_cast<std::size_t>(n));
        ::close(s.out);
        int status = 0;
        while (::waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
        }
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }

    std::pair<int, std::string> tool(const std::vector<std::string>& args) { return finish(spawnTool(args)); }
};

TEST_F(CrossProcess, TheToolUsesTheSameFolder) {
    auto [rc, out] = tool({"folder"});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, folder.string() + "\n");
}

TEST_F(CrossProcess, AWriteInOneProcessIsReadByTheNextInAnother) {
    // This process writes, the tool reads.
    store->write(suite, "greeting", "hello");
    EXPECT_EQ(tool({"get", suite, "greeting"}), std::make_pair(0, std::string("\"hello\"\n")));
    EXPECT_EQ(tool({"get", suite, "missing"}).first, 3);

    // The tool writes, this process reads (its cache of the file must not hide the change).
    EXPECT_EQ(store->read(suite, "count"), std::nullopt);
    EXPECT_EQ(tool({"set", suite, "count", "41"}).first, 0);
    EXPECT_EQ(store->read(suite, "count"), json(41));
    EXPECT_EQ(store->read(suite, "greeting"), json("hello"));  // the tool kept this process's key
    EXPECT_EQ(tool({"set", suite, "count", "42"}).first, 0);   // same size as before
    EXPECT_EQ(store->read(suite, "count"), json(42));

    // Removal, and binary data, both ways.
    EXPECT_EQ(tool({"remove", suite, "greeting"}).first, 0);
    EXPECT_EQ(store->read(suite, "greeting"), std::nullopt);
    EXPECT_EQ(tool({"set-data", suite, "blob", "bytes!"}).first, 0);
    EXPECT_EQ(Defaults(store, suite).data("blob"), "bytes!");
    Defaults(store, suite).setData("blob2", std::string("x\0y", 3));
    EXPECT_EQ(tool({"get", suite, "blob2"}), std::make_pair(0, std::string("data:x\0y\n", 9)));
}

TEST_F(CrossProcess, ConcurrentUpdatesFromTwoProcessesLoseNothing) {
    store->write(suite, "other", "kept");
    Spawned a = spawnTool({"increment", suite, "counter", "50"});
    Spawned b = spawnTool({"increment", suite, "counter", "50"});
    // And this process updates the same key at the same time.
    for (int i = 0; i < 50; ++i)
        store->update(suite, "counter", [](std::optional<json> v) { return json((v ? v->get<int>() : 0) + 1); });
    EXPECT_EQ(finish(a).first, 0);
    EXPECT_EQ(finish(b).first, 0);
    EXPECT_EQ(store->read(suite, "counter"), json(150));
    EXPECT_EQ(tool({"get", suite, "counter"}), std::make_pair(0, std::string("150\n")));
    EXPECT_EQ(store->read(suite, "other"), json("kept"));
}


TEST_F(CrossProcess, KillingWritersMidSaveLeavesALoadableFileAndNoTemporaries) {
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> saves(0, 3);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Spawned writer = spawnTool({"churn", suite, "value"});
        char c;
        for (int left = saves(random); left > 0;) {
            const auto n = ::read(writer.out, &c, 1);
            ASSERT_EQ(n, 1) << "the writer ended by itself";
            if (c == '\n') --left;
        }
        ::kill(writer.pid, SIGKILL);
        finish(writer);

        FileDefaultsStore fresh(folder.string());  // the next start
        const auto value = fresh.read(suite, "value");
        if (fs::exists(file())) {
            ASSERT_TRUE(json::parse(slurp(file()), nullptr, false).is_object()) << "the file left does not load";
            EXPECT_TRUE(value.has_value());
        }
        for (const auto& name : filesIn(folder)) {
            ASSERT_EQ(name.find(".tmp-"), std::string::npos) << name << " left by a dead writer";
            ASSERT_EQ(name.find(".unreadable-"), std::string::npos) << name;
        }
    }
}

#endif  // DEFAULTS_TOOL

}  // namespace
}  // namespace scrivlet::platform
