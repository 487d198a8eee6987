#pragma once
// "--probe-links <app>": what each of the program's ways of finding the links of a field sees in
// the focused field of a named application: its value and descendant text, the attributed text
// with its link runs and attribute keys, the two link scanners, and a walk of the descendants
// that names every element that is or holds a link. It reads only; it brings the application to
// the front and changes nothing else.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Workspace.h"

namespace scrivlet::DryRun {

// The first running application, in the workspace's order, whose name contains the given name,
// both lower-cased; none for an empty or blank name, which would otherwise match everything.
std::optional<platform::RunningApp> appNameContaining(std::string_view name);

// Statuses: 1 without the accessibility permission, when the application is not running or has
// no focused element; 0 after the whole report.
int probeLinks(std::string_view appName);

}  // namespace scrivlet::DryRun
