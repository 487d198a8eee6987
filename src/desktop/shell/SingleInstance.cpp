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

// The descriptor that holds the lock. Never closed: the lock lasts exactly as long as the process.
int gLockDescriptor = -1;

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
    gLockDescriptor = fd;
    return InstanceClaim::held;
}

}  // namespace

std::vector<std::string> singleInstanceLockPlaces() {
    const std::string name = std::string(kBundleIdentifier) + ".lock";
    std::vector<std::string> places;
    if (const auto runtime = platform::runtimeDir()) places.push_back((std::filesystem::path(*runtime) / name).string());
    places.push_back((std::filesystem::path(platform::configHome()) / "Lumeno" / name).string());
    return places;
}

InstanceClaim claimSingleInstance(const std::vector<std::string>& places) {
    if (gLockDescriptor >= 0) return InstanceClaim::held;
    for (const auto& path : places) {
        // The config folder is the program's own: made when missing, for this user alone.
        platform::makeFolders(std::filesystem::path(path).parent_path().string(), 0700);
        std::string why;
        const auto claim = claimAt(path, why);
        if (claim != InstanceClaim::unusable) return claim;
        Log::line("single-instance lock " + path + " " + why + " — trying the next place");
    }
    Log::line("single-instance lock: no place can hold it — not starting, as a second copy could not tell it is one");
    return InstanceClaim::unusable;
}

}  // namespace scrivlet::shell
