/*
 * Computes the greeting, figures, learnt lines, challenge list and feedback state that an overview
 * shows. The functions outside Feedback keep no state of their own: they ask the account,
 * statistics, settings and memory on each call. Feedback is different: send() starts a thread, the
 * thread posts its outcome to the main queue, and finished() applies it there. The Shared block
 * lets such a late outcome find the box, or learn that it is gone.
 */
#include "desktop/windows/OverviewModel.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "core/account/Account.h"
#include "core/account/Reports.h"
#include "core/account/Stats.h"
#include "core/account/Team.h"
#include "core/foundation/Enums.h"
#include "core/foundation/Settings.h"
#include "core/memory/Memory.h"
#include "core/prompts/Rules.h"
#include "core/text/Calendar.h"
#include "core/text/Unicode.h"
#include "desktop/kit/Charts.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/MainQueue.h"
#include "platform/ThreadStarter.h"
#include "platform/Workspace.h"
#include "scrivlet/Version.h"

namespace scrivlet::windows::Overview {

namespace {

// Only exactly 1 takes the singular, so a count of 0 reads "0 rewrites".
std::string plural(long long n, const char* one, const char* many) { return n == 1 ? one : many; }

// The drafts gathered towards the next profile and how many it needs (6 for the first, then 12),
// read under the memory's lock.
struct Progress {
    std::int64_t gathered = 0;
    std::int64_t needed = 6;
    bool first = true;
};
Progress progress() {
    std::lock_guard lock(Memory::lock());
    const auto& store = Memory::loadedStore();
    // needed follows the sample count and first follows the voice text, so neither can be derived
    // from the other. The values are copied out, which lets callers use them after the lock is
    // released.
    return {store.sinceDistil, store.profile.samplesSeen == 0 ? 6 : 12, store.profile.voice.empty()};
}

}  // namespace

// --- Texts ----------------------------------------------------------------------------------------

std::string salutation(int hour) {
    // The ranges are inclusive and cover 5 to 22. What remains, 23 and 0 to 4, falls through to
    // the last line.
    if (hour >= 5 && hour <= 11) return "Good morning.";
    if (hour >= 12 && hour <= 17) return "Good afternoon.";
    if (hour >= 18 && hour <= 22) return "Good evening.";
    return "Still up.";
}

std::string salutation() {
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::Clock::current().now());
    std::tm local{};
    // If the local time cannot be worked out, noon stands in and the greeting is "Good afternoon."
    if (!localtime_r(&now, &local)) return salutation(12);
    return salutation(local.tm_hour);
}

// A missing or empty team name falls back to the plain text, so the separator never stands without
// a name before it.
std::string underGreeting() {
    if (Account::onTeam())
        if (auto name = Account::teamName(); name && !name->empty()) return *name + " · " + kTypeAnywhere;
    return kTypeAnywhere;
}

std::size_t standingRules() { return PersonalRules::current().size(); }

std::string heroTitle() {
    const std::size_t count = standingRules();
    if (count == 0) return "Set up your rules";
    return "See your rules (" + std::to_string(count) + ")";
}

std::string waiting(const std::string& text) {
    const Progress p = progress();
    // With 4 of 6 gathered the text gains "about 2 more rewrites", with 5 of 6 "about 1 more
    // rewrite". Once gathered reaches or passes needed, the text is returned as it came.
    const std::int64_t left = p.needed - p.gathered;
    if (left < 1) return text;
    return text + " Ready in about " + std::to_string(left) + " more " + plural(left, "rewrite", "rewrites") + ".";
}

std::vector<std::string> learnedLines() {
    std::vector<std::string> lines = Memory::learnedForDisplay();
    // The size test comes first because resize() on a shorter list would pad it with empty lines.
    if (lines.size() > static_cast<std::size_t>(kLearnedLimit)) lines.resize(kLearnedLimit);
    return lines;
}

std::vector<std::string> fixLines() {
    std::vector<std::string> lines;
    for (const Memory::Counted& fix : Memory::commonFixesForDisplay(kFixesLimit)) {
        lines.push_back(text::capitalizedFirst(fix.text) + ", " + std::to_string(fix.count) + " times");
        // The loop keeps to the limit itself, however many entries the call returned.
        if (lines.size() == static_cast<std::size_t>(kFixesLimit)) break;
    }
    return lines;
}

int modelIndex() { return Settings::betterModelAlways() ? 1 : 0; }

