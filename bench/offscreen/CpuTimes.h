#pragma once
// The off-screen benches' measures: the calling thread's CPU time, and a percentile line.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace scrivlet::bench {

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline void report(const char* what, std::vector<double> v, const char* unit) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))]; };
    std::printf("%-62s p50 %8.4f %s  p95 %8.4f %s  max %8.4f %s  (n=%zu)\n", what, at(0.5), unit, at(0.95), unit,
                v.back(), unit, v.size());
}

}  // namespace scrivlet::bench
