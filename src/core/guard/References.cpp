#include "core/guard/References.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

#include "core/guard/Extractors.h"
#include "core/language/GuardText.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

using guardtext::Char;

constexpr std::string_view openers = "([{<\"'`";
constexpr std::string_view trailingMarks = ".,;:!?)]}>\"'`";
constexpr std::size_t kMostMentionsPutBack = 16;

bool isOneOf(std::string_view set, std::string_view character) {
    return character.size() == 1 && set.find(character.front()) != std::string_view::npos;
}

bool bodyChar(const Char& c, std::string_view text) { return isReferenceBody(c.in(text)); }

// Calls f(run, before) with each stretch of reference-body characters in text order: its
// characters and the character just before it (none at the start of the text). A reference
// starts a stretch (the character before it is a space or an opening mark, never a body
// character) and ends in it, and a whole occurrence lies inside one, so a text is read one
// stretch at a time and its characters are never all kept. A text without "@" or "#" holds no
// reference and is not read.
template <class F>
void forEachBodyRun(std::string_view text, F&& f) {
    // Two single-byte searches: find_first_of would test the set against every byte in turn.
    if (text.find('@') == std::string_view::npos && text.find('#') == std::string_view::npos) return;
    std::vector<Char> run;
    std::optional<Char> before, last;
    guardtext::forEachCharacter(text, [&](const Char& c) {
        if (bodyChar(c, text)) {
            if (run.empty()) before = last;
            run.push_back(c);
        } else if (!run.empty()) {
            f(std::as_const(run), std::as_const(before));
            run.clear();
        }
        last = c;
    });
    if (!run.empty()) f(std::as_const(run), std::as_const(before));
}

// The end (index into the run) of the reference that starts the run: the run loses its trailing
// punctuation.
std::size_t referenceEnd(const std::vector<Char>& run, std::string_view text) {
    std::size_t j = run.size();
    while (j > 1 && isOneOf(trailingMarks, run[j - 1].in(text))) --j;
    return j;  // one past the last character of the token
}

// A polynomial hash of a folded string read from its end, so that the hash of a longer suffix
// follows from a shorter one's in constant time.
constexpr std::uint64_t kBase = 1000003;
struct SuffixHash {
    std::uint64_t hash = 0;
    std::uint64_t power = 1;  // kBase to the length so far
    std::size_t length = 0;
    void prepend(std::string_view piece) {
        for (std::size_t k = piece.size(); k-- > 0;) {
            hash += (static_cast<unsigned char>(piece[k]) + 1) * power;
            power *= kBase;
            ++length;
        }
    }
};

// The references' keys by the hash of each, in one flat table: the keys of a bucket lie together
// in one array, in list order, so a look-up reads two places however many references there are.
class KeyTable {
public:
    explicit KeyTable(const std::vector<std::uint64_t>& slots) {
        std::size_t buckets = 1;
        while (buckets < slots.size()) buckets <<= 1;
        mask_ = buckets - 1;
        starts_.assign(buckets + 1, 0);
        for (const std::uint64_t s : slots) ++starts_[bucket(s) + 1];
        for (std::size_t b = 1; b <= buckets; ++b) starts_[b] += starts_[b - 1];
        entries_.resize(slots.size());
        std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
        for (std::size_t k = 0; k < slots.size(); ++k)
            entries_[next[bucket(slots[k])]++] = {slots[k], static_cast<std::uint32_t>(k)};
    }
    // Calls f with the index of each key of that hash, in list order.
    template <class F>
    void forEach(std::uint64_t slot, F&& f) const {
        const std::size_t b = bucket(slot);
        for (std::uint32_t e = starts_[b]; e < starts_[b + 1]; ++e)
            if (entries_[e].slot == slot) f(entries_[e].index);
    }

    // For each key, whether no other key has its hash: then `forEach` of that hash calls f with
    // that key alone. Read bucket by bucket, in the table's own order.
    std::vector<char> alone(std::size_t keys) const {
        std::vector<char> out(keys, 1);
        for (std::size_t b = 0; b + 1 < starts_.size(); ++b)
            for (std::uint32_t e = starts_[b]; e < starts_[b + 1]; ++e)
                for (std::uint32_t o = e + 1; o < starts_[b + 1]; ++o)
                    if (entries_[o].slot == entries_[e].slot) out[entries_[e].index] = out[entries_[o].index] = 0;
        return out;
    }

private:
    struct Entry {
        std::uint64_t slot;
        std::uint32_t index;
    };
    std::size_t bucket(std::uint64_t slot) const { return (slot * 0x9E3779B97F4A7C15ULL >> 32) & mask_; }
    std::size_t mask_ = 0;
    std::vector<std::uint32_t> starts_;
    std::vector<Entry> entries_;
};

std::uint64_t slotOf(std::uint64_t hash, std::size_t length) { return hash * 31 + length; }

