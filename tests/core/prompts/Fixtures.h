#pragma once
// Small builders of app profiles, composers and rewrite contexts for the prompt tests.
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/Models.h"
#include "core/foundation/RewriteContext.h"

namespace scrivlet::testing {

inline AppProfile profileNamed(std::string name, RewriteMode mode, PromptTarget target = PromptTarget::unknown,
                               std::optional<SurfaceKind> surface = std::nullopt) {
    return AppProfile("com.example." + name, std::move(name), mode, target, surface, false, false, {}, {}, false,
                      false);
}

inline Composer composerWith(std::string draft, std::optional<std::string> placeholder = std::nullopt) {
    Composer c(nullptr, "AXTextArea", std::move(placeholder));
    c.draft = draft;
    c.originalFullValue = std::move(draft);
    return c;
}

// A context for a mode in a plausible app: Slack for chat, Mail for email, Notion for documents,
// ChatGPT (conversational, textChat) for AI prompts, "this app" for plain text.
inline RewriteContext contextFor(RewriteMode mode, std::string draft, Formality formality = Formality::neutral) {
    AppProfile profile = [&] {
        switch (mode) {
            case RewriteMode::chat: return profileNamed("Slack", mode);
            case RewriteMode::email: return profileNamed("Mail", mode);
            case RewriteMode::document: return profileNamed("Notion", mode);
            case RewriteMode::aiPrompt:
                return profileNamed("ChatGPT", mode, PromptTarget::conversational, SurfaceKind::textChat);
            case RewriteMode::generic: break;
        }
        return profileNamed("this app", mode);
    }();
    return RewriteContext{.profile = profile, .composer = composerWith(std::move(draft)), .mode = mode,
                          .formality = formality};
}

}  // namespace scrivlet::testing
