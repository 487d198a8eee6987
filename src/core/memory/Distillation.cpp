// Now and then the service distils a profile of how the user writes from a batch of recent drafts.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "core/foundation/Saturating.h"
#include "core/foundation/Settings.h"
#include "core/memory/AccountSeam.h"
#include "core/memory/JsonReading.h"
#include "core/memory/MemoryState.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "platform/BoundedJson.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

namespace scrivlet::Memory {
namespace {

using json = nlohmann::json;
namespace jr = json_reading;

// Drafts gathered since the last distillation before the next one is due: 6 while the profile has
// seen no samples, 12 afterwards.
constexpr std::int64_t kFirstThreshold = 6;
constexpr std::int64_t kLaterThreshold = 12;
constexpr std::size_t kSamples = 24;
constexpr double kTimeout = 45;
constexpr std::size_t kVoiceLimit = 1200;  // characters
constexpr std::size_t kObservationLimit = 5;
constexpr std::size_t kPreferenceLimit = 6;

// What distilNow() must remember while the lock is free: the entries to take out of the journal
// afterwards, and the generation that shows whether the store is still the same one.
struct Batch {
    json body;
    std::vector<EntryId> sent;
    std::uint64_t generation = 0;
};

// The model copies em dashes it is shown; the profile keeps none.
std::string withoutEmDashes(std::string_view s) { return textops::replaceAll(s, "\u2014", ";"); }

// Absent details are left out rather than sent as null, and so are an empty instruction or
// correction.
json sampleJson(const Signal& s) {
    json sample = {{"draft", s.draft}, {"mode", s.mode}, {"kept", s.kept}};
    if (s.surface) sample["surface"] = *s.surface;
    if (s.instruction && !s.instruction->empty()) sample["asked"] = *s.instruction;
    if (s.corrected && !s.corrected->empty()) sample["thenEdited"] = *s.corrected;
    return sample;
}

// With the lock held: the request for the newest drafts, and which entries it carries.
Batch batch(const Store& store) {
    Batch b;
    const auto& p = store.profile;
    b.body["profile"] = {{"voice", p.voice},
                         {"vocabulary", p.vocabulary},
                         {"preferences", p.preferences},
                         {"perSurface", p.perSurface}};
    b.body["observed"] = store.habits.render(Habits::kFloor).value_or("");
    json samples = json::array();
    // The newest entries are at the end: with 30 in the journal, first is 6 and entries 6 to 29 go
    // out. The comparison keeps the unsigned subtraction from wrapping on a shorter journal.
    const std::size_t first = store.journal.size() > kSamples ? store.journal.size() - kSamples : 0;
    for (std::size_t i = first; i < store.journal.size(); ++i) {
        samples.push_back(sampleJson(store.journal[i]));
        // Collected in the same loop as the samples, so the ids name exactly the drafts in the
        // body.
        b.sent.push_back(store.journal[i].entry);
    }
    b.body["samples"] = std::move(samples);
    b.generation = detail::generation();
    return b;
}

// With the lock held: the reply's profile poured into the store. Members that are absent or of
// another type leave their field as it was.
void apply(Store& store, const json& reply, const std::vector<EntryId>& sent) {
    auto& p = store.profile;
    // An empty voice counts as absent and leaves the old one. The dashes are replaced before the
    // cut, and the cut counts whole characters, so it cannot split one.
    if (const auto* v = jr::member(reply, "voice"))
        if (auto voice = jr::string(*v); voice && !voice->empty())
            p.voice = std::string(text::graphemePrefix(withoutEmDashes(*voice), kVoiceLimit));
    if (const auto* v = jr::member(reply, "observations"))
        if (auto list = jr::stringList(*v)) {
            // Only ever shortened: resize on a shorter list would pad it with empty strings.
            if (list->size() > kObservationLimit) list->resize(kObservationLimit);
            for (auto& o : *list) o = withoutEmDashes(o);
            p.observations = std::move(*list);
        }
    if (const auto* v = jr::member(reply, "vocabulary"))
        if (auto list = jr::stringList(*v)) {
            // Words the user removed are filtered out of each new list, or the service could bring
            // them back. The reply's word is lower-cased for the comparison, so a removed word has
            // to be stored in lower case to match.
            const auto removed = platform::Defaults::standard()
                                     .stringArray(kRemovedVocabularyKey)
                                     .value_or(std::vector<std::string>{});
            const std::set<std::string> gone(removed.begin(), removed.end());
            auto kept = vocabularyWithoutAddresses(*list);
            std::erase_if(kept, [&](const std::string& w) { return gone.count(text::lower(w)) > 0; });
            p.vocabulary = std::move(kept);
        }
    if (const auto* v = jr::member(reply, "preferences"))
        if (auto list = jr::stringList(*v)) {
            if (list->size() > kPreferenceLimit) list->resize(kPreferenceLimit);
            p.preferences = std::move(*list);
        }
    if (const auto* v = jr::member(reply, "perSurface"))
        if (auto notes = jr::stringMap(*v)) p.perSurface = std::move(*notes);

    // Only the drafts that went out were distilled; those journalled meanwhile wait for next time.
    const auto count = static_cast<std::int64_t>(sent.size());
    addSaturating(p.samplesSeen, count);
    // Subtracted rather than set to zero: with 15 since the last time and 12 sent, 3 still count
    // towards the next threshold. The test keeps the result from going negative.
    store.sinceDistil = store.sinceDistil > count ? store.sinceDistil - count : 0;
    // Matched by entry id, not position, because the journal may have changed while the call was
    // under way.
    std::erase_if(store.journal, [&](const Signal& s) {
        return std::find(sent.begin(), sent.end(), s.entry) != sent.end();
    });
    store.unseenUpdate = true;
    p.updated = wholeSeconds(platform::Clock::current().now());
}

void finish() {
    std::lock_guard guard(lock());
    detail::distilling() = false;
}

}  // namespace

void distilIfDue() {
    if (!Settings::learns()) return;
    std::int64_t since = 0, threshold = 0;
    {
        // The lock covers the reading only; distilNow() takes it again for itself.
        std::lock_guard guard(lock());
        const auto& store = detail::store();
        threshold = store.profile.samplesSeen == 0 ? kFirstThreshold : kLaterThreshold;
        since = store.sinceDistil;
    }
    if (since >= threshold) distilNow();
}

bool distilNow() {
    // Asked before the lock is taken, as the account's calls must not run under it.
    if (!AccountSeam::hasInstallToken()) return false;
    Batch b;
    {
        std::lock_guard guard(lock());
        const auto& store = detail::store();
        // The flag is tested and set under one lock, so of two threads arriving together only one
        // sends a batch.
        if (detail::distilling() || store.journal.empty()) return false;
        detail::distilling() = true;
        b = batch(store);
    }
    // Clears the flag on every way out, exceptions included. It is declared after the block above,
    // so the early return there does not clear the flag of a run already in progress, and no guard
    // of this function is still held when it takes the lock.
    struct Finish {
        ~Finish() { finish(); }
    } finishing;

    // Runs with the lock free, since it may last as long as the time-out; drafts can be journalled
    // meanwhile.
    const auto response = AccountSeam::authorisedCall("POST", "v1/learn", kTimeout, b.body);
    if (!response || response->status == 0) {
        detail::log("memory: distillation unreachable");
        return false;
    }
    const auto reply = platform::parseJson(response->body);
    // A usable reply needs both status 200 and an object under "profile". On any failure the
    // journal and the count stay untouched, so the same drafts can go out again.
    const auto* profile = response->status == 200 ? jr::member(reply, "profile") : nullptr;
    if (!profile || !profile->is_object()) {
        detail::log("memory: distillation refused (" + std::to_string(response->status) + ")");
        return false;
    }

    std::int64_t samplesSeen = 0;
    {
        std::lock_guard guard(lock());
        // Compared under the same lock that apply() runs in, so the memory cannot be forgotten or
        // change owner between the test and the write.
        if (detail::generation() != b.generation) {
            detail::log("memory: distillation dropped, the memory was forgotten or changed owner meanwhile");
            return false;
        }
        auto& store = detail::store();
        apply(store, *profile, b.sent);
        samplesSeen = store.profile.samplesSeen;
        detail::save();
    }
    detail::log("memory: profile updated \u2014 " + std::to_string(samplesSeen) + " samples seen");
    // Posted once the profile is saved and the lock released, so a listener can read the new
    // state.
    detail::post(didChange);
    detail::post(profileUpdated);
    return true;
}

}  // namespace scrivlet::Memory
