#pragma once
// Counts that come from a file or an account copy written elsewhere may already stand at the
// limit, so they are added without overflowing: a sum past the limit stays at the limit.
#include <cstdint>

namespace scrivlet {

inline void addSaturating(std::int64_t& count, std::int64_t n) {
    if (__builtin_add_overflow(count, n, &count)) count = n > 0 ? INT64_MAX : INT64_MIN;
}

inline std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    addSaturating(a, b);
    return a;
}

}  // namespace scrivlet
