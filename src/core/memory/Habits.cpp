/*
 * Counts surface features of the user's drafts and turns the totals into short statements on how
 * they write. observe() adds one draft to the counters and tallies; claims(), render() and
 * mechanicalClaims() only read them, so a statement can appear or vanish as the totals move. A
 * claim needs its share or count to pass a threshold, and none is made below a minimum number of
 * drafts. toJson() and fromJson() walk the same key tables to store and restore the record.
 * Nothing here locks, so a record shared between threads needs a guard from its owner.
 */
#include "core/memory/Habits.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "core/foundation/Saturating.h"
#include "core/guard/Shape.h"
#include "core/memory/JsonReading.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet {
namespace {

using text::TrimSet;

// Fragments that end with a space, so a fragment at the very end of a draft or before
// punctuation does not match: "don't." is no sign of a habit either way.
constexpr std::array<std::string_view, 6> kContractions{"'re ", "'ll ", "'ve ", "n't ", "'m ", "'d "};
// Searched for in the lower-cased draft. The space at the end also keeps "do not" from matching
// "do nothing".
constexpr std::array<std::string_view, 21> kSpelledOut{
    "do not ",   "does not ",   "did not ",   "cannot ",  "can not ", "will not ", "is not ",
    "are not ",  "was not ",    "would not ", "should not ", "could not ", "have not ", "i am ",
    "we will ",  "it is ",      "that is ",   "there is ", "i have ",  "i will ",   "you are "};
// Mostly stems, so that one entry covers several forms: "organis" finds "organise", "organised"
// and "organising".
constexpr std::array<std::string_view, 20> kBritish{
    "colour", "favourite", "organis", "realis",    "behaviour", "apologis", "centre", "licence", "travell", "whilst",
    "programme", "analys", "recognis", "summaris", "cancelled", "learnt", "towards", "maths", "optimis", "prioritis"};
// "toward " and "math " end with a space so that the British "towards" and "maths" do not count as
// American.
constexpr std::array<std::string_view, 17> kAmerican{
    "color",  "favorite", "organiz",  "realiz", "behavior", "apologiz", "center", "license", "traveled",
    "analyz", "recogniz", "summariz", "canceled", "toward ", "math ",   "optimiz", "prioritiz"};
constexpr std::array<std::string_view, 10> kGreetingWords{"hey",     "hi",        "hello", "yo",    "morning",
                                                          "afternoon", "dear",    "folks", "team",  "all"};
constexpr std::array<std::string_view, 9> kSignoffWords{"thanks", "thank", "cheers",      "best", "regards",
                                                        "ta",     "much",  "appreciated", "thx"};
// Stripped from both ends of a word before it is judged as a term.
constexpr std::string_view kTermPunctuation = ".,;:!?()[]\"'\u201C\u201D\u2018\u2019";

// Sizes beyond which pruning starts, not hard caps: entries counted twice or more stay even when
// the tally is larger.
constexpr int kMaxTerms = 400;
constexpr int kMaxPlainTerms = 600;

template <std::size_t N>
bool containsAny(std::string_view haystack, const std::array<std::string_view, N>& needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [&](std::string_view n) { return haystack.find(n) != std::string_view::npos; });
}

template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// The pieces are views into s, so the text must outlive them. Empty pieces are dropped: "a,,b"
// gives "a" and "b". Separators are compared byte by byte, so they must be ASCII to leave
// multi-byte characters whole.
std::vector<std::string_view> splitAt(std::string_view s, std::string_view separators) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // i runs one past the last byte so that the final piece is closed by the same code; the size
    // test comes first and keeps s[i] within the text.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || separators.find(s[i]) != std::string_view::npos) {
            if (i > start) out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::vector<std::string_view> wordsOf(std::string_view draft) { return splitAt(draft, std::string_view(" \n\t", 3)); }
std::vector<std::string_view> linesOf(std::string_view draft) { return splitAt(draft, "\n"); }

std::string_view stripTermPunctuation(std::string_view word) { return textops::trimCharacters(word, kTermPunctuation); }

