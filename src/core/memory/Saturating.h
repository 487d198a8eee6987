#pragma once
// Counts in the memory may come from a file or an account copy written elsewhere, so they are
// added without overflowing: a sum past the limit stays at the limit. Internal to the module.
#include <cstdint>

namespace scrivlet::Memory {

inline void addSaturating(std::int64_t& count, std::int64_t n) {
    if (__builtin_add_overflow(count, n, &count)) count = n > 0 ? INT64_MAX : INT64_MIN;
}

inline std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    addSaturating(a, b);
    return a;
}

}  // namespace scrivlet::Memory
