#include "core/notes/MeaningNotes.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <unordered_map>

#include "core/language/GuardText.h"
#include "core/language/NoteText.h"
#include "core/language/OutputGuardReaders.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::RewriteTrailer {

namespace {

struct Alternatives {
    std::string_view word;
    std::vector<std::string_view> alternatives;
};

// Words that say something of their own, with the words that say the same.
const std::vector<Alternatives>& meaningWords() {
    static const std::vector<Alternatives> table{
        {"again", {"once more", "another", "repeat", "re-", "resend", "recur"}},
        {"still", {"yet", "continue", "remain"}},
        {"already", {"previously", "earlier", "by now"}},
    };
    return table;
}

// Words that only add emphasis, with words of similar strength.
const std::vector<Alternatives>& emphasis() {
    static const std::vector<Alternatives> table{
        {"really", {"truly", "genuinely", "very", "seriously"}},
        {"very", {"extremely", "highly", "really"}},
        {"seriously", {"really", "genuinely", "very"}},
        {"definitely", {"certainly", "absolutely", "surely"}},
        {"absolutely", {"completely", "entirely", "definitely", "totally"}},
        {"totally", {"completely", "entirely", "fully", "absolutely"}},
        {"completely", {"entirely", "fully", "totally"}},
        {"extremely", {"very", "highly", "incredibly"}},
        {"super", {"very", "extremely", "really"}},
        {"truly", {"really", "genuinely"}},
        {"incredibly", {"extremely", "very"}},
    };
    return table;
}

// Every word of the emphasis table and its alternatives, and a few more: only when the draft
// has more of these than the rewrite does the emphasis test run at all.
const std::set<std::string, std::less<>>& intensityVocabulary() {
    static const std::set<std::string, std::less<>> set = [] {
        std::set<std::string, std::less<>> s{"significantly", "particularly", "especially", "highly",
                                "entirely",      "fully",        "quite",      "deeply"};
        for (const Alternatives& e : emphasis()) {
            s.emplace(e.word);
            for (std::string_view a : e.alternatives) s.emplace(a);
        }
        return s;
    }();
    return set;
}

constexpr std::array<std::string_view, 3> requestSubjects{"you", "we", "i"};

// A token lower-cased, "’" read as "'", without punctuation at its ends other than "'".
std::string normalised(std::string_view token) {
    return std::string(notetext::trimPunctuation(guardtext::straightApostrophes(text::lower(token)), "'"));
}

std::optional<std::string_view> person(std::string_view token) {
    struct Row {
        std::string_view person;
        std::vector<std::string_view> words;
    };
    static const std::vector<Row> table{
        {"I", {"i", "me", "my", "mine", "myself"}},
        {"we", {"we", "us", "our", "ours", "ourselves"}},
        {"you", {"you", "your", "yours", "yourself", "yourselves", "u", "ur"}},
        {"they", {"he", "him", "his", "she", "her", "hers", "they", "them", "their", "theirs"}},
    };
    const std::string n = normalised(token);
    const std::vector<std::string_view> pieces = textops::splitAt(n, '\'');
    if (pieces.empty()) return std::nullopt;
    for (const Row& row : table)
        if (std::find(row.words.begin(), row.words.end(), pieces.front()) != row.words.end()) return row.person;
    return std::nullopt;
}

struct Modal {
    std::string word;
    int force = 0;
};

std::optional<Modal> modal(std::string_view token) {
    static const std::vector<std::pair<std::string_view, int>> table{
        {"must", 4},   {"will", 3},  {"shall", 3},    {"won't", 3},    {"should", 2},   {"can", 2},
        {"can't", 2},  {"cannot", 2}, {"could", 1},   {"would", 1},    {"may", 1},      {"might", 1},
        {"couldn't", 1}, {"wouldn't", 1}};
    const std::string n = normalised(token);
    if (textops::endsWith(n, "'ll")) return Modal{"will", 3};
    for (const auto& [word, force] : table)
        if (n == word) return Modal{n, force};
    return std::nullopt;
}

std::set<std::string_view> persons(const std::vector<RewriteDiff::Word>& words) {
    std::set<std::string_view> out;
    for (const RewriteDiff::Word& w : words)
        if (auto p = person(w.raw)) out.insert(*p);
    return out;
}

std::optional<Modal> firstModal(const std::vector<RewriteDiff::Word>& words) {
    for (const RewriteDiff::Word& w : words)
        if (auto m = modal(w.raw)) return m;
    return std::nullopt;
}

// The words of a replacement as a note shows them: without edge punctuation, lower case.
std::string shown(const std::string& phrase) {
    return text::lower(textops::trimCharacters(phrase, " ,.;:!?\"()"));
}

// The words of the two tables as counted in a text's word keys: each one's count, and for words
// of five letters or more the count of keys that start with it.
class KeyCounts {
public:
    explicit KeyCounts(std::string_view text) : exact_(asked().size(), 0), starting_(asked().size(), 0), first_(asked().size(), kNone) {
        std::size_t at = 0;
        RewriteDiff::forEachWord(text, [&](const RewriteDiff::WordParts& w) {
            const std::string_view key = w.key;
            if (const auto it = index().find(key); it != index().end()) {
                ++exact_[it->second];
                if (first_[it->second] == kNone) first_[it->second] = at;
            }
            intensity_ += intensityVocabulary().count(key);
            for (const std::size_t k : long_())
                if (key.starts_with(asked()[k])) ++starting_[k];
            ++at;
        });
    }

