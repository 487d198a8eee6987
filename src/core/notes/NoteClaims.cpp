#include "core/notes/NoteClaims.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>
#include <vector>

#include "core/guard/CourtesyDetectors.h"
#include "core/guard/Emoji.h"
#include "core/guard/Extractors.h"
#include "core/guard/Shape.h"
#include "core/language/DraftMeasures.h"
#include "core/language/NoteText.h"
#include "core/language/OutputGuardReaders.h"
#include "core/language/RewriteDiff.h"
#include "core/language/RewriteTrailer.h"
#include "core/notes/ChoiceNotes.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::RewriteTrailer {

namespace {

// Word tables as constant lists over static arrays: no heap copies made at start-up, and a table
// written at a call site allocates nothing.
using Words = std::initializer_list<std::string_view>;

const Words keepVerbs{"kept", "preserved", "left"};
const Words dashVerbs{"removed", "replaced", "dropped", "swapped", "cut", "took"};
const Words emojiRemovalVerbs{"removed", "dropped", "cut", "took"};
const Words softeningWords{"soften", "softer", "gentler", "toned down", "politer", "more polite", "diplomatic"};
const Words signOffWords{"sign-off", "sign off", "signoff", "closing"};
const Words splitVerbs{"split", "broke", "separated"};
const Words mergeVerbs{"merged", "combined", "joined"};
const Words shortenVerbs{"shortened", "tightened", "trimmed", "condensed"};
const Words listVerbs{"listed", "numbered", "bulleted"};
const Words makingVerbs{"made", "turned"};
const Words moveVerbs{"moved", "reordered", "rearranged", "swapped", "led"};
const Words placingVerbs{"put", "brought", "placed"};
const Words contractionFixVerbs{"fixed", "corrected", "repaired", "punctuated"};
const Words contractionUseVerbs{"used", "added", "contracted", "loosened"};
const Words urgencyWords{"urgent", "urgently", "asap", "priority", "critical", "blocker", "blocking", "immediately"};
const Words greetingWords{"hi", "hey", "hello", "dear", "hiya"};
const Words capitalisedGreetings{"Hi", "Hey", "Hello", "Dear"};
const Words cutVerbs{"cut", "removed", "dropped", "trimmed", "deleted", "took"};
const Words addVerbs{"added", "named", "included", "mentioned", "inserted", "spelled", "stated", "made"};
const Words wordingWords{"wording", "grammar", "phrasing", "reworded", "rephrased", "tightened", "clarified",
                         "smoothed"};

bool among(const Words& table, std::string_view word) {
    return std::find(table.begin(), table.end(), word) != table.end();
}

bool containsAny(std::string_view text, const Words& parts) {
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return textops::contains(text, p); });
}

bool hasAnyWord(const std::vector<std::string>& words, const Words& table) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return among(table, w); });
}

// The larger of the sentence count and the line count.
int sizeOf(std::string_view text) { return std::max(Prompts::sentenceCount(text), OutputGuard::lineCount(text)); }

std::size_t wordCount(std::string_view text) { return textops::splitAtWhitespace(text).size(); }

std::vector<std::string> emojiOf(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view c : text::graphemes(text))
        if (OutputGuard::isEmoji(c)) out.emplace_back(c);
    return out;
}

std::size_t urgencyCount(std::string_view text) {
    std::size_t n = 0;
    for (const std::string& w : notetext::letterWords(text)) n += among(urgencyWords, w) ? 1 : 0;
    return n;
}

// The word diff of the two texts, made on first use (most claims are decided without it), or
// the one the caller made already.
class LazyDiff {
public:
    LazyDiff(std::string_view draft, std::string_view rewrite, const RewriteDiff::Summary* known)
        : draft_(draft), rewrite_(rewrite), known_(known) {}
    const RewriteDiff::Summary& get() {
        if (!known_) {
            own_ = RewriteDiff::summary(draft_, rewrite_);
            known_ = &*own_;
        }
        return *known_;
    }

private:
    std::string_view draft_;
    std::string_view rewrite_;
    const RewriteDiff::Summary* known_;
    std::optional<RewriteDiff::Summary> own_;
};

bool gainedApostrophe(const std::pair<std::string, std::string>& pair) {
    return textops::contains(pair.second, "'") && !textops::contains(pair.first, "'");
}

