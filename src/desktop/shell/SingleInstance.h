#pragma once
// One running copy per user: the copy that holds an exclusive lock on a file in a folder of the
// user's own runs; a second copy finds it held, greets the first and quits.
//
// The places, in order: the runtime folder ($XDG_RUNTIME_DIR, which only the user can enter), then
// the program's folder in the user's config folder, each claimed: one held elsewhere means another
// copy runs, whichever environment it started with. A folder in the shared temporary folder is
// never one of them: another account could make it first, and a folder someone else made proves
// nothing about another copy. A place that cannot be used (a read-only mount, a folder that is not
// the user's alone, a file system without locks) passes the claim to the next; when none can be
// used the program does not run at all, since a copy without a lock cannot tell that it is the
// second one and would answer every trigger twice.
#include <string>
#include <vector>

namespace scrivlet::shell {

enum class InstanceClaim {
    held,           // this process holds the lock: it runs
    heldByAnother,  // another copy of this user's holds it: greet it and end
    unusable,       // no place could hold a lock: say so and end with a failure
};

// $XDG_RUNTIME_DIR/io.harborkit.scrivlet.instance when there is a runtime folder, then
// <config folder>/Lumeno/io.harborkit.scrivlet.instance.
std::vector<std::string> singleInstanceLockPlaces();

// Claims the lock at every place that can hold one (one log line for each place passed over).
// Once held the lock lasts for the life of the process and is released by the system when it
// ends; a later claim in the same process answers `held` at once.
InstanceClaim claimSingleInstance(const std::vector<std::string>& places);

}  // namespace scrivlet::shell