    // How many keys are the word, or with `prefix` start with it.
    std::size_t count(std::string_view word, bool prefix) const {
        const std::size_t k = index().at(word);
        return prefix ? starting_[k] : exact_[k];
    }
    // The place among the keys of the word's first occurrence.
    std::size_t first(std::string_view word) const { return first_[index().at(word)]; }
    std::size_t intensity() const { return intensity_; }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Every word of the tables that is not a phrase.
    static const std::vector<std::string_view>& asked() {
        static const std::vector<std::string_view> words = [] {
            std::vector<std::string_view> out;
            for (const auto* table : {&meaningWords(), &emphasis()})
                for (const Alternatives& entry : *table) {
                    out.push_back(entry.word);
                    for (std::string_view x : entry.alternatives) out.push_back(x);
                }
            std::erase_if(out, [](std::string_view w) { return textops::contains(w, " ") || textops::endsWith(w, "-"); });
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
            return out;
        }();
        return words;
    }
    static const std::unordered_map<std::string_view, std::size_t>& index() {
        static const std::unordered_map<std::string_view, std::size_t> map = [] {
            std::unordered_map<std::string_view, std::size_t> out;
            for (std::size_t k = 0; k < asked().size(); ++k) out.emplace(asked()[k], k);
            return out;
        }();
        return map;
    }
    // The words counted as prefixes too.
    static const std::vector<std::size_t>& long_() {
        static const std::vector<std::size_t> out = [] {
            std::vector<std::size_t> k;
            for (std::size_t i = 0; i < asked().size(); ++i)
                if (asked()[i].size() >= 5) k.push_back(i);
            return k;
        }();
        return out;
    }

