#include "core/guard/GeneratorPromptRepairs.h"

#include <algorithm>
#include <unordered_map>
#include <set>

#include "core/language/GuardText.h"
#include "core/text/Strings.h"
#include "core/text/TermStarts.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

const std::unordered_set<std::string>& filler() {
    static const std::unordered_set<std::string> phrases{
        "high quality",        "high-quality",      "best quality",       "highly detailed",   "ultra detailed",
        "ultra-detailed",      "masterpiece",       "4k",                 "8k",                "uhd",
        "hd",                  "ultra hd",          "high resolution",    "high-resolution",   "hyperrealistic",
        "hyper-realistic",     "ultra realistic",   "ultra-realistic",    "award-winning",     "award winning",
        "trending on artstation", "sharp focus",    "intricate details",  "intricate detail",  "stunning",
        "beautiful",           "epic",              "cinematic",          "professional quality", "studio quality",
        "high detail",         "extremely detailed", "cinematic realism", "cinematic look",    "cinematic feel",
        "cinematic quality",   "cinematic style"};
    return phrases;
}

const std::unordered_set<std::string>& addedContentWords() {
    static const std::unordered_set<std::string> words{
        "face",  "faces", "facial",  "eyes", "gaze", "gazing", "expression", "smile",    "smiling",
        "frown", "wrinkles", "wrinkled", "pose", "posed", "posing", "hands", "skin",      "beard",
        "clothing", "wet", "rain",   "rain-wet", "rain-soaked", "puddles", "fog", "haze", "smoke"};
    return words;
}

const std::vector<std::string_view>& styleTermsLongestFirst() {
    static const std::vector<std::string_view> terms = [] {
        std::vector<std::string_view> t(styleTerms.begin(), styleTerms.end());
        std::stable_sort(t.begin(), t.end(), [](std::string_view a, std::string_view b) {
            return text::graphemeCount(a) > text::graphemeCount(b);
        });
        return t;
    }();
    return terms;
}

namespace {

// The pieces between occurrences of the separator, empty pieces kept, so that joining the kept
// pieces again gives back the text as typed.
std::vector<std::string_view> piecesAt(std::string_view s, std::string_view separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t at = s.find(separator, from);
        if (at == std::string_view::npos) {
            pieces.push_back(s.substr(from));
            return pieces;
        }
        pieces.push_back(s.substr(from, at - from));
        from = at + separator.size();
    }
}

}  // namespace

std::string strippingFiller(std::string_view draft, std::string_view output) {
    const std::string lowDraft = text::lower(draft);
    const std::size_t cut = output.find(" --");
    const std::string_view head = output.substr(0, cut);
    const std::string_view tail = cut == std::string_view::npos ? std::string_view{} : output.substr(cut);
    const std::vector<std::string_view> segments = piecesAt(head, ",");
    if (segments.size() < 2) return std::string(output);

    std::vector<std::string_view> kept;
    std::unordered_map<std::string, bool> inDraft;  // each filler word is searched for once
    for (std::string_view segment : segments) {
        const std::string key = text::lower(textops::trimCharacters(text::trim(segment), "."));
        bool isFiller = false;
        if (filler().count(key)) {
            const auto [at, added] = inDraft.try_emplace(key, false);
            if (added) at->second = textops::contains(lowDraft, key);
            isFiller = !at->second;
        }
        if (!isFiller) kept.push_back(segment);
    }
    if (kept.size() == segments.size() || kept.empty()) return std::string(output);

    std::string newHead(text::trim(textops::join(kept, ","), text::TrimSet::spacesAndTabs));
    if (textops::endsWith(text::trim(head, text::TrimSet::spacesAndTabs), ".") && !textops::endsWith(newHead, "."))
        newHead += ".";
    return newHead + std::string(tail);
}

namespace {

// The pattern of each style term with the comma and space before it and an optional " style"
// after it, in the order of styleTermsLongestFirst(); built once from the fixed table.
const std::vector<std::optional<text::Regex>>& styleTermPatterns() {
    static const std::vector<std::optional<text::Regex>> patterns = [] {
        std::vector<std::optional<text::Regex>> out;
        for (std::string_view term : styleTermsLongestFirst())
            out.push_back(guardtext::builtPattern(std::string(guardtext::commaAndSpacesFromRunStart) + "\\b" +
                                                      text::Regex::escape(term) + "\\b(?: style)?",
                                                  text::Regex::caseInsensitive));
        return out;
    }();
    return patterns;
}

// Whether `next` may stand at `from` after white space: the bytes skipped are the ASCII controls
// and space and every byte outside ASCII, which may belong to a white space character, so a
// false answer is certain.
bool mayFollowSpaces(std::string_view text, std::size_t from, std::string_view next) {
    while (from < text.size() && (static_cast<unsigned char>(text[from]) <= 0x20 || static_cast<unsigned char>(text[from]) >= 0x80))
        ++from;
    return text.substr(from).starts_with(next);
}

// Whether `next` may follow a comma and white space anywhere in the text. Each skip stops at the
// next comma at the latest, so the text is read about once.
bool mayFollowCommaAndSpaces(std::string_view text, std::string_view next) {
    for (std::size_t at = text.find(','); at != std::string_view::npos; at = text.find(',', at + 1))
        if (mayFollowSpaces(text, at + 1, next)) return true;
    return false;
}

}  // namespace

