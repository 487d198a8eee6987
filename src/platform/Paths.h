#pragma once
// Where things live on disk (the XDG base-directory rules), and the file primitives the stores
// share: an atomic writer, a bounded reader, and a way to keep a damaged file aside.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::platform {

// Only absolute environment values count: a relative $XDG_* (or $HOME, $TMPDIR) is ignored, as
// the XDG rules say.
std::string home();                       // $HOME, else the password database, else "/"
std::string configHome();                 // $XDG_CONFIG_HOME, else ~/.config
std::string dataHome();                   // $XDG_DATA_HOME, else ~/.local/share
std::string stateHome();                  // $XDG_STATE_HOME, else ~/.local/state
std::optional<std::string> runtimeDir();  // $XDG_RUNTIME_DIR; none when unset or relative
std::string tempDir();                    // $TMPDIR, else /tmp

// Creates the folder and any missing parents, new ones with `mode`. True when it exists after.
bool makeFolders(const std::string& path, mode_t mode = 0700);

// A new folder that only this user can enter ("<prefix>-XXXXXX", mode 0700), in the runtime folder
// when there is one, else in the temporary folder; none when it cannot be made. Its path stays
// short enough for a Unix socket's address inside it.
std::optional<std::string> makePrivateFolder(std::string_view prefix);

// Removes this user's folders that makePrivateFolder("<prefix>") made in the same places (a real
// folder of this user's, closed to others, named "<prefix>-XXXXXX"), with the files they hold, when
// `spent` answers true for one: those a program left when it was killed. Answers how many went.
std::size_t removeSpentPrivateFolders(std::string_view prefix, const std::function<bool(const std::string&)>& spent);

// Writes the bytes to "<path>.tmp-<pid>-<n>" in the same folder, fsyncs it, renames it over
// `path` and fsyncs the folder, so a reader sees either the old file or the whole new one.
// The file gets `mode` (regardless of the umask). False (and no temporary file left, errno telling
// why) on failure.
bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0600);

// Removes the temporary files of `path` that writers left when they were killed mid-save: those
// whose writer process no longer exists. A file of this process or of a live process (which may
// be about to rename it) is never touched; one of a process id reused since is left for later.
// Answers how many were removed.
std::size_t removeDeadWritersTemporaries(const std::string& path);

// Flushes the folder's entries to disk, so that a rename or removal in it survives a crash.
// Errors are ignored.
void fsyncFolder(const std::string& folder);

// Writes every byte to the descriptor, retrying short and interrupted writes. False on an error.
bool writeAll(int fd, std::string_view bytes);

// The whole file, or none when it cannot be opened or read, or holds more than maxBytes.
std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes);
// The same from an open descriptor, read from its current offset.
std::optional<std::string> readFd(int fd, std::size_t maxBytes);

// Renames the file to "<path>.unreadable-<UTC time like 20261212T140509Z>" (with "-2", "-3"...
// when that name is taken) and answers the new path; empty when the rename failed. The time
// comes from Clock::current().
std::string keepAsideUnreadable(const std::string& path);

// "20261212T140509Z" for the given wall time (UTC).
std::string compactUtcStamp(std::chrono::system_clock::time_point t);

}  // namespace scrivlet::platform
