#pragma once
// The user's own capitals. Many people write in their own case style (all lower case, capitals
// only at sentence starts, names and product words spelled their way) and a model tends to
// impose its own. These repairs put the user's capitals back; they never lower-case anything.
#include <string>
#include <string_view>

#include "core/language/FixedPatterns.h"

namespace scrivlet::OutputGuard {

// A letter followed by letters and apostrophes: the words whose capitals are compared.
inline constexpr FixedPattern nameWordPattern{"capitals word", R"re([\p{L}][\p{L}'’]*)re"};

// Sentence starts capitalised where the draft shows the user capitalises them, then names and
// shaped words as the draft spells them.
std::string keepingCapitals(std::string_view draft, std::string_view rewrite);
// The draft's names (capitalised inside a sentence) and shaped words ("iOS", "API") restored
// where the rewrite wrote them in lower case, or a shaped word with only its first letter up.
std::string keepingNames(std::string_view draft, std::string_view rewrite);

}  // namespace scrivlet::OutputGuard
