// The sign-in page's private folder: a run that ends without removing it (killed) leaves it behind,
// and the next start removes it, while a folder some running program still holds stays, whoever
// started that program.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "backends/x11/PrivateOpen.h"

extern char** environ;

namespace scrivlet::x11 {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

void writeScript(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
}

// A page folder as a run leaves it: closed to others, the page and the run's lock file in it.
fs::path pageFolder(const fs::path& parent, const std::string& name, bool withLock) {
    const fs::path folder = parent / name;
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    std::ofstream(folder / "signin.html") << "<!doctype html>";
    if (withLock) std::ofstream(folder / "held") << "";
    return folder;
}

// A process of its own holding the folder's lock, as a running program does; SIGKILL ends it as a
// crash or an out-of-memory kill would.
pid_t holdInAnotherProcess(const fs::path& folder) {
    const std::string lock = (folder / "held").string();
    // The shell takes the lock on its own descriptor and becomes the sleeper, so the one process
    // killed is the one that holds it.
    std::vector<std::string> args{"/bin/sh", "-c", "exec 9<\"$0\" && /usr/bin/flock --exclusive --nonblock 9 && exec /bin/sleep 600",
                                  lock};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

bool heldByAnother(const fs::path& folder) {
    const int fd = ::open((folder / "held").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST(SignInPages, AKilledRunsFolderGoesAtTheNextStartAndARunningOnesStays) {
    if (::access("/usr/bin/flock", X_OK) != 0) GTEST_SKIP() << "flock(1) plays the other running program";
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
    ScopedEnv temporary("TMPDIR", dir.path().c_str());
    const auto minutesAgo = fs::file_time_type::clock::now() - std::chrono::minutes(5);

    const fs::path killed = pageFolder(dir.path(), "lumeno-pages-k1LLed", true);
    const fs::path running = pageFolder(dir.path(), "lumeno-pages-runNin", true);
    const fs::path oldUnheld = pageFolder(dir.path(), "lumeno-pages-o1dOne", false);
    fs::last_write_time(oldUnheld, minutesAgo);
    const fs::path beingMade = pageFolder(dir.path(), "lumeno-pages-n3wOne", false);
    const fs::path elsewhere = pageFolder(dir.path(), "elsewhere", true);
    fs::create_directory_symlink(elsewhere, dir / "lumeno-pages-l1nKed");
    const fs::path openToOthers = pageFolder(dir.path(), "lumeno-pages-0penTo", true);
    fs::permissions(openToOthers, fs::perms::all);
    fs::last_write_time(openToOthers, minutesAgo);

    const pid_t killedRun = holdInAnotherProcess(killed);
    const pid_t runningRun = holdInAnotherProcess(running);
    ASSERT_GT(killedRun, 0);
    ASSERT_GT(runningRun, 0);
    const std::shared_ptr<void> ended(nullptr, [&](void*) {
        for (pid_t pid : {killedRun, runningRun}) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    });
    ASSERT_TRUE(waitUntil([&] { return heldByAnother(killed) && heldByAnother(running); }));
    ASSERT_EQ(::kill(killedRun, SIGKILL), 0);
    ASSERT_EQ(::waitpid(killedRun, nullptr, 0), killedRun);
    // The lock goes with the last descriptor of it: the flock(1) the shell ran may still be ending.
    ASSERT_TRUE(waitUntil([&] { return !heldByAnother(killed); }));

    removeSpentPages();
    struct Expect {
        const char* what;
        fs::path path;
        bool stays;
    };
    for (const auto& e : std::vector<Expect>{{"the killed run's folder", killed, false},
                                             {"a running program's folder", running, true},
                                             {"a folder without a lock left alone for minutes", oldUnheld, false},
                                             {"a folder without a lock made just now", beingMade, true},
                                             {"a link named as a page folder", dir / "lumeno-pages-l1nKed", true},
                                             {"the folder the link leads to", elsewhere / "signin.html", true},
                                             {"a folder open to others", openToOthers / "signin.html", true}})
        EXPECT_EQ(fs::exists(fs::symlink_status(e.path)), e.stays) << e.what;
}

// The run's own folder, made for a page it opened, is held from the moment it is made: another
// program's sweep leaves it, and the run removes it at its end.
TEST(SignInPages, TheRunsOwnFolderIsHeldUntilItsEnd) {
    TempDir dir;
    const fs::path bin = dir / "bin", share = dir / "share", run = dir / "run";
    for (const auto& folder : {bin, share, share / "applications", run}) fs::create_directory(folder);
    fs::permissions(run, fs::perms::owner_all);
    writeScript(bin / "xdg-mime", "echo fake-browser.desktop\n");
    writeScript(bin / "fake-browser", "exit 0\n");
    std::ofstream(share / "applications" / "fake-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake browser\nExec=fake-browser %u\n";
    const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ScopedEnv pathEnv("PATH", path.c_str()), dataHome("XDG_DATA_HOME", share.c_str()),
        dataDirs("XDG_DATA_DIRS", share.c_str()), runtime("XDG_RUNTIME_DIR", run.c_str()),
        temporary("TMPDIR", run.c_str());

    ASSERT_EQ(openPrivately("http://127.0.0.1:1/signin?state=s"), std::nullopt);
    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(run)) made.push_back(entry.path());
    ASSERT_EQ(made.size(), 1u);
    fs::last_write_time(made[0], fs::file_time_type::clock::now() - std::chrono::minutes(5));
    EXPECT_TRUE(heldByAnother(made[0]));
    removeSpentPages();
    EXPECT_TRUE(fs::exists(made[0] / "signin.html"));
    removePages();
    EXPECT_FALSE(fs::exists(made[0]));
}

}  // namespace
}  // namespace scrivlet::x11
