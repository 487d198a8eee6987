#pragma once
// Four habits of real drafts that a rewrite tends to iron out: English words and phrases inside a
// draft in another language (which stay English, word for word), the writer's swearing (not to be
// censored), a closing ask such as "let me know" (not to be dropped), and, for the casual
// register, a rewrite that came back unchanged although the draft still has contractions typed
// without apostrophes or one enormous run-on sentence.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace scrivlet::OutputGuard {

const std::unordered_set<std::string>& englishMarkers();    // 33 very common English words
const std::unordered_set<std::string>& englishWords();      // 152 English words of mixed drafts
const std::unordered_set<std::string>& missingApostrophe();  // 25 contractions typed without "'"

inline constexpr std::array<std::string_view, 38> swearWords{
    "shit",    "shitty", "bullshit", "fuck",     "fucking", "fucked", "fck",   "fkn",    "damn",   "dammit",
    "goddamn", "crap",   "crappy",   "hell",     "ass",     "arse",   "asshole", "arsehole", "bloody", "bastard",
    "bitch",   "piss",   "pissed",   "wtf",      "ffs",     "omfg",   "sucks", "merda",  "caralho", "foda",
    "porra",   "mierda", "joder",    "putain",   "merde",   "scheiße", "scheisse", "cazzo"};

// The endings a swear word may take and still be that word: "fuckin", "shits", "damned". Only
// these: a bare prefix test would take "hello", "assist" or "assume" for swearing.
inline constexpr std::array<std::string_view, 10> swearEndings{"", "s", "es", "ed", "d", "in", "ing", "er", "ers", "y"};

inline constexpr std::array<std::string_view, 8> closingAsks{
    "let me know", "lmk", "let us know", "keep me posted", "keep me updated", "get back to me", "tell me",
    "thoughts?"};
inline constexpr std::array<std::string_view, 14> keptAskMarkers{
    "let me know", "let us know", "keep me", "get back to", "tell me", "lmk", "thoughts", "advise", "inform me",
    "know if", "know whether", "know what", "know when", "know how"};

// The text's words: "’" read as "'", lower-cased, runs of letters, numbers and "'".
std::vector<std::string> wordList(std::string_view text);
// How many words of the text (letters and apostrophes) are English markers.
int englishCount(std::string_view text);
// Whether a draft in another language lost most of its English: at least two markers, and more
// than twice as many as the rewrite kept.
bool lostEnglishPart(std::string_view draft, std::string_view output, const std::optional<std::string>& language);
// The English stretches of a draft in another language that the rewrite translated or cut.
std::vector<std::string> translatedEnglish(std::string_view draft, std::string_view output,
                                           const std::optional<std::string>& language);
// Whether a lower-cased word is swearing: a swear word with one of the swear endings.
bool isSwearing(std::string_view word);
// The draft's swear words the rewrite lost, each once.
std::vector<std::string> censoredSwearing(std::string_view draft, std::string_view output);
// The draft's closing asks, when the rewrite kept no ask of that kind.
std::vector<std::string> droppedClosingAsk(std::string_view draft, std::string_view output);
// For a casual rewrite that is the draft unchanged (or empty): what the long draft still needs.
std::vector<std::string> casualLeftUndone(std::string_view draft, std::string_view output);
std::optional<std::string> casualUndoneInstruction(std::string_view draft, std::string_view output);

}  // namespace scrivlet::OutputGuard
