#pragma once
// The writer's own forms of words: contractions where the model wrote long forms the writer
// never used, the writer's British or American spelling of each word, and numbers the writer
// typed in digits where the model spelled them out.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/language/FixedPatterns.h"

namespace scrivlet::OutputGuard {

// (long form, contraction), in the order they are tried.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 28> contractable{{
    {"i am", "I'm"},         {"i will", "I'll"},         {"i would", "I'd"},         {"you are", "you're"},
    {"we are", "we're"},     {"they are", "they're"},    {"it is", "it's"},          {"that is", "that's"},
    {"there is", "there's"}, {"what is", "what's"},      {"we will", "we'll"},       {"you will", "you'll"},
    {"they will", "they'll"}, {"do not", "don't"},       {"does not", "doesn't"},    {"did not", "didn't"},
    {"is not", "isn't"},     {"are not", "aren't"},      {"was not", "wasn't"},      {"were not", "weren't"},
    {"cannot", "can't"},     {"can not", "can't"},       {"will not", "won't"},      {"would not", "wouldn't"},
    {"should not", "shouldn't"}, {"could not", "couldn't"}, {"have not", "haven't"}, {"has not", "hasn't"},
}};

inline constexpr std::array<std::string_view, 20> units{
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",
    "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
inline constexpr std::array<std::string_view, 10> tens{"", "", "twenty", "thirty", "forty",
                                                       "fifty", "sixty", "seventy", "eighty", "ninety"};

// A number of two or three digits that is not part of a longer number, a decimal, a time, a date
// or a fraction, and not a percentage.
inline constexpr FixedPattern draftNumber{"draftNumber", R"re((?<![\d.,:/])\b(\d{2,3})\b(?![\d.,:/%]))re"};
inline constexpr FixedPattern longWord{"longWord", R"re(\p{L}{4,})re"};

std::string restoringContractions(std::string_view draft, std::string_view output);
std::string restoringSpelling(std::string_view draft, std::string_view output);
// The spelled-out English forms of a whole number: one form up to 99 except compounds, which
// have two ("forty-two", "forty two"); "one hundred" and "a hundred" for 100; none above.
std::vector<std::string> spelled(int n);
std::string restoringDigits(std::string_view draft, std::string_view output);

}  // namespace scrivlet::OutputGuard