bool holdsPathCharacters(std::string_view s) { return s.find_first_of("@/\\") != std::string_view::npos; }

bool isBullet(std::string_view line) {
    const auto t = text::trim(line, TrimSet::whitespace);
    // A marker, a space and some text take at least three characters, so a lone dash or "1." is no
    // list item.
    if (text::graphemeCount(t) < 3) return false;
    if (t.starts_with("- ") || t.starts_with("\u2022 ") || t.starts_with("* ")) return true;
    const auto first = text::graphemePrefix(t, 1);
    // The number is a single character: "1. milk" and "2) bread" count, while in "12. eggs" the
    // rest starts with "2" and fails the test below.
    if (!text::isNumber(textops::firstScalar(first))) return false;
    const auto rest = t.substr(first.size());
    return rest.starts_with(". ") || rest.starts_with(") ");
}

// The entry of a tally with the highest count (the first in key order among equals).
std::optional<std::pair<std::string, Habits::Count>> topEntry(const Habits::Tally& tally) {
    std::optional<std::pair<std::string, Habits::Count>> best;
    for (const auto& [key, count] : tally)
        if (!best || count > best->second) best = {key, count};
    return best;
}

void add(Habits::Count& count, Habits::Count n) { addSaturating(count, n); }

// Converted before dividing, because integer division would turn 7 of 10 into 0.
double share(Habits::Count part, Habits::Count whole) {
    return static_cast<double>(part) / static_cast<double>(whole);
}

// Does nothing until the limit is passed, then drops every entry counted once, including those the
// current draft has just added. A rare word must come back before the next pruning to be kept.
void pruneSingles(Habits::Tally& tally, std::size_t limit) {
    if (tally.size() <= limit) return;
    std::erase_if(tally, [](const auto& entry) { return entry.second <= 1; });
}

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Widened to 128 bits because doubling a count near its maximum would overflow. The comparison is
// strict: 4 against 2 is not enough, 5 against 2 is.
bool moreThanTwice(Habits::Count a, Habits::Count b) { return static_cast<__int128>(a) > 2 * static_cast<__int128>(b); }
// Needs at least two drafts with such spelling and a clear lead over the other side, so this and
// americanSpelling() cannot both hold. A mixed record such as 3 to 2 gives neither.
bool britishSpelling(const Habits& h) { return h.british >= 2 && moreThanTwice(h.british, h.american); }
bool americanSpelling(const Habits& h) { return h.american >= 2 && moreThanTwice(h.american, h.british); }

// Shared by claims() and mechanicalClaims(), so both put the same habit in the same words.
constexpr std::string_view kBritishModel = "uses British spelling (\"organise\", \"colour\"); never convert it";
constexpr std::string_view kAmericanModel = "uses American spelling; never convert it";
constexpr std::string_view kEmojiModel = "uses emoji naturally";
constexpr std::string_view kNoEmojiModel = "never uses emoji; do not introduce any";

}  // namespace

// Words that often carry capitals without being the user's own terms: days, months, common
// abbreviations. Looked up in lower case, so entries must be lower case too. The set is built once
// and lives until the program ends, so the reference stays valid.
const std::unordered_set<std::string>& Habits::stopWords() {
    static const std::unordered_set<std::string> words{
        "i",     "i'm",      "i'll",      "i've",     "i'd",    "the",     "a",         "an",      "ok",
        "okay",  "yes",      "no",        "monday",   "tuesday", "wednesday", "thursday", "friday", "saturday",
        "sunday", "january", "february",  "march",    "april",  "may",     "june",      "july",    "august",
        "september", "october", "november", "december", "am",   "pm",      "url",       "faq",     "eta",
        "asap",  "fyi",      "tl",        "dr",       "ps"};
    return words;
}

