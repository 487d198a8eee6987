#include "core/guard/WordFormRepairs.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/guard/RegisterDetectors.h"
#include "core/guard/VoiceDetectors.h"
#include "core/language/GuardText.h"
#include "core/language/RewriteDiff.h"
#include "core/text/Strings.h"
#include "core/text/StringIds.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

// The two patterns of one long form of the table: as the lower-cased draft uses it, and as the
// rewrite writes it in any case before a word.
struct LongFormPatterns {
    std::optional<text::Regex> used;
    std::optional<text::Regex> found;
};

// Built once from the fixed table, in its order; the letter classes stay outside the
// case-insensitive group, where they would be slow to build.
const std::array<LongFormPatterns, contractable.size()>& longFormPatterns() {
    static const std::array<LongFormPatterns, contractable.size()> patterns = [] {
        std::array<LongFormPatterns, contractable.size()> out;
        for (std::size_t k = 0; k < contractable.size(); ++k) {
            const std::string spaced = textops::replaceAll(contractable[k].first, " ", "\\s+");
            out[k].used = guardtext::builtPattern("\\b" + spaced + "\\b", text::Regex::none);
            out[k].found = guardtext::builtPattern("(?<![\\p{L}'\u2019])((?i:" + spaced + "))(?=\\s+[\\p{L}])",
                                                   text::Regex::none);
        }
        return out;
    }();
    return patterns;
}

// The last draft word of each spelling key, for restoringSpelling: a draft brings a key per word,
// so the keys are numbered in one buffer and the words kept in another, with no node and no two
// strings apiece.
class LastWordByKey {
public:
    void set(std::string_view key, std::string_view word) {
        const std::size_t id = keys_.idOf(key);
        if (id == words_.size()) words_.emplace_back();
        if (wordOf(id) == word) return;
        // A word that is its key is read from the key; another goes to the words' buffer.
        if (key == word) {
            words_[id] = {0, 0, true};
            return;
        }
        words_[id] = {static_cast<std::uint32_t>(buffer_.size()), static_cast<std::uint32_t>(word.size()), false};
        buffer_.append(word);
    }
    // The last word set with the key, if any.
    std::optional<std::string_view> find(std::string_view key) const {
        const auto id = keys_.find(key);
        if (!id) return std::nullopt;
        return wordOf(*id);
    }
    bool empty() const { return keys_.empty(); }

private:
    struct Word {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
        bool isKey = false;  // the word is its key
    };
    std::string_view wordOf(std::size_t id) const {
        const Word& w = words_[id];
        return w.isKey ? keys_[id] : std::string_view(buffer_).substr(w.at, w.size);
    }

    text::StringIds keys_;
    std::vector<Word> words_;  // by key id
    std::string buffer_;       // the words that are not their keys
};

bool isAsciiWordByte(char c) { return text::isAsciiLetterOrDigit(c) || c == '_'; }

// The words of the long forms, and for each long form the mask of its words' bits.
struct LongFormWords {
    std::vector<std::string_view> words;
    std::array<std::uint64_t, contractable.size()> masks{};
};

const LongFormWords& longFormWords() {
    static const LongFormWords table = [] {
        LongFormWords out;
        for (std::size_t k = 0; k < contractable.size(); ++k) {
            for (std::string_view word : textops::splitAt(contractable[k].first, ' ')) {
                auto at = std::find(out.words.begin(), out.words.end(), word);
                if (at == out.words.end()) at = out.words.insert(at, word);
                out.masks[k] |= std::uint64_t{1} << (at - out.words.begin());
            }
        }
        return out;
    }();
    return table;
}

// The long-form words that stand in s, as a mask: each a whole run of ASCII letters, digits and
// underscores or, with `afterDigits`, the letters that close such a run. Where a long form's
// pattern matches, its words meet a word boundary, white space or a lookbehind's non-letter (which
// may be a digit or an underscore), and none of those is an ASCII letter, digit or underscore
// where a word boundary or white space is asked for: a character outside ASCII has no byte below
// 0x80, nor does its case folding end in an ASCII letter unless it is a letter itself. So a form
// whose words do not all stand is passed over without a pattern search, and a long text whose
// words hold the form's only inside longer ones ("is" in "this") is read once, not once a form.
std::uint64_t standingWords(std::string_view s, bool afterDigits) {
    const std::vector<std::string_view>& words = longFormWords().words;
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (!isAsciiWordByte(s[i])) {
            ++i;
            continue;
        }
        std::size_t start = i;
        for (; i < s.size() && isAsciiWordByte(s[i]); ++i)
            if (afterDigits && !text::isAsciiLetter(s[i])) start = i + 1;
        const std::string_view token = s.substr(start, i - start);
        if (token.empty()) continue;
        for (std::size_t k = 0; k < words.size(); ++k)
            if (words[k].size() == token.size() && words[k][0] == token[0] && words[k] == token)
                mask |= std::uint64_t{1} << k;
    }
    return mask;
}

}  // namespace

