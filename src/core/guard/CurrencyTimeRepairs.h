#pragma once
// Repairs that put the draft's own spelling of money amounts and clock times back into a
// rewrite, in place: a currency the model invented comes off, one it changed goes back, and a
// time the draft wrote "3pm" stays "3pm". Each returns the output unchanged when nothing applies.
#include <string>
#include <string_view>

#include "core/language/FixedPatterns.h"

namespace scrivlet::OutputGuard {

inline constexpr FixedPattern clockPattern{
    "clock", R"re((?<![\p{L}\p{N}:.])(\d{1,2})(?::(\d{2}))?\s?([ap])\.?\s?m\b\.?)re", text::Regex::caseInsensitive};

std::string restoringCurrency(std::string_view draft, std::string_view output);
inline std::string strippingAddedCurrency(std::string_view draft, std::string_view output) {
    return restoringCurrency(draft, output);
}
std::string restoringTimes(std::string_view draft, std::string_view output);

}  // namespace scrivlet::OutputGuard
