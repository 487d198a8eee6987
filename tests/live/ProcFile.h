#pragma once
// Reading a /proc file of another process, which may end while it is read.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace scrivlet::live {

// The whole of the file, or what was read before the process went away (read() then fails with
// ESRCH, which a stream buffer iterator would throw out of).
inline std::string procFile(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

}  // namespace scrivlet::live