// The references' folded keys and their table by hash, made once for every text they are sought
// in. A key that folds to the reference itself (the common case: references are kept lower-cased)
// is the reference, not a copy.
class ReferenceKeys {
public:
    explicit ReferenceKeys(const std::vector<std::string>& refs)
        : keys_(keysOf(refs, folds_)), slots_(slotsOf(keys_)), byHash_(slots_), alone_(byHash_.alone(keys_.size())) {}

    // Where each reference first stands whole in a text: at an "@" or "#" whose token, cut as
    // `references` cuts one from that character on, is the reference up to case. Each stretch of
    // reference characters is read once from its end, the tokens of its "@" and "#" found as
    // suffixes by hash, so the cost is linear in the text whatever the number of references.
    //
    // The references stand in the list in the order the draft first has them, and a text mostly
    // keeps that order: a token is first compared with the next few references not yet found, and
    // sought in the table only when it is none of them, so a text with many references reads the
    // list in order instead of missing in a table larger than the cache.
    std::vector<std::optional<text::Span>> firstWhole(std::string_view text) const {
        std::vector<std::optional<text::Span>> out(keys_.size());
        if (keys_.empty()) return out;
        std::size_t left = keys_.size();
        std::size_t next = 0;  // the reference the text would find next, in list order
        constexpr std::size_t kAhead = 4;
        std::string candidate;
        forEachBodyRun(text, [&](const std::vector<Char>& run, const std::optional<Char>&) {
            if (left == 0) return;
            // The run's end without its trailing punctuation: every token in it ends there.
            std::size_t end = run.size();
            while (end > 0 && isOneOf(trailingMarks, run[end - 1].in(text))) --end;
            SuffixHash h;
            for (std::size_t i = end; i-- > 0;) {
                // Folding maps each scalar on its own, so the run folds character by character.
                const std::string_view c = run[i].in(text);
                h.prepend(text::caseFolded(c));
                if ((c != "@" && c != "#") || end - i < 2) continue;
                const text::Span span{run[i].begin, run[end - 1].end};
                candidate.clear();
                const auto found = [&](std::uint32_t k) {
                    if (out[k]) return;  // found in an earlier run
                    if (candidate.empty()) candidate = text::caseFolded(text.substr(span.begin, span.size()));
                    if (candidate != keys_[k]) return;
                    out[k] = span;
                    --left;
                    next = std::max<std::size_t>(next, k + 1);
                };
                const std::uint64_t slot = slotOf(h.hash, h.length);
                // A key alone with its hash is all the table would offer for it.
                const std::size_t ahead = std::min(keys_.size(), next + kAhead);
                std::size_t k = next;
                while (k < ahead && !(slots_[k] == slot && alone_[k])) ++k;
                if (k < ahead) found(static_cast<std::uint32_t>(k));
                else byHash_.forEach(slot, found);
            }
        });
        return out;
    }

private:
    static std::vector<std::string_view> keysOf(const std::vector<std::string>& refs, std::deque<std::string>& folds) {
        std::vector<std::string_view> keys;
        keys.reserve(refs.size());
        for (const std::string& ref : refs) {
            std::string folded = text::caseFolded(ref);
            if (folded == ref) {
                keys.emplace_back(ref);
            } else {
                folds.push_back(std::move(folded));
                keys.emplace_back(folds.back());
            }
        }
        return keys;
    }
    static std::vector<std::uint64_t> slotsOf(const std::vector<std::string_view>& keys) {
        std::vector<std::uint64_t> slots;
        slots.reserve(keys.size());
        for (const std::string_view key : keys) {
            SuffixHash h;
            h.prepend(key);
            slots.push_back(slotOf(h.hash, h.length));
        }
        return slots;
    }

    std::deque<std::string> folds_;  // the keys that differ from their reference; never moved
    std::vector<std::string_view> keys_;
    std::vector<std::uint64_t> slots_;  // each key's hash, in list order
    KeyTable byHash_;
    std::vector<char> alone_;  // each key: no other key has its hash
};

std::vector<std::string> referencesIn(std::string_view text) {
    guardtext::Findings out;
    forEachBodyRun(text, [&](const std::vector<Char>& run, const std::optional<Char>& before) {
        const std::string_view c = run.front().in(text);
        if (c != "@" && c != "#") return;
        if (before && !text::isWhiteSpace(before->first) && !isOneOf(openers, before->in(text))) return;
        if (c == "#" && (run.size() < 2 || !guardtext::isLetterOrNumber(run[1].first))) return;
        const std::size_t j = referenceEnd(run, text);
        if (j < 2) return;
        out.addOnce(text::lower(text.substr(run.front().begin, run[j - 1].end - run.front().begin)));
    });
    return out.take();
}

// The draft's references, their keys, and where each first stands whole in the draft.
struct DraftReferences {
    std::vector<std::string> refs;
    ReferenceKeys keys;
    std::vector<std::optional<text::Span>> at;

