// A stand-in on the state file named whose disk fills up when the test says so: it signs an install
// in as the owner of a team, prints its origin, its secret and that install's token, and at the
// line "full" on its standard input lets no file of this process grow past its first byte (as a
// full disk does, without a mount) and answers "full". It ends when its input closes. The store's
// test drives it from outside (the test binary must not fork).
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "ServiceStore.h"
#include "StandIn.h"

int main(int argc, char** argv) {
    using namespace scrivlet::proxy;
    if (argc != 2) return 2;
    auto opened = ServiceStore::open(argv[1], [](const std::string& line) { std::cerr << line << "\n"; });
    if (!opened.store) {
        std::cerr << opened.error << "\n";
        return 1;
    }
    Options options;
    options.store = opened.store;
    options.keepBodies = false;
    StandIn standIn(options);
    standIn.start();
    const std::string token = standIn.registerInstall("desk", "Linux");
    standIn.accounts().makeTeam("team-1", "ana@example.org");
    standIn.accounts().signIn(token, "ana@example.org");
    std::cout << standIn.origin() << "\n" << standIn.secret() << "\n" << token << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "full") continue;
        // A write past the limit fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
        std::cout << "full" << std::endl;
    }
    standIn.stop();
    return 0;
}
