#pragma once
// One running copy per user: the copy that holds an exclusive lock on a file in the user's
// runtime folder runs; a second copy finds it held, greets the first and quits.
//
// The lock lives in $XDG_RUNTIME_DIR, which only the user can enter, so no other account can
// create the file first or hold it. Without a runtime folder it falls back to the temporary
// folder, where the file is opened without following a planted link and used only when it is
// this user's own regular file.
#include <string>

namespace scrivlet::shell {

// $XDG_RUNTIME_DIR/io.harborkit.scrivlet.lock, else the same name in the temporary folder.
std::string singleInstanceLockPath();

// True when this process may run: it now holds the lock (kept for the life of the process and
// released by the system when it ends), or the lock cannot be opened or taken (one log line: a
// copy never refuses to run over a file it cannot use). False when another process holds it.
bool claimSingleInstance(const std::string& path);

}  // namespace scrivlet::shell