// Consulted for plain words only. Entries need at least four letters to matter, as
// plainCandidates() drops shorter words before looking here.
const std::unordered_set<std::string>& Habits::commonWords() {
    static const std::unordered_set<std::string> words{
    "about", "after", "again", "against", "already", "also", "always", "another", "answer", "anything",
    "around", "back", "because", "been", "before", "being", "below", "best", "better", "between", "both",
    "bring", "call", "came", "change", "check", "come", "could", "current", "date", "days", "different",
    "does", "doing", "done", "down", "during", "each", "early", "else", "email", "enough", "even", "ever",
    "every", "everything", "example", "fact", "feel", "find", "first", "follow", "following", "from", "front",
    "full", "give", "going", "gone", "good", "great", "group", "hand", "happen", "have", "having", "hear",
    "help", "here", "high", "hope", "hour", "however", "idea", "into", "issue", "issues", "itself", "just",
    "keep", "kind", "know", "large", "last", "late", "later", "least", "left", "less", "life", "like", "line",
    "list", "little", "live", "long", "look", "made", "make", "making", "many", "matter", "maybe", "mean",
    "meeting", "might", "mind", "more", "morning", "most", "move", "much", "must", "name", "need", "needs",
    "never", "next", "nice", "night", "note", "nothing", "number", "office", "often", "once", "only", "open",
    "order", "other", "over", "part", "people", "perhaps", "person", "place", "plan", "please", "point",
    "possible", "probably", "problem", "process", "put", "question", "quick", "quite", "rather", "read",
    "ready", "real", "really", "reason", "right", "room", "same", "says", "second", "seem", "seems", "seen",
    "sense", "sent", "several", "shall", "short", "should", "show", "side", "since", "small", "some",
    "someone", "something", "soon", "sorry", "sort", "sound", "start", "state", "still", "stuff", "such",
    "sure", "take", "talk", "team", "tell", "than", "thank", "thanks", "that", "their", "them", "then",
    "there", "these", "they", "thing", "things", "think", "this", "those", "though", "thought", "three",
    "through", "time", "today", "together", "tomorrow", "took", "turn", "under", "until", "update", "upon",
    "used", "using", "very", "wait", "want", "wanted", "watch", "week", "weeks", "well", "went", "were",
    "what", "when", "where", "whether", "which", "while", "will", "with", "within", "without", "word", "words",
    "work", "working", "would", "write", "writing", "wrong", "year", "years", "your", "yours", "yourself"
    };
    return words;
}

// Takes one user-perceived character, which may hold several scalars. Unicode gives plain digits
// the emoji property too, so a low scalar counts only when others join it: a lone "1" is no emoji,
// the keycap built on "1" is.
bool Habits::isEmoji(std::string_view character) {
    const auto scalars = text::scalars(character);
    return std::any_of(scalars.begin(), scalars.end(),
                       [&](char32_t c) { return text::isEmoji(c) && (c > 0x238C || scalars.size() > 1); });
}

std::optional<std::string> Habits::greeting(std::string_view line) {
    const auto full = text::trim(line, TrimSet::whitespace);
    // Starts as the full line, so a line made of nothing but commas still has a head; otherwise
    // the first piece before a comma replaces it.
    std::string_view head = full;
    for (auto piece : splitAt(full, ",")) {
        head = text::trim(piece, TrimSet::whitespace);
        break;
    }
    // A short line is judged whole, a longer one by the part before its first comma: "Hello team,
    // could you look at the plan today" passes 30 characters, so "Hello team" is examined and
    // "Hello" returned.
    const auto taken = text::graphemeCount(full) < 31 ? full : head;
    if (text::graphemeCount(taken) >= 31) return std::nullopt;
    const auto pieces = splitAt(taken, " ,!");
    if (pieces.empty() || !isOneOf(text::lower(pieces.front()), kGreetingWords)) return std::nullopt;
    // Only the greeting word is returned, without the name after it, so messages to different
    // people add to one entry. Its case is kept, so "Hey" and "hey" are tallied apart.
    return std::string(pieces.front());
}