std::string strippingStyleWords(std::string_view draft, std::string_view output) {
    const std::string lowDraft = text::lower(draft);
    // The output as it stands after each step, copied only once a step changes it.
    std::string_view text = output;
    std::string changed;
    const auto take = [&](std::string next) {
        changed = std::move(next);
        text = changed;
    };
    // A term matches only where the case-folded text holds it, so the patterns run only for the
    // few terms present rather than once each over a long text.
    const std::vector<std::string_view>& terms = styleTermsLongestFirst();
    std::vector<bool> held = text::foldedHolds(terms, text);
    for (std::size_t k = 0; k < terms.size(); ++k) {
        if (textops::contains(lowDraft, terms[k]) || !held[k]) continue;
        if (const auto& re = styleTermPatterns()[k]) {
            take(re->replaceAll(text, ""));
            held = text::foldedHolds(terms, text);
        }
    }
    // Each tidying pattern runs only where a comma gives it something to match: on a long text
    // each run would otherwise convert and copy the whole text to change nothing.
    static const text::Regex leadingComma("^\\s*,\\s*");
    static const text::Regex doubledComma(",\\s*,");
    static const text::Regex commaBeforeFlag(",\\s*(--)");
    if (mayFollowSpaces(text, 0, ",")) take(leadingComma.replaceAll(text, ""));
    if (mayFollowCommaAndSpaces(text, ",")) take(doubledComma.replaceAll(text, ","));
    if (mayFollowCommaAndSpaces(text, "--")) take(commaBeforeFlag.replaceAll(text, " $1"));
    return std::string(text::trim(text, text::TrimSet::spacesAndTabs));
}

namespace {

// Whether the text holds one of the key phrases of askBackPattern, in any case. The pattern
// matches only where one stands, and on a text without any it would still scan every sentence
// from each of its positions backwards.
bool mayAskBack(std::string_view text) {
    const std::string folded = text::caseFolded(text);
    for (std::string_view key : {"state", "let me know", "confirm", "tell me", "you choose", "of your choice"})
        if (textops::contains(folded, key)) return true;
    return false;
}

}  // namespace

std::string strippingAskBack(std::string_view draft, std::string_view output) {
    static const text::Regex* re = compiled(askBackPattern);
    if (!re || (mayAskBack(draft) && re->search(draft))) return std::string(output);
    const std::string rest(text::trim(mayAskBack(output) ? re->replaceAll(output, "") : std::string(output)));
    return rest.empty() ? std::string(output) : rest;
}

namespace {

bool isContentCharacter(char32_t c) { return text::isLetter(c) || c == U'-'; }

std::vector<std::string> contentWords(std::string_view text) { return guardtext::runs(text::lower(text), isContentCharacter); }

}  // namespace

std::string strippingAddedContent(std::string_view draft, std::string_view output) {
    static const text::Regex* flag = compiled(contentTail);
    std::size_t cut = output.size();
    if (flag)
        if (auto m = flag->find(output)) cut = m->whole.begin;
    std::string_view body = text::trim(output.substr(0, cut));
    const std::string_view tail = output.substr(cut);
    std::string_view stop;
    if (textops::endsWith(body, ".")) {
        stop = ".";
        body.remove_suffix(1);
    }
    if (textops::contains(body, ". ") || textops::contains(body, "\n")) return std::string(output);

    const std::vector<std::string_view> segments = piecesAt(body, ", ");
    if (segments.size() < 3) return std::string(output);
    // Only the draft's words of the fixed table are asked about: a long draft's other words are
    // not kept.
    std::set<std::string> draftWords;
    guardtext::forEachRun(text::lower(draft), isContentCharacter, [&](const std::string& word) {
        if (addedContentWords().count(word)) draftWords.insert(word);
    });

    std::vector<std::string_view> kept{segments.front()};
    for (std::size_t k = 1; k < segments.size(); ++k) {
        bool added = false;
        for (const std::string& word : contentWords(segments[k]))
            added = added || (addedContentWords().count(word) && !draftWords.count(word));
        if (!added) kept.push_back(segments[k]);
    }
    if (kept.size() == segments.size() || kept.size() == 1) return std::string(output);
    return textops::join(kept, ", ") + std::string(stop) + std::string(tail);
}

}  // namespace scrivlet::OutputGuard
