#pragma once
// Typed accessors over the user's settings in the standard suite. Every accessor reads the stored
// value at each call (a change made in the settings window counts from the next read) and supplies
// its default when the key is absent.
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/foundation/Enums.h"

namespace scrivlet::Settings {

inline constexpr const char* kLegacySuite = "io.harborkit.glimmerwork";
inline constexpr const char* kMigratedKey = "migratedFromGlimmerwork";

bool learns();              // "learnsFromWriting", default true
bool qualityForCreative();  // "qualityForCreative", default true
bool betterModelAlways();   // "betterModelAlways", default false
bool allowTerminals();      // "allowTerminals", default true
bool showPill();            // "showTypingPill", default true
bool rewriteTUIInput();     // "rewriteFullScreenTerminalApps", default true

ModelChoice model();  // "model"; haiku45 when absent or unknown
// The model for one rewrite on a surface (as the generative mode left it).
ModelChoice model(std::optional<SurfaceKind> surface);
Formality formality();            // "formality"
ExpansionStyle expansionStyle();  // "expansionStyle"

std::set<std::string> pillHiddenApps();  // "typingPillHiddenApps"
void setPillHiddenApps(const std::set<std::string>& apps);
PillSpot pillSpot(const std::string& app);  // "typingPillSpots"
void setPillSpot(PillSpot spot, const std::string& app);

// Copies the settings of the former suite once; the flag is set before anything is copied, so
// the copy is never tried again, and a key already present is never overwritten.
void migrateFromLegacyDomainIfNeeded();

// The note under the model choice; `creativeSwitch` is the wording that points to the switch.
std::string modelNote(std::string_view creativeSwitch);

}  // namespace scrivlet::Settings
