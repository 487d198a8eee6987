#include "desktop/shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/foundation/Log.h"
#include "desktop/shell/Install.h"
#include "platform/Paths.h"

namespace scrivlet::shell {
namespace {

// The descriptor that holds the lock. Never closed: the lock lasts exactly as long as the process.
int gLockDescriptor = -1;

bool runWithoutLock(const std::string& path, const std::string& why) {
    Log::line("single-instance lock " + path + " " + why + " — running without it");
    return true;
}

// In the user's own folder nobody else can make the lock unusable, so a lock that cannot be had
// there is not run over: that would let two copies answer every trigger.
bool refuseWithoutLock(const std::string& path, const std::string& why) {
    Log::line("single-instance lock " + path + " " + why + " — not starting a second copy");
    return false;
}

std::filesystem::path fallbackFolder() {
    return std::filesystem::path(platform::tempDir()) / ("scrivlet-" + std::to_string(::geteuid()));
}

// The fallback folder, made when missing: a real folder (not a link) of this user's that no one
// else may enter.
bool ownFolder(const std::filesystem::path& folder, std::string& why) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = std::string("cannot have its folder made (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        why = "is in a folder that is not this user's alone";
        return false;
    }
    return true;
}

}  // namespace

std::string singleInstanceLockPath() {
    const std::filesystem::path folder = platform::runtimeDir().value_or(fallbackFolder().string());
    return (folder / (std::string(kBundleIdentifier) + ".lock")).string();
}

bool claimSingleInstance(const std::string& path) {
    const std::filesystem::path fallback = fallbackFolder();
    const bool strict = std::filesystem::path(path).parent_path() == fallback;
    const auto without = strict ? refuseWithoutLock : runWithoutLock;
    if (strict) {
        std::string why;
        if (!ownFolder(fallback, why)) return refuseWithoutLock(path, why);
    }
    // O_NONBLOCK: a FIFO planted at the path must not hang the launch in open().
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return without(path, std::string("cannot be opened (") + std::strerror(errno) + ")");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return without(path, "is not a regular file of this user");
    }
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return false;
        // A file system without locks says nothing about another copy.
        return without(path, std::string("cannot be locked (") + std::strerror(error) + ")");
    }
    gLockDescriptor = fd;
    return true;
}

}  // namespace scrivlet::shell
