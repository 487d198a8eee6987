#pragma once
// The guard's fixed regular expressions. Each is written once, beside the operation that owns
// it, as a FixedPattern; `compiled` builds it on first use through the shared pattern cache.
// A pattern that does not compile counts as absent: the step that needed it finds nothing and
// lets the text pass, and the failure is logged once. `fixedPatterns()` lists every one of them
// so that a test can compile them all and a broken pattern fails the build's tests instead.
#include <string_view>
#include <vector>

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

std::vector<FixedPattern> fixedPatterns();

}  // namespace scrivlet::OutputGuard
