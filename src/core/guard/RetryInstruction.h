#pragma once
// The one retry instruction: when a rewrite lost or invented something the draft fixes, the
// session retries once and tells the model, in one English paragraph per finding, what the last
// attempt got wrong and what to keep or not to add.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/Enums.h"

namespace scrivlet::OutputGuard {

// Softeners of candour that a formal rewrite may drop without being told to keep them.
inline constexpr std::array<std::string_view, 6> candourSofteners{"honestly", "frankly", "ngl",
                                                                  "not gonna lie", "tbh", "to be honest"};

// Whether an AI prompt for this surface is checked for invented names and added asks: chat,
// search, grounded and coding surfaces are; picture and video generators are not.
bool isTextSurface(SurfaceKind surface);

// The paragraphs of every fidelity detector that found something, in their fixed order, joined
// with one space; nothing when the rewrite is faithful. `known` is the text the rewrite may name
// although the draft does not (app, window, signer, thread, rules asking for additions).
std::optional<std::string> fidelityInstruction(std::string_view draft, std::string_view output, std::string_view known,
                                               RewriteMode mode, std::optional<SurfaceKind> surface,
                                               const std::optional<std::string>& language, Formality formality);

}  // namespace scrivlet::OutputGuard