// The families that read the word diff. Several can match one line; all their checks must hold.
bool holdsAgainstDiff(const std::string& line, const std::vector<std::string>& words, const std::string& verb,
                      std::string_view draft, std::string_view rewrite, LazyDiff& diff) {
    if (isFlagged(line) || among(keepVerbs, verb)) return true;
    const RewriteDiff::Summary& s = diff.get();
    std::vector<RewriteDiff::Kind> kinds;
    for (const RewriteDiff::Edit& e : s.swaps()) kinds.push_back(RewriteDiff::kind(e));
    const auto hasKind = [&](RewriteDiff::Kind k) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); };
    const bool outOfOrder = s.shared - s.aligned > 1;
    std::vector<bool> checks;

    if (among(moveVerbs, verb) || containsAny(line, {"up front", "to the top", "to the front"}) ||
        (textops::contains(line, " first") && among(placingVerbs, verb)))
        checks.push_back(outOfOrder);
    if (containsAny(line, {"capital", "uppercase", "upper case"})) checks.push_back(!s.capitalised.empty());
    if (containsAny(line, {"lowercase", "lower case", "lower-case"})) checks.push_back(!s.lowercased.empty());
    if (containsAny(line, {"punctuation", "question mark", "full stop"}) ||
        hasAnyWord(words, {"comma", "commas", "period", "periods", "apostrophe", "apostrophes"}))
        checks.push_back(!RewriteDiff::punctuationAdded(draft, rewrite).empty() ||
                         RewriteDiff::punctuationRemoved(draft, rewrite) || !s.repunctuated.empty());
    if (textops::contains(line, "contraction")) {
        if (among(contractionFixVerbs, verb))
            checks.push_back(hasKind(RewriteDiff::Kind::contracted) ||
                             std::any_of(s.repunctuated.begin(), s.repunctuated.end(), gainedApostrophe));
        else if (among(contractionUseVerbs, verb) || textops::contains(line, "used contraction"))
            checks.push_back(hasKind(RewriteDiff::Kind::contracted));
        else
            checks.push_back(hasKind(RewriteDiff::Kind::expanded));
    }
    if (containsAny(line, {"shorthand", "abbreviation", "spelled out", "spelt out"}) ||
        (verb == "wrote" && textops::contains(line, " out") && !textops::contains(line, "contraction")))
        checks.push_back(hasKind(RewriteDiff::Kind::wroteOut) || hasKind(RewriteDiff::Kind::expanded));
    if (containsAny(line, {"urgen", "priority", "blocker", "blocking"}))
        checks.push_back(urgencyCount(rewrite) > urgencyCount(draft) || outOfOrder);
    if (textops::contains(line, "greeting")) {
        const auto greets = [](const std::vector<RewriteDiff::Word>& ws) {
            return std::any_of(ws.begin(), ws.end(), [](const RewriteDiff::Word& w) { return among(greetingWords, w.key); });
        };
        const bool edited = std::any_of(s.edits.begin(), s.edits.end(),
                                        [&](const RewriteDiff::Edit& e) { return greets(e.removed) || greets(e.added); });
        const bool capitalised = std::any_of(s.capitalised.begin(), s.capitalised.end(),
                                             [](const std::string& c) { return among(capitalisedGreetings, c); });
        checks.push_back(edited || capitalised);
    }
    const auto swapsGrow = [&](bool more) {
        return std::any_of(s.edits.begin(), s.edits.end(), [&](const RewriteDiff::Edit& e) {
            if (e.removed.empty() || e.added.empty()) return false;
            return more ? e.added.size() > e.removed.size() : e.removed.size() > e.added.size();
        });
    };
    if (among(cutVerbs, verb)) checks.push_back(!s.cuts().empty() || swapsGrow(false));
    if (among(addVerbs, verb) && checks.empty())
        checks.push_back(!s.additions().empty() || swapsGrow(true) ||
                         !RewriteDiff::punctuationAdded(draft, rewrite).empty() ||
                         OutputGuard::lineCount(rewrite) > OutputGuard::lineCount(draft));
    if (!among(addVerbs, verb) && checks.empty() && containsAny(line, wordingWords)) checks.push_back(!s.edits.empty());
    return std::all_of(checks.begin(), checks.end(), [](bool b) { return b; });
}