std::optional<std::string> Habits::signoff(std::string_view line) {
    const auto full = text::trim(line, TrimSet::whitespace);
    // A longer last line is taken as part of the message, even if it opens with "thanks".
    if (full.empty() || text::graphemeCount(full) > 24) return std::nullopt;
    const auto pieces = splitAt(full, " ");
    if (pieces.empty()) return std::nullopt;
    const std::string word = text::lower(pieces.front());
    // Trimmed for the comparison only, so "Thanks!" and "Best," are recognised.
    if (!isOneOf(textops::trimCharacters(word, ",.!"), kSignoffWords)) return std::nullopt;
    // The whole line is returned, unlike in greeting(), so "Thanks, talk soon" is tallied as a
    // closing of its own.
    return std::string(full);
}

// Finds words that look like names, acronyms or codes by their shape. The result is a set, so a
// term repeated within a draft counts once and the tally in observe() counts drafts, not
// occurrences.
std::set<std::string> Habits::candidateTerms(std::string_view draft) {
    std::set<std::string> out;
    bool atSentenceStart = true;
    for (auto word : wordsOf(draft)) {
        const bool startsSentence = atSentenceStart;
        // Updated before any word is skipped, so that a number or a stop word with a full stop
        // still marks the next word as the start of a sentence.
        atSentenceStart = word.ends_with('.') || word.ends_with('!') || word.ends_with('?');

        const auto term = stripTermPunctuation(word);
        const auto chars = text::graphemes(term);
        if (chars.size() < 2 || chars.size() > 24 || holdsPathCharacters(term)) continue;
        bool allowed = true, hasLetter = false, hasLower = false, innerCapital = false, hasNumber = false;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            // Judged by the first scalar of each character, so a letter with a separate accent
            // still counts as a letter.
            const char32_t c = textops::firstScalar(chars[i]);
            const bool letter = text::isLetter(c), number = text::isNumber(c);
            // Any other character inside the word rules it out, so "don't" and "and/or" do not
            // become terms.
            if (!letter && !number && chars[i] != "-" && chars[i] != "_") {
                allowed = false;
                break;
            }
            hasLetter = hasLetter || letter;
            hasLower = hasLower || (letter && text::isLowercase(c));
            hasNumber = hasNumber || number;
            // The first character is left out because a capital there may only mark a sentence
            // start; a later one, as in "dataSet", is a sign by itself.
            innerCapital = innerCapital || (i > 0 && text::isUppercase(c));
        }
        if (!allowed || stopWords().count(text::lower(term))) continue;
        // At least one letter and no lower-case one, as in "API". This holds at the start of a
        // sentence too, where the test for a name does not.
        const bool acronym = hasLetter && !hasLower;
        const bool name = text::isUppercase(textops::firstScalar(term)) && !startsSentence;
        // One sign is enough. hasNumber needs no letter beside it, so "2024" is taken as well as
        // "v2".
        if (acronym || innerCapital || hasNumber || name) out.insert(std::string(term));
    }
    return out;
}

// Finds less common words whatever their capitals, in lower case. A word such as "Harbour" can
// thus be in both tallies, once as written and once lowered; recurringTerms() sorts that out.
std::set<std::string> Habits::plainCandidates(std::string_view draft) {
    std::set<std::string> out;
    for (auto word : wordsOf(draft)) {
        const std::string w = text::lower(stripTermPunctuation(word));
        const auto n = text::graphemeCount(w);
        if (n < 4 || n > 20 || holdsPathCharacters(w)) continue;
        bool allowed = true;
        // This loop sees single scalars rather than whole characters, so combining marks must be
        // allowed by name or accented words would be lost. Digits, apostrophes and underscores
        // rule a word out.
        for (char32_t c : text::scalars(w))
            if (!text::isLetter(c) && !text::isMark(c) && c != U'-') allowed = false;
        if (!allowed || commonWords().count(w) || stopWords().count(w)) continue;
        out.insert(w);
    }
    return out;
}

