#include "core/guard/WordFormRepairs.h"

#include <unordered_map>

#include "core/guard/RegisterDetectors.h"
#include "core/guard/VoiceDetectors.h"
#include "core/language/GuardText.h"
#include "core/language/RewriteDiff.h"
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

}  // namespace

std::string restoringContractions(std::string_view draft, std::string_view output) {
    const bool curly = textops::contains(draft, "\u2019");
    const std::string prepared = guardtext::straightApostrophes(text::lower(draft));
    std::string text(output);
    // A long form's patterns match only where each of its words stands (in the rewrite, in any
    // case), so a form missing a word is passed over without scanning the text for it.
    std::string folded = text::caseFolded(text);
    const auto holdsWordsOf = [](std::string_view longForm, std::string_view s) {
        for (std::string_view word : textops::splitAt(longForm, ' '))
            if (!textops::contains(s, word)) return false;
        return true;
    };
    for (std::size_t k = 0; k < contractable.size(); ++k) {
        const std::string_view contraction = contractable[k].second;
        const auto& [used, found] = longFormPatterns()[k];
        if (!used || (holdsWordsOf(contractable[k].first, prepared) && used->search(prepared))) continue;
        if (!found || !holdsWordsOf(contractable[k].first, folded)) continue;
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
            folded = text::caseFolded(text);
        }
    }
    return text;
}

std::string restoringSpelling(std::string_view draft, std::string_view output) {
    std::unordered_map<std::string, std::string> byKey;  // asked of each word of the output
    forEachApostropheWord(draft, true, [&](const std::string& word) {
        if (text::graphemeCount(word) >= 4) byKey[RewriteDiff::americanised(word)] = word;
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
        if (entry == byKey.end() || entry->second == low || !RewriteDiff::spellingVariant(entry->second, low)) return;
        const bool upper = guardtext::isUpperCharacter(text::graphemePrefix(matched, 1));
        text.append(output.substr(copied, m.whole.begin - copied));
        text.append(upper ? text::capitalizedFirst(entry->second) : entry->second);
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
    for (const text::Match& m : numbers->findAll(draft)) {
        // \d also takes digits of other scripts; only the ASCII ones are read as a number here.
        int n = 0;
        bool ascii = true;
        for (char c : m.group(draft, 1)) {
            ascii = ascii && c >= '0' && c <= '9';
            n = n * 10 + (c - '0');
        }
        if (!ascii || n < 10 || n > 100) continue;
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
