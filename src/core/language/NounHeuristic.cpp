/*
 * Gives each word of a text a lexical class through a fixed chain of tests in which the first hit
 * wins: a digit, the word table, the endings, and last the noun default. The table therefore
 * overrules the endings and is the place to exempt a word from them. The class just given is
 * carried to the next word, where only the "ing" test reads it. The tables are built on first use
 * and only read afterwards, so one call does not affect the next.
 */
#include "core/language/NounHeuristic.h"

#include <string>
#include <unordered_map>

#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::Prompts {
namespace {

using platform::LexicalClass;

// Keys are looked up with the lower-cased word, so an entry holding a capital would never match.
const std::unordered_map<std::string, LexicalClass>& closedClass() {
    static const std::unordered_map<std::string, LexicalClass> table = [] {
        std::unordered_map<std::string, LexicalClass> t;
        auto put = [&](LexicalClass c, std::initializer_list<const char*> words) {
            // emplace leaves an existing key alone, so the first list to name a word decides its
            // class and the order of the put calls is a precedence. "du" and "das" stand in the
            // determiner list and again in a later one, and stay determiners; moving a block can
            // change tags without any list being edited.
            for (const char* w : words) t.emplace(w, c);
        };
        put(LexicalClass::determiner,
            {"a", "an", "the", "this", "that", "these", "those", "my", "your", "his", "her", "its", "our", "their",
             "some", "any", "no", "every", "each", "all", "both", "few", "many", "much", "more", "most", "other",
             "another", "such", "what", "which", "whose",
             // Portuguese, Spanish, French, German, Italian articles and determiners
             "um", "uma", "o", "os", "as", "el", "la", "los", "las", "un", "una", "le", "les", "des", "du", "der",
             "die", "das", "den", "dem", "ein", "eine", "einen", "il", "lo", "gli"});
        put(LexicalClass::pronoun,
            {"i", "me", "you", "he", "him", "she", "it", "we", "us", "they", "them", "myself", "yourself", "itself",
             "themselves", "someone", "something", "anyone", "anything", "everyone", "everything", "nothing",
             "who", "whom", "eu", "tu", "você", "ele", "ela", "nós", "yo", "je", "ich", "du", "io"});
        put(LexicalClass::preposition,
            {"at",   "in",     "on",      "of",      "for",    "with",    "without", "from",   "to",    "into",
             "onto", "by",     "about",   "above",   "below",  "under",   "over",    "behind", "beside", "between",
             "through", "across", "against", "along", "around", "near",  "after",   "before", "during", "inside",
             "outside", "toward", "towards", "upon",  "within", "via",   "per",     "like",   "de",    "do",
             "da",   "dos",    "das",     "em",      "no",     "na",      "nos",     "nas",    "com",   "para",
             "por",  "en",     "con",     "del",     "al",     "dans",    "sur",     "avec",   "pour",  "mit",
             "von",  "zu",     "auf",     "im",      "di",     "per",     "nel",     "della"});
        put(LexicalClass::conjunction,
            {"and", "or", "but", "nor", "so", "yet", "if", "because", "while", "when", "where", "than", "then",
             "though", "although", "unless", "until", "e", "y", "et", "und", "ou", "mas", "pero", "mais"});
        put(LexicalClass::verb,
            {"is",     "are",    "was",     "were",     "be",       "been",    "being",   "am",     "has",
             "have",   "had",    "do",      "does",     "did",      "can",     "could",   "will",   "would",
             "shall",  "should", "may",     "might",    "must",     "make",    "makes",   "create", "generate",
             "draw",   "show",   "shows",   "write",    "build",    "add",     "use",     "send",   "give",
             "get",    "take",   "put",     "keep",     "let",      "help",    "need",    "want",   "see",
             "look",   "looks",  "find",    "check",    "fix",      "know",    "think",   "go",     "goes",
             "come",   "say",    "tell",    "ask",      "try",      "work",    "run",     "set",    "include",
             "avoid",  "describe", "depict", "render",  "explain",  "review",  "update",  "change", "move",
             "turn",   "hold",   "holds",   "sit",      "sits",     "stand",   "stands",  "walk",   "walks",
             "mend",   "mends",  "stare",   "stares",   "wear",     "wears",   "feel",    "feels",  "seem",
             "seems",  "become", "becomes", "appear",   "appears",  "please",  "é",       "est",    "ist"});
        // "only" needs its entry: at four bytes it is too short for the "ly" rule and would end as
        // a noun.
        put(LexicalClass::adverb,
            {"not", "very", "too", "also", "just", "only", "still", "again", "here", "there", "now", "soon",
             "always", "never", "often", "almost", "quite", "rather", "really", "even", "ever", "well", "away",
             "up", "down", "out", "off", "back", "today", "tonight", "tomorrow", "yesterday"});
        // "early" and "lovely" have to be listed, since the "ly" rule would otherwise make them
        // adverbs. Words such as "blue" or "tall" have no ending the later tests know and would
        // fall through to noun.
        put(LexicalClass::adjective,
            {"red",     "blue",    "green",    "yellow",   "orange",    "purple",    "pink",     "black",
             "white",   "grey",    "gray",     "brown",    "golden",    "silver",    "big",      "small",
             "large",   "tiny",    "huge",     "tall",     "short",     "long",      "wide",     "narrow",
             "dark",    "bright",  "soft",     "warm",     "cold",      "cool",      "hard",     "harsh",
             "dim",     "moody",   "cozy",     "cosy",     "calm",      "quiet",     "loud",     "old",
             "new",     "young",   "ancient",  "modern",   "vintage",   "retro",     "happy",    "sad",
             "lonely",  "empty",   "full",     "wet",      "dry",       "foggy",     "misty",    "rainy",
             "sunny",   "cloudy",  "quick",    "slow",     "clean",     "dirty",     "beautiful", "ugly",
             "simple",  "minimal", "realistic", "cinematic", "dramatic", "detailed", "natural",  "epic",
             "high",    "low",     "deep",     "shallow",  "flat",      "sharp",     "blurry",   "early",
             "late",    "last",    "first",    "next",     "good",      "bad",       "great",    "nice",
             "best",    "better",  "final",    "main",     "little",    "lovely",    "gentle",   "rough",
             "smooth",  "heavy",   "photorealistic", "hyperrealistic", "surreal", "abstract", "isometric",
             "aerial",  "wide-angle", "close", "distant",  "empty",     "busy",      "crowded",  "rustic"});
        return t;
    }();
    return table;
}

// Used as a set: only the presence of a key counts. A listed word is a noun in any position, so
// "morning" at the start of a text is not taken for a verb.
const std::unordered_map<std::string, bool>& ingNouns() {
    static const std::unordered_map<std::string, bool> words{
        {"morning", true}, {"evening", true}, {"building", true}, {"painting", true}, {"ceiling", true},
        {"clothing", true}, {"lighting", true}, {"wedding", true}, {"meeting", true}, {"king", true},
        {"ring", true},    {"spring", true},  {"string", true},   {"thing", true},    {"wing", true},
        {"sibling", true}, {"landing", true}, {"railing", true},  {"drawing", true},  {"setting", true}};
    return words;
}

bool hasDigit(std::string_view w) {
    // nextScalar moves i past the scalar it returns, which is why the loop header has no
    // increment. One number scalar anywhere is enough, so "4k" counts.
    for (std::size_t i = 0; i < w.size();)
        if (text::isNumber(text::nextScalar(w, i))) return true;
    return false;
}

bool adjectiveSuffix(std::string_view w) {
    // The length is in bytes and keeps out short words that merely end like an adjective: "table"
    // and "olive" have five and stay nouns, while "famous" has six and passes.
    if (w.size() < 6) return false;
    for (std::string_view suffix : {"ous", "ful", "less", "ive", "able", "ible", "ish", "esque"})
        if (textops::endsWith(w, suffix)) return true;
    return false;
}

}  // namespace

