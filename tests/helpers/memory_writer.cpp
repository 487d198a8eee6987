// A process that keeps changing the writing memory until it is killed, for the test that kills a
// writer mid-save (the test binary is multi-threaded and must not fork). Settings live in memory.
//
//   memory_writer <file>    records one draft after another into the memory at <file>, printing
//                           "saved <n>" after each save
#include <cstdio>
#include <memory>
#include <string>

#include "core/memory/Memory.h"
#include "platform/Defaults.h"

int main(int argc, char** argv) {
    using namespace scrivlet;
    if (argc != 2) {
        std::fputs("usage: memory_writer <file>\n", stderr);
        return 2;
    }
    platform::Defaults::installStore(std::make_shared<platform::MemoryDefaultsStore>());
    Memory::setFileOverride(std::string(argv[1]));
    // Long drafts, so a save takes long enough to be cut in the middle.
    std::string filler;
    while (filler.size() < 560) filler += "the kelp build for the QA pass, caf\u00E9 \U0001F389 ";
    for (long n = 1;; ++n) {
        Memory::record(std::to_string(n) + " " + filler, "Slack", "Chat", std::nullopt, std::nullopt, 1,
                       {"note " + std::to_string(n % 500)});
        Memory::notePickedTone(1 + 2 * static_cast<int>(n % 3), "App " + std::to_string(n % 80));
        std::printf("saved %ld\n", n);
        std::fflush(stdout);
    }
}
