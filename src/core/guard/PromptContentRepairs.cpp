/*
 * Finds and removes what a rewritten prompt asks for beyond its draft, and shortens it where a
 * rule wants short prompts. The functions share no mutable state: each takes the draft and the
 * rewrite as text and returns a new list or string. Detection and stripping both read the table
 * from `deliverables()` and both excuse a row through `wanted`, so a row added there affects both.
 * Draft checks run on a lower-cased copy of the draft and are plain substring tests.
 */
#include "core/guard/PromptContentRepairs.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "core/guard/DetailDetectors.h"
#include "core/guard/Extractors.h"
#include "core/language/GuardText.h"
#include "core/text/Substrings.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

// The rows are built on the first call and live until the program ends, so views of their phrases
// may be kept. Their order is the order in which added deliverables are reported and stripped.
const std::vector<Deliverable>& deliverables() {
    static const std::vector<Deliverable> rows{
        {"comment the", {"comment"}},
        {"comments explaining", {"comment"}},
        {"handle the case", {"handle", "error", "missing", "exist"}},
        {"error handling", {"error", "handle"}},
        {"include tests", {"test"}},
        {"add tests", {"test"}},
        {"write tests", {"test"}},
        {"unit tests", {"test"}},
        {"with comments", {"comment"}},
        {"add comments", {"comment"}},
        {"type hints", {"type"}},
        {"docstrings", {"docstring"}},
        {"csv file", {"csv"}},
        {"new file", {"file"}},
        {"save the result", {"save"}},
        {"save the output", {"save"}},
        {"write the result", {"write the", "file"}},
        {"write the output", {"file"}},
        {"export the result", {"export"}},
    };
    return rows;
}

namespace {

// One matching word is enough, and it may stand inside a longer one: "tested" in the draft excuses
// every row whose word is "test". `lowDraft` must already be lower-cased, since the comparison is
// exact.
bool wanted(const Deliverable& row, std::string_view lowDraft) {
    return std::any_of(row.unless.begin(), row.unless.end(),
                       [&](std::string_view w) { return textops::contains(lowDraft, w); });
}

// Which of a list of distinct figures stand inside the texts noted so far. Each stretch of a text
// as long as some figure is looked up by a rolling hash in an open table of the figures, and a
// hit is compared in full.
class FigureStretches {
public:
    // Keeps a reference to the list, not a copy: the caller's vector must outlive this object and
    // stay unchanged, because the table stores indices into it.
    explicit FigureStretches(const std::vector<std::string>& figures)
        : figures_(figures), found_(figures.size(), false) {
        // The size stays a power of two, so `& (size - 1)` can wrap a probe, and at least twice
        // the number of figures, so there is always an empty slot to end one. Nine figures need 18
        // slots and get 32.
        std::size_t size = 16;
        while (size < 2 * figures.size()) size *= 2;
        slots_.assign(size, kEmpty);
        for (std::size_t k = 0; k < figures.size(); ++k) {
            lengths_.insert(figures[k].size());
            std::size_t slot = slotOf(hashOf(figures[k]));
            while (slots_[slot] != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = k;
        }
    }

    // Marks every figure that occurs in the text. One pass is made for each distinct figure
    // length, so the cost grows with the number of lengths, not the number of figures.
    void note(std::string_view text) {
        for (std::size_t length : lengths_) {
            // The set iterates in ascending order, so once one length exceeds the text all later
            // ones do too.
            if (length > text.size()) break;
            std::uint64_t h = hashOf(text.substr(0, length));
            std::uint64_t power = 1;  // kBase to the length - 1
            for (std::size_t k = 1; k < length; ++k) power *= kBase;
            for (std::size_t at = 0;; ++at) {
                const std::string_view stretch = text.substr(at, length);
                // Different strings can share a hash or a probe chain, so the walk goes on to the
                // first empty slot and only a full comparison marks a figure.
                for (std::size_t slot = slotOf(h); slots_[slot] != kEmpty; slot = (slot + 1) & (slots_.size() - 1))
                    if (figures_[slots_[slot]] == stretch) found_[slots_[slot]] = true;
                if (at + length >= text.size()) break;
                // Slides the window by one byte: the leaving byte's share, its value times kBase
                // to the length - 1, is subtracted before the rest is multiplied up and the new
                // byte added. Unsigned arithmetic wraps, so the result equals `hashOf` of the new
                // stretch exactly.
                if (length > 0) h -= power * static_cast<unsigned char>(text[at]);
                h = h * kBase + static_cast<unsigned char>(text[at + length]);
                // An empty figure has an empty window, whose hash is 0 at every position.
                if (length == 0) h = 0;
            }
        }
    }

    bool inside(std::size_t figure) const { return found_[figure]; }

private:
    static constexpr std::uint64_t kBase = 1'000'003;
    // The largest `size_t`, which no index into the figures can reach.
    static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);

