// A writer killed in the middle of its saves never leaves a memory file that does not load.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "core/memory/MemoryFixture.h"

extern char** environ;

namespace scrivlet::testing {
namespace {

// Starts the writer on the file with its output on a pipe; answers its pid and the pipe's end.
std::pair<pid_t, int> startWriter(const std::string& file) {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = -1;
    std::string path = MEMORY_WRITER;
    char* argv[] = {path.data(), const_cast<char*>(file.c_str()), nullptr};
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Reads until the writer has reported `saves` more saves; false when it ended first.
bool awaitSaves(int fd, int saves) {
    char c;
    while (saves > 0) {
        const auto n = ::read(fd, &c, 1);
        if (n == 1 && c == '\n') --saves;
        else if (n <= 0) return false;
    }
    return true;
}

TEST_F(MemoryTest, KillingAWriterMidSaveLeavesALoadableFile) {
    std::mt19937 random(20260314);
    std::uniform_int_distribution<int> saves(0, 4);
    namespace fs = std::filesystem;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto [pid, out] = startWriter(file());
        ASSERT_GT(pid, 0);
        const bool running = awaitSaves(out, saves(random));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out);
        ASSERT_TRUE(running) << "the writer ended by itself";

        if (fs::exists(file())) {
            const auto store = Memory::decodeStore(onDisk());
            ASSERT_TRUE(store) << "the file left behind does not load";
            EXPECT_LE(store->journal.size(), Memory::kJournalLimit);
        }
        // The next load removes what the killed writer left half-written.
        reload();
        Memory::snapshot();
        for (const auto& e : fs::directory_iterator(dir.path())) {
            ASSERT_FALSE(e.path().filename().string().starts_with("memory.json.unreadable-"));
            ASSERT_FALSE(e.path().filename().string().starts_with("memory.json.tmp-")) << "left by a dead writer";
        }
    }
    reload();
    EXPECT_FALSE(Memory::snapshot().journal.empty());
}

}  // namespace
}  // namespace scrivlet::testing
