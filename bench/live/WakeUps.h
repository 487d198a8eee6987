#pragma once
// The wake-ups of a running program over a span, thread by thread, for the benches that watch it
// idle.
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ProcFile.h"

namespace scrivlet::live {

// The wake-ups between two readings of the process's threads: the total, and one row per thread
// that woke (most first), indented under the caller's line. Threads that ended meanwhile are not
// counted; threads that started are counted from zero.
inline long long printThreadWakeUps(const std::map<std::string, ThreadWakeUps>& before,
                                    const std::map<std::string, ThreadWakeUps>& after, pid_t pid, double seconds) {
    long long total = 0;
    std::vector<std::pair<long long, std::string>> rows;
    for (const auto& [tid, end] : after) {
        const auto it = before.find(tid);
        const long long delta = end.wakeUps - (it == before.end() ? 0 : it->second.wakeUps);
        total += delta;
        if (delta > 0)
            rows.emplace_back(delta, end.name + (tid == std::to_string(pid) ? " (main thread)" : " (" + tid + ")"));
    }
    std::sort(rows.rbegin(), rows.rend());
    for (const auto& [count, name] : rows)
        std::printf("    %-40s %6lld, %.1f a second\n", name.c_str(), count, double(count) / seconds);
    return total;
}

}  // namespace scrivlet::live
