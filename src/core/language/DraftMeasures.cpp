/*
 * Answers small yes/no, count and list questions about a draft from fixed word lists, walks over
 * graphemes and byte scans. The public functions don't call one another, so they can be asked in
 * any order, and what they share is constant after its first use. Word tests lower-case the text
 * before splitting it, so the entries in the lists must be lower-case too. The sign-off and the
 * generator test rest on OutputGuard's readers, and the nouns on a lexical tagger.
 */
#include "core/language/DraftMeasures.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "core/language/GuardText.h"
#include "core/language/NounHeuristic.h"
#include "core/language/OutputGuardReaders.h"
#include "core/text/Regex.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::Prompts {
namespace {

using Set = std::unordered_set<std::string>;

// Holds second words such as "there", "all" and "team" as well as greetings, since isOnlyGreeting
// needs both words of "hi team" to be listed.
const Set& greetingWords() {
    static const Set words{"hi",      "hey",   "hello", "yo",    "hiya",    "morning", "afternoon",
                           "evening", "ola",   "olá",   "oi",    "hola",    "bonjour", "salut",
                           "hallo",   "ciao",  "bom",   "boa",   "dia",     "tarde",   "noite",
                           "buenos",  "buenas", "dias", "there", "all",     "team",    "guys"};
    return words;
}

// Leaves out the follow-on words of greetingWords, so a draft starting "All files..." or "Team..."
// doesn't count as greeting anyone, and adds "dear", which opens a letter but is no greeting by
// itself.
const Set& openingWords() {
    static const Set words{"hi",    "hey",   "hello", "yo",      "hiya",  "morning", "afternoon",
                           "evening", "ola", "olá",   "oi",      "hola",  "bonjour", "salut",
                           "hallo", "ciao",  "bom",   "boa",     "buenos", "buenas", "dear"};
    return words;
}

// A leading space ties a fragment to the start of a word, while its open end lets " perdon" also
// match "perdona". "apolog" has no space and matches anywhere in a word.
const std::vector<std::string>& apologyFragments() {
    static const std::vector<std::string> fragments{" sorry",   "apolog",  " my bad",      " desculpa", " desculpe",
                                                    " perdón",  " perdon", " lo siento",   " pardon",   " désolé",
                                                    " desole",  " entschuldig", " scusa",  " scusate"};
    return fragments;
}

// Spelled without apostrophes because isFinished splits at non-letters: "don't" becomes "don" and
// "t" and passes, while "dont" stays whole and is caught.
const Set& shorthand() {
    static const Set words{"u", "ur", "im", "pls", "plz", "dont", "cant", "wont", "thx", "idk", "lol"};
    return words;
}

// Looked up for every character of a draft: compared in place, without a string a character.
bool isSentenceEnder(std::string_view g) {
    static constexpr std::string_view enders[] = {".", "!", "?", "。", "！", "？", "…"};
    return std::ranges::find(enders, g) != std::end(enders);
}

}  // namespace

bool isOnlyGreeting(std::string_view t) {
    std::string low = text::lower(t);
    auto words = textops::splitAtNonAlphanumerics(low);
    // The cap keeps real content out, and the empty check is needed because all_of is true for an
    // empty list.
    if (words.empty() || words.size() > 2) return false;
    return std::all_of(words.begin(), words.end(),
                       [](std::string_view w) { return greetingWords().count(std::string(w)) > 0; });
}

bool opensWithGreeting(std::string_view t) {
    std::string low = text::lower(t);
    auto words = textops::splitAtNonAlphanumerics(low);
    return !words.empty() && openingWords().count(std::string(words.front())) > 0;
}

bool apologises(std::string_view t) {
    // The added spaces let a fragment with a leading space match at the very start of the text.
    std::string padded = " " + text::lower(t) + " ";
    for (const auto& f : apologyFragments())
        if (textops::contains(padded, f)) return true;
    return false;
}

std::optional<std::string> signedName(std::string_view draft) {
    std::string lowered = text::lower(OutputGuard::signOff(draft));
    std::string s(textops::trimCharacters(lowered, " ,.!\n-–—"));
    if (s.empty()) return std::nullopt;
    // Drops the closing only where it comes first. If the sign-off is "Thanks,\nMaria" and the
    // closing word "thanks", ",\nmaria" is left and the split below gives "maria".
    if (auto closing = OutputGuard::closingWord(s); closing && textops::startsWith(s, *closing))
        s = s.substr(closing->size());
    auto words = textops::splitAtNonLetters(s);
    // One or two words pass for a name and its first word is returned; a longer remainder is more
    // likely a phrase, and none means there was only a closing.
    if (words.size() == 1 || words.size() == 2) return std::string(words.front());
    return std::nullopt;
}