    // `note` rolls this same formula forward, so the two must change together or look-ups would
    // miss.
    static std::uint64_t hashOf(std::string_view s) {
        std::uint64_t h = 0;
        for (char c : s) h = h * kBase + static_cast<unsigned char>(c);
        return h;
    }
    // Masking keeps only the low bits, and in the raw polynomial those depend only on the low bits
    // of the bytes. The shifts and the multiplication bring the high bits down first.
    std::size_t slotOf(std::uint64_t h) const {
        h ^= h >> 31;
        h *= 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & (slots_.size() - 1);
    }

    const std::vector<std::string>& figures_;
    std::vector<bool> found_;
    std::set<std::size_t> lengths_;
    std::vector<std::size_t> slots_;
};

bool isSentenceMark(char c) { return c == '.' || c == '!' || c == '?' || c == '\n'; }

std::size_t spaceWords(std::string_view s) { return textops::splitAt(s, ' ').size(); }

}  // namespace

// Items come out in a fixed order: limits, deliverable phrases, at most one output-file phrase,
// then figures. Figures go last because they are checked against everything listed before them.
std::vector<std::string> addedAsksToPrompt(std::string_view draft, std::string_view output) {
    const std::string lowDraft = text::lower(draft);
    std::vector<std::string> items;
    static const text::Regex* limit = compiled(limitPattern);
    if (limit) {
        // Every limit is looked up in the draft in one pass over it.
        std::vector<std::string> limits;
        for (const text::Match& m : limit->findAll(output)) limits.push_back(text::lower(m.str(output)));
        const std::vector<bool> asked = text::occurIn(lowDraft, limits);
        for (std::size_t k = 0; k < limits.size(); ++k)
            if (!asked[k]) items.push_back(std::move(limits[k]));
    }
    static const std::vector<std::string_view> phrases = [] {
        std::vector<std::string_view> out;
        for (const Deliverable& row : deliverables()) out.push_back(row.phrase);
        return out;
    }();
    // The answers are in the order of `phrases`, which is the order of the table, so index k names
    // the same row in all three.
    const std::vector<bool> delivered = hasEach(phrases, output);
    for (std::size_t k = 0; k < phrases.size(); ++k)
        if (delivered[k] && !wanted(deliverables()[k], lowDraft)) items.emplace_back(phrases[k]);
    if (!textops::contains(lowDraft, "file") && !textops::contains(lowDraft, "save") &&
        !textops::contains(lowDraft, "export")) {
        static const text::Regex* file = compiled(fileDeliverable);
        if (file)
            if (auto m = file->find(output)) items.push_back(text::lower(m->str(output)));
    }
    // A figure that stands inside an item already listed (a limit, a deliverable, a figure before
    // it) is not listed again. A long answer adds thousands of figures, so rather than searching
    // every item for each figure, each item's stretches of the figures' lengths are looked up
    // among the figures once, as the item joins the list.
    const std::vector<std::string> figures = addedFigures(draft, output);
    // Refers to `figures`, which therefore stays const and is copied, not moved, into the items.
    FigureStretches stretches(figures);
    for (const std::string& item : items) stretches.note(item);
    // Only listed figures are noted, so order counts: with "1,200" before "200" the second is
    // skipped as part of the first, while in the reverse order both are listed.
    for (std::size_t k = 0; k < figures.size(); ++k) {
        if (stretches.inside(k)) continue;
        items.push_back(figures[k]);
        stretches.note(figures[k]);
    }
    return items;
}

// Each row is sought once, in the text as earlier rows left it. From "Write a parser in Python,
// and add tests for it." the clause from ", and " up to the full stop goes, leaving "Write a
// parser in Python."
std::string strippingAddedDeliverables(std::string_view draft, std::string_view output) {
    const std::string lowDraft = text::lower(draft);
    std::string text(output);
    bool changed = false;
    for (const Deliverable& row : deliverables()) {
        if (wanted(row, lowDraft) || !has(row.phrase, text)) continue;
        const std::size_t hit = guardtext::findIgnoringAsciiCase(text, row.phrase);
        if (hit == std::string::npos) continue;
        std::size_t start = hit;
        while (start > 0 && !isSentenceMark(text[start - 1])) --start;
        std::size_t end = hit + row.phrase.size();
        while (end < text.size() && !isSentenceMark(text[end])) ++end;
        // A view into `text`, so it must not be read after either erase below.
        const std::string_view leadIn = std::string_view(text).substr(start, hit - start);

        // The opener whose last occurrence ends latest; of two ending together, the longer one.
        std::size_t openerAt = std::string::npos, openerEnd = 0;
        for (std::string_view opener : clauseOpeners) {
            const std::size_t at = guardtext::findIgnoringAsciiCase(leadIn, opener, true);
            if (at == std::string::npos) continue;
            const std::size_t finish = at + opener.size();
            // In a lead-in ending in ", and " both ", and " and " and " finish at the same place;
            // the earlier start wins, so that the comma goes with the clause.
            if (openerAt == std::string::npos || finish > openerEnd || (finish == openerEnd && at < openerAt)) {
                openerAt = at;
                openerEnd = finish;
            }
        }
        // Up to three words may stand between opener and phrase, as in ", and please also add
        // tests". With more, the clause is left in place.
        if (openerAt != std::string::npos && spaceWords(leadIn.substr(openerEnd)) <= 3) {
            text.erase(start + openerAt, end - (start + openerAt));
            changed = true;
        } else if (spaceWords(leadIn) < 3) {
            // A short sentence goes whole, with its closing mark, but a newline that ends it
            // stays, so the lines around it are not joined.
            const bool closing = end < text.size() && text[end] != '\n';
            text.erase(start, end - start + (closing ? 1 : 0));
            changed = true;
        }
    }
    // Without a cut the rewrite is returned with its own spacing; the tidying below is only for
    // text that was edited.
    if (!changed) return std::string(output);
    while (textops::contains(text, "  ")) text = textops::replaceAll(text, "  ", " ");
    text = textops::replaceAll(text, " .", ".");
    return std::string(text::trim(text));
}

