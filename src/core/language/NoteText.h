#pragma once
// Small text helpers shared by the change notes built on the word diff: cutting a text into
// lower-case words by a character test, trimming Unicode punctuation, the curly-quoted phrases
// of a note line, a whole-word search and a count of occurrences. Characters are grapheme
// clusters, judged by their first scalar. All pure.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::notetext {

// The text lower-cased and cut at every character whose first scalar fails `keep`; empty
// pieces dropped.
std::vector<std::string> cutWords(std::string_view text, bool (*keep)(char32_t));
// Cut at every character that is not a letter.
std::vector<std::string> letterWords(std::string_view text);
// Whether two texts have the same letterWords, told without a list of either's words.
bool sameLetterWords(std::string_view a, std::string_view b);

// The text without the characters of the Unicode punctuation categories at either end, except
// the ASCII characters listed in `spared`.
std::string_view trimPunctuation(std::string_view text, std::string_view spared = "");
// The six sentence marks , . ; : ! ? taken off both ends.
std::string_view trimSentenceMarks(std::string_view text);

// For each "“" of the line, the text after it up to the next "”" (or the next "“", or the end
// of the line), lower-cased.
std::set<std::string> quotedPhrases(std::string_view line);

// Whether `word` stands in `text` between word boundaries, as the regular expression \b…\b
// with the word escaped finds it.
bool containsWholeWord(std::string_view text, std::string_view word);

// How often `part` stands in `text`, counted left to right without overlap; 0 for an empty part.
std::size_t occurrences(std::string_view text, std::string_view part);

// The number of user-perceived characters.
std::size_t length(std::string_view text);

bool contains(const std::vector<std::string>& words, std::string_view word);

}  // namespace scrivlet::notetext
