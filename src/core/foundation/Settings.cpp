#include "core/foundation/Settings.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/Defaults.h"

namespace scrivlet::Settings {
namespace {

platform::Defaults defaults() { return platform::Defaults::standard(); }

// Switches that default to on: absent reads true, anything stored reads as the settings read a
// Boolean (so a stored value they cannot read as one is false, not the default).
bool onUnlessSetOff(const char* key) {
    auto d = defaults();
    return d.has(key) ? d.boolValue(key) : true;
}

constexpr const char* kSpotsKey = "typingPillSpots";

// The stored placements, or none when absent or when any value is not a string.
std::optional<nlohmann::json> storedSpots() {
    auto dict = defaults().dictionary(kSpotsKey);
    if (!dict) return std::nullopt;
    for (const auto& [k, v] : dict->items()) {
        if (!v.is_string()) return std::nullopt;
    }
    return dict;
}

}  // namespace

bool learns() { return onUnlessSetOff("learnsFromWriting"); }
bool qualityForCreative() { return onUnlessSetOff("qualityForCreative"); }
bool betterModelAlways() { return defaults().boolValue("betterModelAlways"); }
bool allowTerminals() { return onUnlessSetOff("allowTerminals"); }
bool showPill() { return onUnlessSetOff("showTypingPill"); }
bool rewriteTUIInput() { return onUnlessSetOff("rewriteFullScreenTerminalApps"); }

ModelChoice model() {
    auto s = defaults().stringValue("model");
    if (!s) return ModelChoice::haiku45;
    return modelChoiceFromRaw(*s).value_or(ModelChoice::haiku45);
}

ModelChoice model(std::optional<SurfaceKind> surface) {
    auto stored = defaults().stringValue("model");
    if (stored && (*stored == rawValue(ModelChoice::opus5) || *stored == rawValue(ModelChoice::sonnet5)))
        return *modelChoiceFromRaw(*stored);
    if (betterModelAlways()) return ModelChoice::sonnet5;
    if (qualityForCreative() && (surface == SurfaceKind::imageGen || surface == SurfaceKind::videoGen))
        return ModelChoice::sonnet5;
    return ModelChoice::haiku45;
}

Formality formality() {
    auto n = defaults().integerValue("formality");
    if (n == 0 || n == 3) return Formality::neutral;
    return n < 3 ? Formality::casual : Formality::formal;
}

ExpansionStyle expansionStyle() {
    auto s = defaults().stringValue("expansionStyle");
    return s && *s == rawValue(ExpansionStyle::faithful) ? ExpansionStyle::faithful : ExpansionStyle::engineered;
}

std::set<std::string> pillHiddenApps() {
    auto a = defaults().stringArray("typingPillHiddenApps");
    if (!a) return {};
    return {a->begin(), a->end()};
}

void setPillHiddenApps(const std::set<std::string>& apps) {
    // A std::set iterates in ascending order, which is how the list is stored.
    defaults().setStringArray("typingPillHiddenApps", std::vector<std::string>(apps.begin(), apps.end()));
}

PillSpot pillSpot(const std::string& app) {
    auto spots = storedSpots();
    if (!spots) return PillSpot::auto_;
    auto it = spots->find(app);
    if (it == spots->end()) return PillSpot::auto_;
    return pillSpotFromRaw(it->get<std::string>()).value_or(PillSpot::auto_);
}

void setPillSpot(PillSpot spot, const std::string& app) {
    nlohmann::json spots = storedSpots().value_or(nlohmann::json::object());
    if (spot == PillSpot::auto_) spots.erase(app);
    else spots[app] = std::string(rawValue(spot));
    defaults().set(kSpotsKey, spots);
}

void migrateFromLegacyDomainIfNeeded() {
    auto standard = defaults();
    if (standard.boolValue(kMigratedKey)) return;
    standard.setBool(kMigratedKey, true);
    auto legacy = platform::Defaults::suite(kLegacySuite);
    if (!legacy) return;
    static constexpr const char* kKeys[] = {"model",       "fastMode",           "expansionStyle",    "formality",
                                            "allowTerminals", "readAttachments", "qualityForCreative",
                                            "betterModelAlways", "contributeRewrites", "learnsFromWriting"};
    for (const char* key : kKeys) {
        if (standard.has(key)) continue;
        if (auto v = legacy->object(key)) standard.set(key, *v);
    }
}

std::string modelNote(std::string_view creativeSwitch) {
    std::string note = "Deep takes a few seconds longer and does more with long or messy drafts.";
    if (qualityForCreative()) {
        note += " Image and video prompts use Deep either way, ";
        note += creativeSwitch;
        note += ".";
    }
    return note;
}

}  // namespace scrivlet::Settings
