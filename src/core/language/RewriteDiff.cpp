#include "core/language/RewriteDiff.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/language/GuardText.h"
#include "core/language/NoteText.h"
#include "core/text/Lcs.h"
#include "core/text/StringIds.h"
#include "core/text/Strings.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::RewriteDiff {

namespace {

using guardtext::Char;
using text::StringIds;

// --- Tables ---------------------------------------------------------------------------------

struct Pair {
    std::string_view from;
    std::string_view to;
};

constexpr std::array<Pair, 14> wholeWords{{
    {"cosy", "cozy"}, {"grey", "gray"}, {"greys", "grays"}, {"programme", "program"}, {"programmes", "programs"},
    {"catalogue", "catalog"}, {"dialogue", "dialog"}, {"aluminium", "aluminum"}, {"jewellery", "jewelry"},
    {"plough", "plow"}, {"mould", "mold"}, {"moustache", "mustache"}, {"pyjamas", "pajamas"},
    {"sceptical", "skeptical"},
}};

constexpr std::array<Pair, 17> endings{{
    {"isation", "ization"}, {"ising", "izing"}, {"ised", "ized"}, {"ises", "izes"}, {"ise", "ize"},
    {"yse", "yze"}, {"ysed", "yzed"}, {"ysing", "yzing"}, {"our", "or"}, {"ours", "ors"}, {"tre", "ter"},
    {"tres", "ters"}, {"ogue", "og"}, {"ence", "ense"}, {"lled", "led"}, {"lling", "ling"}, {"ller", "ler"},
}};

constexpr std::array<Pair, 6> fragments{{
    {"ourful", "orful"}, {"ourite", "orite"}, {"ouring", "oring"}, {"oured", "ored"}, {"ourable", "orable"},
    {"ouri", "ori"},
}};

struct Contraction {
    std::string_view word;
    std::vector<std::string_view> forms;
};

const std::vector<Contraction>& contractions() {
    static const std::vector<Contraction> table{
        {"won't", {"will not"}},
        {"can't", {"cannot", "can not"}},
        {"shan't", {"shall not"}},
        {"ain't", {"am not", "is not", "are not"}},
        {"let's", {"let us"}},
    };
    return table;
}

struct SentenceMark {
    char mark;
    std::string_view one;
    std::string_view several;
};

constexpr std::array<SentenceMark, 6> sentenceMarks{{
    {',', "a comma", "commas"},
    {'.', "a full stop", "full stops"},
    {'?', "a question mark", "question marks"},
    {'!', "an exclamation mark", "exclamation marks"},
    {':', "a colon", "colons"},
    {';', "a semicolon", "semicolons"},
}};

// --- Helpers --------------------------------------------------------------------------------

using textops::endsWith;

std::string phrase(const std::vector<Word>& ws, std::string_view spared) {
    std::vector<std::string> parts;
    for (const Word& w : ws)
        parts.emplace_back(notetext::trimPunctuation(guardtext::straightApostrophes(text::lower(w.raw)), spared));
    return textops::join(parts, " ");
}

std::string caseTrimmed(std::string_view raw) {
    return std::string(textops::trimCharacters(raw, ",.;:!?\"()\u201C\u201D"));
}

std::string marksOf(std::string_view raw) {
    std::string out;
    for (char c : raw)
        if (c == '\'' || c == '-' || c == '/' || c == '&') out += c;
    return out;
}

// How often each sentence mark occurs in the text, leaving out links and addresses (pieces with
// "://" or "@") and the full stops and colons inside a piece ("3.5", "9:30"): counted piece by
// piece rather than on a masked copy of the whole text.
std::array<std::size_t, sentenceMarks.size()> maskedMarkCounts(std::string_view text) {
    std::array<std::size_t, sentenceMarks.size()> counts{};
    textops::forEachWhitespacePiece(text, [&](std::string_view piece) {
        if (textops::contains(piece, "://") || textops::contains(piece, "@")) return;
        for (std::size_t k = 0; k < piece.size(); ++k) {
            if ((piece[k] == '.' || piece[k] == ':') && k + 1 < piece.size()) continue;
            for (std::size_t m = 0; m < sentenceMarks.size(); ++m)
                if (piece[k] == sentenceMarks[m].mark) ++counts[m];
        }
    });
    return counts;
}

// The raw words joined by single spaces.
std::string rawText(const std::vector<Word>& ws) {
    std::vector<std::string> raws;
    for (const Word& w : ws) raws.push_back(w.raw);
    return textops::join(raws, " ");
}

// The edits that remove words, or not, and add words, or not.
std::vector<Edit> editsThat(const std::vector<Edit>& edits, bool remove, bool add) {
    std::vector<Edit> out;
    std::copy_if(edits.begin(), edits.end(), std::back_inserter(out),
                 [&](const Edit& e) { return e.removed.empty() != remove && e.added.empty() != add; });
    return out;
}

}  // namespace

