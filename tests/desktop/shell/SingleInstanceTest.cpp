#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "desktop/shell/SingleInstance.h"
#include "support/TempDir.h"

extern char** environ;

namespace scrivlet::shell {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

TEST(SingleInstance, LockPlaces) {
    struct Case {
        const char* runtime;
        std::vector<std::string> expected;
    };
    ScopedEnv config("XDG_CONFIG_HOME", "/home/ana/.config");
    ScopedEnv tmp("TMPDIR", "/var/tmp");
    const std::string second = "/home/ana/.config/Lumeno/io.harborkit.scrivlet.instance";
    const std::vector<Case> cases = {
        {"/run/user/1000", {"/run/user/1000/io.harborkit.scrivlet.instance", second}},
        {"/run/user/1000/", {"/run/user/1000/io.harborkit.scrivlet.instance", second}},
        // Without a runtime folder: the config folder, never the shared temporary folder.
        {nullptr, {second}},
        {"relative/run", {second}},
    };
    for (const auto& c : cases) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(singleInstanceLockPlaces(), c.expected) << (c.runtime ? c.runtime : "(unset)");
    }
}

#ifdef INSTANCE_LOCK_TOOL
// A copy of the program, claiming the lock in its own process and keeping what it got until its
// input is closed.
class Copy {
public:
    explicit Copy(const std::vector<std::string>& places, bool thenSave = false) {
        int in[2], out[2];
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> words{INSTANCE_LOCK_TOOL};
        if (thenSave) words.push_back("--then-save");
        words.insert(words.end(), places.begin(), places.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, INSTANCE_LOCK_TOOL, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~Copy() { exitStatus(); }

    // "held", "another" or "unusable".
    std::string answer() {
        std::string line;
        char c;
        while (::read(output_, &c, 1) == 1 && c != '\n') line.push_back(c);
        return line;
    }
    // Ends the copy (and so its hold on the lock).
    int exitStatus() {
        if (pid_ <= 0) return status_;
        ::close(input_);
        ::close(output_);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    int status_ = -1;
};

// Two places of this user's: a runtime folder and a config folder.
struct Places {
    TempDir dir;
    fs::path runtime = dir / "run";
    fs::path config = dir / "config";
    Places() {
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
    }
    std::string first() const { return (runtime / "app.lock").string(); }
    std::string second() const { return (config / "Lumeno" / "app.lock").string(); }
};

TEST(SingleInstance, OneCopyRunsAndTheNextGreetsIt) {
    Places places;
    Copy running({places.first(), places.second()});
    ASSERT_EQ(running.answer(), "held");
    EXPECT_EQ(fs::status(places.first()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    Copy second({places.first(), places.second()});
    EXPECT_EQ(second.answer(), "another");
    EXPECT_EQ(second.exitStatus(), 3);
    EXPECT_EQ(running.exitStatus(), 0);
    Copy after({places.first(), places.second()});
    EXPECT_EQ(after.answer(), "held");
}

// Copies started with and without a runtime folder find each other whichever comes first, and the
// one that greets the other lets go of every place it claimed.
TEST(SingleInstance, CopiesOfDifferentEnvironmentsFindEachOther) {
    struct Case {
        const char* name;
        bool firstHasRuntime;
    };
    for (const Case& c : {Case{"with, then without", true}, Case{"without, then with", false}}) {
        Places places;
        const std::vector<std::string> with{places.first(), places.second()}, without{places.second()};
        Copy running(c.firstHasRuntime ? with : without);
        ASSERT_EQ(running.answer(), "held") << c.name;
        Copy second(c.firstHasRuntime ? without : with);
        EXPECT_EQ(second.answer(), "another") << c.name;
        EXPECT_EQ(second.exitStatus(), 3) << c.name;
        // The runtime folder's lock is free again once the second copy has gone.
        if (!c.firstHasRuntime) {
            Copy runtimeOnly({places.first()});
            EXPECT_EQ(runtimeOnly.answer(), "held") << c.name;
        }
    }
}

// The program's start writes its settings while it holds the lock; in the config folder the two
// share a folder, and a lock file the settings' writer takes too would wait on the process's own
// hold for ever.
TEST(SingleInstance, HeldInTheConfigFolderTheSettingsStillSave) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    Copy copy(singleInstanceLockPlaces(), true);
    EXPECT_EQ(copy.answer(), "held saved");
    EXPECT_EQ(copy.exitStatus(), 0);
}

// Without a runtime folder the lock is not looked for in the temporary folder at all: a folder,
// a link or a file another account put at the name the program used to use there stops nothing.
TEST(SingleInstance, ASquattedTemporaryFolderStopsNothing) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", dir.path().c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    const fs::path squatted = dir / ("scrivlet-" + std::to_string(::geteuid()));
    const uid_t stranger = 65534;
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const std::vector<Case> cases = {
        {"another account's folder",
         [&] {
             fs::create_directory(squatted);
             fs::permissions(squatted, fs::perms::all);
             if (::geteuid() == 0) EXPECT_EQ(::chown(squatted.c_str(), stranger, stranger), 0);
         }},
        {"a link", [&] { fs::create_directory_symlink(dir / "elsewhere", squatted); }},
        {"a file", [&] { std::ofstream(squatted.string()) << "x"; }},
    };
    for (const auto& c : cases) {
        fs::remove_all(squatted);
        c.plant();
        Copy copy(singleInstanceLockPlaces());
        EXPECT_EQ(copy.answer(), "held") << c.name;
        EXPECT_EQ(copy.exitStatus(), 0) << c.name;
    }
}

// A place that cannot hold a lock passes the claim to the next: the copies still find each other
// there, and when no place can hold one no copy runs.
TEST(SingleInstance, AnUnusablePlacePassesTheClaimOn) {
    struct Case {
        const char* name;
        std::function<void(const Places&)> spoil;  // makes the first place unusable
    };
    const std::vector<Case> cases = {
        {"the runtime folder cannot be written in (its name is a file)",
         [](const Places& p) {
             fs::remove(p.runtime);
             std::ofstream(p.runtime.string()) << "x";
         }},
        {"a link at the lock's name", [](const Places& p) { fs::create_symlink(p.dir / "victim", p.first()); }},
        {"a pipe at the lock's name", [](const Places& p) { EXPECT_EQ(::mkfifo(p.first().c_str(), 0600), 0); }},
        {"a folder others may write in", [](const Places& p) { fs::permissions(p.runtime, fs::perms::all); }},
        {"another account's folder",
         [](const Places& p) {
             if (::geteuid() == 0) EXPECT_EQ(::chown(p.runtime.c_str(), 65534, 65534), 0);
             else fs::permissions(p.runtime, fs::perms::all);
         }},
    };
    for (const auto& c : cases) {
        Places places;
        c.spoil(places);
        Copy running({places.first(), places.second()});
        EXPECT_EQ(running.answer(), "held") << c.name;
        EXPECT_TRUE(fs::is_regular_file(places.second())) << c.name;
        Copy second({places.first(), places.second()});
        EXPECT_EQ(second.answer(), "another") << c.name;
        // Neither place usable: the copy does not run.
        Copy lockless({places.first()});
        EXPECT_EQ(lockless.answer(), "unusable") << c.name;
        EXPECT_EQ(lockless.exitStatus(), 4) << c.name;
        // The link was not followed: nothing was made where it pointed.
        EXPECT_FALSE(fs::exists(places.dir / "victim")) << c.name;
    }
}
#endif

}  // namespace
}  // namespace scrivlet::shell
