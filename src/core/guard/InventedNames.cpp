#include "core/guard/InventedNames.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/guard/Extractors.h"
#include "core/language/GuardText.h"
#include "core/text/Strings.h"
#include "core/text/Substrings.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

constexpr std::array<std::string_view, 2> languagesWithoutNames{"german", "luxembourgish"};
constexpr std::array<std::string_view, 4> possessiveEndings{"'s", "\u2019s", "'", "\u2019"};
// Skipped when looking back from a word for the start of its sentence.
constexpr std::u32string_view openingMarks = U" \t\"'\u201C\u2018([{*\u2022#>-_\u00A0";
constexpr std::u32string_view sentenceEnds = U".!?:;\u2026\n\r";
constexpr std::array<std::string_view, 7> ruleWords{"sign",       "add",        "end with",      "close with",
                                                   "open with",  "start with", "always include"};

struct Word {
    std::string text;
    text::Span bytes;  // the whole match, possessive ending included
    bool initial = false;
    bool unknown = false;
};

bool opensSentence(std::string_view output, std::size_t begin) {
    std::size_t i = begin;
    while (i > 0) {
        const char32_t c = text::previousScalar(output, i);
        if (c > 0xFFFF) return true;  // outside the basic plane (an emoji): a boundary
        if (openingMarks.find(c) != std::u32string_view::npos) continue;
        return sentenceEnds.find(c) != std::u32string_view::npos;
    }
    return true;
}

bool hasLowerCharacter(std::string_view w) {
    for (std::string_view c : text::graphemes(w))
        if (guardtext::isLowerCharacter(c)) return true;
    return false;
}

}  // namespace

std::vector<std::string> inventedNames(std::string_view draft, std::string_view output, std::string_view known,
                                       bool multiWordOnly, const std::optional<std::string>& language) {
    std::vector<std::string> names;
    if (language) {
        const std::string low = text::lower(*language);
        if (std::find(languagesWithoutNames.begin(), languagesWithoutNames.end(), low) != languagesWithoutNames.end())
            return names;
    }
    static const text::Regex* const re = compiled(wordPattern);
    if (!re) return names;
    std::string hay(draft);
    hay += '\n';
    hay += known;
    hay += '\n';
    hay += expandedAbbreviations(draft);
    const std::string haystack = guardtext::folded(hay);

    std::vector<Word> found;
    std::vector<std::string> folds;
    const bool whole = re->forEachMatch(output, [&](const text::Match& m) {
        const std::string_view typed = m.str(output);
        // A word of ASCII is a character a byte (the word holds no line break), which spares a
        // long text the grapheme and case tables for each of its words.
        const bool ascii = text::isAscii(typed);
        if (ascii ? !(typed[0] >= 'A' && typed[0] <= 'Z') : !guardtext::isUpperCharacter(text::graphemePrefix(typed, 1)))
            return;
        std::string w(typed);
        for (std::string_view ending : possessiveEndings)
            if (textops::endsWith(w, ending)) w.resize(w.size() - ending.size());
        const std::string low = text::lower(w);
        if (low == "i" || textops::startsWith(low, "i'") || textops::startsWith(low, "i\u2019")) return;
        if ((ascii ? w.size() : text::graphemeCount(w)) <= 2) return;
        if (ascii ? std::none_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; }) : !hasLowerCharacter(w))
            return;
        folds.push_back(guardtext::folded(w));
        found.push_back({std::move(w), m.whole, opensSentence(output, m.whole.begin), false});
    });
    if (!whole) return names;  // the search gave up: no word counts as found
    // Every word is looked up in the one pass over the haystack.
    const std::vector<bool> seen = text::occurIn(haystack, folds);
    for (std::size_t k = 0; k < found.size(); ++k) found[k].unknown = !seen[k];

    // A run is the words from `first` up to `last`, each one space after the one before.
    guardtext::Findings unique;  // names stay in order of first appearance
    std::string name;
    for (std::size_t first = 0; first < found.size();) {
        std::size_t last = first + 1;
        while (last < found.size() && found[last - 1].bytes.end + 1 == found[last].bytes.begin &&
               output[found[last - 1].bytes.end] == ' ')
            ++last;
        const auto run = std::span(found).subspan(first, last - first);
        first = last;
        const bool counts = std::any_of(run.begin(), run.end(), [](const Word& w) { return w.unknown && !w.initial; });
        if (!counts) continue;
        const auto parts = std::count_if(run.begin(), run.end(), [](const Word& w) { return w.unknown; });
        if (multiWordOnly && parts < 2) continue;
        name.clear();
        for (const Word& w : run) {
            if (!w.unknown) continue;
            if (!name.empty()) name += ' ';
            name += w.text;
        }
        unique.addOnce(name);
    }
    return unique.take();
}

std::string knownText(const RewriteContext& context, const std::optional<std::string>& rules) {
    std::vector<std::string> lines{context.profile.name(), context.windowTitle.value_or(""),
                                   context.signerFirstName.value_or(""),
                                   context.composer.correspondent.value_or("")};
    lines.insert(lines.end(), context.conversation.begin(), context.conversation.end());
    if (rules) {
        for (std::string_view line : textops::lines(*rules)) {
            if (line.empty()) continue;
            const std::string low = text::lower(line);
            if (std::any_of(ruleWords.begin(), ruleWords.end(),
                            [&](std::string_view w) { return textops::contains(low, w); }))
                lines.emplace_back(line);
        }
    }
    return textops::join(lines, "\n");
}

std::string expandedAbbreviations(std::string_view text) {
    std::vector<std::string> full;
    for (const DateTerm& t : dateTerms(text, true, true)) full.push_back(t.canon);
    return textops::join(full, " ");
}

}  // namespace scrivlet::OutputGuard