    explicit DraftReferences(std::string_view draft) : refs(referencesIn(draft)), keys(refs), at(keys.firstWhole(draft)) {}
};

// The indices of the references that stand whole nowhere in the rewrite.
std::vector<std::size_t> droppedFrom(const std::vector<std::string>& refs, const ReferenceKeys& keys,
                                     std::string_view rewrite) {
    std::vector<std::size_t> out;
    if (refs.empty()) return out;
    const auto inRewrite = keys.firstWhole(rewrite);
    for (std::size_t k = 0; k < refs.size(); ++k)
        if (!inRewrite[k]) out.push_back(k);
    return out;
}

}  // namespace

bool isReferenceBody(std::string_view character) {
    if (character.empty()) return false;
    std::size_t i = 0;
    const char32_t first = text::nextScalar(character, i);
    if (text::isLetter(first) || text::isNumber(first)) return true;
    i = 0;
    while (i < character.size()) {
        const char32_t c = text::nextScalar(character, i);
        if (c >= 0x80 || referenceBody.find(static_cast<char>(c)) == std::string_view::npos) return false;
    }
    return true;
}

std::vector<std::string> references(std::string_view text) { return referencesIn(text); }

std::string restoringReferences(std::string_view draft, std::string_view rewrite) {
    const DraftReferences fromDraft(draft);
    const auto& [refs, keys, inDraft] = fromDraft;
    if (refs.empty()) return std::string(rewrite);
    const auto inRewrite = keys.firstWhole(rewrite);
    // The draft's spelling goes over the first whole occurrence of each in the rewrite; the places
    // are apart, so in their text order the result is put together in one pass.
    std::vector<std::pair<text::Span, std::string_view>> changes;
    for (std::size_t k = 0; k < refs.size(); ++k) {
        if (!inDraft[k] || !inRewrite[k]) continue;
        const std::string_view spelling = draft.substr(inDraft[k]->begin, inDraft[k]->size());
        if (rewrite.substr(inRewrite[k]->begin, inRewrite[k]->size()) != spelling) changes.emplace_back(*inRewrite[k], spelling);
    }
    std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first.begin < b.first.begin; });
    std::string result;
    std::size_t copied = 0;
    for (const auto& [at, spelling] : changes) {
        if (at.begin < copied) continue;
        result.append(rewrite.substr(copied, at.begin - copied));
        result.append(spelling);
        copied = at.end;
    }
    result.append(rewrite.substr(copied));
    return result;
}

std::vector<std::string> droppedReferences(std::string_view draft, std::string_view rewrite) {
    std::vector<std::string> refs = references(draft);
    std::vector<std::string> out;
    for (const std::size_t k : droppedFrom(refs, ReferenceKeys(refs), rewrite)) out.push_back(std::move(refs[k]));
    return out;
}

RestoredMentions restoringDroppedMentions(std::string_view draft, std::string rewrite) {
    RestoredMentions result{std::move(rewrite), {}};
    const DraftReferences fromDraft(draft);
    const auto& [refs, keys, inDraftAll] = fromDraft;
    std::vector<std::size_t> dropped = droppedFrom(refs, keys, result.text);
    std::erase_if(dropped, [&](std::size_t k) { return refs[k].front() != '@'; });
    // Each one is looked for by name in the whole rewrite; past a handful it is a list of
    // handles, not a message that lost its @s, and the rest stay as the rewrite has them.
    if (dropped.size() > kMostMentionsPutBack) dropped.resize(kMostMentionsPutBack);
    for (const std::size_t k : dropped) {
        const auto& inDraft = inDraftAll[k];
        if (!inDraft) continue;
        const std::string spelling(draft.substr(inDraft->begin, inDraft->size()));
        const std::string_view name = std::string_view(spelling).substr(1);
        if (text::graphemeCount(name) < 2) continue;
        // Only the name ignores case: over the letter classes of the look-arounds it made the
        // pattern eight times larger and slower to build, and every draft brings new names.
        const std::string pattern =
            "(?<![\\p{L}\\p{N}@_./])(?i:" + text::Regex::escape(name) + ")(?![\\p{L}\\p{N}_])";
        const auto re = guardtext::builtPattern(pattern, text::Regex::none);
        if (!re) continue;
        const auto m = re->find(result.text);
        if (!m) continue;
        result.text.replace(m->whole.begin, m->whole.size(), spelling);
        result.restored.push_back(spelling);
    }
    return result;
}

std::optional<std::string> mentionNote(const std::vector<std::string>& restored) {
    if (restored.empty()) return std::nullopt;
    return "put back " + quotedList(restored) + " as you typed " + (restored.size() == 1 ? "it" : "them") +
           ": the rewrite had dropped the @";
}

}  // namespace scrivlet::OutputGuard
