#pragma once
// Keeps the person's data in step with the account service: who owns the data on the service
// (the install while nobody is signed in, else the account), the statistics, the personal rules
// and the learnt profile. Every sync is a debounced job somebody asked for; a job runs passes one
// at a time, and requests that come while a pass runs cause exactly one more.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/prompts/AccountHooks.h"
#include "core/prompts/Rules.h"

namespace scrivlet::AccountData {

inline constexpr const char* kChanged = "io.harborkit.scrivlet.accountDataChanged";
inline constexpr const char* kSnapshotKey = "data.stats.snapshot";
inline constexpr const char* kForgetProfileKey = "data.forget.profile";
inline constexpr const char* kProfilePushedKey = "data.profile.pushed";
inline constexpr const char* kProfileServerUpdatedKey = "data.profile.serverUpdated";

enum class Job { refresh, profile };
enum class Mode { first, switched, same };

// Once per process: follows account changes and asks for a first pass.
void start();
// Asks for a pass of this job after the delay; a later request of the same job replaces it.
void schedule(Job job, double after);
void scheduleRefresh(double after);
// Asks for a pass of this job `after` seconds from now, replacing the one waiting, but never later
// than `atMost` seconds after the oldest request still waiting: requests that keep coming (a
// rewrite every second) make one pass when they settle, or one every `atMost` seconds.
void scheduleSettled(Job job, double after, double atMost);
// Runs passes until none is asked for; a caller that comes while a pass runs returns after the
// extra pass it asked for. Blocks the calling thread (never call it on the main thread).
void refresh();
std::optional<std::string> owner();
// Posts kChanged on the main queue.
void announce();

bool putRules(const std::vector<Rule>& rules);
// Why the rules kept with the account were not taken this run (the service could not read them),
// for the rules' window to say; none once a pass read them.
std::optional<std::string> rulesTrouble();
void syncRules(Mode mode);

// The learnt profile (the memory's account copy, an opaque JSON document).
void scheduleProfilePush();  // 20 s later, when an owner is known
void putProfile(const std::optional<std::string>& document);
void adopt(const std::optional<std::string>& document, const std::optional<std::string>& updated, bool newOwner);
void syncProfile(Mode mode);
// Deletes the account's copy when forgetting the memory asked for it; step of a pass.
void forgetProfileIfAsked();
bool isAdopting();

// Fills the seams the rules and the memory left for the account.
void installHooks();

namespace testing {
// Where a due job runs its passes: a detached thread unless a test takes them.
void setPassRunner(std::function<void(std::function<void()>)> runner);
void reset();
}  // namespace testing

}  // namespace scrivlet::AccountData
