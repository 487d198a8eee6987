#include "desktop/shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/foundation/Log.h"
#include "platform/Paths.h"

namespace scrivlet::shell {

std::string singleInstanceLockPath() {
    return platform::runtimeDir().value_or(platform::tempDir()) + "/io.harborkit.scrivlet.lock";
}

bool claimSingleInstance(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::line("single instance: cannot open the lock at " + path + " — running without it");
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true;  // the descriptor stays open, and so locked, until the process ends
}

}  // namespace scrivlet::shell