std::vector<std::string> emoji(std::string_view t) {
    std::vector<std::string> out;
    text::forEachGrapheme(t, [&](std::string_view g) {
        if (g.size() == 1) return true;  // one ASCII character is never an emoji
        auto scalars = text::scalars(g);
        bool presentation = std::any_of(scalars.begin(), scalars.end(), text::isEmojiPresentation);
        // Catches characters that are shown as text by default: a red heart followed by a
        // variation selector counts, the bare heart scalar doesn't. Asking for two scalars keeps
        // out lone symbols that merely have the emoji property.
        bool sequence = scalars.size() >= 2 && std::any_of(scalars.begin(), scalars.end(), text::isEmoji);
        if (presentation || sequence) out.emplace_back(g);
        return true;
    });
    return out;
}

int sentenceCount(std::string_view t) {
    int count = 0;
    bool content = false;
    text::forEachGrapheme(t, [&](std::string_view g) {
        if (isSentenceEnder(g)) {
            // Enders with no content since the last one add nothing: "Wait... what" counts one at
            // the first dot, skips the other two, and gets its second from the unfinished tail.
            if (content) {
                ++count;
                content = false;
            }
        } else if (!textops::isWhiteSpace(g)) {
            content = true;
        }
        return true;
    });
    return content ? count + 1 : count;
}

bool isGenerator(const RewriteContext& c) {
    if (c.mode != RewriteMode::aiPrompt) return false;
    return OutputGuard::isFlagStyle(c.profile.target, c.profile.surface, c.composer.draft);
}

std::string description(std::string_view draft) {
    // The value after a flag is optional and can't start with "-", so the next flag is left to
    // match by itself: "a cat --tile --ar 16:9" becomes "a cat". A flag needs whitespace before
    // it.
    static const text::Regex flags("\\s--[a-z]+(?:\\s+[^\\s-][^\\s]*)?");
    return text::trimmed(flags.replaceAll(draft, ""));
}

std::vector<std::string> nouns(std::string_view t) {
    auto installed = platform::LexicalTagger::current();
    const platform::LexicalTagger& tagger = installed ? *installed : heuristicTagger();
    const std::vector<platform::TaggedWord> tagged = tagger.tag(t);
    // Each noun once, in the order they first come.
    guardtext::Findings found;
    for (const auto& word : tagged) {
        if (word.lexicalClass != platform::LexicalClass::noun) continue;
        std::string low = text::lower(word.text);
        // Counted in graphemes, not bytes, so a single accented letter is dropped like a plain
        // one.
        if (text::graphemeCount(low) < 2) continue;
        found.addOnce(std::move(low));
    }
    return found.take();
}

namespace {

// Whether the piece holds three or more words between single spaces, reading no further.
bool atLeastThreeWords(std::string_view piece) {
    int words = 0;
    // The bound includes piece.size() so that a start at the very end is still handled; the step
    // past the end then stops the loop.
    for (std::size_t start = 0; start <= piece.size() && words < 3;) {
        std::size_t hit = piece.find(' ', start);
        if (hit == std::string_view::npos) hit = piece.size();
        // An empty stretch between two adjacent spaces is not a word.
        if (hit > start) ++words;
        start = hit + 1;
    }
    return words >= 3;
}

}  // namespace

std::vector<std::string> sentences(std::string_view t) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        // The pass at t.size() flushes the text after the last ender, and must be tested first so
        // that t[i] is never read past the end. Scanning bytes is sound because these ASCII enders
        // never occur inside a multi-byte UTF-8 character.
        if (i == t.size() || t[i] == '.' || t[i] == '?' || t[i] == '!') {
            std::string_view piece = text::trim(t.substr(start, i - start));
            // In "Send it now. Ok? See you at noon" the first and last pieces are kept and "Ok" is
            // dropped.
            if (atLeastThreeWords(piece)) out.emplace_back(piece);
            start = i + 1;
        }
    }
    return out;
}

bool isFinished(std::string_view input) {
    std::string_view t = text::trim(input);
    std::optional<std::string_view> first;
    std::string_view last;
    text::forEachGrapheme(t, [&](std::string_view g) {
        // Skips digits, quotes and bullets before the first letter, so "2 cats ran." is judged by
        // its "c" and is not finished.
        if (!first && (textops::isLetter(g) || g == "@")) first = g;
        last = g;
        return true;
    });
    // A text without a letter or "@", the empty text included, is not finished.
    if (!first) return false;
    if (!(*first == "@" || (textops::isLetter(*first) && textops::isUppercase(*first)))) return false;
    if (last != "." && last != "?" && last != "!" && last != ")") return false;
    std::string low = text::lower(t);
    for (auto w : textops::splitAtNonLetters(low))
        if (shorthand().count(std::string(w))) return false;
    return true;
}

}  // namespace scrivlet::Prompts