// Both words must stand in the same line: "prompt" in one rule and "brief" in another do not
// count.
bool rulesAskForShortPrompts(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (textops::contains(line, "prompt") &&
            (textops::contains(line, "short") || textops::contains(line, "brief") || textops::contains(line, "concise")))
            return true;
    return false;
}

std::string shorteningToRule(std::string_view draft, std::string_view output) {
    // A draft of 5 words allows 15; one of 2 words would allow 6 and gets the minimum of 12.
    const std::size_t limit = std::max<std::size_t>(3 * textops::splitAtWhitespace(draft).size(), 12);
    if (textops::contains(output, "\n") || textops::splitAtWhitespace(output).size() <= limit)
        return std::string(output);

    std::vector<std::string_view> sentences;
    std::size_t from = 0;
    for (std::size_t i = 0; i < output.size(); ++i) {
        const char c = output[i];
        // A mark ends a sentence only before a space or at the end of the text, so "3.5" and
        // "main.cpp" are not split.
        if ((c == '.' || c == '?' || c == '!') && (i + 1 == output.size() || output[i + 1] == ' ')) {
            const std::string_view s = text::trim(output.substr(from, i + 1 - from), text::TrimSet::spacesAndTabs);
            if (!s.empty()) sentences.push_back(s);
            from = i + 1;
        }
    }
    const std::string_view rest = text::trim(output.substr(from), text::TrimSet::spacesAndTabs);
    if (!rest.empty()) sentences.push_back(rest);
    if (sentences.size() < 2) return std::string(output);

    // The first sentence is kept even when it alone exceeds the limit, so the result is not empty.
    std::vector<std::string_view> kept{sentences.front()};
    std::size_t total = textops::splitAtWhitespace(sentences.front()).size();
    for (std::size_t k = 1; k < sentences.size(); ++k) {
        const std::size_t words = textops::splitAtWhitespace(sentences[k]).size();
        // Stops instead of skipping ahead, so the result is an unbroken opening of the rewrite.
        // With a limit of 12 and sentences of 6, 8 and 3 words, only the first stays, though the
        // third would fit.
        if (total + words > limit) break;
        total += words;
        kept.push_back(sentences[k]);
    }
    return textops::join(kept, " ");
}

// Changes a name in two settings: after a linking word it goes together with that word, and a
// possessive becomes "our". For the name "acme", "Use the guide from Acme." becomes "Use the
// guide." and "Check Acme's logs" becomes "Check our logs".
std::string strippingRuleName(std::string_view draft, std::string_view output, const std::vector<std::string>& names) {
    std::string text(output);
    const std::string lowDraft = text::lower(draft);
    for (const std::string& name : names) {
        const std::vector<std::string_view> words = textops::splitAt(name, ' ');
        const std::string first = text::lower(words.empty() ? std::string_view(name) : words.front());
        // The name's first word in the draft is enough to leave the whole name alone.
        if (first.empty() || textops::contains(lowDraft, first)) continue;
        // Both patterns hold the name: a text that certainly lacks it is not read through twice.
        if (guardtext::certainlyAbsent(name, text)) continue;
        // Escaped so that punctuation in a name, such as a dot, matches literally in both
        // patterns.
        const std::string escaped = text::Regex::escape(name);
        // Names come from the standing rules, which change rarely: the shared cache serves them.
        // The spaces are taken from where their run starts, the leftmost match anyway, so a long
        // run of spaces is not tried again from each of its positions.
        if (const auto linked = guardtext::builtPattern(
                "(?<!\\s)\\s+(?:at|from|of|by|for) " + escaped + "\\b", text::Regex::caseInsensitive))
            text = linked->replaceAll(text, "");
        if (const auto possessive = guardtext::builtPattern(
                "\\b" + escaped + "(?:'s|\\x{2019}s)\\s+", text::Regex::caseInsensitive))
            text = possessive->replaceAll(text, "our ");
    }
    return text;
}

}  // namespace scrivlet::OutputGuard