void pickModel(int index) {
    // An index outside the offered list, negative ones included, falls back to a fixed choice
    // instead of reading past the array. That fallback stores false. modelIndex() later turns the
    // stored flag back into 0 or 1.
    const ModelChoice model = index >= 0 && index < static_cast<int>(offeredModels.size())
                                  ? offeredModels[static_cast<std::size_t>(index)]
                                  : ModelChoice::haiku45;
    platform::Defaults::standard().setBool("betterModelAlways", model == ModelChoice::sonnet5);
}

// --- Figures --------------------------------------------------------------------------------------

Figures figures() {
    Figures f;
    const auto days = Stats::recentDays(7);
    const text::Calendar calendar = text::Calendar::current();
    for (std::size_t i = 0; i < days.size(); ++i) {
        const long long count = days[i].count;
        f.week += count;
        f.bars.push_back(count);
        f.dots.push_back(count > 0);
        // The last entry is labelled "Today", so the days have to run from oldest to newest and
        // end with the current one. Bars, dots and labels are filled in the same pass and share
        // their index.
        const std::string day = i + 1 == days.size() ? "Today" : text::formatDate(days[i].date, "EEE d MMM", calendar);
        f.barLabels.push_back(day + " · " + std::to_string(count) + " " + plural(count, "rewrite", "rewrites"));
    }

    const Stats::Snapshot totals = Stats::current();
    // A missing average counts as 0, and the wording for that case is settled further down.
    const long long average = Stats::averageAdded().value_or(0);
    // Positive when the results are longer than the drafts, negative when they are shorter. The
    // figures below drop the sign and leave it to the words "adds" or "cuts", "added" or "cut".
    const long long difference = totals.resultWords - totals.draftWords;
    f.average = average < 0 ? -average : average;
    // Rewrites that changed the length by less than a word each round to 0, which beside "1 word
    // added" would say that nothing was added: such an average reads "<1", added or cut as the
    // totals are, and the noun follows the figure as the totals' labels do.
    f.averageBelowOne = average == 0 && difference != 0;
    // An average of 0 beside a difference of -5 reads as below one and as a cut, with the noun
    // "word". When both are 0, it counts as adding and the noun is "words".
    const bool adds = f.averageBelowOne ? difference > 0 : average >= 0;
    const std::string noun = f.averageBelowOne || f.average == 1 ? "word" : "words";
    // Tested first, because without any rewrite an average would have no meaning.
    if (totals.rewrites == 0) f.averageSentence = "Rewrite something and this fills in.";
    else if (adds) f.averageSentence = noun + " Lumeno adds to a draft, on average.";
    else f.averageSentence = noun + " Lumeno cuts from a draft, on average: the parts you did not need.";

    f.totalRewrites = totals.rewrites;
    f.totalRewritesLabel = plural(totals.rewrites, "rewrite", "rewrites");
    f.totalWords = difference < 0 ? -difference : difference;
    f.totalWordsLabel = plural(f.totalWords, "word", "words") + (difference < 0 ? " cut" : " added");

    f.streak = Streak::days();

    const Progress p = progress();
    // needed is 6 or 12 here, so the division is defined. Capping gathered keeps the fraction at
    // 1.0 when more has come in: 15 of 12 counts as 12 of 12.
    f.profileFraction = static_cast<double>(std::min(p.needed, p.gathered)) / static_cast<double>(p.needed);
    const Memory::Status status = Memory::profileStatus(p.gathered, p.needed, p.first);
    f.profileLede = status.lede;
    f.profileNote = status.note;
    return f;
}

// --- Challenges -----------------------------------------------------------------------------------

std::vector<std::string> installed(const std::vector<Challenges::Candidate>& candidates) {
    std::vector<std::string> names;
    const auto workspace = platform::Workspace::current();
    // Without a workspace to ask, no candidate counts as installed.
    if (!workspace) return names;
    for (const auto& candidate : candidates)
        if (workspace->installedApplicationName(candidate.bundleID)) names.push_back(candidate.name);
    return names;
}

std::vector<Challenges::Challenge> challenges() {
    std::vector<Challenges::Challenge> out;
    // Each row's candidates are narrowed to the installed ones before the challenge is made, so a
    // row can be given an empty list of names. The order of the table is kept.
    for (const auto& row : Challenges::table()) out.push_back(Challenges::make(row, installed(row.candidates)));
    return out;
}

std::string ChallengeCard::counter() const {
    return std::to_string(doneCount) + " of " + std::to_string(items.size());
}

