/*
 * Turns the writing memory and the learning setting into the texts, flags and fractions that the
 * pane draws. read() takes one snapshot, and shown() derives its result from that snapshot and the
 * fold flag, so a test can fill a Reading by hand. setLearning() and forget() work the other way:
 * they change the stored state and answer with a status line. Neither touches a snapshot taken
 * earlier, so a caller has to read again afterwards.
 */
#include "desktop/windows/MemoryModel.h"

#include <algorithm>
#include <mutex>

#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/text/Numbers.h"
#include "core/text/Unicode.h"
#include "platform/Defaults.h"

namespace scrivlet::windows::LearntProfile {

namespace {

constexpr const char* kLearnsKey = "learnsFromWriting";
constexpr const char* kShortDrafts = " Very short drafts, and rewrites you undo, are not counted.";

// The order of the tests is the precedence: paused wins over everything, then no drafts, then an
// existing voice, and the count comes last. With a voice present and seen at 2, the refining text
// is chosen, not the counting one.
std::string progressNote(const Reading& r) {
    if (!r.learns) return "Turn it back on and it picks up where it left off.";
    if (r.seen == 0) return "Press the trigger a few times and this fills in on its own. Nothing to set up.";
    if (!r.voice.empty())
        return "Every rewrite already uses what is below; each update refines it. Very short drafts, and rewrites "
               "you undo, are not counted.";
    if (r.seen < 4) return std::string("Counting patterns in your drafts. A few more and the first ones appear here.") + kShortDrafts;
    return std::string("These are counted on this computer, for free, and are already in every rewrite.") + kShortDrafts;
}

}  // namespace

Reading read() {
    Reading r;
    r.learns = Settings::learns();
    // Declared outside the block because the choice of the threshold needs it after the lock is
    // released.
    std::int64_t samples = 0;
    {
        // Only what the pane shows is copied: the journal is counted, not taken.
        std::lock_guard guard(Memory::lock());
        const Memory::Store& store = Memory::loadedStore();
        r.voice = store.profile.voice;
        r.vocabulary = store.profile.vocabulary;
        samples = store.profile.samplesSeen;
        r.gathered = store.sinceDistil;
        r.seen = samples + static_cast<std::int64_t>(store.journal.size());
    }
    r.needed = samples == 0 ? 6 : 12;
    // From here on this function no longer holds the lock, so these lists are separate readings
    // from the fields copied above.
    r.learned = Memory::learnedForDisplay();
    r.fixes = Memory::commonFixesForDisplay(kFixesLimit);
    r.tones = Memory::learnedTones();
    return r;
}

std::string headlineText(bool on, std::int64_t seen) {
    if (!on) return "Learning is paused. Nothing new is being recorded.";
    if (seen == 0) return "Nothing learned yet.";
    return "Learned from " + std::to_string(seen) + " of your drafts.";
}

std::string toneName(int tone) {
    if (tone < 3) return "Casual";
    if (tone == 3) return "Neutral";
    return "Formal";
}

Shown shown(const Reading& r, bool showAllWords) {
    Shown s;
    s.headline = headlineText(r.learns, r.seen);
    s.progressNote = progressNote(r);

    s.learned = r.learned;
    s.learnedShown = std::any_of(r.learned.begin(), r.learned.end(), [](const std::string& l) { return !l.empty(); });
    if (!r.learns) s.editNote = "Paused. This is what it had learned when you turned it off.";
    else if (!r.learned.empty())
        s.editNote =
            "Written by Lumeno, and rewritten as it learns more. To change it, press tab after a rewrite and say what "
            "you wanted instead: it learns from that, in the place it happened.";

    // While learning, one gathered draft is enough to show the bar even if seen is still 0. With
    // both at 0 it stays hidden.
    s.bar.shown = r.learns && !(r.seen == 0 && r.gathered < 1);
    if (s.bar.shown) {
        const bool first = r.voice.empty();
        const Memory::Caption caption = Memory::progressCaption(r.gathered, r.needed, first);
        s.bar.caption = caption.caption;
        s.bar.trailing = caption.trailing;
        s.bar.color = first ? BarColor::marigold : BarColor::ember;
        const double needed = static_cast<double>(std::max<std::int64_t>(r.needed, 1));
        // gathered can run past needed, so it is capped: 15 of 12 gives 1.0, and 3 of 12 gives
        // 0.25. The floor of 1 keeps the division defined for a Reading whose needed is 0.
        s.bar.fraction = std::clamp(static_cast<double>(std::min(r.gathered, r.needed)) / needed, 0.0, 1.0);
    }

    const std::size_t count = r.vocabulary.size();
    const bool folded = !showAllWords && count > kFoldedWords;
    // Adding kFoldedWords to the iterator is valid only because folded implies more words than
    // that. With exactly 14 words nothing is folded and no button title is set.
    s.words.assign(r.vocabulary.begin(), folded ? r.vocabulary.begin() + kFoldedWords : r.vocabulary.end());
    s.wordsShown = count > 0;
    if (count > kFoldedWords) s.moreTitle = showAllWords ? kShowFewer : std::string(kShowAll) + " " + std::to_string(count);

    for (const auto& fix : r.fixes)
        s.fixes.push_back({text::capitalizedFirst(fix.text), text::grouped(fix.count) + " times"});

    for (std::size_t i = 0; i < r.tones.size() && i < kTonesShown; ++i)
        s.tones += (i ? " · " : "") + r.tones[i].app + ": " + toneName(r.tones[i].tone);

    // The learning switch plays no part: what was learnt before a pause can still be forgotten.
    s.canForget = r.seen > 0 || !r.voice.empty();
    return s;
}

std::string setLearning(bool on) {
    platform::Defaults::standard().setBool(kLearnsKey, on);
    return on ? kLearningAgain : kPausedStatus;
}

std::string forget() {
    if (Memory::forget()) return kForgotten;
    Log::line("learnt profile: forget everything left something on disk");
    return kNotAllForgotten;
}

}  // namespace scrivlet::windows::LearntProfile