bool holdsWith(std::string_view note, std::string_view draft, std::string_view rewrite, LazyDiff diff) {
    const std::string line = text::lower(note);
    const std::vector<std::string> words = OutputGuard::words(line);
    const std::string verb = words.empty() || isFlagged(note) ? "" : words.front();
    const auto hasWord = [&](std::string_view w) { return notetext::contains(words, w); };

    if (textops::contains(line, "dash"))
        return (textops::contains(draft, "\u2014") || textops::contains(draft, "\u2013")) && among(dashVerbs, verb);
    if (textops::contains(line, "emoji") && !among(keepVerbs, verb)) {
        const std::vector<std::string> before = emojiOf(draft);
        if (among(emojiRemovalVerbs, verb)) return !before.empty();
        const std::vector<std::string> after = emojiOf(rewrite);
        return std::any_of(after.begin(), after.end(), [&](const std::string& e) { return !notetext::contains(before, e); });
    }
    if (textops::contains(line, "apolog") || hasWord("sorry"))
        return among(keepVerbs, verb) ? Prompts::apologises(rewrite) : true;
    if (containsAny(line, softeningWords)) return !OutputGuard::softenedFirmness(draft, rewrite).empty();
    if (containsAny(line, signOffWords))
        return among(keepVerbs, verb) ? OutputGuard::closingWord(rewrite).has_value()
                                      : signOffChange(draft, rewrite).has_value();
    if (among(splitVerbs, verb)) {
        int n = 2;
        for (const std::string& w : words) {
            const auto it = numberWords().find(w);
            if (it != numberWords().end()) {
                n = it->second;
                break;
            }
        }
        const int after = sizeOf(rewrite);
        return sizeOf(draft) < after && n <= after;
    }
    if (among(mergeVerbs, verb)) return sizeOf(rewrite) < sizeOf(draft);
    if (among(shortenVerbs, verb)) return wordCount(rewrite) < wordCount(draft);
    if (among(listVerbs, verb) || (among(makingVerbs, verb) && (hasWord("list") || hasWord("bullets")))) {
        const int lines = OutputGuard::lineCount(rewrite);
        return lines > 1 && lines > OutputGuard::lineCount(draft);
    }
    if (hasWord("typo") || hasWord("typos") || hasWord("spelling")) {
        if (notetext::sameLetterWords(draft, rewrite)) return false;
        if (hasWord("british") || hasWord("american") || hasWord("us") || hasWord("uk")) {
            const std::vector<RewriteDiff::Edit> swaps = diff.get().swaps();
            return std::any_of(swaps.begin(), swaps.end(),
                               [](const RewriteDiff::Edit& e) { return RewriteDiff::kind(e) == RewriteDiff::Kind::spelling; });
        }
        return true;
    }
    return holdsAgainstDiff(line, words, verb, draft, rewrite, diff);
}

}  // namespace

std::optional<std::string> signOffChange(std::string_view draft, std::string_view rewrite) {
    const std::optional<std::string> r = OutputGuard::closingWord(rewrite);
    if (!r) return std::nullopt;
    const std::string draftSignOff = OutputGuard::signOff(draft);
    const auto letters = [](std::string_view s) { return textops::join(notetext::letterWords(s), ""); };
    if (letters(draftSignOff) == letters(OutputGuard::signOff(rewrite))) return std::nullopt;
    std::string d;
    if (const std::optional<std::string> closing = OutputGuard::closingWord(draft)) {
        d = *closing;
    } else {
        if (draftSignOff.empty()) return std::nullopt;
        const std::vector<std::string> runs = notetext::letterWords(draftSignOff);
        if (runs.empty()) return std::nullopt;
        d = runs.front();
    }
    const auto startsWithStem = [](std::string_view a, std::string_view b) {
        return textops::startsWith(a, text::graphemePrefix(b, 5));
    };
    if (startsWithStem(d, *r) || startsWithStem(*r, d)) return std::nullopt;
    return "changed the sign-off";
}

bool holds(std::string_view line, std::string_view draft, std::string_view rewrite) {
    return holdsWith(line, draft, rewrite, LazyDiff(draft, rewrite, nullptr));
}

bool holds(std::string_view line, std::string_view draft, std::string_view rewrite, const RewriteDiff::Summary& diff) {
    return holdsWith(line, draft, rewrite, LazyDiff(draft, rewrite, &diff));
}

}  // namespace scrivlet::RewriteTrailer
