#include "core/guard/RegisterDetectors.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "core/guard/Extractors.h"
#include "core/guard/ParameterRepairs.h"
#include "core/guard/VoiceDetectors.h"
#include "core/language/GuardText.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

const std::unordered_set<std::string>& englishMarkers() {
    static const std::unordered_set<std::string> words{
        "the",  "is",    "are",   "you",   "your",   "sorry", "thanks", "thank", "please", "pls",  "quick",
        "what", "when",  "where", "with",  "and",    "this",  "that",   "it's",  "i'm",    "just", "delay",
        "hey",  "can",   "could", "should", "would", "will",  "about",  "of",    "my",     "we",   "q"};
    return words;
}

const std::unordered_set<std::string>& englishWords() {
    static const std::unordered_set<std::string> words{
        "the",     "is",       "are",     "you",    "your",    "sorry",    "thanks",  "thank",   "please",
        "pls",     "quick",    "what",    "when",   "where",   "with",     "and",     "this",    "that",
        "it's",    "i'm",      "just",    "delay",  "hey",     "can",      "could",   "should",  "would",
        "will",    "about",    "of",      "my",     "we",      "back",     "at",      "call",    "meeting",
        "later",   "soon",     "now",     "today",  "tomorrow", "tonight", "weekend", "off",     "busy",
        "free",    "done",     "ready",   "check",  "update",  "deadline", "feedback", "sure",   "yes",
        "yeah",    "yep",      "nope",    "cool",   "nice",    "great",    "awesome", "anyway",  "btw",
        "asap",    "lol",      "brb",     "omw",    "fyi",     "lmk",      "tbh",     "idk",     "thx",
        "ty",      "np",       "ok",      "okay",   "by",      "from",     "into",    "out",     "up",
        "down",    "back",     "again",   "still",  "already", "only",     "really",  "maybe",   "guys",
        "team",    "please",   "send",    "sent",   "deal",    "fine",     "good",    "bad",     "how",
        "why",     "who",      "which",   "there",  "here",    "they",     "them",    "our",     "us",
        "me",      "it",       "be",      "been",   "have",    "has",      "had",     "do",      "does",
        "did",     "don't",    "can't",   "won't",  "isn't",   "i'll",     "we're",   "you're",  "let's",
        "but",     "so",       "or",      "if",     "then",    "than",     "too",     "very",    "work",
        "working", "home",     "office",  "lunch",  "dinner",  "break",    "shipping", "release", "q",
        "hi",      "hello",    "bye",     "cheers", "love",    "miss",     "wait",    "waiting", "job",
        "deck"};
    return words;
}

const std::unordered_set<std::string>& missingApostrophe() {
    static const std::unordered_set<std::string> words{
        "dont",    "isnt",     "im",      "thats",  "doesnt", "didnt",  "cant",   "wont",   "ive",
        "youre",   "theyre",   "wasnt",   "arent",  "couldnt", "shouldnt", "wouldnt", "havent", "hasnt",
        "whats",   "theres",   "lets",    "ill",    "id",     "weve",   "werent"};
    return words;
}

std::vector<std::string> wordList(std::string_view text) { return apostropheWords(text, true); }

int englishCount(std::string_view text) { return pronouns(text, englishMarkers()); }

bool lostEnglishPart(std::string_view draft, std::string_view output, const std::optional<std::string>& language) {
    if (!language || text::lower(*language) == "english") return false;
    const int d = englishCount(draft);
    const int o = englishCount(output);
    return d >= 2 && d > 2 * o;
}

namespace {

// A draft token lower-cased, without the punctuation around it (an apostrophe stays).
std::string normalForm(std::string_view token) {
    const std::string low = text::lower(token);
    const std::vector<guardtext::Char> chars = guardtext::characters(low);
    const auto trimmable = [](const guardtext::Char& c) { return text::isPunctuation(c.first) && c.first != U'\''; };
    std::size_t first = 0, last = chars.size();
    while (first < last && trimmable(chars[first])) ++first;
    while (last > first && trimmable(chars[last - 1])) --last;
    if (first == last) return "";
    return low.substr(chars[first].begin, chars[last - 1].end - chars[first].begin);
}

bool numericOnly(std::string_view s) {
    if (s.empty()) return false;
    for (char32_t c : text::scalars(s))
        if (!text::isNumber(c)) return false;
    return true;
}

}  // namespace

