// Signs in one install after another on a stand-in that keeps its state in the file named, and
// prints the number of each sign-in once it is saved: the store's test kills it mid-way and checks
// that every sign-in it printed is still there.
#include <cstdio>
#include <string>

#include "ServiceStore.h"
#include "StandIn.h"

int main(int argc, char** argv) {
    using namespace scrivlet::proxy;
    if (argc != 2) return 2;
    auto opened = ServiceStore::open(argv[1], {});
    if (!opened.store) {
        std::fprintf(stderr, "%s\n", opened.error.c_str());
        return 1;
    }
    Options options;
    options.store = opened.store;
    options.keepBodies = false;
    StandIn standIn(options);
    for (long i = 0;; ++i) {
        const std::string n = std::to_string(i);
        standIn.accounts().signIn("token-" + n, "user" + n + "@example.org");
        std::printf("%ld\n", i);
        std::fflush(stdout);
    }
}
