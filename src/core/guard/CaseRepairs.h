#pragma once
// Repairs of a rewrite's surface that need no second model call: sentence capitals and the lone
// "i", the shorthand "u", a one-word reply kept exactly as typed, and the salutation of a formal
// email. The repair pipeline decides for which register, mode and rules each runs.
#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/language/FixedPatterns.h"
#include "core/language/GuardText.h"

namespace scrivlet::OutputGuard {

// A full stop right after one of these does not end a sentence.
inline constexpr std::array<std::string_view, 8> sentenceAbbreviations{"e.g", "i.e", "etc", "vs",
                                                                       "approx", "cf", "a.m", "p.m"};
// Whether the sentence mark (".", "!" or "?") at character k of the text ends a sentence: followed
// by white space or the end, not part of an ellipsis, and not the full stop of one of the
// abbreviations above.
bool endsSentence(std::string_view text, const std::vector<guardtext::Char>& chars, std::size_t k);

// Characters that may stand between a sentence end and its first letter without cancelling the
// capital: list markers, quotes, opening brackets, inverted marks and numbering ("1.", "2)").
inline constexpr std::array<std::string_view, 23> leadingMarks{
    "-", "*", "\u2022", "#", ">", "\"", "'", "\u201C", "\u2018", "(", "\u00BF", "\u00A1",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ")"};

const std::unordered_set<std::string>& casualGreetings();  // "hey", "hi", "hiya", "yo", …
inline constexpr std::array<std::string_view, 9> genericAddressees{
    "all", "team", "everyone", "guys", "there", "folks", "morning", "afternoon", "evening"};

// A lower-case "i" standing alone (or before 'm, 've, 'll, 'd), not inside a handle, tag, path,
// file name, code or hyphenated word.
inline constexpr FixedPattern loneI{
    "loneI", R"re((?<![\p{L}\p{N}_@#/.\-'’`])i(?=(?:['’](?:m|ve|ll|d))?(?![\p{L}\p{N}_\-/.'’])))re"};
// A lower-case "u" standing alone, not inside a handle, path, file name or contraction.
inline constexpr FixedPattern loneU{"loneU", R"re((?<![\p{L}\p{N}_@#/.\-'’`])u(?![\p{L}\p{N}_@/.\-'’]))re"};
inline constexpr FixedPattern formalSalutation{"formalSalutation",
                                               R"re(^(Hello|Dear|Good (?:morning|afternoon|evening)|Hi)\s*,)re"};
inline constexpr FixedPattern spokenOpener{"spokenOpener", R"re((^|[.!?]\s+|\n\s*)(?:Look|Listen),\s+(\p{L}))re"};

// Sentence starts capitalised (code spans, handles, tags, links, mixed-case words and words
// running on into a domain, path or number left alone); with `english`, the lone "i" too.
std::string capitalisingSentences(std::string_view text, bool english);
std::string capitalisingI(std::string_view text);
std::string expandingShorthand(std::string_view text);
// The trimmed draft when the rewrite only changed the case or punctuation of a one-word reply.
std::string keepingOneWordReply(std::string_view draft, std::string_view output);
// A formal salutation ("Dear" and the name the draft gave) and no "Look," or "Listen," opener.
std::string formalisingEmail(std::string_view draft, std::string_view output);

}  // namespace scrivlet::OutputGuard