// --- Tables ---------------------------------------------------------------------------------

const std::vector<ShorthandEntry>& shorthand() {
    static const std::vector<ShorthandEntry> table{
        {"u", {"you"}},
        {"ur", {"your", "you're", "youre", "you are"}},
        {"r", {"are"}},
        {"thx", {"thanks"}},
        {"thnx", {"thanks"}},
        {"ty", {"thank you"}},
        {"pls", {"please"}},
        {"plz", {"please"}},
        {"lmk", {"let me know"}},
        {"idk", {"i don't know", "i dont know", "i do not know"}},
        {"tmrw", {"tomorrow"}},
        {"tmr", {"tomorrow"}},
        {"2moro", {"tomorrow"}},
        {"tho", {"though"}},
        {"thru", {"through"}},
        {"b4", {"before"}},
        {"bc", {"because"}},
        {"cuz", {"because"}},
        {"coz", {"because"}},
        {"rn", {"right now"}},
        {"btw", {"by the way"}},
        {"fyi", {"for your information"}},
        {"w", {"with"}},
        {"w/", {"with"}},
        {"wknd", {"weekend"}},
        {"msg", {"message"}},
        {"pic", {"picture"}},
        {"gonna", {"going to"}},
        {"wanna", {"want to"}},
        {"gotta", {"got to", "have to"}},
        {"ya", {"yes", "yeah", "you"}},
        {"yep", {"yes"}},
        {"nvm", {"never mind"}},
        {"asap", {"as soon as possible"}},
        {"info", {"information"}},
        {"approx", {"approximately"}},
        {"mins", {"minutes"}},
        {"hrs", {"hours"}},
        {"abt", {"about"}},
        {"smth", {"something"}},
        {"sth", {"something"}},
        {"ppl", {"people"}},
        {"convo", {"conversation"}},
    };
    return table;
}

const std::vector<std::string_view>& functionWords() {
    static const std::vector<std::string_view> table{
        "and", "or",   "but",  "the", "a",  "an",   "to",   "of",   "in",  "on",      "at",    "for",
        "so",  "it",   "is",   "i",   "we", "you",  "that", "this", "with", "just",   "then",  "also",
        "be",  "are",  "was",  "as",  "though", "tho", "if", "like", "because", "cause"};
    return table;
}

bool isFunctionWord(std::string_view word) {
    const auto& table = functionWords();
    return std::find(table.begin(), table.end(), word) != table.end();
}

// --- Words and edits ------------------------------------------------------------------------

std::string Edit::addedText() const { return rawText(added); }
std::string Edit::removedText() const { return rawText(removed); }

std::vector<Edit> Summary::swaps() const { return editsThat(edits, true, true); }
std::vector<Edit> Summary::cuts() const { return editsThat(edits, true, false); }
std::vector<Edit> Summary::additions() const { return editsThat(edits, false, true); }

