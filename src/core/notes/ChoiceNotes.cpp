#include "core/notes/ChoiceNotes.h"

#include <algorithm>
#include <set>

#include "core/guard/Extractors.h"
#include "core/language/NoteText.h"
#include "core/language/RewriteDiff.h"
#include "core/language/RewriteTrailer.h"
#include "core/notes/ChoiceLines.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::RewriteTrailer {

namespace {

// Words that only make a request a request ("design", "include", "please"): never a choice.
const std::unordered_set<std::string>& promptVerbs() {
    static const std::unordered_set<std::string> set{
        "design", "create", "write",  "make",  "give",    "generate", "produce", "draft",  "build", "provide",
        "include", "return", "show",  "list",  "explain", "describe", "deliver", "keep",   "use",   "ensure",
        "must",   "should", "please", "want",  "need",    "help",     "can",     "could",  "would", "will",
        "me",     "my",     "its",    "from",  "into",    "onto",     "over",    "under",  "through", "their",
        "your",   "these",  "those",  "which", "while",   "where",    "when",    "there",  "very",  "more",
        "most",   "some",   "any",    "each",  "all",     "both",     "not",     "no",     "has",   "have",
        "had",    "out",    "off",    "up",    "who",     "what",     "how"};
    return set;
}

// Headings a model puts in its own choice items ("cabin setting", "eye-level framing").
const std::unordered_set<std::string>& labelWords() {
    static const std::unordered_set<std::string> set{"style", "setting", "framing",     "format",   "structure",
                                                     "level", "tone",    "requirement", "approach", "medium",
                                                     "shot",  "look",    "mood",        "light"};
    return set;
}

// Generator parameters start after this; what follows them is not prose to compare.
constexpr std::string_view parameterSeparator = " --";
// An added phrase ends after one of these.
constexpr std::string_view closingCharacters = ",;.:!?)";
// Taken off both ends of an added word.
constexpr std::string_view addedWordTrim = " ,.;:!?\"'()[]\u201C\u201D";

bool isChoiceWord(const std::string& w) {
    if (notetext::length(w) < 3) return false;
    bool letter = false;
    std::size_t i = 0;
    while (i < w.size() && !letter) letter = text::isLetter(text::nextScalar(w, i));
    return letter && !RewriteDiff::isFunctionWord(w) && !promptVerbs().count(w) && !stopWords().count(w);
}

bool hasDigit(std::string_view w) {
    std::size_t i = 0;
    while (i < w.size())
        if (text::isNumber(text::nextScalar(w, i))) return true;
    return false;
}

bool anySameStem(const std::vector<std::string>& words, std::string_view w) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& d) { return sameStem(d, w); });
}

std::string_view head(std::string_view text) {
    const std::size_t at = text.find(parameterSeparator);
    return at == std::string_view::npos ? text : text.substr(0, at);
}

void appendWords(std::vector<std::string>& into, std::string_view text) {
    for (std::string& w : OutputGuard::words(text)) into.push_back(std::move(w));
}

bool isChoiceNote(std::string_view note) {
    const std::string low = text::lower(note);
    return textops::startsWith(low, "chose:") || textops::startsWith(low, "picked:");
}

// The added words of one edit cut into phrases: a "(" opens a new phrase, a closing character
// ends one.
std::vector<std::vector<std::string>> phrasesOf(const RewriteDiff::Edit& edit) {
    std::vector<std::vector<std::string>> phrases(1);
    for (const RewriteDiff::Word& w : edit.added) {
        if (textops::startsWith(w.raw, "(") && !phrases.back().empty()) phrases.emplace_back();
        phrases.back().push_back(w.raw);
        if (!w.raw.empty() && closingCharacters.find(w.raw.back()) != std::string_view::npos) phrases.emplace_back();
    }
    return phrases;
}

