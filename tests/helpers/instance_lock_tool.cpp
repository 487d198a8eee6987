// A second copy of the program for the single-instance tests (the test binary must not fork).
//
//   instance_lock_tool <path>   claims the lock; prints "claimed" or "refused", then holds what it
//                               got until its standard input ends
// Exits 0 after a claim and 3 after a refusal.
#include <unistd.h>

#include <cstdio>

#include "desktop/shell/SingleInstance.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: instance_lock_tool <path>\n", stderr);
        return 2;
    }
    const bool claimed = scrivlet::shell::claimSingleInstance(argv[1]);
    std::puts(claimed ? "claimed" : "refused");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return claimed ? 0 : 3;
}
