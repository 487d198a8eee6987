#pragma once
// The record one rewrite request is built from. The prompt builder and the output guard
// read it and never change it. A plain value, copied freely; make one with designated
// initialisers, the app profile and the composer being required:
//
//   RewriteContext ctx{.profile = profile, .composer = composer, .mode = RewriteMode::chat};
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/Enums.h"
#include "core/foundation/Models.h"

namespace scrivlet {

struct RewriteContext {
    // The app's profile: the prompt reads its name, target and surface.
    AppProfile profile;
    // The located text field and its draft.
    Composer composer;
    // Lines of the visible conversation, possibly empty.
    std::vector<std::string> conversation{};
    std::optional<std::string> windowTitle{};
    RewriteMode mode = RewriteMode::generic;
    Formality formality = Formality::neutral;
    // An English language name from LanguageGuess::detect ("Portuguese"); absent when not measured.
    std::optional<std::string> language{};
    ExpansionStyle style = ExpansionStyle::engineered;
    // The follow-up instruction, when the user gave one.
    std::optional<std::string> instruction{};
    std::optional<std::string> signerFirstName{};
    // Leave the conversation out of the prompt (set for the run after a drift retry).
    bool withholdThread = false;
    // The user chose the thorough depth.
    bool thorough = false;
    // The texts of the standing rules that apply to this rewrite.
    std::vector<std::string> standingRules{};
    // The team's reminder, placed in the user message as it is.
    std::optional<std::string> teamReminder{};
};

}  // namespace scrivlet
