// The learnt parts of the memory as kept with the user's account, and taking the account's copy in.
#include <algorithm>

#include "core/memory/MemoryState.h"
#include "core/foundation/Saturating.h"
#include "platform/Defaults.h"

namespace scrivlet::Memory {

std::vector<std::string> detail::distinctSorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

std::optional<std::string> cloudDocument() {
    std::lock_guard guard(lock());
    // Without the file, the store is not what this account has learnt; pushing it would wipe the
    // account's copy too.
    if (detail::fileLost()) return std::nullopt;
    const auto& store = detail::store();
    Cloud cloud{store.profile, store.habits, store.tones, store.changeTally, {}};
    cloud.removedWords =
        detail::distinctSorted(platform::Defaults::standard().stringArray(kRemovedVocabularyKey).value_or(std::vector<std::string>{}));
    return encodeCloud(cloud);
}

std::int64_t cloudWeight(const std::optional<std::string>& document) {
    const auto cloud = document ? decodeCloud(*document) : std::nullopt;
    if (!cloud) return 0;
    std::int64_t weight = saturatingSum(cloud->profile.samplesSeen, cloud->habits.drafts);
    for (const auto& [app, picks] : cloud->tones)
        for (const auto& [tone, count] : picks) addSaturating(weight, count);
    return weight;
}

bool adoptCloud(const std::optional<std::string>& document, bool newOwner) {
    auto cloud = document ? decodeCloud(*document) : std::nullopt;
    if (!cloud && !newOwner) {
        // Taking it as empty would wipe what this account has learnt here.
        detail::log("memory: the account's copy could not be read, so the memory here is kept as it is");
        return false;
    }
    // For another owner nothing of the previous account may stay, readable copy or not.
    if (!cloud) cloud = Cloud{};
    bool realFile = false;
    bool restored = false;
    {
        std::lock_guard guard(lock());
        auto& store = detail::store();
        store.profile = cloud->profile;
        store.habits = cloud->habits;
        store.tones = cloud->tones;
        store.changeTally = cloud->changeTally;
        if (newOwner) {
            store.journal.clear();
            store.sinceDistil = 0;
            store.unseenUpdate = false;
            detail::bumpGeneration();
        }
        restored = detail::fileLost();
        detail::save(/*replaceUnreadable=*/restored);
        realFile = !fileOverride();
    }
    if (realFile) {
        auto defaults = platform::Defaults::standard();
        if (cloud->removedWords.empty()) defaults.remove(kRemovedVocabularyKey);
        else defaults.setStringArray(kRemovedVocabularyKey, detail::distinctSorted(cloud->removedWords));
    }
    detail::post(didChange);
    if (restored) detail::log("memory: the store could not be read here, so it was restored from the account's copy");
    detail::log("memory: profile from the account (" + std::to_string(cloud->profile.samplesSeen) + " samples)");
    return true;
}

}  // namespace scrivlet::Memory
