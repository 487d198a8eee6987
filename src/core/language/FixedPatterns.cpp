#include "core/language/FixedPatterns.h"

#include "core/foundation/Log.h"

namespace scrivlet::OutputGuard {

const text::Regex* compiled(const FixedPattern& pattern) {
    try {
        // Its own handle, kept for the life of the process, rather than the shared cache's: the
        // cache lets patterns go, and callers keep this one in a static.
        return new text::Regex(pattern.pattern, pattern.flags);
    } catch (const text::RegexError& e) {
        // Called once per pattern (callers keep the result), so this is logged once.
        Log::line(std::string("  ✗ guard pattern ") + std::string(pattern.name) + " does not compile: " + e.what());
        return nullptr;
    }
}

}  // namespace scrivlet::OutputGuard