namespace {

// The comparison key and the letters of one whitespace-delimited piece (apostrophes already
// straight), written into the buffers; false when the piece holds no letter or digit.
bool wordParts(std::string_view piece, std::string& key, std::string& letters) {
    key.clear();
    letters.clear();
    if (text::isAscii(piece)) {
        // Within a piece of ASCII every character is one byte and one cluster, the letters
        // and digits are the ASCII ones, and lower-casing and composing change nothing else.
        for (char c : piece) {
            const bool upper = c >= 'A' && c <= 'Z';
            if (!upper && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9')) continue;
            letters.push_back(c);
            key.push_back(upper ? static_cast<char>(c - 'A' + 'a') : c);
        }
        return !letters.empty();
    }
    guardtext::forEachCharacter(piece, [&](const Char& c) {
        if (text::isLetter(c.first) || text::isDigit(c.first)) letters.append(c.in(piece));
    });
    if (letters.empty()) return false;
    // Canonically equivalent spellings compare equal.
    key = text::nfc(text::lower(letters));
    return true;
}

// Calls f with each word of a text whose apostrophes are already straight.
template <class F>
void forEachStraightWord(std::string_view straight, F&& f) {
    std::string key, letters;
    textops::forEachWhitespacePiece(straight, [&](std::string_view piece) {
        if (wordParts(piece, key, letters)) f(WordParts{piece, key, letters});
    });
}

Word wordOf(std::string_view piece) {
    Word w{std::string(piece), {}, {}};
    wordParts(piece, w.key, w.letters);
    return w;
}

// The word pieces of a text and the id of each one's key, the pieces pointing into the text or
// into `storage` when its apostrophes had to be straightened. Kept apart from `Word` so that a
// long text costs a view and an id a word, not three strings.
//
// A rewrite's words mostly follow the draft's in order, so with the draft's ids to follow each
// word is first compared with the keys of the draft's next few words and looked up in the table
// only when it is none of them: on a long text most lookups become one comparison with a key
// read in order, instead of a miss in a table larger than the cache.
struct KeyedWords {
    std::string storage;
    std::vector<std::string_view> pieces;
    std::vector<int> ids;

    KeyedWords(std::string_view text, StringIds& idOfKey, const std::vector<int>* follow = nullptr) {
        constexpr std::size_t kAhead = 4;  // a word or three dropped or changed, and the words meet again
        std::size_t next = 0;              // the draft's word this one would repeat
        forEachStraightWord(guardtext::straightApostrophes(text, storage), [&](const WordParts& w) {
            pieces.push_back(w.raw);
            if (follow) {
                const std::size_t end = std::min(follow->size(), next + kAhead);
                for (std::size_t k = next; k < end; ++k)
                    if (idOfKey[static_cast<std::size_t>((*follow)[k])] == w.key) {
                        ids.push_back((*follow)[k]);
                        next = k + 1;
                        return;
                    }
            }
            ids.push_back(static_cast<int>(idOfKey.idOf(w.key)));
        });
    }
    KeyedWords(const KeyedWords&) = delete;
    KeyedWords& operator=(const KeyedWords&) = delete;
};

}  // namespace

void forEachWord(std::string_view text, const std::function<void(const WordParts&)>& f) {
    std::string storage;
    forEachStraightWord(guardtext::straightApostrophes(text, storage), f);
}

std::vector<Word> words(std::string_view text) {
    std::vector<Word> out;
    forEachWord(text, [&](const WordParts& w) { out.push_back({std::string(w.raw), std::string(w.key), std::string(w.letters)}); });
    return out;
}

std::vector<Step> alignment(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<Step> steps;
    const std::size_t n = a.size(), m = b.size();
    std::size_t p = 0;  // a common opening is aligned whatever the table says
    while (p < n && p < m && a[p] == b[p]) {
        steps.push_back(Step::aligned);
        ++p;
    }
    if (p == n || p == m) {
        steps.insert(steps.end(), m - p, Step::tookRewrite);
        steps.insert(steps.end(), n - p, Step::tookDraft);
        return steps;
    }
    const std::vector<int> ra(a.begin() + static_cast<std::ptrdiff_t>(p), a.end());
    const std::vector<int> rb(b.begin() + static_cast<std::ptrdiff_t>(p), b.end());
    // On a tie the rewrite's word is taken first.
    for (const text::LcsStep step : text::lcsWalk(ra, rb, text::LcsTie::dropSecond)) {
        switch (step) {
        case text::LcsStep::both: steps.push_back(Step::aligned); break;
        case text::LcsStep::first: steps.push_back(Step::tookDraft); break;
        case text::LcsStep::second: steps.push_back(Step::tookRewrite); break;
        }
    }
    return steps;
}

Summary summary(std::string_view draft, std::string_view rewrite) {
    StringIds ids;  // the keys of both texts
    const KeyedWords d(draft, ids);
    const KeyedWords r(rewrite, ids, &d.ids);
    const std::vector<int>& a = d.ids;
    const std::vector<int>& b = r.ids;
    Summary s;
    s.draftWords = static_cast<int>(d.pieces.size());

    std::vector<Word> removed, added;
    std::string draftKey, draftLetters, rewriteKey, rewriteLetters;
    const auto closeEdit = [&](std::optional<std::size_t> next) {
        if (removed.empty() && added.empty()) return;
        std::optional<std::string> nextKey;
        if (next) nextKey = wordOf(d.pieces[*next]).key;
        s.edits.push_back({std::move(removed), std::move(added), std::move(nextKey)});
        removed.clear();
        added.clear();
    };
    std::size_t i = 0, j = 0;
    for (Step step : alignment(a, b)) {
        switch (step) {
        case Step::aligned: {
            closeEdit(i);
            ++s.aligned;
            const std::string_view dp = d.pieces[i], rp = r.pieces[j];
            ++i;
            ++j;
            if (dp == rp) break;  // the same token has the same letters and marks
            wordParts(dp, draftKey, draftLetters);
            wordParts(rp, rewriteKey, rewriteLetters);
            // Same key: letters that still differ (other than by canonical equivalence) differ in case.
            if (draftLetters != rewriteLetters && text::nfc(draftLetters) != text::nfc(rewriteLetters)) {
                const std::string shown = caseTrimmed(rp);
                (text::lower(rewriteLetters) == rewriteLetters ? s.lowercased : s.capitalised).push_back(shown);
            }
            if (marksOf(dp) != marksOf(rp)) s.repunctuated.emplace_back(dp, rp);
            break;
        }
        case Step::tookRewrite:
            added.push_back(wordOf(r.pieces[j++]));
            break;
        case Step::tookDraft:
            removed.push_back(wordOf(d.pieces[i++]));
            break;
        }
    }
    closeEdit(std::nullopt);

    // Ids are dense, so the draft's count of each key is a plain table.
    std::vector<int> counts(ids.size(), 0);
    for (int k : a) ++counts[static_cast<std::size_t>(k)];
    for (int k : b)
        if (counts[static_cast<std::size_t>(k)] > 0) {
            --counts[static_cast<std::size_t>(k)];
            ++s.shared;
        }
    return s;
}

// --- Kinds ----------------------------------------------------------------------------------

Kind kind(const Edit& edit) {
    const std::string from = phrase(edit.removed, "'/");
    const std::string to = phrase(edit.added, "'");
    const bool single = edit.removed.size() == 1 && edit.added.size() == 1;
    for (const ShorthandEntry& e : shorthand())
        if (e.shorthand == from && std::find(e.full.begin(), e.full.end(), to) != e.full.end()) return Kind::wroteOut;
    const std::size_t fromLength = text::graphemeCount(from);
    if (single && fromLength >= 2 && text::graphemeCount(to) >= fromLength + 2 && textops::startsWith(to, from) &&
        !textops::contains(from, "'"))
        return Kind::wroteOut;
    const std::vector<std::string> outOfFrom = expansions(from);
    if (std::find(outOfFrom.begin(), outOfFrom.end(), to) != outOfFrom.end()) return Kind::expanded;
    const std::vector<std::string> outOfTo = expansions(to);
    if (std::find(outOfTo.begin(), outOfTo.end(), from) != outOfTo.end()) return Kind::contracted;
    if (single && spellingVariant(from, to)) return Kind::spelling;
    if (single && isTypoFix(from, to)) return Kind::typo;
    return Kind::swap;
}

std::vector<std::string> expansions(std::string_view word) {
    const std::string w = guardtext::straightApostrophes(text::lower(word));
    for (const Contraction& c : contractions())
        if (c.word == w) return {c.forms.begin(), c.forms.end()};
    const std::size_t at = w.rfind('\'');
    if (at == std::string::npos) return {};
    const std::string stem = w.substr(0, at);
    const std::string ending = w.substr(at + 1);
    if (ending == "t") {
        if (stem.empty() || stem.back() != 'n') return {};
        return {stem.substr(0, stem.size() - 1) + " not"};
    }
    if (ending == "ll") return {stem + " will"};
    if (ending == "re") return {stem + " are"};
    if (ending == "ve") return {stem + " have"};
    if (ending == "m") return {stem + " am"};
    if (ending == "d") return {stem + " would", stem + " had"};
    if (ending == "s") return {stem + " is", stem + " has"};
    return {};
}

std::string americanised(std::string_view word) {
    for (const Pair& p : wholeWords)
        if (p.from == word) return std::string(p.to);
    std::string out(word);
    for (const Pair& p : endings) {
        if (endsWith(out, p.from)) {
            out = out.substr(0, out.size() - p.from.size()) + std::string(p.to);
            break;
        }
    }
    for (const Pair& p : fragments) out = textops::replaceAll(out, p.from, p.to);
    return out;
}

bool spellingVariant(std::string_view a, std::string_view b) {
    const std::string x = text::lower(a), y = text::lower(b);
    if (x == y || text::graphemeCount(x) < 4 || text::graphemeCount(y) < 4) return false;
    return americanised(x) == americanised(y);
}

bool isTypoFix(std::string_view a, std::string_view b) {
    const std::string la = text::lower(a), lb = text::lower(b);
    const std::vector<std::string_view> x = text::graphemes(la), y = text::graphemes(lb);
    if (x == y) return false;
    const std::size_t shorter = std::min(x.size(), y.size()), longer = std::max(x.size(), y.size());
    if (shorter < 3 || longer - shorter > 1) return false;
    // Edit distance at most one: skip the common opening and ending and see what is left.
    std::size_t p = 0;
    while (p < shorter && x[p] == y[p]) ++p;
    std::size_t s = 0;
    while (s < shorter - p && x[x.size() - 1 - s] == y[y.size() - 1 - s]) ++s;
    if (x.size() - p - s <= 1 && y.size() - p - s <= 1) return true;
    if (x.size() != y.size()) return false;
    std::vector<std::size_t> differ;
    for (std::size_t k = 0; k < x.size(); ++k)
        if (x[k] != y[k]) differ.push_back(k);
    return differ.size() == 2 && differ[1] == differ[0] + 1 && x[differ[0]] == y[differ[1]] &&
           x[differ[1]] == y[differ[0]];
}

std::vector<std::string> punctuationAdded(std::string_view draft, std::string_view rewrite) {
    const auto d = maskedMarkCounts(draft), r = maskedMarkCounts(rewrite);
    std::vector<std::string> out;
    for (std::size_t k = 0; k < sentenceMarks.size(); ++k) {
        const SentenceMark& m = sentenceMarks[k];
        const long more = static_cast<long>(r[k]) - static_cast<long>(d[k]);
        if (more == 1) out.emplace_back(m.one);
        else if (more >= 2) out.emplace_back(m.several);
    }
    return out;
}

bool punctuationRemoved(std::string_view draft, std::string_view rewrite) {
    const auto marks = [](std::string_view t) {
        return std::count_if(t.begin(), t.end(), [](char c) { return std::string_view(",.?!:;").find(c) != std::string_view::npos; });
    };
    return marks(rewrite) < marks(draft);
}

}  // namespace scrivlet::RewriteDiff