// Call once for each new draft: nothing here recognises a draft it has seen. The feature counters
// rise by at most one per draft, which lets claims() read them as shares of the drafts.
void Habits::observe(std::string_view draft) {
    add(drafts, 1);
    const auto words = wordsOf(draft);
    const auto lines = linesOf(draft);
    const auto n = static_cast<Count>(words.size());
    add(wordCount, n);

    const auto marks = static_cast<Count>(std::count_if(draft.begin(), draft.end(),
                                                        [](char c) { return c == '.' || c == '!' || c == '?'; }));
    // A draft without any end mark counts as one sentence, so its words do not inflate the average
    // sentence length without limit.
    add(sentenceCount, marks == 0 ? 1 : marks);

    // Drafts of 25 to 90 words count as neither short nor long.
    if (n <= 24) add(shortDrafts, 1);
    if (n >= 91) add(longDrafts, 1);
    if (std::any_of(lines.begin(), lines.end(), isBullet)) add(usesBullets, 1);
    // Only drafts of 41 words or more had room for paragraphs. couldHaveBrokenUp is the base for
    // multiParagraph, so both must be counted inside this test.
    if (n >= 41) {
        add(couldHaveBrokenUp, 1);
        if (OutputGuard::blockCount(draft) >= 2) add(multiParagraph, 1);
    }

    const char32_t first = textops::firstScalar(text::graphemePrefix(draft, 1));
    if (!draft.empty() && text::isLetter(first) && text::isLowercase(first)) add(opensLowercase, 1);
    const auto characters = text::graphemes(draft);
    if (std::any_of(characters.begin(), characters.end(), [](std::string_view c) { return isEmoji(c); }))
        add(usesEmoji, 1);
    if (draft.find('!') != std::string_view::npos) add(usesExclamation, 1);

    const std::string lowered = text::lower(draft);
    // A draft with a contraction goes to the first counter even if it also spells something out.
    // No draft is in both, so claims() can add the two to get the drafts that had the choice.
    if (containsAny(lowered, kContractions)) add(usesContractions, 1);
    else if (containsAny(lowered, kSpelledOut)) add(noContractionRoom, 1);
    // The two are counted independently, so a draft with mixed spelling raises both and favours
    // neither side.
    if (containsAny(lowered, kBritish)) add(british, 1);
    if (containsAny(lowered, kAmerican)) add(american, 1);

    if (!lines.empty())
        if (auto g = greeting(lines.front())) add(greetings[*g], 1);
    // Needs two lines, so that the only line of a short draft is not taken as a sign-off.
    if (lines.size() >= 2)
        if (auto s = signoff(lines.back())) add(signoffs[*s], 1);

    for (const auto& term : candidateTerms(draft)) add(terms[term], 1);
    for (const auto& word : plainCandidates(draft)) add(plainTerms[word], 1);
    // Pruned after the counting, so a term met for the second time in this draft already stands at
    // 2 and survives.
    pruneSingles(terms, kMaxTerms);
    pruneSingles(plainTerms, kMaxPlainTerms);
}

// Joins both tallies into one list of at most 16, highest count first. Words found by their shape
// need 3 drafts, plain words 4, as they are weaker evidence.
std::vector<std::string> Habits::recurringTerms() const {
    std::vector<std::pair<std::string, Count>> merged;
    std::set<std::string> strongLowered;
    for (const auto& [term, count] : terms) {
        if (count < 3) continue;
        merged.emplace_back(term, count);
        // Remembers the lower-case form so that the plain twin is left out: with "Harbour" at 3
        // and "harbour" at 5, only "Harbour" is listed. A term below 3 blocks nothing.
        strongLowered.insert(text::lower(term));
    }
    for (const auto& [word, count] : plainTerms)
        if (count >= 4 && !strongLowered.count(word)) merged.emplace_back(word, count);
    // UTF-8 byte order is code-point order.
    std::sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < merged.size() && i < 16; ++i) out.push_back(merged[i].first);
    return out;
}