std::vector<std::string> translatedEnglish(std::string_view draft, std::string_view output,
                                           const std::optional<std::string>& language) {
    std::vector<std::string> out;
    if (!language || textops::startsWith(text::lower(*language), "english")) return out;
    const std::string straight = guardtext::straightApostrophes(draft);
    std::set<std::string> outputWords;
    forEachApostropheWord(output, true, [&](const std::string& word) { outputWords.insert(word); });

    std::vector<std::string_view> run;
    bool lost = false;
    std::vector<std::string> phrases;
    const auto close = [&] {
        if (lost) {
            const std::string joined = textops::join(run, " ");
            phrases.emplace_back(textops::trimCharacters(joined, ",.;:!?"));
        }
        run.clear();
        lost = false;
    };
    for (std::string_view token : textops::splitAtWhitespace(straight)) {
        const std::string form = normalForm(token);
        const bool english = englishWords().count(form) > 0;
        const bool joins = english || (!run.empty() && numericOnly(form));
        if (!joins) {
            close();
            continue;
        }
        run.push_back(token);
        if (english && !outputWords.count(form)) lost = true;
        const std::string_view lastCharacter = text::graphemeSuffix(token, 1);
        if (lastCharacter.size() == 1 && std::string_view(",.;:!?").find(lastCharacter[0]) != std::string_view::npos)
            close();
    }
    close();

    for (std::string& phrase : phrases) {
        const std::size_t words = textops::splitAt(phrase, ' ').size();
        if (words >= 2 || (words == 1 && text::graphemeCount(phrase) > 3)) out.push_back(std::move(phrase));
    }
    return out;
}

bool isSwearing(std::string_view word) {
    for (std::string_view entry : swearWords) {
        if (!textops::startsWith(word, entry)) continue;
        const std::string_view ending = word.substr(entry.size());
        if (std::find(swearEndings.begin(), swearEndings.end(), ending) != swearEndings.end()) return true;
    }
    return false;
}

std::vector<std::string> censoredSwearing(std::string_view draft, std::string_view output) {
    std::vector<std::string> swearing;
    forEachApostropheWord(draft, true, [&](const std::string& word) {
        if (isSwearing(word)) guardtext::addOnce(swearing, word);
    });
    // The output's words are read only when the draft swears: most drafts do not.
    std::vector<std::string> out;
    if (swearing.empty()) return out;
    std::unordered_set<std::string> outputWords;
    forEachApostropheWord(output, true, [&](const std::string& word) { outputWords.insert(word); });
    for (std::string& word : swearing)
        if (!outputWords.count(word)) out.push_back(std::move(word));
    return out;
}

std::vector<std::string> droppedClosingAsk(std::string_view draft, std::string_view output) {
    std::vector<std::string> found;
    const std::string d = text::lower(draft);
    const std::string o = text::lower(output);
    for (std::string_view ask : closingAsks)
        if (textops::contains(d, ask)) found.emplace_back(ask);
    for (std::string_view marker : keptAskMarkers)
        if (textops::contains(o, marker)) return {};
    return found;
}

std::vector<std::string> casualLeftUndone(std::string_view draft, std::string_view output) {
    std::vector<std::string> findings;
    const std::string o = squashed(output);
    if (!o.empty() && o != squashed(draft)) return findings;
    if (textops::splitAtWhitespace(draft).size() < 20) return findings;

    std::set<std::string> missing;
    forEachApostropheWord(draft, true, [&](const std::string& word) {
        if (missingApostrophe().count(word) && word != "ill" && word != "id" && word != "lets") missing.insert(word);
    });
    if (!missing.empty())
        findings.push_back("the missing apostrophes in " +
                           quotedList(std::vector<std::string>(missing.begin(), missing.end())));

    std::size_t longest = 0;
    std::vector<std::string_view> pieces{draft};
    for (char mark : {'.', '?', '!', '\n'}) {
        std::vector<std::string_view> next;
        for (std::string_view piece : pieces)
            for (std::string_view part : textops::splitAt(piece, mark)) next.push_back(part);
        pieces = std::move(next);
    }
    for (std::string_view piece : pieces) longest = std::max(longest, textops::splitAtWhitespace(piece).size());
    if (longest >= 30)
        findings.push_back("a run-on sentence of " + std::to_string(longest) + " words that needs breaking into sentences");
    return findings;
}

std::optional<std::string> casualUndoneInstruction(std::string_view draft, std::string_view output) {
    const std::vector<std::string> findings = casualLeftUndone(draft, output);
    if (findings.empty()) return std::nullopt;
    return "The last attempt returned the draft unchanged, but it still needs " + textops::join(findings, " and ") +
           ". Keep the writer's casual voice, their words, lower case and shorthand, and fix those.";
}

}  // namespace scrivlet::OutputGuard
