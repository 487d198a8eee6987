#include "platform/Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace scrivlet::platform {

std::optional<pid_t> startDetached(const std::vector<std::string>& argv, std::optional<int> input) {
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return std::nullopt;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return std::nullopt;
    }
    bool ready = true;
    if (input)
        ready = posix_spawn_file_actions_adddup2(&actions, *input, 0) == 0;
    else
        ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0;
    for (int fd : {1, 2}) ready = ready && posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0) == 0;
    // A descriptor this process forgot to mark close-on-exec (a pipe a test reads to its end) must
    // not live on in a process that may outlast it by hours.
    ready = ready && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    // A session of its own: the shell survives this process and never gets its terminal signals.
    ready = ready &&
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    sigset_t none;
    sigemptyset(&none);
    ready = ready && posix_spawnattr_setsigmask(&attr, &none) == 0;
    // Signals this process ignores stay ignored across exec: the new program gets their defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, sig);
    ready = ready && posix_spawnattr_setsigdefault(&attr, &defaults) == 0;
    pid_t pid = 0;
    const bool started = ready && ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ) == 0;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return std::nullopt;
    return pid;
}

namespace {

// Runs in the child between vfork and exec: it shares this process's memory and runs on the
// caller's stack, so it makes plain system calls only and writes nothing but `failed`.
[[noreturn]] void becomeChild(const char* path, char* const* argv, char* const* envp, int in, int out, int err,
                              pid_t parent, volatile int* failed) {
    // The parent-death signal follows the thread that started the child. A parent gone already
    // (before the signal was set) would never send it: the child ends at once instead.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) {
        *failed = ESRCH;
        ::_exit(127);
    }
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || (err >= 0 && ::dup2(err, 2) < 0)) {
        *failed = errno;
        ::_exit(127);
    }
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    // What this process catches or ignores is no business of the child: every signal gets its
    // default, and none stays blocked.
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction current {};
        if (sig == SIGKILL || sig == SIGSTOP || ::sigaction(sig, nullptr, &current) != 0) continue;
        if (current.sa_handler == SIG_DFL) continue;
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        ::sigaction(sig, &plain, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(path, argv, envp);
    *failed = errno;
    ::_exit(127);
}

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::variant<BoundChild, StartFailure> startBoundChild(const std::vector<std::string>& argv,
                                                       const std::vector<std::string>& extraEnvironment,
                                                       bool pipeErrors) {
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return StartFailure{"no absolute path to start"};
    if (::access(argv[0].c_str(), X_OK) != 0)
        return StartFailure{std::strerror(errno)};
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e) environment.push_back(*e);
    for (const auto& e : extraEnvironment) environment.push_back(const_cast<char*>(e.c_str()));
    environment.push_back(nullptr);

    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0) return StartFailure{std::string("no pipe: ") + std::strerror(errno)};
    int err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || (pipeErrors && ::pipe2(err, O_CLOEXEC) != 0)) {
        const int error = errno;
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0) ::close(fd);
        return StartFailure{std::string("no pipe: ") + std::strerror(error)};
    }
    // No signal handler of this process may run in the child while it shares this memory.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t parent = ::getpid();
    volatile int failed = 0;
    const pid_t pid = ::vfork();
    if (pid == 0) becomeChild(args[0], args.data(), environment.data(), in[0], out[1], err[1], parent, &failed);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(in[0]);
    ::close(out[1]);
    if (err[1] >= 0) ::close(err[1]);
    BoundChild child{pid, in[1], out[0], err[0]};
    if (pid < 0 || failed != 0) {
        const int error = pid < 0 ? forkError : failed;
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        closeIfOpen(child.input);
        closeIfOpen(child.output);
        closeIfOpen(child.errors);
        return StartFailure{std::strerror(error)};
    }
    return child;
}

void endBoundChild(BoundChild& child, double grace) {
    closeIfOpen(child.input);
    if (child.pid > 0) {
        ::kill(child.pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(grace);
        bool reaped = false;
        while (!reaped) {
            const pid_t r = ::waitpid(child.pid, nullptr, WNOHANG);
            if (r == child.pid || (r < 0 && errno == ECHILD)) {
                reaped = true;
            } else if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(child.pid, SIGKILL);
                ::waitpid(child.pid, nullptr, 0);
                reaped = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        child.pid = -1;
    }
    closeIfOpen(child.output);
    closeIfOpen(child.errors);
}

}  // namespace scrivlet::platform