std::string restoringContractions(std::string_view draft, std::string_view output) {
    const bool curly = textops::contains(draft, "\u2019");
    const std::string prepared = guardtext::straightApostrophes(text::lower(draft));
    std::string text(output);
    // A long form's patterns match only where each of its words stands (in the rewrite, in any
    // case), so a form missing a word is passed over without scanning the text for it.
    const std::uint64_t inDraft = standingWords(prepared, false);
    std::uint64_t inText = standingWords(text::caseFolded(text), true);
    const auto holdsWordsOf = [](std::size_t k, std::uint64_t standing) {
        return (longFormWords().masks[k] & ~standing) == 0;
    };
    for (std::size_t k = 0; k < contractable.size(); ++k) {
        const std::string_view contraction = contractable[k].second;
        const auto& [used, found] = longFormPatterns()[k];
        if (!used || (holdsWordsOf(k, inDraft) && used->search(prepared))) continue;
        if (!found || !holdsWordsOf(k, inText)) continue;
        std::string replaced = found->replaceAll(text, [&](const text::Match& m, std::string_view s) {
            const std::string_view matched = m.str(s);
            const std::string_view first = text::graphemePrefix(matched, 1);
            const bool upper = guardtext::isUpperCharacter(first) || textops::startsWith(contraction, "I'");
            const std::string_view rest = contraction.substr(1);
            std::string out = (upper ? text::upper(contraction.substr(0, 1)) : text::lower(contraction.substr(0, 1))) +
                              std::string(rest);
            return curly ? textops::replaceAll(out, "'", "\u2019") : out;
        });
        if (replaced != text) {
            text = std::move(replaced);
            inText = standingWords(text::caseFolded(text), true);
        }
    }
    return text;
}

std::string restoringSpelling(std::string_view draft, std::string_view output) {
    LastWordByKey byKey;  // asked of each word of the output
    forEachApostropheWord(draft, true, [&](const std::string& word) {
        // The output's words are asked by letters alone, and no spelling pair has a digit, so a
        // key with an ASCII digit is never asked for: a draft of figures keeps none.
        if (std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) return;
        if (text::graphemeCount(word) >= 4) byKey.set(RewriteDiff::americanised(word), word);
    });
    if (byKey.empty()) return std::string(output);
    static const text::Regex* re = compiled(longWord);
    if (!re) return std::string(output);
    // The words are apart and in text order, so the text is put together in one pass.
    std::string text;
    std::size_t copied = 0;
    const bool whole = re->forEachMatch(output, [&](const text::Match& m) {
        const std::string_view matched = m.str(output);
        const std::string low = text::lower(matched);
        const auto entry = byKey.find(RewriteDiff::americanised(low));
        if (!entry || *entry == low || !RewriteDiff::spellingVariant(*entry, low)) return;
        const bool upper = guardtext::isUpperCharacter(text::graphemePrefix(matched, 1));
        text.append(output.substr(copied, m.whole.begin - copied));
        text.append(upper ? text::capitalizedFirst(*entry) : std::string(*entry));
        copied = m.whole.end;
    });
    if (!whole) return std::string(output);
    text.append(output.substr(copied));
    return text;
}

std::vector<std::string> spelled(int n) {
    if (n < 0 || n > 100) return {};
    if (n < 20) return {std::string(units[static_cast<std::size_t>(n)])};
    if (n == 100) return {"one hundred", "a hundred"};
    const std::string ten(tens[static_cast<std::size_t>(n / 10)]);
    if (n % 10 == 0) return {ten};
    const std::string unit(units[static_cast<std::size_t>(n % 10)]);
    return {ten + "-" + unit, ten + " " + unit};
}

std::string restoringDigits(std::string_view draft, std::string_view output) {
    static const text::Regex* numbers = compiled(draftNumber);
    std::string text(output);
    if (!numbers) return text;
    // Each number is looked for once: a second sight of it in the draft finds the text as the
    // first left it (its digits there, or no spelling to put them in), and looking again would
    // cost a search of the whole text for every number the draft repeats.
    std::bitset<101> looked;
    for (const text::Match& m : numbers->findAll(draft)) {
        // \d also takes digits of other scripts; only the ASCII ones are read as a number here.
        int n = 0;
        bool ascii = true;
        for (char c : m.group(draft, 1)) {
            ascii = ascii && c >= '0' && c <= '9';
            n = n * 10 + (c - '0');
        }
        if (!ascii || n < 10 || n > 100 || looked[static_cast<std::size_t>(n)]) continue;
        looked.set(static_cast<std::size_t>(n));
        const std::string digits = std::to_string(n);
        // Numbers from 10 to 100 and their spellings: a small, fixed set of shared patterns.
        const auto inDigits = guardtext::builtPattern("\\b" + digits + "\\b", text::Regex::none);
        if (!inDigits || inDigits->search(text)) continue;
        for (const std::string& form : spelled(n)) {
            const auto word =
                guardtext::builtPattern("\\b" + text::Regex::escape(form) + "\\b", text::Regex::caseInsensitive);
            if (!word) continue;
            const auto found = word->find(text);
            if (!found) continue;
            if (!guardtext::isUpperCharacter(text::graphemePrefix(found->str(text), 1)))
                text.replace(found->whole.begin, found->whole.size(), digits);
            break;
        }
    }
    return text;
}

}  // namespace scrivlet::OutputGuard
