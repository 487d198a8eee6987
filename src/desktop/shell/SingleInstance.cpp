#include "desktop/shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "core/foundation/Log.h"
#include "desktop/shell/Install.h"
#include "platform/Paths.h"

namespace scrivlet::shell {
namespace {

// The descriptors that hold the lock, one for each place that could hold it. Never closed once
// the claim is won: the lock lasts exactly as long as the process.
std::vector<int> gLockDescriptors;

std::string because(const char* what, int error) { return std::string(what) + " (" + std::strerror(error) + ")"; }

// Why the folder cannot hold the lock, or none: it must be a real folder (not a link) of this
// user's that nobody else may write in, or someone else could have put the file there.
std::optional<std::string> notPrivate(const std::filesystem::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return because("has no folder", errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0)
        return std::string("is in a folder that is not this user's alone");
    return std::nullopt;
}

// One place: held, held by another copy, or unusable (with why).
InstanceClaim claimAt(const std::string& path, std::string& why) {
    if (auto reason = notPrivate(std::filesystem::path(path).parent_path())) {
        why = *reason;
        return InstanceClaim::unusable;
    }
    // O_NONBLOCK: a FIFO planted at the path must not hang the launch in open().
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        why = because("cannot be opened", errno);
        return InstanceClaim::unusable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        why = "is not a regular file of this user";
        return InstanceClaim::unusable;
    }
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return InstanceClaim::heldByAnother;
        // A file system without locks says nothing about another copy.
        why = because("cannot be locked", error);
        return InstanceClaim::unusable;
    }
    gLockDescriptors.push_back(fd);
    return InstanceClaim::held;
}

}  // namespace

std::vector<std::string> singleInstanceLockPlaces() {
    // A name of its own: the settings store locks "<suite>.lock" in the config folder, and a flock
    // taken there by the settings' writer would wait for ever on this process's own hold.
    const std::string name = std::string(kBundleIdentifier) + ".instance";
    std::vector<std::string> places;
    if (const auto runtime = platform::runtimeDir()) places.push_back((std::filesystem::path(*runtime) / name).string());
    places.push_back((std::filesystem::path(platform::configHome()) / "Lumeno" / name).string());
    return places;
}

InstanceClaim claimSingleInstance(const std::vector<std::string>& places) {
    if (!gLockDescriptors.empty()) return InstanceClaim::held;
    // Every usable place is claimed, not only the first: a copy started without a runtime folder
    // (a login through su, a service manager's unit) looks only in the config folder, and must
    // still meet the copy that started with one.
    for (const auto& path : places) {
        // The config folder is the program's own: made when missing, for this user alone.
        platform::makeFolders(std::filesystem::path(path).parent_path().string(), 0700);
        std::string why;
        const auto claim = claimAt(path, why);
        if (claim == InstanceClaim::heldByAnother) {
            Log::line("single-instance lock " + path + " is held by another copy");
            for (const int fd : gLockDescriptors) ::close(fd);
            gLockDescriptors.clear();
            return claim;
        }
        if (claim == InstanceClaim::unusable) Log::line("single-instance lock " + path + " " + why + " — passed over");
    }
    if (!gLockDescriptors.empty()) return InstanceClaim::held;
    Log::line("single-instance lock: no place can hold it — not starting, as a second copy could not tell it is one");
    return InstanceClaim::unusable;
}

}  // namespace scrivlet::shell
