#pragma once
// One running copy per user: a lock file in the user's runtime folder, held for the life of the
// process.
#include <string>

namespace scrivlet::shell {

// $XDG_RUNTIME_DIR/io.harborkit.scrivlet.lock, else in the temporary folder, joined with a separator.
std::string singleInstanceLockPath();
// True when this process may run: the lock is held (kept for the life of the process) or cannot
// be opened (one log line); false when another process holds it.
bool claimSingleInstance(const std::string& path);

}  // namespace scrivlet::shell
