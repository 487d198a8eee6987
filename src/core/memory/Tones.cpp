// The tone the user picks per app, and the tone an app's rewrites start at once the picks agree.
#include <algorithm>
#include <array>
#include <charconv>

#include "core/foundation/Settings.h"
#include "core/memory/MemoryState.h"
#include "core/foundation/Saturating.h"

namespace scrivlet::Memory {
namespace {

using Picks = std::map<std::string, std::int64_t>;
// Picks per tone, casual, neutral, formal, in that order.
using Folded = std::array<std::int64_t, 3>;

constexpr std::size_t kAppLimit = 60;
constexpr std::int64_t kMinPicks = 3;
constexpr double kMinShare = 0.6;

// Older versions stored "2" (relaxed) and "4" (professional): every number below 3 is casual,
// every number above 3 formal. Keys that are not whole numbers are skipped.
std::optional<Folded> folded(const Picks& picks) {
    Folded out{};
    bool any = false;
    for (const auto& [key, count] : picks) {
        std::string_view digits = key;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // A number too long for 64 bits only matters by its sign.
        long long value = 0;
        const auto parsed = std::from_chars(key.data() + (key.front() == '+'), key.data() + key.size(), value);
        if (parsed.ec == std::errc::result_out_of_range) value = key.front() == '-' ? -1 : 4;
        const std::size_t slot = value <= 2 ? 0 : value == 3 ? 1 : 2;
        addSaturating(out[slot], count);
        any = true;
    }
    if (!any) return std::nullopt;
    return out;
}

// The tone with the most picks; the lower tone wins between equal counts.
std::size_t topSlot(const Folded& f) {
    return static_cast<std::size_t>(std::max_element(f.begin(), f.end()) - f.begin());
}

constexpr Formality kTones[] = {Formality::casual, Formality::neutral, Formality::formal};

std::optional<int> learnt(const Picks* picks) {
    if (!picks) return std::nullopt;
    const auto f = folded(*picks);
    if (!f) return std::nullopt;
    const std::int64_t total = saturatingSum(saturatingSum((*f)[0], (*f)[1]), (*f)[2]);
    if (total < kMinPicks) return std::nullopt;
    const auto top = topSlot(*f);
    if (static_cast<double>((*f)[top]) / static_cast<double>(total) <= kMinShare) return std::nullopt;
    return rawValue(kTones[top]);
}

const Picks* picksOf(std::string_view app) {
    const auto& tones = detail::store().tones;
    const auto it = tones.find(std::string(app));
    return it == tones.end() ? nullptr : &it->second;
}

}  // namespace

void notePickedTone(int tone, std::string_view app) {
    if (!Settings::learns() || app.empty()) return;
    {
        std::lock_guard guard(lock());
        auto& tones = detail::store().tones;
        addSaturating(tones[std::string(app)][std::to_string(tone)], 1);
        if (tones.size() > kAppLimit) {
            std::erase_if(tones, [](const auto& entry) {
                std::int64_t sum = 0;
                for (const auto& [key, count] : entry.second) addSaturating(sum, count);
                return sum <= 1;
            });
        }
        detail::save();
    }
    detail::post(didChange);
}

std::optional<int> pickedTone(std::string_view app) {
    if (!Settings::learns() || app.empty()) return std::nullopt;
    std::lock_guard guard(lock());
    return learnt(picksOf(app));
}

std::vector<LearnedTone> learnedTones() {
    std::lock_guard guard(lock());
    std::vector<LearnedTone> out;
    for (const auto& [app, picks] : detail::store().tones)
        if (auto tone = learnt(&picks)) out.push_back({app, *tone});
    return out;
}

std::vector<PreferredTone> preferredTones(int limit) {
    std::vector<PreferredTone> out;
    {
        std::lock_guard guard(lock());
        for (const auto& [app, picks] : detail::store().tones) {
            const auto f = folded(picks);
            if (!f) continue;
            const auto top = topSlot(*f);
            out.push_back({app, kTones[top], (*f)[top]});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.count != b.count ? a.count > b.count : a.app < b.app;
    });
    if (limit < 0) limit = 0;
    if (out.size() > static_cast<std::size_t>(limit)) out.resize(static_cast<std::size_t>(limit));
    return out;
}

}  // namespace scrivlet::Memory
