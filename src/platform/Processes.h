#pragma once
// Starting another program that outlives this one: the relaunch after a permission grant hands
// its work to a shell that waits until this process has quit.
#include <sys/types.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace scrivlet::platform {

// Starts argv[0] (an absolute path, not searched for) with these arguments in a session of its
// own, its standard streams on /dev/null (its input on `input` when one is given) and none of
// this process's other descriptors, and does not wait for it. Answers its process id, or none
// when it could not be started. The caller may reap it with waitpid; a process that is never
// reaped stays a zombie only until this process ends.
std::optional<pid_t> startDetached(const std::vector<std::string>& argv, std::optional<int> input = std::nullopt);

}  // namespace scrivlet::platform

namespace scrivlet::platform {

// A child that lives only as long as the thread that started it: its standard input and output
// are pipes to this process (`input` to write to, `output` to read from, both close-on-exec
// here), its standard error is this process's, and it holds none of this process's other
// descriptors. The kernel sends it SIGTERM when the starting thread ends (so start it from the
// main thread, which lasts as long as the program), and its input reaches end-of-file when this
// process ends however it ends.
struct BoundChild {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    int errors = -1;  // its standard error, when asked for; else it shares this process's
};
// Starts argv[0] (an absolute path, not searched for). Answers the child, or why it could not
// be started (the system's words for an executable that is missing or cannot run).
struct StartFailure {
    std::string why;
};
// `extraEnvironment` ("NAME=value") is added to this process's environment for the child alone.
std::variant<BoundChild, StartFailure> startBoundChild(const std::vector<std::string>& argv,
                                                       const std::vector<std::string>& extraEnvironment = {},
                                                       bool pipeErrors = false);

// Ends a child started above: closes its input, then SIGTERM and at most `grace` seconds'
// wait, then SIGKILL; reaps it and closes its output and errors. Safe on an already ended child.
void endBoundChild(BoundChild& child, double grace = 2.0);

}  // namespace scrivlet::platform
