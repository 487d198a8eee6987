#pragma once
// The writer's voice in a rewrite: who speaks (the writer's "I" against "we"), the softening words
// they chose (please, kinda, maybe, tbh, no rush and their kin) and urgency they never expressed
// (asap, right away, an urgent "now?"). Each detector takes the draft and the rewrite and returns
// what changed; an empty result means the rewrite passes. The retry instruction names what they
// find.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/language/FixedPatterns.h"

namespace scrivlet::OutputGuard {

const std::unordered_set<std::string>& firstSingular();  // "i", "i'm", "me", "my", … (11)
const std::unordered_set<std::string>& firstPlural();    // "we", "we're", "us", "our", … (9)

// Seven groups of phrases that do one softening job each; any phrase of a group in the rewrite
// keeps the group. The order of the groups and of the phrases inside them decides what is named.
using SoftenerGroup = std::vector<std::string_view>;
const std::vector<SoftenerGroup>& softenerGroups();

inline constexpr std::array<std::string_view, 9> urgencyWords{
    "asap", "immediately", "urgently", "urgent", "right away", "right now", "at once", "as soon as possible",
    "without delay"};

// "now" standing as a word before a question or exclamation mark: the urgent "now?" or "now!".
inline constexpr FixedPattern urgentNow{"urgentNow", R"re((?<![\p{L}])now\s*[?!])re", text::Regex::caseInsensitive};

// Whether the phrase occurs in the text as a whole phrase: case-insensitive, with "’" in the text
// read as "'", and bounded by letters only (a digit or punctuation beside it does not stop it).
bool containsPhrase(std::string_view phrase, std::string_view text);

// The words of a text, lower-cased with "’" read as "'": maximal runs of characters that are
// letters or "'" (and, with `numbers`, numbers too). Every other character separates words.
std::vector<std::string> apostropheWords(std::string_view text, bool numbers);
// The same words one at a time, kept nowhere: a long text's list would cost many times its size.
void forEachApostropheWord(std::string_view text, bool numbers, const std::function<void(const std::string&)>& f);

// How many words of the text (letters and apostrophes, lower-cased) are in the set.
int pronouns(std::string_view text, const std::unordered_set<std::string>& set);

// "I" when the draft spoke as I and the rewrite only as we; "we" when the draft spoke only as we
// and the rewrite only as I; otherwise nothing.
std::optional<std::string> changedSpeaker(std::string_view draft, std::string_view output);

// For each softener group the draft uses and the rewrite lost, the draft's phrase (in table
// spelling), in group order.
std::vector<std::string> droppedSofteners(std::string_view draft, std::string_view output);

// The urgency phrases the rewrite added, in table order, then "now" for an added urgent now.
std::vector<std::string> addedUrgency(std::string_view draft, std::string_view output);

}  // namespace scrivlet::OutputGuard
