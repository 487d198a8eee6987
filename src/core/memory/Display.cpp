// What the memory shows the user about what it learnt. Reads only.
#include <algorithm>
#include <array>
#include <set>

#include "core/foundation/Saturating.h"
#include "core/language/RewriteTrailer.h"
#include "core/memory/MemoryState.h"
#include "core/text/Unicode.h"

namespace scrivlet::Memory {
namespace {

using text::TrimSet;

// Compared with whole, already lower-cased pieces of three or more characters, so an entry in
// capitals or a shorter one would match nothing.
constexpr std::array<std::string_view, 21> kProfileStopWords{
    "you",  "your", "the",  "and",  "not", "use",  "uses",  "them",  "they",   "with", "into",
    "that", "this", "when", "are",  "keep", "keeps", "write", "writes", "make", "makes"};
// Both the straight and the curly apostrophe are listed because the first word is compared as it
// was typed, apart from its case.
constexpr std::array<std::string_view, 6> kSubjectWords{"you",    "your",          "you're",
                                                        "you\u2019re", "you've", "you\u2019ve"};

std::string noun(std::int64_t left) { return left == 1 ? "rewrite" : "rewrites"; }

// The stems of a text: its letter runs of 3 or more characters that are no stop words, each cut
// to 5 characters. A preference whose stems all occur in one observation says nothing new.
std::set<std::string> stems(std::string_view s) {
    const std::string lowered = text::lower(s);
    std::set<std::string> out;
    auto flush = [&](std::string_view piece) {
        if (text::graphemeCount(piece) < 3) return;
        // The stop words are tested before the cut to five characters: "writes" is dropped whole,
        // while "writing" stays and becomes "writi". "Sentence" and "sentences" both become
        // "sente" and so match.
        if (std::find(kProfileStopWords.begin(), kProfileStopWords.end(), piece) != kProfileStopWords.end()) return;
        out.insert(std::string(text::graphemePrefix(piece, 5)));
    };
    std::string_view rest = lowered;
    std::size_t start = 0, i = 0;
    // start is the first byte of the current run. Two separators in a row flush an empty piece,
    // which the length test drops.
    while (i < rest.size()) {
        std::size_t next = i;
        const char32_t c = text::nextScalar(rest, next);
        // Combining marks belong to the run, or a letter followed by a separate accent would split
        // its word in two.
        if (!text::isLetter(c) && !text::isMark(c)) {
            flush(rest.substr(start, i - start));
            start = next;
        }
        i = next;
    }
    // The last run has no separator behind it to flush it. If the text ends with a separator,
    // start equals the size and the piece is empty.
    flush(rest.substr(start));
    return out;
}

// std::includes needs both ranges sorted, which std::set guarantees. An empty small set lies
// within any large one.
bool within(const std::set<std::string>& small, const std::set<std::string>& large) {
    return std::includes(large.begin(), large.end(), small.begin(), small.end());
}

template <typename Less>
std::vector<Counted> firstSorted(std::vector<Counted> items, int limit, Less less) {
    std::stable_sort(items.begin(), items.end(), less);
    // Raised to zero before the cast, because a negative limit would turn into a huge unsigned
    // number and cut nothing.
    const auto n = static_cast<std::size_t>(std::max(limit, 0));
    if (items.size() > n) items.resize(n);
    return items;
}

// The tie-break on text gives equal counts a fixed order.
bool byCountThenText(const Counted& a, const Counted& b) {
    return a.count != b.count ? a.count > b.count : a.text < b.text;
}

}  // namespace

Caption progressCaption(std::int64_t gathered, std::int64_t needed, bool first) {
    const bool done = needed >= 1 && gathered >= needed;
    // The min stops left from going below zero when more was gathered than needed: 8 of 6 gives 0,
    // 5 of 6 gives "1 more rewrite".
    const std::int64_t left = needed - std::min(gathered, needed);
    const std::string count = std::to_string(left) + " more " + noun(left);
    if (first) {
        return {done ? "Your first full profile is written on your next rewrite" : count + " to your first full profile",
                observedForDisplay() ? "Already using what it has noticed" : "Getting to know you"};
    }
    return {done ? "It updates on your next rewrite" : count + " to the next update", "Your profile is in use"};
}

Status profileStatus(std::int64_t gathered, std::int64_t needed, bool first) {
    const std::int64_t left = needed - gathered;
    // Zero or less means the update is already due, so a gathered count past the threshold still
    // reads well; 12 needed and 9 gathered gives "in 3 rewrites".
    const std::string when = left < 1 ? "on your next rewrite" : "in " + std::to_string(left) + " " + noun(left);
    if (!first) return {"Lumeno knows how you write.", "Updates " + when};
    if (observedForDisplay()) return {"Lumeno already uses what it has noticed.", "Full profile " + when};
    return {"Lumeno is learning how you write.", "Unlocks " + when};
}

std::optional<std::vector<std::string>> observedForDisplay() {
    Habits habits;
    {
        std::lock_guard guard(lock());
        // Copied so that the claims are worked out with the lock free.
        habits = detail::store().habits;
    }
    const auto claims = habits.claims(Habits::kFloor);
    if (!claims) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& claim : *claims)
        if (claim.shownToUser) out.push_back(claim.user);
    // The claim on recurring terms is not shown to the user, so a list of claims can still leave
    // nothing here. A returned value therefore holds at least one line.
    if (out.empty()) return std::nullopt;
    return out;
}