ChallengeCard fillChallenges() {
    ChallengeCard card;
    card.items = challenges();
    card.shown = Challenges::shown(card.items);
    // A card that is not shown returns early: its done marks are not worked out and nothing is
    // stored.
    if (!card.shown) return card;
    card.done = Challenges::done(card.items);
    card.doneCount = static_cast<int>(std::count(card.done.begin(), card.done.end(), true));
    platform::Defaults defaults = platform::Defaults::standard();
    // Filling the card has a lasting effect the first time all of it is done: the key is set, and
    // later calls find it and skip the write. Whether the card shows was decided above, so this
    // call still returns it as shown.
    if (card.allDone() && !defaults.boolValue(Challenges::kCelebratedKey)) defaults.setBool(Challenges::kCelebratedKey, true);
    return card;
}

void closeChallenges() { platform::Defaults::standard().setBool(Challenges::kClosedKey, true); }

// --- Feedback -------------------------------------------------------------------------------------

std::string feedbackVersion(std::string_view buildVersion) {
    return buildVersion.empty() ? std::string("dev") : std::string(buildVersion);
}

std::string feedbackVersion() { return feedbackVersion(kVersion); }

// What a send's thread shares with the box: the box while it lives.
struct Feedback::Shared {
    // Guards owner, which is set by the constructor, cleared by the destructor and read when an
    // outcome arrives.
    std::mutex mutex;
    Feedback* owner = nullptr;
};

Feedback::Feedback(Sender sender) : sender_(std::move(sender)), shared_(std::make_shared<Shared>()) {
    // An empty sender is replaced by the account's own call; passing one in lets a caller decide
    // how messages go out.
    if (!sender_) sender_ = [](const std::string& message, const std::string& version) {
        return Account::sendFeedback(message, version);
    };
    shared_->owner = this;
}

Feedback::~Feedback() {
    {
        // The owner is cleared before the threads are joined, so an outcome delivered from here on
        // finds no box. The lock is released first and is not held during the wait.
        std::lock_guard lock(shared_->mutex);
        shared_->owner = nullptr;
    }
    sends_.clear();  // joins
}

void Feedback::setText(std::string raw) {
    text_ = std::move(raw);
    const bool blank = text::isBlank(text_);
    buttonEnabled_ = !blank;
    // Typing new text takes the sent confirmation away. Blank text leaves it standing, and a
    // failure message stays in either case.
    if (!blank && status_ == kSent) status_.reset();
}

void Feedback::send() {
    const std::string trimmed = text::trimmed(text_);
    // Text made only of blanks is not sent, and the status and button stay as they were.
    if (trimmed.empty()) return;
    buttonEnabled_ = false;
    status_ = kSending;
    const std::string version = feedbackVersion();
    std::weak_ptr<Shared> weak = shared_;
    // The thread gets copies of the sender, text and version and only a weak link to the box, so
    // it never reads the box's own members.
    sends_.push_back(platform::ThreadStarter::current().start(
        "feedback send", [sender = sender_, trimmed, version, weak](std::stop_token) {
            std::optional<std::string> failure = sender(trimmed, version);
            platform::MainQueue::current().post([weak, trimmed, failure] {
                auto shared = weak.lock();
                if (!shared) return;
                Feedback* owner = nullptr;
                {
                    std::lock_guard lock(shared->mutex);
                    owner = shared->owner;
                }
                // Called after the lock is released, so neither finished() nor the onChange it
                // calls runs while holding the mutex that the destructor takes.
                if (owner) owner->finished(trimmed, failure);
            });
        }));
}

void Feedback::finished(const std::string& sent, const std::optional<std::string>& failure) {
    if (failure) {
        // The failure text becomes the status and the typed text stays, so the same message can be
        // sent again.
        status_ = *failure;
        buttonEnabled_ = true;
    } else if (text::trimmed(text_) == sent) {
        // Both sides of the comparison are trimmed, so a space typed during the send does not
        // count as new text and the box is still emptied.
        text_.clear();
        status_ = kSent;
        buttonEnabled_ = false;
    } else {
        // The user typed on while it was sent: what they typed stays, and the typing rule sets
        // the button.
        status_ = kSent;
        // setText() takes its argument by value, so handing it text_ works on a copy. If "Hello"
        // was sent and the box now holds "Hello again", it enables the button and clears the
        // confirmation just set; if the box is now blank, the confirmation stays and the button is
        // off.
        setText(text_);
    }
    // Runs last for success and failure alike, so a listener sees the final text, status and
    // button state.
    if (onChange) onChange();
}

}  // namespace scrivlet::windows::Overview