std::vector<platform::TaggedWord> HeuristicLexicalTagger::tag(std::string_view input) const {
    const std::vector<std::string_view> words = text::words(input);
    std::vector<platform::TaggedWord> out;
    // Sized once: a vector grown by doubling over a megabyte of short words touches twice the
    // memory it ends with.
    out.reserve(words.size());
    // Starting at other means an opening "ing" word has no modifier before it. Punctuation does
    // not reset the value, since the loop sees words alone.
    LexicalClass previous = LexicalClass::other;
    for (std::string_view word : words) {
        std::string low = text::lower(word);
        LexicalClass c;
        if (hasDigit(low)) {
            c = LexicalClass::number;
        } else if (auto it = closedClass().find(low); it != closedClass().end()) {
            c = it->second;
        } else if (textops::endsWith(low, "ing") && low.size() > 4) {
            // In "abandoned clearing" the first word is an adjective by its "ed", so "clearing"
            // becomes a noun; at the start of a text it would be a verb. Four-byte words such as
            // "king" miss the length test and reach the noun default.
            bool afterModifier = previous == LexicalClass::determiner || previous == LexicalClass::adjective;
            c = (ingNouns().count(low) || afterModifier) ? LexicalClass::noun : LexicalClass::verb;
        } else if (textops::endsWith(low, "ly") && low.size() > 4) {
            c = LexicalClass::adverb;
        } else if ((textops::endsWith(low, "ed") && low.size() > 4) || adjectiveSuffix(low)) {
            c = LexicalClass::adjective;
        } else {
            c = LexicalClass::noun;
        }
        out.push_back({std::string(word), c});
        previous = c;
    }
    return out;
}

const HeuristicLexicalTagger& heuristicTagger() {
    // Built on the first call, and only once even when several threads arrive together, as the
    // language guarantees for function-local statics.
    static const HeuristicLexicalTagger tagger;
    return tagger;
}

}  // namespace scrivlet::Prompts
