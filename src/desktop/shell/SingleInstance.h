#pragma once
// One running copy per user: the copy that holds an exclusive lock on a file in the user's
// runtime folder runs; a second copy finds it held, greets the first and quits.
//
// The lock lives in $XDG_RUNTIME_DIR, which only the user can enter, so no other account can
// create the file first or hold it. Without a runtime folder it lives in a folder of the user's
// own in the temporary folder ("scrivlet-<uid>", mode 0700, its owner checked), never in the
// shared temporary folder itself, where another account could plant the file first.
#include <string>

namespace scrivlet::shell {

// $XDG_RUNTIME_DIR/io.harborkit.scrivlet.lock, else the same name in <temporary folder>/scrivlet-<uid>.
std::string singleInstanceLockPath();

// True when this process may run: it now holds the lock (kept for the life of the process and
// released by the system when it ends), or a lock in the runtime folder cannot be opened or taken
// (one log line: a copy does not refuse to run over a file it cannot use there). False when
// another process holds it, and when a lock in the fallback folder cannot be had (one log line):
// that folder must be the user's alone, or the lock proves nothing.
bool claimSingleInstance(const std::string& path);

}  // namespace scrivlet::shell
