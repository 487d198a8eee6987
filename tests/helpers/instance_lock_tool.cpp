// A second copy of the program for the single-instance tests (the test binary must not fork).
//
//   instance_lock_tool <place>...   claims the lock at the first usable place; prints "held",
//                                   "another" or "unusable", then keeps what it got until its
//                                   standard input ends
// Exits 0 after a claim, 3 when another copy holds it and 4 when no place could hold it.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/shell/SingleInstance.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: instance_lock_tool <place>...\n", stderr);
        return 2;
    }
    using scrivlet::shell::InstanceClaim;
    const auto claim = scrivlet::shell::claimSingleInstance(std::vector<std::string>(argv + 1, argv + argc));
    std::puts(claim == InstanceClaim::held ? "held" : claim == InstanceClaim::heldByAnother ? "another" : "unusable");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return claim == InstanceClaim::held ? 0 : claim == InstanceClaim::heldByAnother ? 3 : 4;
}
