#pragma once
// One fuzz input read as a rewrite run: the first byte picks the mode (and a few switches), the
// rest is the draft and the model's answer, cut at the first 0x00 byte (all answer when there is
// none). Every pass over outside text must return, and what it returns must stay within a fixed
// multiple of what it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/foundation/Enums.h"

namespace scrivlet::fuzz {

struct Run {
    RewriteMode mode = RewriteMode::generic;
    unsigned switches = 0;  // the first byte's high bits, for the target to use as it likes
    std::string_view draft;
    std::string_view answer;
};

inline Run run(const std::uint8_t* data, std::size_t size) {
    Run r;
    if (size == 0) return r;
    static constexpr RewriteMode modes[] = {RewriteMode::generic, RewriteMode::email, RewriteMode::chat,
                                            RewriteMode::aiPrompt, RewriteMode::document};
    r.mode = modes[data[0] % 5];
    r.switches = data[0] / 5;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = rest.find('\0');
    if (cut == std::string_view::npos) {
        r.answer = rest;
    } else {
        r.draft = rest.substr(0, cut);
        r.answer = rest.substr(cut + 1);
    }
    return r;
}

// Aborts, so the fuzzer keeps the input, when an output outgrows its input.
inline void checkGrowth(std::size_t out, std::size_t in, std::size_t factor = 4, std::size_t slack = 4096) {
    if (out > factor * in + slack) std::abort();
}

}  // namespace scrivlet::fuzz