// Builds the claims in a fixed order, each with a wording for the model and one for the user. The
// user wording starts with a bare verb, so that aboutYou() can put "You" in front.
std::optional<std::vector<Habits::Claim>> Habits::claims(int floor) const {
    if (drafts < floor) return std::nullopt;
    std::vector<Claim> out;
    auto claim = [&](std::string model, std::string user, bool shown = true) {
        out.push_back({std::move(model), std::move(user), shown});
    };
    // A floor of zero or less lets an empty record past the test above; this keeps the shares
    // below from dividing by zero.
    const bool some = drafts >= 1;

    // The bound is strict: 3 of 5 drafts is exactly 0.6 and makes no claim, 4 of 5 does.
    if (some && share(opensLowercase, drafts) > 0.6)
        claim("writes in lower case and does not capitalise the first word; keep that",
              "write in lower case, and do not capitalise the first word");
    // "Never" needs twice the floor and a count of zero: with a floor of 5 that is 10 drafts
    // without an emoji. A single emoji draft is enough to silence the claim.
    if (some && share(usesEmoji, drafts) > 0.6) claim(std::string(kEmojiModel), "use emoji naturally");
    else if (usesEmoji == 0 && drafts >= 2 * static_cast<Count>(floor))
        claim(std::string(kNoEmojiModel), "never use emoji");
    if (some && share(usesExclamation, drafts) > 0.6)
        claim("uses exclamation marks and sounds warm", "use exclamation marks, and sound warm");

    // The base is the drafts that showed a choice, not all drafts: 9 with contractions and 3
    // spelled out give 9 of 12, or 0.75, however many others had neither.
    Count withRoom = usesContractions;
    add(withRoom, noContractionRoom);
    if (withRoom >= floor && share(usesContractions, withRoom) > 0.6)
        claim("uses contractions (\"we'll\", \"don't\"); keep them", "use contractions like \"we'll\" and \"don't\"");
    else if (withRoom >= floor && share(noContractionRoom, withRoom) > 0.7)
        claim("writes out \"we will\" and \"do not\" rather than contracting them",
              "write out \"we will\" and \"do not\" rather than contracting them");

    if (britishSpelling(*this)) claim(std::string(kBritishModel), "use British spelling");
    else if (americanSpelling(*this)) claim(std::string(kAmericanModel), "use American spelling");

    // Never below 2, so that one message cannot set the habit: a floor of 3 would halve to 1. A
    // floor of 8 asks for 4.
    const Count openerThreshold = floor <= 3 ? 2 : floor / 2;
    if (auto g = topEntry(greetings); g && g->second >= openerThreshold)
        claim("opens messages with " + inQuotes(g->first), "open messages with " + inQuotes(g->first));
    if (auto s = topEntry(signoffs); s && s->second >= openerThreshold)
        claim("signs off with " + inQuotes(s->first), "sign off with " + inQuotes(s->first));

    // An average over all drafts together: 300 words in 30 sentences is 10 and reads as short.
    // From 12 up to and including 26 nothing is claimed.
    if (sentenceCount >= 1 && share(wordCount, sentenceCount) < 12)
        claim("writes short sentences; keep them short", "write short sentences");
    else if (sentenceCount >= 1 && share(wordCount, sentenceCount) > 26)
        claim("writes long, clause-heavy sentences", "write long, clause-heavy sentences");

    if (some && share(usesBullets, drafts) > 0.6)
        claim("lays things out as bullet lists; keep that shape", "lay things out as bullet lists");

    // Shares from 0.2 to 0.7 show no clear habit and give neither claim.
    if (couldHaveBrokenUp >= floor && share(multiParagraph, couldHaveBrokenUp) > 0.7)
        claim("breaks longer messages into separate paragraphs", "break longer messages into separate paragraphs");
    else if (couldHaveBrokenUp >= floor && share(multiParagraph, couldHaveBrokenUp) < 0.2)
        claim("writes even long messages as one block; do not split them into paragraphs or bullets",
              "write even long messages as one block, without splitting them up");

    // A single long draft on record is enough to hold this back, however many short ones there
    // are.
    if (some && share(shortDrafts, drafts) > 0.6 && longDrafts == 0)
        claim("writes briefly; do not make their drafts longer than they were", "write briefly");

    // Marked as not shown: observedForDisplay() skips it, while render() still passes it to the
    // model.
    if (const auto recurring = recurringTerms(); !recurring.empty())
        claim("uses these terms repeatedly: " + textops::join(recurring, ", "),
              "use these words often, so they are left alone: " + textops::join(recurring, ", "), false);

    if (out.empty()) return std::nullopt;
    return out;
}

