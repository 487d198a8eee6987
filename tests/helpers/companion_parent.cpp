// A program that starts its companion as the interactive program does, prints the companion's
// process id, and then waits to be killed: the companion tests kill it with SIGKILL and watch the
// companion end (the test binary is multi-threaded and must not fork).
//
//   companion_parent <stand-in executable>
#include <unistd.h>

#include <cstdio>

#include "core/account/Companion.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    scrivlet::Account::Companion companion(argv[1], [](auto) {}, [](const std::string&) {});
    if (companion.start()) return 1;
    std::printf("%d\n", static_cast<int>(companion.pid()));
    std::fflush(stdout);
    for (;;) ::pause();
}
