// Bytes that do not compress, as an encoded image's do not: the large clipboard items of the live
// benches.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Pasteboard.h"

namespace scrivlet::live {

inline platform::Bytes noise(std::size_t size, std::uint32_t seed) {
    platform::Bytes out(size);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = std::uint8_t(seed >> 24);
    }
    return out;
}

}  // namespace scrivlet::live
