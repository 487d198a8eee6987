// A second copy of the program for the single-instance tests (the test binary must not fork).
//
//   instance_lock_tool [--then-save] <place>...
//       claims the lock at every usable place; prints "held", "another" or "unusable", then keeps
//       what it got until its standard input ends. With --then-save, a claim that is held is
//       followed by a settings write in the program's own suite (in $XDG_CONFIG_HOME), as the
//       program makes at its start, and the line says "held saved" or "held unsaved".
// Exits 0 after a claim, 3 when another copy holds it and 4 when no place could hold it.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/shell/Install.h"
#include "desktop/shell/SingleInstance.h"
#include "platform/Defaults.h"

int main(int argc, char** argv) {
    int first = 1;
    const bool thenSave = argc > 1 && std::strcmp(argv[1], "--then-save") == 0;
    if (thenSave) ++first;
    if (argc <= first) {
        std::fputs("usage: instance_lock_tool [--then-save] <place>...\n", stderr);
        return 2;
    }
    using scrivlet::shell::InstanceClaim;
    const auto claim = scrivlet::shell::claimSingleInstance(std::vector<std::string>(argv + first, argv + argc));
    std::string answer = claim == InstanceClaim::held ? "held" : claim == InstanceClaim::heldByAnother ? "another" : "unusable";
    if (thenSave && claim == InstanceClaim::held) {
        using scrivlet::platform::Defaults;
        Defaults(Defaults::store(), std::string(scrivlet::kBundleIdentifier)).setBool("instanceProbe", true);
        answer += scrivlet::platform::unsavedSettings() ? " unsaved" : " saved";
    }
    std::puts(answer.c_str());
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return claim == InstanceClaim::held ? 0 : claim == InstanceClaim::heldByAnother ? 3 : 4;
}
