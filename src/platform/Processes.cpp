#include "platform/Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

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

}  // namespace scrivlet::platform
