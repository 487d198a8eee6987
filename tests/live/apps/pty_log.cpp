// pty_log: preloaded into a shell (LD_PRELOAD, with PTY_LOG naming a file), it appends every byte
// the shell reads from its terminal to that file, unchanged, as the shell gets it: what a program
// sent to the terminal shows there as the keys the shell received. Only reads of a terminal are
// logged; the shell should unset LD_PRELOAD so that the programs it runs log nothing.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// The log's name, copied once: a shell keeps its variables itself and may free what getenv gave.
const char* logPath() {
    static char path[4096] = {};
    static const bool read = [] {
        if (const char* named = std::getenv("PTY_LOG")) std::strncpy(path, named, sizeof path - 1);
        return true;
    }();
    (void)read;
    return path[0] ? path : nullptr;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
    const ssize_t got = real(fd, buffer, count);
    const char* path = logPath();
    if (got > 0 && path && ::isatty(fd)) {
        const int log = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (log >= 0) {
            (void)!::write(log, buffer, static_cast<size_t>(got));
            ::close(log);
        }
    }
    return got;
}
