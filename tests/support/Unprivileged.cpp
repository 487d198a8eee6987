/*
 * Reruns chosen tests of the running binary as the user nobody and hands back their output and
 * exit status. runAsNobody first checks that setpriv can be run and that the binary can be
 * reached, then builds the environment and arguments, spawns the child with its output on a pipe,
 * drains the pipe and reaps the child. A failure it detects on the way leaves exitStatus empty and
 * puts the cause in reason, so callers look at exitStatus first.
 */
#include "support/Unprivileged.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

extern char** environ;

namespace scrivlet::testing {

bool permissionsApply() { return ::geteuid() != 0; }

UnprivilegedRun runAsNobody(const std::string& gtestFilter) {
    UnprivilegedRun run;
    constexpr const char* kSetpriv = "/usr/bin/setpriv";
    if (::access(kSetpriv, X_OK) != 0) {
        run.reason = "setpriv is not installed, so the cases cannot run as an unprivileged user";
        return run;
    }
    char self[4096];
    // readlink adds no terminator, so one byte is kept back for it.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        run.reason = "the test binary cannot be found";
        return run;
    }
    self[n] = '\0';
    // Every folder above the binary must let "nobody" through, or it cannot start.
    for (std::string path = self; path.size() > 1;) {
        // For /a/b/test this checks /a/b, then /a, and stops at the empty string, so / itself is
        // not checked.
        path = path.substr(0, path.rfind('/'));
        if (path.empty()) break;
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
            run.reason = "the user nobody cannot reach the test binary (" + path + " is closed to others)";
            return run;
        }
    }

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (v.starts_with("TMPDIR=") || v.starts_with("HOME=") || v.starts_with("XDG_")) continue;
        // A sharded run's variables would make the child pick its own shard of the one test it is
        // asked for, and run nothing.
        if (v.starts_with("GTEST_TOTAL_SHARDS=") || v.starts_with("GTEST_SHARD_")) continue;
        env.emplace_back(v);
    }
    env.emplace_back("TMPDIR=/tmp");  // the child's test main makes its own home below it
    env.emplace_back("HOME=/tmp");
    std::vector<char*> envp;
    // Pointers are taken only once env is full: growing the vector could move the strings and
    // leave the pointers dangling.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> args{kSetpriv,         "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                  "--inh-caps=-all", self,            "--gtest_filter=" + gtestFilter};
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of setpriv; the copies made below on
    // standard output and error stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.reason = "no pipe for the child's output";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    // The current folder may be closed to the child's user, so the child starts in / instead.
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, kSetpriv, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        run.reason = "setpriv could not be started";
        return run;
    }
    char buf[4096];
    for (;;) {
        const ssize_t got = ::read(fds[0], buf, sizeof buf);
        if (got > 0) run.output.append(buf, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR) break;
    }
    ::close(fds[0]);
    // The child is reaped only after the pipe is drained: waiting first could hang on a child
    // blocked by a full pipe.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) {
        run.reason = "the unprivileged run ended abnormally:\n" + run.output;
        return run;
    }
    // setpriv answers 127 or 126 when it cannot switch or start the binary.
    if (WEXITSTATUS(status) >= 126 || run.output.find("setpriv:") != std::string::npos) {
        run.reason = "setpriv could not switch to the user nobody here:\n" + run.output;
        return run;
    }
    run.exitStatus = WEXITSTATUS(status);
    return run;
}

}  // namespace scrivlet::testing