// Uses the model wording. When there are no claims it gives nothing rather than a heading with an
// empty list.
std::optional<std::string> Habits::render(int floor) const {
    const auto list = claims(floor);
    if (!list) return std::nullopt;
    std::vector<std::string> lines;
    for (const auto& claim : *list) lines.push_back(claim.model);
    return "Observed over " + std::to_string(drafts) + " of their own drafts, they:\n- " + textops::join(lines, "\n- ");
}

// A shorter list than claims(), limited to spelling and emoji. The emoji limits are written out
// again here and match those of claims() at kFloor, so a change to one belongs in the other as
// well.
std::optional<std::string> Habits::mechanicalClaims() const {
    if (drafts < kFloor) return std::nullopt;
    std::vector<std::string> lines;
    if (britishSpelling(*this)) lines.emplace_back(kBritishModel);
    else if (americanSpelling(*this)) lines.emplace_back(kAmericanModel);
    if (share(usesEmoji, drafts) > 0.6) lines.emplace_back(kEmojiModel);
    else if (drafts >= 2 * kFloor && usesEmoji == 0) lines.emplace_back(kNoEmojiModel);
    if (lines.empty()) return std::nullopt;
    return "Counted across " + std::to_string(drafts) + " of their drafts, they:\n- " + textops::join(lines, "\n- ");
}

// The record's fields by JSON key, so writing and reading cannot disagree on a name.
namespace {
// A counter missing from this table is neither written nor read, so a new one has to be added
// here, with the array size raised to match.
constexpr std::array<std::pair<const char*, Habits::Count Habits::*>, 15> kCounters{{
    {"drafts", &Habits::drafts},
    {"opensLowercase", &Habits::opensLowercase},
    {"usesEmoji", &Habits::usesEmoji},
    {"usesExclamation", &Habits::usesExclamation},
    {"usesContractions", &Habits::usesContractions},
    {"noContractionRoom", &Habits::noContractionRoom},
    {"british", &Habits::british},
    {"american", &Habits::american},
    {"sentenceCount", &Habits::sentenceCount},
    {"wordCount", &Habits::wordCount},
    {"shortDrafts", &Habits::shortDrafts},
    {"longDrafts", &Habits::longDrafts},
    {"usesBullets", &Habits::usesBullets},
    {"multiParagraph", &Habits::multiParagraph},
    {"couldHaveBrokenUp", &Habits::couldHaveBrokenUp},
}};
constexpr std::array<std::pair<const char*, Habits::Tally Habits::*>, 4> kTallies{{
    {"greetings", &Habits::greetings},
    {"signoffs", &Habits::signoffs},
    {"terms", &Habits::terms},
    {"plainTerms", &Habits::plainTerms},
}};
}  // namespace

nlohmann::json Habits::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, field] : kCounters) out[key] = this->*field;
    for (const auto& [key, field] : kTallies) out[key] = this->*field;
    return out;
}

std::optional<Habits> Habits::fromJson(const nlohmann::json& object) {
    namespace jr = Memory::json_reading;
    if (!object.is_object()) return std::nullopt;
    Habits h;
    for (const auto& [key, field] : kCounters) {
        const auto* value = jr::member(object, key);
        auto n = value ? jr::integer(*value) : std::nullopt;
        // One missing or mistyped counter rejects the whole record, so a half-read one with
        // misleading shares cannot arise. A new or renamed key therefore makes records stored
        // earlier unreadable, unless a missing key is given a default here.
        if (!n) return std::nullopt;
        h.*field = *n;
    }
    for (const auto& [key, field] : kTallies) {
        const auto* value = jr::member(object, key);
        auto tally = value ? jr::countMap(*value) : std::nullopt;
        // The tallies are held to the same rule. h is local until the end, so a failure here hands
        // back nothing of what was already read.
        if (!tally) return std::nullopt;
        h.*field = std::move(*tally);
    }
    return h;
}

}  // namespace scrivlet
