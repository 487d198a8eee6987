// The live benches' summary of a set of timings: the median and the 95th percentile (nearest rank).
#pragma once

#include <algorithm>
#include <vector>

namespace scrivlet::live {

struct Percentiles {
    double p50 = 0, p95 = 0;
};

inline Percentiles percentiles(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, (v.size() * 95 + 99) / 100 - 1)]};
}

}  // namespace scrivlet::live
