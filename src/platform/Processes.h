#pragma once
// Starting another program that outlives this one: the relaunch after a permission grant hands
// its work to a shell that waits until this process has quit.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace scrivlet::platform {

// Starts argv[0] (an absolute path, not searched for) with these arguments in a session of its
// own, its standard streams on /dev/null (its input on `input` when one is given) and none of
// this process's other descriptors, and does not wait for it. Answers its process id, or none
// when it could not be started. The caller may reap it with waitpid; a process that is never
// reaped stays a zombie only until this process ends.
std::optional<pid_t> startDetached(const std::vector<std::string>& argv, std::optional<int> input = std::nullopt);

}  // namespace scrivlet::platform
