#pragma once
// The live field probe ("--probe NAME"): what the rewrite path sees in the focused field of one
// running application, one fact a line, and, on request, one write experiment on that field
// that puts the field's text back afterwards. Also the lookup of a running application by a
// loose name, which the resolution diagnostics share.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/foundation/CommandLine.h"
#include "platform/Workspace.h"

namespace scrivlet::DryRun {

// The first running application (in the workspace's order) whose identifier equals the query,
// else whose name equals it, else whose name contains it, else whose identifier contains it; each
// compared lower-cased, without the invisible formatting characters some applications put in
// their names. The query is only lower-cased. An empty or blank query finds nothing.
std::optional<platform::RunningApp> findApp(std::string_view name);

// The probe: 2 without the accessibility permission, 1 when the application is not running,
// never came forward or shows no composer, else the status of the experiment run (0 without one).
// `args` is the whole command line, for the experiment options.
int probe(std::string_view appName, bool write, const CommandLine::Args& args);

}  // namespace scrivlet::DryRun
