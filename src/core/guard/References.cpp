#include "core/guard/References.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>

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

// The end (byte offset) of the reference that starts at character index i: it runs over
// reference-body characters and loses its trailing punctuation.
std::size_t referenceEnd(const std::vector<Char>& chars, std::size_t i, std::string_view text) {
    std::size_t j = i + 1;
    while (j < chars.size() && bodyChar(chars[j], text)) ++j;
    while (j > i + 1 && isOneOf(trailingMarks, chars[j - 1].in(text))) --j;
    return j;  // one past the last character of the token
}

// A text with its characters, read once for every question asked of it. A text without "@" or "#"
// holds no reference and is not read.
struct Read {
    std::string_view text;
    std::vector<Char> chars;
    explicit Read(std::string_view t) : text(t) {
        if (t.find_first_of("@#") != std::string_view::npos) chars = guardtext::characters(t);
    }
};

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

// Where each reference first stands whole in a text: at an "@" or "#" whose token, cut as
// `references` cuts one from that character on, is the reference up to case. Each stretch of
// reference characters is read once from its end, the tokens of its "@" and "#" found as suffixes
// by hash, so the cost is linear in the text whatever the number of references.
std::vector<std::optional<text::Span>> firstWhole(const Read& read, const std::vector<std::string>& refs) {
    std::vector<std::optional<text::Span>> out(refs.size());
    const std::string_view text = read.text;
    const std::vector<Char>& chars = read.chars;
    if (refs.empty() || chars.empty()) return out;
    std::vector<std::string> keys;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> byHash;  // hash of (key, length)
    const auto slot = [](std::uint64_t hash, std::size_t length) { return hash * 31 + length; };
    for (std::size_t k = 0; k < refs.size(); ++k) {
        keys.push_back(text::caseFolded(refs[k]));
        SuffixHash h;
        h.prepend(keys.back());
        byHash[slot(h.hash, h.length)].push_back(k);
    }
    std::size_t left = refs.size();

    std::string candidate;
    for (std::size_t s = 0; s < chars.size() && left > 0;) {
        if (!bodyChar(chars[s], text)) {
            ++s;
            continue;
        }
        std::size_t e = s;
        while (e < chars.size() && bodyChar(chars[e], text)) ++e;
        // The run's end without its trailing punctuation: every token in it ends there.
        std::size_t end = e;
        while (end > s && isOneOf(trailingMarks, chars[end - 1].in(text))) --end;
        SuffixHash h;
        for (std::size_t i = end; i-- > s;) {
            // Folding maps each scalar on its own, so the run folds character by character.
            const std::string_view c = chars[i].in(text);
            h.prepend(text::caseFolded(c));
            if ((c != "@" && c != "#") || end - i < 2) continue;
            const auto hit = byHash.find(slot(h.hash, h.length));
            if (hit == byHash.end()) continue;
            const text::Span span{chars[i].begin, chars[end - 1].end};
            candidate.clear();
            for (const std::size_t k : hit->second) {
                if (out[k]) continue;  // found in an earlier run
                if (candidate.empty()) candidate = text::caseFolded(text.substr(span.begin, span.size()));
                if (candidate != keys[k]) continue;
                out[k] = span;
                --left;
            }
        }
        s = e;
    }
    return out;
}

std::vector<std::string> referencesIn(const Read& read) {
    guardtext::Findings out;
    const std::string_view text = read.text;
    const std::vector<Char>& chars = read.chars;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const std::string_view c = chars[i].in(text);
        if (c != "@" && c != "#") continue;
        if (i > 0) {
            const Char& before = chars[i - 1];
            if (!text::isWhiteSpace(before.first) && !isOneOf(openers, before.in(text))) continue;
        }
        if (c == "#" && (i + 1 >= chars.size() || !guardtext::isLetterOrNumber(chars[i + 1].first))) continue;
        const std::size_t j = referenceEnd(chars, i, text);
        if (j - i < 2) continue;
        const std::string token = text::lower(text.substr(chars[i].begin, chars[j - 1].end - chars[i].begin));
        out.addOnce(token);
    }
    return out.take();
}

// The draft's references and where each first stands whole in it. The draft's characters are let
// go before the caller reads the rewrite's: one long text's list at a time.
struct DraftReferences {
    std::vector<std::string> refs;
    std::vector<std::optional<text::Span>> at;
};

DraftReferences draftReferences(std::string_view draft) {
    const Read read(draft);
    DraftReferences out{referencesIn(read), {}};
    out.at = firstWhole(read, out.refs);
    return out;
}

// The indices of the references that stand whole nowhere in the rewrite.
std::vector<std::size_t> droppedFrom(const std::vector<std::string>& refs, std::string_view rewrite) {
    std::vector<std::size_t> out;
    if (refs.empty()) return out;
    const auto inRewrite = firstWhole(Read(rewrite), refs);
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

std::vector<std::string> references(std::string_view text) { return referencesIn(Read(text)); }

std::string restoringReferences(std::string_view draft, std::string_view rewrite) {
    const auto [refs, inDraft] = draftReferences(draft);
    if (refs.empty()) return std::string(rewrite);
    const auto inRewrite = firstWhole(Read(rewrite), refs);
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
    for (const std::size_t k : droppedFrom(refs, rewrite)) out.push_back(std::move(refs[k]));
    return out;
}

RestoredMentions restoringDroppedMentions(std::string_view draft, std::string_view rewrite) {
    RestoredMentions result{std::string(rewrite), {}};
    const auto [refs, inDraftAll] = draftReferences(draft);
    std::vector<std::size_t> dropped = droppedFrom(refs, rewrite);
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
