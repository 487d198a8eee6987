#include "core/language/NoteText.h"

#include <algorithm>

#include "core/language/GuardText.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::notetext {

namespace {
constexpr std::string_view openQuote = "\u201C";
constexpr std::string_view closeQuote = "\u201D";
}  // namespace

namespace {

// Calls f with each word of the lower-cased text: each run of characters whose first scalar
// `keep` takes.
template <class F>
void forEachCutWord(std::string_view text, bool (*keep)(char32_t), F&& f) {
    const std::string low = text::lower(text);
    const std::string_view all = low;
    std::size_t start = 0;
    bool inWord = false;
    guardtext::forEachCharacter(low, [&](const guardtext::Char& c) {
        const bool part = keep(c.first);
        if (part && !inWord) start = c.begin;
        if (!part && inWord) f(all.substr(start, c.begin - start));
        inWord = part;
    });
    if (inWord) f(all.substr(start));
}

bool isLetterScalar(char32_t c) { return text::isLetter(c); }

// The letter words one after another, each ended by a NUL, which no word holds (a control
// character is a character of its own, never a letter's): two texts have the same words exactly
// when these agree.
std::string letterWordsInOne(std::string_view text) {
    std::string out;
    forEachCutWord(text, isLetterScalar, [&](std::string_view w) { out.append(w).push_back('\0'); });
    return out;
}

}  // namespace

std::vector<std::string> cutWords(std::string_view text, bool (*keep)(char32_t)) {
    std::vector<std::string> out;
    forEachCutWord(text, keep, [&](std::string_view w) { out.emplace_back(w); });
    return out;
}

std::vector<std::string> letterWords(std::string_view text) { return cutWords(text, isLetterScalar); }

bool sameLetterWords(std::string_view a, std::string_view b) { return letterWordsInOne(a) == letterWordsInOne(b); }

std::string_view trimPunctuation(std::string_view text, std::string_view spared) {
    const std::vector<guardtext::Char> chars = guardtext::characters(text);
    const auto trimmable = [&](const guardtext::Char& c) {
        return text::isPunctuation(c.first) && !(c.first < 0x80 && spared.find(static_cast<char>(c.first)) != std::string_view::npos);
    };
    std::size_t b = 0, e = chars.size();
    while (b < e && trimmable(chars[b])) ++b;
    while (e > b && trimmable(chars[e - 1])) --e;
    if (b == e) return text.substr(0, 0);
    return text.substr(chars[b].begin, chars[e - 1].end - chars[b].begin);
}

std::string_view trimSentenceMarks(std::string_view text) { return textops::trimCharacters(text, ",.;:!?"); }

std::set<std::string> quotedPhrases(std::string_view line) {
    std::set<std::string> out;
    std::size_t at = line.find(openQuote);
    while (at != std::string_view::npos) {
        const std::size_t from = at + openQuote.size();
        const std::size_t close = line.find(closeQuote, from);
        const std::size_t next = line.find(openQuote, from);
        const std::size_t end = std::min({close, next, line.size()});
        out.insert(text::lower(line.substr(from, end - from)));
        at = next;
    }
    return out;
}

namespace {
// A character of \w in the regular-expression sense: letters, marks, decimal digits and the
// connector punctuation.
bool isWordCharacter(char32_t c) {
    return text::isLetter(c) || text::isMark(c) || text::isDigit(c) || c == U'_' || c == 0x200C || c == 0x200D;
}
}  // namespace

// Tested by hand rather than with a pattern built per word, so that the words of many notes do
// not each leave a compiled pattern behind.
bool containsWholeWord(std::string_view text, std::string_view word) {
    if (word.empty()) return false;
    const bool wordStarts = isWordCharacter(guardtext::scalarAt(word, 0));
    const bool wordEnds = isWordCharacter(guardtext::scalarBefore(word, word.size()));
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        const bool before = at > 0 && isWordCharacter(guardtext::scalarBefore(text, at));
        const bool after = end < text.size() && isWordCharacter(guardtext::scalarAt(text, end));
        if (before != wordStarts && after != wordEnds) return true;
    }
    return false;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
    if (part.empty()) return 0;
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::size_t length(std::string_view text) { return text::graphemeCount(text); }

bool contains(const std::vector<std::string>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace scrivlet::notetext
