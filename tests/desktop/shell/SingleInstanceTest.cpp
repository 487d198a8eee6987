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

#include "core/formats/LogCapture.h"
#include "desktop/shell/SingleInstance.h"
#include "support/TempDir.h"

extern char** environ;

namespace scrivlet::shell {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

TEST(SingleInstance, LockPath) {
    struct Case {
        const char* runtime;
        const char* tmp;
        std::string expected;
    };
    const std::string own = "/scrivlet-" + std::to_string(::geteuid());
    const std::vector<Case> cases = {
        {"/run/user/1000", "/var/tmp", "/run/user/1000/io.harborkit.scrivlet.lock"},
        {"/run/user/1000/", "/var/tmp", "/run/user/1000/io.harborkit.scrivlet.lock"},
        // Without a runtime folder: a folder of this user's in the temporary folder.
        {nullptr, "/var/tmp", "/var/tmp" + own + "/io.harborkit.scrivlet.lock"},
        {"relative/run", nullptr, "/tmp" + own + "/io.harborkit.scrivlet.lock"},
    };
    for (const auto& c : cases) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        ScopedEnv tmp("TMPDIR", c.tmp);
        EXPECT_EQ(singleInstanceLockPath(), c.expected) << (c.runtime ? c.runtime : "(unset)");
    }
}

#ifdef INSTANCE_LOCK_TOOL
// Another copy of the program, claiming the lock in its own process and holding what it got
// until its input is closed.
class OtherCopy {
public:
    explicit OtherCopy(const std::string& path) {
        int in[2], out[2];
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string program = INSTANCE_LOCK_TOOL, argument = path;
        char* argv[] = {program.data(), argument.data(), nullptr};
        EXPECT_EQ(posix_spawn(&pid_, INSTANCE_LOCK_TOOL, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~OtherCopy() { exitStatus(); }

    // "claimed" or "refused".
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

TEST(SingleInstance, OneCopyRuns) {
    TempDir dir;
    // This process holds the lock: another copy is refused.
    const std::string held = (dir / "held.lock").string();
    ASSERT_TRUE(claimSingleInstance(held));
    EXPECT_EQ(fs::status(held).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    OtherCopy refused(held);
    EXPECT_EQ(refused.answer(), "refused");
    EXPECT_EQ(refused.exitStatus(), 3);

    // Another copy holds it: this one is refused until that copy ends.
    const std::string other = (dir / "other.lock").string();
    OtherCopy running(other);
    ASSERT_EQ(running.answer(), "claimed");
    EXPECT_FALSE(claimSingleInstance(other));
    EXPECT_EQ(running.exitStatus(), 0);
    EXPECT_TRUE(claimSingleInstance(other));
}
#endif

// Without a runtime folder the lock goes in a folder only this user may enter: made so, and
// refused (no second copy runs over it) when it is open to others or is not a folder at all.
TEST(SingleInstance, TheFallbackFolderIsTheUsersAlone) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", dir.path().c_str());
    const fs::path folder = dir / ("scrivlet-" + std::to_string(::geteuid()));
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool runs;
    };
    const std::vector<Case> cases = {
        {"a folder open to others", [&] { fs::create_directory(folder); fs::permissions(folder, fs::perms::all); }, false},
        {"a link in place of the folder", [&] { fs::create_directory_symlink(dir.path(), folder); }, false},
        {"a file in place of the folder", [&] { std::ofstream(folder.string()) << "x"; }, false},
        {"no folder yet", [] {}, true},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        c.plant();
        testing::LogCapture log;
        const std::string path = singleInstanceLockPath();
        ASSERT_EQ(fs::path(path).parent_path(), folder);
        EXPECT_EQ(claimSingleInstance(path), c.runs) << c.name;
        if (!c.runs) {
            ASSERT_EQ(log.messages().size(), 1U) << c.name;
            EXPECT_NE(log.messages()[0].find("not starting a second copy"), std::string::npos) << log.messages()[0];
        }
    }
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(SingleInstance, ALockThatCannotBeUsedStillRuns) {
    TempDir dir;
    struct Case {
        const char* name;
        std::function<std::string()> plant;  // makes the path and answers it
    };
    const fs::path target = dir / "victim";
    const std::vector<Case> cases = {
        {"a link planted at the path",
         [&] {
             fs::create_symlink(target, dir / "link.lock");
             return (dir / "link.lock").string();
         }},
        {"a pipe planted at the path",
         [&] {
             EXPECT_EQ(::mkfifo((dir / "fifo.lock").c_str(), 0600), 0);
             return (dir / "fifo.lock").string();
         }},
        {"a folder that does not exist", [&] { return (dir / "missing" / "x.lock").string(); }},
    };
    for (const auto& c : cases) {
        testing::LogCapture log;
        const std::string path = c.plant();
        EXPECT_TRUE(claimSingleInstance(path)) << c.name;
        const auto lines = log.messages();
        ASSERT_EQ(lines.size(), 1U) << c.name;
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("running without it"), std::string::npos) << lines[0];
    }
    // The link was not followed: nothing was created where it pointed.
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace scrivlet::shell