    std::vector<std::size_t> exact_, starting_, first_;
    std::size_t intensity_ = 0;
};

struct Texts {
    KeyCounts draft;
    KeyCounts rewrite;
    std::string draftLower;
    std::string rewriteLower;
};

// A word the draft has more often than the rewrite, and that no alternative of it makes up for.
bool dropped(const Alternatives& entry, const Texts& t) {
    if (t.draft.count(entry.word, false) <= t.rewrite.count(entry.word, false)) return false;
    for (std::string_view x : entry.alternatives) {
        const bool phrase = textops::contains(x, " ") || textops::endsWith(x, "-");
        const bool madeUp = phrase ? notetext::occurrences(t.rewriteLower, x) > notetext::occurrences(t.draftLower, x)
                                   : t.rewrite.count(x, x.size() >= 5) > t.draft.count(x, x.size() >= 5);
        if (madeUp) return false;
    }
    return true;
}

// The dropped words of a table, in the order of their first occurrence in the draft.
std::vector<std::string> droppedWords(const std::vector<Alternatives>& table, const Texts& t) {
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const Alternatives& entry : table) {
        if (!dropped(entry, t)) continue;
        found.emplace_back(t.draft.first(entry.word), std::string(entry.word));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

std::string namedWords(const std::vector<std::string>& words) {
    std::string out = "\u201C" + words[0] + "\u201D";
    if (words.size() > 1) out += " and \u201C" + words[1] + "\u201D";
    return out;
}

std::optional<std::string> addedGreeting(std::string_view draft, std::string_view rewrite) {
    if (OutputGuard::greeting(draft)) return std::nullopt;
    const std::optional<text::Span> g = OutputGuard::greeting(rewrite);
    if (!g) return std::nullopt;
    std::size_t end = g->begin;
    while (end < rewrite.size()) {
        std::size_t next = end;
        const char32_t c = text::nextScalar(rewrite, next);
        if (text::isNewline(c) || c == U',' || c == U'!') break;
        end = next;
    }
    std::vector<std::string_view> pieces = textops::splitAt(rewrite.substr(g->begin, end - g->begin), ' ');
    if (pieces.size() > 4) pieces.resize(4);
    return "added the greeting \u201C" + textops::join(pieces, " ") + "\u201D, which you did not write";
}

}  // namespace

std::vector<std::string> meaningChanges(std::string_view draft, std::string_view rewrite) {
    return meaningChanges(RewriteDiff::summary(draft, rewrite), draft, rewrite);
}

std::vector<std::string> meaningChanges(const RewriteDiff::Summary& s, std::string_view draft,
                                        std::string_view rewrite) {
    const std::vector<RewriteDiff::Edit> swaps = s.swaps();
    std::vector<std::string> notes;

    // Who acts: a replacement whose persons and the draft's have nothing in common.
    std::optional<std::size_t> personSwap;
    for (std::size_t k = 0; k < swaps.size() && !personSwap; ++k) {
        const RewriteDiff::Edit& e = swaps[k];
        if (e.removed.size() > 4 || e.added.size() > 5) continue;
        const std::set<std::string_view> was = persons(e.removed), now = persons(e.added);
        if (was.empty() || now.empty()) continue;
        if (std::any_of(was.begin(), was.end(), [&](std::string_view p) { return now.count(p) > 0; })) continue;
        notes.push_back("\u201C" + shown(e.removedText()) + "\u201D became \u201C" + shown(e.addedText()) +
                        "\u201D, which changes who does it");
        personSwap = k;
    }

    // Each text's words are read once, for the counts of every table word at once.
    const Texts t{KeyCounts(draft), KeyCounts(rewrite), text::lower(draft), text::lower(rewrite)};

    const std::vector<std::string> meaning = droppedWords(meaningWords(), t);
    const std::vector<std::string> emphatic =
        t.draft.intensity() > t.rewrite.intensity() ? droppedWords(emphasis(), t) : std::vector<std::string>{};
    if (!meaning.empty())
        notes.push_back("cut your " + namedWords(meaning) + ", which was part of what you said");
    else if (!emphatic.empty())
        notes.push_back("cut your " + namedWords(emphatic) + ", so it reads less strongly");

    if (auto g = addedGreeting(draft, rewrite)) notes.push_back(*g);

    // A modal made firmer or softer; "can you" asked as "could you" is only politer.
    for (std::size_t k = 0; k < swaps.size() && notes.size() < 2; ++k) {
        const RewriteDiff::Edit& e = swaps[k];
        if (personSwap == k || e.removed.size() > 3 || e.added.size() > 4) continue;
        const std::optional<Modal> d = firstModal(e.removed), a = firstModal(e.added);
        if (!d || !a || d->force == a->force) continue;
        const bool request = e.nextKey && std::find(requestSubjects.begin(), requestSubjects.end(), *e.nextKey) !=
                                              requestSubjects.end();
        if (request && d->force < 3 && a->force < 3) continue;
        notes.push_back("\u201C" + d->word + "\u201D became \u201C" + a->word + "\u201D, " +
                        (a->force > d->force ? "which is firmer than you wrote it" : "which is less firm than you wrote it"));
        break;
    }

    if (notes.size() > 2) notes.resize(2);
    return notes;
}

}  // namespace scrivlet::RewriteTrailer
