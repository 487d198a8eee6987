#pragma once
// Reading a /proc file of another process, which may end while it is read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace scrivlet::live {

// The whole of the file, or what was read before the process went away (read() then fails with
// ESRCH, which a stream buffer iterator would throw out of).
inline std::string procFile(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// Whether the process let go of all it held (its descriptors, its X connection with them): it is
// gone, or a zombie. A process killed outright still holds them while its memory is torn down,
// which for a large process takes a while.
inline bool procReleased(pid_t pid) {
    const std::string stat = procFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || stat.size() <= close + 2) return true;
    return stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

// The process's user and system CPU time together, in clock ticks (fields 14 and 15 of
// /proc/<pid>/stat, counted after the command's closing parenthesis); -1 when it is gone.
inline long long procCpuTicks(pid_t pid) {
    const std::string stat = procFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    long long utime = 0, stime = 0;
    std::size_t at = close + 2;
    for (int field = 3; field <= 15 && at < stat.size(); ++field) {
        const std::size_t end = std::min(stat.find(' ', at), stat.size());
        if (field == 14) utime = std::atoll(stat.c_str() + at);
        if (field == 15) stime = std::atoll(stat.c_str() + at);
        at = end + 1;
    }
    return utime + stime;
}

// A "Name:   value" field of the process's status file as a number (kB for the Vm* sizes); -1
// when the process is gone or has no such field.
inline long long procStatusField(pid_t pid, const std::string& name) {
    const std::string status = procFile("/proc/" + std::to_string(pid) + "/status");
    const std::string field = name + ":";
    const auto at = status.starts_with(field) ? 0 : status.find("\n" + field);
    if (at == std::string::npos) return -1;
    return std::atoll(status.c_str() + at + (at == 0 ? 0 : 1) + field.size());
}

// The processes on this desktop (their DISPLAY this process's) whose command line, its arguments
// each ended by a NUL as /proc gives it, is one of `commands`: other desktops run on this machine too.
inline std::vector<pid_t> procsOnThisDisplay(const std::vector<std::string>& commands) {
    const char* display = std::getenv("DISPLAY");
    const std::string ownDisplay = '\0' + std::string("DISPLAY=") + (display ? display : "") + '\0';
    std::vector<pid_t> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        const std::string base = entry.path().string();
        if (std::find(commands.begin(), commands.end(), procFile(base + "/cmdline")) == commands.end()) continue;
        if (('\0' + procFile(base + "/environ")).find(ownDisplay) == std::string::npos) continue;
        out.push_back(pid);
    }
    return out;
}

// One thread of a process: its name and its voluntary context switches so far.
struct ThreadWakeUps {
    std::string name;
    long long wakeUps = 0;
};

// The process's threads alive now, by thread id.
inline std::map<std::string, ThreadWakeUps> procThreadWakeUps(pid_t pid) {
    std::map<std::string, ThreadWakeUps> out;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const std::string status = procFile(task.path().string() + "/status");
        const std::string field = "\nvoluntary_ctxt_switches:";
        const auto at = status.find(field);
        if (at == std::string::npos) continue;
        std::string name = procFile(task.path().string() + "/comm");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        out[task.path().filename().string()] = {name, std::atoll(status.c_str() + at + field.size())};
    }
    return out;
}

}  // namespace scrivlet::live
