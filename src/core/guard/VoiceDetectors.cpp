#include "core/guard/VoiceDetectors.h"

#include "core/language/GuardText.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

const std::unordered_set<std::string>& firstSingular() {
    static const std::unordered_set<std::string> words{"i",  "i'm", "im", "i've", "ive",   "i'll",
                                                        "i'd", "me", "my", "mine", "myself"};
    return words;
}

const std::unordered_set<std::string>& firstPlural() {
    static const std::unordered_set<std::string> words{"we", "we're", "we've", "we'll", "we'd",
                                                        "us", "our",   "ours",  "ourselves"};
    return words;
}

const std::vector<SoftenerGroup>& softenerGroups() {
    static const std::vector<SoftenerGroup> groups{
        {"pls", "plz", "plez", "please", "kindly"},
        {"kinda", "kind of", "sorta", "sort of", "a bit", "a little", "a tad", "somewhat", "slightly", "a touch"},
        {"maybe", "perhaps", "possibly", "might", "may", "could be"},
        {"i think", "i guess", "i believe", "i feel", "i suspect", "i reckon", "imo", "imho", "in my opinion",
         "i'd say"},
        {"tbh", "to be honest", "honestly", "ngl", "not gonna lie", "frankly", "to be fair", "tbf"},
        {"probably", "likely", "prob", "probs"},
        {"no rush", "no hurry", "when you get a chance", "when you get a sec", "when you have a sec",
         "when you have a moment", "when you can", "if you can", "if possible", "whenever"},
    };
    return groups;
}

bool containsPhrase(std::string_view phrase, std::string_view text) {
    // Only the phrase is matched without regard to case: a letter class under the case-insensitive
    // flag costs milliseconds to build, and the set of letters is the same in every case anyway.
    // The phrases come from fixed tables, so the shared cache of compiled patterns stays small.
    std::string storage;
    const std::string_view straight = guardtext::straightApostrophes(text, storage);
    // The detectors ask many phrases of the same text, and most are not in it at all.
    if (guardtext::certainlyAbsent(phrase, straight)) return false;
    const std::string pattern = "(?<![\\p{L}])(?i:" + text::Regex::escape(phrase) + ")(?![\\p{L}])";
    const auto re = guardtext::builtPattern(pattern, text::Regex::none);
    return re && re->search(straight);
}

namespace {

auto wordPart(bool numbers) {
    return [numbers](char32_t c) { return text::isLetter(c) || c == U'\'' || (numbers && text::isNumber(c)); };
}

}  // namespace

std::vector<std::string> apostropheWords(std::string_view text, bool numbers) {
    return guardtext::runs(guardtext::straightApostrophes(text::lower(text)), wordPart(numbers));
}

void forEachApostropheWord(std::string_view text, bool numbers, const std::function<void(const std::string&)>& f) {
    guardtext::forEachRun(guardtext::straightApostrophes(text::lower(text)), wordPart(numbers), f);
}

int pronouns(std::string_view text, const std::unordered_set<std::string>& set) {
    int count = 0;
    forEachApostropheWord(text, false, [&](const std::string& word) { count += set.count(word) ? 1 : 0; });
    return count;
}

std::optional<std::string> changedSpeaker(std::string_view draft, std::string_view output) {
    const int sd = pronouns(draft, firstSingular()), pd = pronouns(draft, firstPlural());
    const int so = pronouns(output, firstSingular()), po = pronouns(output, firstPlural());
    if (sd >= 1 && so == 0 && pd < po) return "I";
    if (pd >= 1 && sd == 0 && so >= 1 && po == 0) return "we";
    return std::nullopt;
}

std::vector<std::string> droppedSofteners(std::string_view draft, std::string_view output) {
    std::vector<std::string> out;
    for (const SoftenerGroup& group : softenerGroups()) {
        const std::string_view* used = nullptr;
        for (const std::string_view& phrase : group)
            if (containsPhrase(phrase, draft)) {
                used = &phrase;
                break;
            }
        if (!used) continue;
        bool kept = false;
        for (std::string_view phrase : group)
            if (containsPhrase(phrase, output)) {
                kept = true;
                break;
            }
        if (!kept) out.emplace_back(*used);
    }
    return out;
}

std::vector<std::string> addedUrgency(std::string_view draft, std::string_view output) {
    std::vector<std::string> out;
    for (std::string_view phrase : urgencyWords)
        if (containsPhrase(phrase, output) && !containsPhrase(phrase, draft)) out.emplace_back(phrase);
    static const text::Regex* now = compiled(urgentNow);
    if (now && now->search(output) && !containsPhrase("now", draft)) out.emplace_back("now");
    return out;
}

}  // namespace scrivlet::OutputGuard
