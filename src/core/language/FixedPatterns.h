#pragma once
// The guard's fixed regular expressions, and those of the readings it shares with the prompts
// and the notes. Each is written once, beside the operation that owns
// it, as a FixedPattern; `compiled` builds it on first use through the shared pattern cache.
// A pattern that does not compile counts as absent: the step that needed it finds nothing and
// lets the text pass, and the failure is logged once. The guard's `fixedPatterns()` lists them
// so that a test can compile them all and a broken pattern fails the build's tests instead.
#include <string_view>

#include "core/text/Regex.h"

namespace scrivlet::OutputGuard {

struct FixedPattern {
    std::string_view name;
    std::string_view pattern;
    unsigned flags = text::Regex::none;
};

// The compiled pattern, or null when it does not compile. Callers keep the pointer in a
// function-local static, so a pass never compiles anything after its first use.
const text::Regex* compiled(const FixedPattern& pattern);

// Two questions asked in one breath ("when is it due and should I send it"): the guard splits them
// after the rewrite, and the prompt's chat-shape block asks for them as two beforehand.
inline constexpr FixedPattern mergedQuestions{
    "mergedQuestions",
    R"re(\b((?:what|when|where|who|which|how)(?: \w+){0,3}) and ((?:should|can|could|do|does|did|is|are|will|would|shall) \w+(?: \w+){0,6}))re",
    text::Regex::caseInsensitive};

}  // namespace scrivlet::OutputGuard
