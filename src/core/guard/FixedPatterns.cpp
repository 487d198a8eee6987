#include "core/guard/FixedPatterns.h"

#include "core/foundation/Log.h"
#include "core/guard/Capitals.h"
#include "core/guard/CurrencyTimeRepairs.h"
#include "core/guard/Extractors.h"
#include "core/guard/InventedNames.h"

namespace scrivlet::OutputGuard {

const text::Regex* compiled(const FixedPattern& pattern) {
    try {
        return &text::Regex::cached(pattern.pattern, pattern.flags);
    } catch (const text::RegexError& e) {
        // Called once per pattern (callers keep the result), so this is logged once.
        Log::line(std::string("  ✗ guard pattern ") + std::string(pattern.name) + " does not compile: " + e.what());
        return nullptr;
    }
}

std::vector<FixedPattern> fixedPatterns() {
    return {
        figurePattern, moneyPattern, urlPattern, clockPattern, nameWordPattern, wordPattern,
    };
}

}  // namespace scrivlet::OutputGuard