// The text of an added phrase as a choice: trimmed words, without leading words that name no
// choice and trailing filler, at most twelve words, lower case. Empty when nothing is left.
std::string phraseText(const std::vector<std::string>& raws) {
    std::vector<std::string> ws;
    for (const std::string& raw : raws) {
        const std::string_view t = textops::trimCharacters(raw, addedWordTrim);
        if (!t.empty()) ws.emplace_back(t);
    }
    while (!ws.empty() && !isChoiceWord(text::lower(ws.front()))) ws.erase(ws.begin());
    while (!ws.empty()) {
        const std::string last = text::lower(ws.back());
        if (!(RewriteDiff::isFunctionWord(last) || (notetext::length(last) <= 2 && !hasDigit(last)))) break;
        ws.pop_back();
    }
    if (ws.empty()) return "";
    std::string joined;
    if (ws.size() > 12) {
        ws.resize(12);
        joined = textops::join(ws, " ") + "\u2026";
    } else {
        joined = textops::join(ws, " ");
    }
    return text::lower(joined);
}

// The choices a rewrite added to the draft, in order, without repeats: phrases with a word the
// draft has no stem of and that the model's own flagged notes do not already name.
std::vector<std::string> additions(std::string_view draftHead, std::string_view rewriteHead, const Stems& draftWords,
                                   const Stems& noteWords) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    const RewriteDiff::Summary s = RewriteDiff::summary(draftHead, rewriteHead);
    for (const RewriteDiff::Edit& edit : s.edits) {
        if (edit.added.empty()) continue;
        for (const std::vector<std::string>& raws : phrasesOf(edit)) {
            if (raws.empty()) continue;
            std::vector<std::string> tokens;
            for (const std::string& raw : raws) appendWords(tokens, raw);
            std::vector<std::string> novel;
            for (const std::string& t : tokens)
                if (isChoiceWord(t) && !draftWords.anySameStem(t)) novel.push_back(t);
            if (novel.empty()) continue;
            if (std::all_of(novel.begin(), novel.end(), [&](const std::string& t) { return noteWords.anySameStem(t); }))
                continue;
            std::string text = phraseText(raws);
            if (!text.empty() && seen.insert(text).second) out.push_back(std::move(text));
        }
    }
    return out;
}

// A flagged note whose every choice word the added phrases already name: the "chose:" lines
// will say the same.
bool coveredByAdditions(const std::string& note, const std::vector<std::string>& additionWords) {
    if (!isFlagged(note)) return false;
    const std::size_t colon = note.find(':');
    if (colon == std::string::npos) return false;
    std::vector<std::string> content;
    for (std::string& w : OutputGuard::words(std::string_view(note).substr(colon)))
        if (isChoiceWord(w)) content.push_back(std::move(w));
    if (content.empty()) return false;
    return std::all_of(content.begin(), content.end(),
                       [&](const std::string& c) { return anySameStem(additionWords, c); });
}

}  // namespace

const std::unordered_set<std::string>& stopWords() {
    static const std::unordered_set<std::string> set{
        "with",  "from",   "that",     "this",  "about", "into",  "than",   "them",  "they",   "your",  "their",
        "what",  "which",  "when",     "where", "asked", "added", "approach", "using", "made",  "kept",  "more",
        "less",  "some",   "each",     "over",  "under", "like",  "make",   "only",  "also",   "were",  "will",
        "would", "should", "could",    "have",  "been",  "being", "there",  "here",  "then",   "thing", "things",
        "style", "format", "tone",     "shape", "framing", "focus", "ordinary"};
    return set;
}

const std::unordered_map<std::string, int>& numberWords() {
    static const std::unordered_map<std::string, int> map{
        {"two", 2}, {"three", 3}, {"four", 4}, {"five", 5}, {"six", 6}, {"seven", 7}, {"eight", 8}, {"nine", 9},
        {"ten", 10}, {"2", 2},    {"3", 3},    {"4", 4},    {"5", 5},   {"6", 6},     {"7", 7},     {"8", 8},
        {"9", 9},   {"10", 10}};
    return map;
}

bool sameStem(std::string_view a, std::string_view b) {
    if (a == b) return true;
    const std::size_t la = notetext::length(a), lb = notetext::length(b);
    if (la < 4 || lb < 4) return false;
    const std::size_t n = std::min<std::size_t>(5, std::min(la, lb));
    return text::graphemePrefix(a, n) == text::graphemePrefix(b, n);
}

