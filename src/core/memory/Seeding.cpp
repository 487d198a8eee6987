// What the user sets off directly: stated preferences, the one-time reveal, the unseen-update
// marker, removing a learnt word, forgetting everything.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/memory/AccountSeam.h"
#include "core/memory/MemoryState.h"
#include "core/text/Unicode.h"
#include "platform/Defaults.h"

namespace scrivlet::Memory {

bool claimFirstReveal() {
    std::lock_guard guard(lock());
    auto& store = detail::store();
    if (store.profile.voice.empty() || store.hasRevealed) return false;
    store.hasRevealed = true;
    detail::save();
    return true;
}

void markProfileSeen() {
    {
        std::lock_guard guard(lock());
        auto& store = detail::store();
        if (store.unseenUpdate) {
            store.unseenUpdate = false;
            detail::save();
        }
    }
    detail::post(didChange);
}

void seed(const std::vector<std::string>& preferences, const std::map<std::string, std::string>& perSurface) {
    {
        std::lock_guard guard(lock());
        auto& profile = detail::store().profile;
        for (const auto& p : preferences)
            if (std::find(profile.preferences.begin(), profile.preferences.end(), p) == profile.preferences.end())
                profile.preferences.push_back(p);
        // A note already there, whoever wrote it, stays.
        for (const auto& [surface, note] : perSurface) profile.perSurface.emplace(surface, note);
        detail::save();
    }
    detail::log("memory: seeded " + std::to_string(preferences.size()) + " stated preferences");
    detail::post(didChange);
}

void removeWord(std::string_view word) {
    {
        std::lock_guard guard(lock());
        auto& vocabulary = detail::store().profile.vocabulary;
        std::erase_if(vocabulary, [&](const std::string& entry) { return text::equalsIgnoringCase(entry, word); });
        detail::save();
    }
    const std::string lowered = text::lower(word);
    platform::Defaults::standard().update(kRemovedVocabularyKey, [&](std::optional<nlohmann::json> current) {
        std::vector<std::string> words;
        if (current && current->is_array())
            for (const auto& w : *current)
                if (w.is_string()) words.push_back(w.get<std::string>());
        words.push_back(lowered);
        return std::optional<nlohmann::json>(detail::distinctSorted(std::move(words)));
    });
    detail::post(didChange);
    detail::log("memory: removed a word from the vocabulary");
}

bool forget() {
    bool erased = false;
    bool realFile = false;
    {
        std::lock_guard guard(lock());
        realFile = !fileOverride();
        erased = detail::eraseFiles();
        // An answer in flight was built from what is now forgotten.
        detail::bumpGeneration();
    }
    if (realFile) {
        AccountSeam::resetStats();
        AccountSeam::markProfileForDeletion();
        AccountSeam::scheduleRefresh(0.5);
        AccountSeam::forgetSignals();
        platform::Defaults::standard().remove(kRemovedVocabularyKey);
    }
    detail::post(didChange);
    detail::log(erased ? "memory: forgotten" : "memory: forgotten, but the store file could not be erased");
    return erased;
}

void seedForReview(const Profile& profile) {
    {
        std::lock_guard guard(lock());
        auto& store = detail::store();
        store.profile = profile;
        store.unseenUpdate = true;
        detail::save();
    }
    detail::post(didChange);
}

}  // namespace scrivlet::Memory
