#pragma once
// The fixed figures the dashboard renders and the main-window shot are posed with, in place of
// whatever this machine holds: the sample memory on a throw-away file, a few settings pinned in the
// volatile overlay, sample statistics and still charts. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/CommandLine.h"
#include "modes/MemoryRender.h"
#include "modes/PinnedSettings.h"

namespace scrivlet::modes::DashboardSample {

// The argument after the first "--state"; none when it is absent or last.
std::optional<std::string> stateArgument(const CommandLine::Args& args);
// stateArgument, else "counted".
std::string defaultState(const CommandLine::Args& args);

// The statistics' daily counts for a list whose last element is today's, the one before it
// yesterday's, and so on: "yyyy-MM-dd" in local time → count, zeros included.
std::map<std::string, long long> days(const std::vector<long long>& counts);

// One pose. Destroying it (or calling restore) puts the overlay back as it was, removes the
// temporary memory file, points the memory at its normal file and clears the statistics preview.
// The charts stay still.
class Pose {
public:
    explicit Pose(const std::string& state);
    ~Pose();
    Pose(const Pose&) = delete;
    Pose& operator=(const Pose&) = delete;

    void restore();
    // The temporary memory file of this pose.
    const std::string& memoryFile() const;

private:
    std::unique_ptr<MemoryRender::TemporaryMemory> memory_;
    std::unique_ptr<PinnedSettings> settings_;
    std::string memoryFile_;
};

// Poses the sample for the state ("empty", "tighter", "member"; any other as "counted").
std::unique_ptr<Pose> pose(const std::string& state);

}  // namespace scrivlet::modes::DashboardSample
