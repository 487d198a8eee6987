// The memory's block of every rewrite request: who the model is writing as.
#include <algorithm>

#include "core/memory/MemoryState.h"
#include "core/prompts/PromptBlocks.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::Memory {
namespace {

constexpr std::size_t kBlockLimit = 1200;  // characters after the header
constexpr std::size_t kPreferenceLimit = 6;

std::vector<std::string> first(const std::vector<std::string>& items, std::size_t n) {
    return {items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(n, items.size()))};
}

}  // namespace

std::optional<std::string> renderBlock(std::string_view mode, const std::optional<std::string>& surface) {
    const Store& store = detail::store();
    const Profile& profile = store.profile;
    std::vector<std::string> parts;

    std::optional<std::string> claims;
    if (profile.voice.empty()) {
        claims = store.habits.render(Habits::kFloor);
    } else {
        parts.push_back(profile.voice);
        // A distilled voice replaces the counted list, but not the mechanical facts it may omit.
        claims = store.habits.mechanicalClaims();
    }
    if (claims) parts.push_back(*claims);

    if (!profile.vocabulary.empty()) {
        parts.push_back(
            "Terms this person uses deliberately. Keep them exactly as written; do not expand, translate or "
            "\"correct\" them: " +
            textops::join(first(profile.vocabulary, kVocabularyLimit), ", ") + ".");
    }

    if (!profile.preferences.empty()) {
        parts.push_back("Standing preferences, inferred from changes they have asked for before:\n- " +
                        textops::join(first(profile.preferences, kPreferenceLimit), "\n- "));
    }

    if (!profile.perSurface.empty()) {
        // A note stored under the surface, even an empty one, wins over the mode's.
        auto note = profile.perSurface.find(surface.value_or(""));
        if (note == profile.perSurface.end()) note = profile.perSurface.find(std::string(mode));
        if (note != profile.perSurface.end() && !note->second.empty())
            parts.push_back("Here specifically: " + note->second);
    }

    if (parts.empty()) return std::nullopt;
    const std::string joined = textops::join(parts, "\n\n");
    return std::string(Prompts::kMemoryHeader) + std::string(text::graphemePrefix(joined, kBlockLimit));
}

}  // namespace scrivlet::Memory
