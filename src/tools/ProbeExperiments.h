#pragma once
// The write experiments the field probe runs at the end of its report (inside the tools only).
#include <string>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/CommandLine.h"
#include "core/foundation/Models.h"
#include "platform/Accessibility.h"
#include "platform/Workspace.h"

namespace scrivlet::DryRun {

// What the report found, handed to the experiment.
struct ProbedField {
    platform::RunningApp app;
    std::string askedName;  // the name the probe was asked for
    const Composer& composer;
    const AppProfile& profile;
};

// The write target of every write and undo of the experiments: the application's process and
// its name ("app" when it has none).
WriteTarget writeTarget(const platform::RunningApp& app);

// Each prints its lines and answers the probe's status.
int selectAllTest(const ProbedField& field);
int compareFlavours(const ProbedField& field);
int writeLines(const ProbedField& field);
int writeCycles(const ProbedField& field, const CommandLine::Args& args);

// One write of a marker text into the composer and its undo; true when the field then reads as
// it did before.
bool writeCycle(const platform::RunningApp& app, const Composer& composer);

}  // namespace scrivlet::DryRun
