#pragma once
// How the program sees the applications that are running: "--modes" lists each ordinary
// application with the mode, surface and address a rewrite in it would use, and "--resolve"
// reports what one application resolves to, including the image-or-video decision for a given
// draft. Neither writes anything or contacts the service.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/CommandLine.h"
#include "core/foundation/Enums.h"
#include "core/foundation/Models.h"

namespace scrivlet::DryRun {

// The "AXTitle" of the application's "AXFocusedWindow"; none when either read fails.
std::optional<std::string> focusedWindowTitle(std::int32_t pid);

// The conversation a rewrite reads around the composer: up to 2500 characters, from the top of the
// thread for email, from its end for every other mode.
std::vector<std::string> rewriteConversation(const Composer& composer, RewriteMode mode);

// One line per regular application in the workspace's order under a header and a rule. 0.
int modes();

// The words after "--resolve" (empty when there are none) resolved in the application named after
// "--app", else in the frontmost one. 1 without any application (nothing printed), else 0.
int resolve(const CommandLine::Args& args);

}  // namespace scrivlet::DryRun
