#include "backends/x11/Launch.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

extern char** environ;

namespace scrivlet::x11 {
namespace {

std::optional<pid_t> spawn(const std::vector<std::string>& argv) {
    if (argv.empty()) return std::nullopt;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return std::nullopt;
    return pid;
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

bool launchDetached(const std::vector<std::string>& argv) {
    auto pid = spawn(argv);
    if (!pid) return false;
    std::thread([p = *pid] {
        int status = 0;
        ::waitpid(p, &status, 0);
    }).detach();
    return true;
}

std::optional<int> launchAndWait(const std::vector<std::string>& argv, double seconds) {
    auto pid = spawn(argv);
    if (!pid) return std::nullopt;
    auto result = std::make_shared<std::promise<int>>();
    auto future = result->get_future();
    std::thread([p = *pid, result] {
        int status = 0;
        if (::waitpid(p, &status, 0) == p && WIFEXITED(status))
            result->set_value(WEXITSTATUS(status));
        else
            result->set_value(-1);
    }).detach();
    if (future.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) return std::nullopt;
    int status = future.get();
    if (status < 0) return std::nullopt;
    return status;
}

}  // namespace scrivlet::x11
