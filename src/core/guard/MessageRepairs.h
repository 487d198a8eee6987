#pragma once
// Repairs of a rewritten message that put one kind of detail back the way the draft had it: words
// typed in capitals for emphasis, a request to cc someone, no invented impersonal salutation, a
// "can we" request kept a "we" request, a dropped "again", two questions asked in one breath, and
// a short one-line chat message kept in running sentences rather than made a list.
#include <optional>
#include <string>
#include <string_view>

#include "core/language/FixedPatterns.h"

namespace scrivlet::OutputGuard {

inline constexpr FixedPattern capitalsPattern{"capitals", R"re((?<![\p{L}\p{N}])\p{Lu}{3,}(?![\p{L}\p{N}]))re"};
inline constexpr FixedPattern ccRequest{"ccRequest", R"re((?<![\p{L}])(cc)(?:'?d)?\s+(@?[\p{L}][\p{L}\p{N}._-]*))re",
                                        text::Regex::caseInsensitive};
inline constexpr FixedPattern ccWord{"ccWord", R"re((?<![\p{L}])cc(?![\p{L}]))re", text::Regex::caseInsensitive};
inline constexpr FixedPattern impersonalSalutation{
    "impersonalSalutation",
    R"re(^\s*(?:Dear (?:Sir(?: or |/| and )Madam|Sirs?|Madam|Hiring Manager|Team|Customer Service(?: Team)?|Support Team|Colleagues?|All|[Rr]ecipients?|\[[^\]\n]{1,30}\])|(?:Hi|Hello) \[[^\]\n]{1,30}\]|To whom it may concern)\s*[,:!]?[ \t]*\n*)re",
    text::Regex::caseInsensitive};
inline constexpr FixedPattern weRequest{"weRequest", R"re(\b(can|could|shall|should) we\b(?:\s+please)?\s+([\p{L}']+))re",
                                        text::Regex::caseInsensitive};
inline constexpr FixedPattern youRequest{"youRequest",
                                         R"re(\b(can|could|would|will) you\b(?:\s+please)?\s+([\p{L}']+))re",
                                         text::Regex::caseInsensitive};
inline constexpr FixedPattern firstPerson{"firstPerson", R"re(\b(me|my|mine|i|myself)\b)re",
                                          text::Regex::caseInsensitive};
inline constexpr FixedPattern listMarker{"listMarker", R"re(^\s*(?:\d{1,2}[.)]|[-*\x{2022}])\s+)re"};

std::string keepingEmphasis(std::string_view draft, std::string_view output);
std::string restoringCc(std::string_view draft, std::string_view output);
// `replacement` is the greeting put in the salutation's place ("Hello," in emails), or none.
std::string strippingImpersonalSalutation(std::string_view draft, std::string_view output,
                                          const std::optional<std::string>& replacement);
std::string keepingWeAsk(std::string_view draft, std::string_view output);
std::string restoringAgain(std::string_view draft, std::string_view output);
std::string splittingMergedQuestions(std::string_view draft, std::string_view output);
std::string inliningShortList(std::string_view draft, std::string_view output);

}  // namespace scrivlet::OutputGuard