bool Stems::anySameStem(std::string_view word) const {
    if (!read_) {
        words_ = OutputGuard::words(text_);
        read_ = true;
    }
    if (asked_ < kQuestionsByReading) {
        ++asked_;
        return RewriteTrailer::anySameStem(words_, word);
    }
    if (asked_ == kQuestionsByReading) {
        ++asked_;
        for (const std::string& d : words_) {
            whole_.insert(d);
            const std::size_t length = notetext::length(d);
            if (length >= 4) firstFour_.emplace(text::graphemePrefix(d, 4));
            if (length == 4) fourLong_.insert(d);
            if (length >= 5) firstFive_.emplace(text::graphemePrefix(d, 5));
        }
    }
    const std::string w(word);
    if (whole_.count(w)) return true;
    const std::size_t length = notetext::length(word);
    if (length < 4) return false;
    // Against a word of four characters the first four must agree, against a longer one the
    // first five (or four, when this word has only four).
    if (length == 4) return firstFour_.count(w) > 0;
    return fourLong_.count(std::string(text::graphemePrefix(word, 4))) > 0 ||
           firstFive_.count(std::string(text::graphemePrefix(word, 5))) > 0;
}

bool isLabelledBrief(std::string_view text) {
    int labels = 0;
    for (std::string_view raw : textops::lines(text)) {
        const std::string_view line = textops::trimCharacters(raw, " \t");
        if (line.empty()) continue;
        // A label is short: reading stops after its 26th character.
        std::vector<std::string_view> chars;
        text::forEachGrapheme(line, [&](std::string_view g) {
            chars.push_back(g);
            return chars.size() <= 25;
        });
        if (chars.size() < 2 || chars.size() > 25 || chars.back() != ":") continue;
        if (!textops::isUppercase(chars.front())) continue;
        const bool plain = std::all_of(chars.begin(), chars.end() - 1, [](std::string_view c) {
            return c == " " || textops::isLetter(c);
        });
        if (plain) ++labels;
    }
    return labels > 1;
}

std::vector<std::string> flaggingAdditions(const std::vector<std::string>& notes, std::string_view draft,
                                           std::string_view rewrite) {
    // A brief with labelled sections: the model's remarks on its headings and reworded request
    // verbs ("changed …") say nothing the writer needs, and its own choices stand as written.
    if (isLabelledBrief(rewrite)) {
        std::vector<std::string> out;
        for (const std::string& n : notes)
            if (!textops::startsWith(text::lower(n), "changed ")) out.push_back(n);
        return out;
    }

    const std::string_view draftHead = head(draft);
    const Stems draftWords = Stems::ofText(draftHead);
    std::vector<std::string> noteWords;
    for (const std::string& n : notes)
        if (isFlagged(n)) appendWords(noteWords, n);
    const std::vector<std::string> added = additions(draftHead, head(rewrite), draftWords, Stems(noteWords));

    if (added.empty() && std::count_if(notes.begin(), notes.end(), isChoiceNote) < 2) return notes;

    std::vector<std::string> additionWords;
    for (const std::string& a : added) appendWords(additionWords, a);
    std::vector<std::string> kept;
    for (const std::string& n : notes)
        if (!coveredByAdditions(n, additionWords)) kept.push_back(n);
    if (kept.empty()) return groupedChoices(added, 110, 3);

    // The model's own choices join the list unless the draft or the list already names them.
    std::vector<std::string> choices = added;
    std::vector<std::string> listWords = additionWords;  // the words of `choices`, kept in step
    for (const std::string& note : kept) {
        if (!isChoiceNote(note)) continue;
        const std::string_view items = std::string_view(note).substr(note.find(':') + 1);
        for (std::string_view piece : textops::splitAt(items, ',')) {
            const std::string t = text::lower(textops::trimCharacters(piece, " \t"));
            if (t.empty() || std::find(choices.begin(), choices.end(), t) != choices.end()) continue;
            std::vector<std::string> itemWords;
            for (std::string& w : OutputGuard::words(t))
                if (isChoiceWord(w) && !labelWords().count(w)) itemWords.push_back(std::move(w));
            const bool fresh = std::any_of(itemWords.begin(), itemWords.end(), [&](const std::string& w) {
                return !draftWords.anySameStem(w) && !anySameStem(listWords, w);
            });
            if (itemWords.empty() || fresh) {
                choices.push_back(t);
                appendWords(listWords, t);
            }
        }
    }
    std::vector<std::string> out = groupedChoices(choices, 110, 3);
    for (const std::string& note : kept)
        if (!isChoiceNote(note)) out.push_back(note);
    return out;
}

}  // namespace scrivlet::RewriteTrailer
