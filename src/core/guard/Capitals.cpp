#include "core/guard/Capitals.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/guard/CaseRepairs.h"
#include "core/language/GuardText.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

using guardtext::Char;

// Characters that, at a sentence start, may stand before its first letter: the same marks the
// sentence capitals let through.
bool isOpeningMark(std::string_view c) {
    return guardtext::listed(leadingMarks, c);
}

bool isTerminator(std::string_view c) { return c == "." || c == "!" || c == "?"; }

// The character indices of the letters that begin sentences.
std::vector<std::size_t> starts(const std::vector<Char>& chars, std::string_view text) {
    std::vector<std::size_t> out;
    bool atStart = true;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const std::string_view c = chars[k].in(text);
        if (text::isLetter(chars[k].first)) {
            if (atStart) out.push_back(k);
            atStart = false;
        } else if (c == "\n") {
            atStart = true;
        } else if (isTerminator(c)) {
            if (endsSentence(text, chars, k)) atStart = true;
        } else if (atStart) {
            atStart = text::isWhiteSpace(chars[k].first) || isOpeningMark(c);
        }
    }
    return out;
}

// The word (letters, "'" and "’") that begins at character k.
std::string wordAt(const std::vector<Char>& chars, std::size_t k, std::string_view text) {
    std::size_t e = k;
    while (e < chars.size() &&
           (text::isLetter(chars[e].first) || chars[e].in(text) == "'" || chars[e].in(text) == "\u2019"))
        ++e;
    if (e == k) return "";
    return std::string(text.substr(chars[k].begin, chars[e - 1].end - chars[k].begin));
}

// A word such as a host name, an address or a file name: after its letters and digits comes
// ".", ":", "/", "@" or "_" and then something that is not white space.
bool addressLike(const std::vector<Char>& chars, std::size_t k, std::string_view text) {
    std::size_t e = k;
    while (e < chars.size() && guardtext::isLetterOrNumber(chars[e].first)) ++e;
    if (e >= chars.size()) return false;
    const std::string_view next = chars[e].in(text);
    if (next != "." && next != ":" && next != "/" && next != "@" && next != "_") return false;
    return e + 1 < chars.size() && !text::isWhiteSpace(chars[e + 1].first);
}

struct Word {
    std::string text;
    text::Span bytes;
};

std::vector<Word> nameWords(std::string_view text) {
    static const text::Regex* const re = compiled(nameWordPattern);
    std::vector<Word> out;
    if (!re) return out;
    for (const text::Match& m : re->findAll(text)) out.push_back({std::string(m.str(text)), m.whole});
    return out;
}

bool inSentence(std::string_view text, std::size_t begin) {
    std::size_t k = begin;
    while (k > 0 && (text[k - 1] == ' ' || text[k - 1] == '\t')) --k;
    if (k == 0) return false;
    std::size_t i = k;
    const char32_t c = text::previousScalar(text, i);
    static constexpr std::u32string_view ends = U".!?\n:\u2022-*";
    return ends.find(c) == std::u32string_view::npos;
}

bool entirelyLower(const std::string& w) { return text::lower(w) == w; }

}  // namespace

std::string keepingCapitals(std::string_view draft, std::string_view rewrite) {
    const std::vector<Char> d = guardtext::characters(draft);
    const std::vector<std::size_t> s = starts(d, draft);
    std::size_t cased = 0, upper = 0;
    std::unordered_set<std::string> capWords;  // asked of each word: a long draft has thousands
    for (std::size_t k : s) {
        const std::string_view c = d[k].in(draft);
        const bool up = guardtext::isUpperCharacter(c);
        if (up || guardtext::isLowerCharacter(c)) ++cased;
        if (up) {
            ++upper;
            capWords.insert(text::lower(wordAt(d, k, draft)));
        }
    }
    const bool habit = cased > 0 && 3 * upper >= 2 * cased;
    const bool firstUpper = !s.empty() && guardtext::isUpperCharacter(d[s.front()].in(draft));
    std::string text(rewrite);
    if (habit || !capWords.empty()) {
        const std::vector<Char> r = guardtext::characters(rewrite);
        const std::vector<std::size_t> rs = starts(r, rewrite);
        for (std::size_t n = rs.size(); n-- > 0;) {
            const std::size_t k = rs[n];
            const std::string_view c = r[k].in(rewrite);
            if (!guardtext::isLowerCharacter(c) || addressLike(r, k, rewrite)) continue;
            const bool wanted = habit || capWords.count(text::lower(wordAt(r, k, rewrite))) ||
                                (n == 0 && firstUpper);
            if (wanted) text.replace(r[k].begin, r[k].end - r[k].begin, text::upper(c));
        }
    }
    return keepingNames(draft, text);
}

std::string keepingNames(std::string_view draft, std::string_view rewrite) {
    const std::vector<Word> d = nameWords(draft);
    std::unordered_set<std::string> lowerSet;
    for (const Word& w : d)
        if (entirelyLower(w.text)) lowerSet.insert(w.text);
    std::unordered_map<std::string, std::string> names, shaped;
    for (const Word& w : d) {
        const std::vector<std::string_view> chars = text::graphemes(w.text);
        const std::string low = text::lower(w.text);
        if (lowerSet.count(low)) continue;
        bool laterUpper = false;
        for (std::size_t k = 1; k < chars.size(); ++k) laterUpper = laterUpper || guardtext::isUpperCharacter(chars[k]);
        if (chars.size() >= 2 && laterUpper) shaped[low] = w.text;
        if (!laterUpper && guardtext::isUpperCharacter(chars.front()) && inSentence(draft, w.bytes.begin))
            names[low] = w.text;
    }
    if (names.empty() && shaped.empty()) return std::string(rewrite);
    const std::vector<Word> r = nameWords(rewrite);
    std::string result(rewrite);
    for (auto it = r.rbegin(); it != r.rend(); ++it) {
        const std::string low = text::lower(it->text);
        const auto t = shaped.find(low);
        std::string replacement;
        if (t != shaped.end() && it->text != t->second) {
            if (it->text == low || it->text == text::capitalizedFirst(low)) replacement = t->second;
        } else if (entirelyLower(it->text)) {
            const auto n = names.find(low);
            if (n != names.end()) replacement = n->second;
        }
        if (!replacement.empty()) result.replace(it->bytes.begin, it->bytes.size(), replacement);
    }
    return result;
}

}  // namespace scrivlet::OutputGuard
