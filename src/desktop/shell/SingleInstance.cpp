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

}  // namespace

std::string singleInstanceLockPath() {
    const std::filesystem::path folder = platform::runtimeDir().value_or(platform::tempDir());
    return (folder / (std::string(kBundleIdentifier) + ".lock")).string();
}

bool claimSingleInstance(const std::string& path) {
    // O_NONBLOCK: a FIFO planted at the path must not hang the launch in open().
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return runWithoutLock(path, std::string("cannot be opened (") + std::strerror(errno) + ")");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return runWithoutLock(path, "is not a regular file of this user");
    }
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return false;
        // A file system without locks says nothing about another copy.
        return runWithoutLock(path, std::string("cannot be locked (") + std::strerror(error) + ")");
    }
    gLockDescriptor = fd;
    return true;
}

}  // namespace scrivlet::shell
