#pragma once
// Texts the case tables build from pieces.
#include <cstddef>
#include <string>
#include <string_view>

namespace scrivlet::cases {

// `piece` written `times` times in a row.
inline std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace scrivlet::cases
