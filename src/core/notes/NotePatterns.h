#pragma once
// The fixed regular expressions of the change notes, listed so that one test compiles them all.
#include <array>
#include <string_view>
#include <vector>

#include "core/language/FixedPatterns.h"

namespace scrivlet::RewriteTrailer {

// A generator parameter ("--v", "--ar") that leaked into a note line.
inline constexpr OutputGuard::FixedPattern leakedParameterPattern{"leakedParameter", R"re(--[a-z]+\b)re"};

// A line that may hold an American spelling the notes write the British way.
inline constexpr OutputGuard::FixedPattern britishTriggerPattern{
    "britishTrigger", R"re(iz(e|ed|es|ing|ation)\b|color|favor|behavior|honor)re"};

// One of the four words whose American spelling drops the "u", with the endings it takes. Only
// these endings change, so a longer word that merely starts with the same letters ("honorary",
// "colorado") keeps its spelling. Group 1 is the ending.
struct BritishWord {
    std::string_view british;
    OutputGuard::FixedPattern pattern;
};

inline constexpr std::array<BritishWord, 4> britishWords{{
    {"colour", {"colorWord", R"re(\bcolor(s|ed|ing|ful|able|ite|ites|al)?\b)re"}},
    {"favour", {"favorWord", R"re(\bfavor(s|ed|ing|ful|able|ite|ites|al)?\b)re"}},
    {"behaviour", {"behaviorWord", R"re(\bbehavior(s|ed|ing|ful|able|ite|ites|al)?\b)re"}},
    {"honour", {"honorWord", R"re(\bhonor(s|ed|ing|ful|able|ite|ites|al)?\b)re"}},
}};

inline std::vector<OutputGuard::FixedPattern> notePatterns() {
    std::vector<OutputGuard::FixedPattern> out{leakedParameterPattern, britishTriggerPattern};
    for (const BritishWord& w : britishWords) out.push_back(w.pattern);
    return out;
}

}  // namespace scrivlet::RewriteTrailer