std::vector<std::string> learnedForDisplay() {
    Profile profile;
    {
        std::lock_guard guard(lock());
        profile = detail::store().profile;
    }
    std::vector<std::string> observations = profile.observations;
    // The distilled observations come first; the counted habits stand in only while there are
    // none. observedForDisplay() takes the lock itself, so this runs after the block above has
    // released it.
    if (observations.empty()) observations = observedForDisplay().value_or(std::vector<std::string>{});

    std::vector<std::set<std::string>> observed;
    for (const auto& o : observations) observed.push_back(stems(o));

    std::vector<std::string> lines;
    for (const auto& o : observations) lines.push_back(aboutYou(o));
    for (const auto& preference : profile.preferences) {
        const auto own = stems(preference);
        // A preference made of stop words and short words has no stems to compare, so it is left
        // out whether or not there are observations.
        if (own.empty()) continue;
        // One observation must cover all the stems. "Keep sentences short" gives "sente" and
        // "short", both found in "write short sentences", so it is dropped; had the two stems come
        // from different observations, it would be shown.
        if (std::any_of(observed.begin(), observed.end(), [&](const auto& s) { return within(own, s); })) continue;
        lines.push_back("You\u2019ve told it: \u201C" + text::trimmed(preference, TrimSet::spacesAndTabs) + "\u201D");
    }
    for (auto& line : lines) line = text::capitalizedFirst(line);
    return lines;
}

std::vector<Counted> appCounts(int limit) {
    std::map<std::string, std::int64_t> counts;
    {
        std::lock_guard guard(lock());
        for (const auto& entry : detail::store().journal)
            if (!entry.app.empty()) counts[entry.app] += 1;
    }
    std::vector<Counted> items;
    for (const auto& [app, count] : counts) items.push_back({app, count});
    return firstSorted(std::move(items), limit, byCountThenText);
}

std::vector<Counted> commonChanges(int limit) {
    std::vector<Counted> items;
    {
        std::lock_guard guard(lock());
        for (const auto& [change, count] : detail::store().changeTally) {
            // A change seen once is not yet common, and a flagged line tells of a guess or a
            // choice rather than a correction.
            if (count <= 1 || text::lower(change) == "left it alone" || RewriteTrailer::isFlagged(change)) continue;
            items.push_back({change, count});
        }
    }
    return firstSorted(std::move(items), limit, byCountThenText);
}

std::vector<Counted> commonFixesForDisplay(int limit) {
    std::vector<Counted> merged;
    // Twice the limit is fetched because different lines can share one plain wording and merge
    // below, which would leave the list short.
    for (const auto& change : commonChanges(std::max(limit, 0) * 2)) {
        const std::string wording = RewriteTrailer::plain(change.text);
        auto same = std::find_if(merged.begin(), merged.end(), [&](const Counted& c) { return c.text == wording; });
        if (same == merged.end()) merged.push_back({wording, change.count});
        else addSaturating(same->count, change.count);
    }
    // Sorted again because merging changes the order: with counts 5, 4 and 3, the last two may
    // merge into 7 and move to the front.
    return firstSorted(std::move(merged), limit, byCountThenText);
}

std::string aboutYou(std::string_view observation) {
    const std::string trimmed = text::trimmed(observation, TrimSet::spacesAndTabs);
    const auto space = trimmed.find_first_not_of(' ');
    // Without a second space, find gives npos and the length is far too large; substr cuts it at
    // the end of the text.
    const std::string first =
        space == std::string::npos ? "" : text::lower(trimmed.substr(space, trimmed.find(' ', space) - space));
    if (std::find(kSubjectWords.begin(), kSubjectWords.end(), first) != kSubjectWords.end()) return trimmed;
    std::size_t i = 0;
    const char32_t c = text::nextScalar(trimmed, i);
    // A lower-case start is taken as a bare verb, as in the user wording of the habits: "use emoji
    // naturally" becomes "You use emoji naturally". Text that opens with a capital, a digit or a
    // quote mark stays as it is.
    if (text::isLetter(c) && text::isLowercase(c)) return "You " + trimmed;
    return trimmed;
}

}  // namespace scrivlet::Memory

namespace scrivlet::PrivacyCopy {
const std::string_view learnSetting =
    "Learns your vocabulary, sentence length and spelling from your recent drafts, which are kept on this computer. Now "
    "and then a batch of them is sent to update your profile, and is not kept. The profile is kept with your "
    "account, so it follows you to your other computers.";
const std::string_view onboardingLearning =
    "Every draft you type teaches it a little more. Your recent drafts are kept on this computer to learn from, and what "
    "it learns is kept with your account.";
}  // namespace scrivlet::PrivacyCopy
