#pragma once
// A prompt to an AI tool says what the user asks for and nothing more. A model tends to add
// deliverables nobody asked for (tests, comments, error handling, a file for the results), limits
// of time or size, and to stretch a short request into a long brief; and a name a standing rule
// gives (a company, a product) must not appear in a rewrite whose draft never used it.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/language/FixedPatterns.h"

namespace scrivlet::OutputGuard {

// A deliverable phrase and the draft words that make it wanted.
struct Deliverable {
    std::string_view phrase;
    std::vector<std::string_view> unless;
};
const std::vector<Deliverable>& deliverables();

inline constexpr std::array<std::string_view, 8> clauseOpeners{", and also ", ", and ", " and also ", " and ",
                                                              ", with ",      " with ", ", plus ",     "; "};

inline constexpr FixedPattern limitPattern{
    "limitPattern",
    R"re((?<![\p{L}])(?:under|within|less than|no more than|at most|in under|up to|maximum of|max)\s+(?:an?|one|two|three|four|five|ten|\d+)\s+(?:hours?|minutes?|mins?|seconds?|days?|weeks?|months?|words?|pages?|lines?|characters?|sentences?|paragraphs?|servings?|people|portions?|steps?)(?![\p{L}]))re",
    text::Regex::caseInsensitive};
inline constexpr FixedPattern fileDeliverable{
    "fileDeliverable",
    R"re((?:(?:write|writes|save|saves|export|exports|output|outputs)\s+(?:the\s+)?(?:results?|output|it|them|everything)\s+|(?:saved|written|exported)\s+)(?:to|as|into)\s+(?:a\s+)?(?:new\s+)?(?:[\p{L}]+\s+)?file)re",
    text::Regex::caseInsensitive};

// The limits, deliverables, output file and figures the rewrite added to the prompt.
std::vector<std::string> addedAsksToPrompt(std::string_view draft, std::string_view output);
// The rewrite without the clause (or the short sentence) that carries an added deliverable.
std::string strippingAddedDeliverables(std::string_view draft, std::string_view output);
// Whether a (lower-cased) rule line asks for short prompts.
bool rulesAskForShortPrompts(const std::vector<std::string>& lines);
// The rewrite cut to whole sentences within three times the draft's word count (at least 12).
std::string shorteningToRule(std::string_view draft, std::string_view output);
// The rewrite without the rule names (lower case, in rule order) the draft never used.
std::string strippingRuleName(std::string_view draft, std::string_view output, const std::vector<std::string>& names);

}  // namespace scrivlet::OutputGuard
