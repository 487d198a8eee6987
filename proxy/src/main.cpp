// scrivlet-proxy: the local stand-in of the service, for demos and scripts/run.
//
//   scrivlet-proxy [--port N] [--prompts DIR] [--test-mode]
//
// --test-mode: the e-mail sign-in answers with its code, so tests sign in without mail.
//
// Prints its origin ("http://127.0.0.1:<port>") as the first line of standard output once it
// accepts connections, and serves until it gets SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "PromptBlocks.h"
#include "StandIn.h"

namespace {

int usage() {
    std::cerr << "usage: scrivlet-proxy [--port N] [--prompts DIR] [--test-mode]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace scrivlet::proxy;
    int port = 0;
    std::string folder = defaultPromptsFolder();
    bool testMode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (!end || *end || value < 0 || value > 65535) return usage();
            port = static_cast<int>(value);
        } else if (arg == "--prompts" && i + 1 < argc) {
            folder = argv[++i];
        } else if (arg == "--test-mode") {
            testMode = true;
        } else {
            return usage();
        }
    }

    const PromptBlocks PROMPT_BLOCKS = PromptBlocks::load(folder);
    // A team's shared rules reach its members' prompts under this heading, which says they come
    // before the person's own rules and profile; without it that precedence would be lost.
    if (PROMPT_BLOCKS["team-rules-head"].empty()) {
        std::cerr << "scrivlet-proxy: no team-rules-head block in " << folder << "\n";
    }

    // Signals are taken by sigwait below, not by whichever thread they happen to hit.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Options options;
    options.blocks = PROMPT_BLOCKS;
    options.accounts.testMode = testMode;
    StandIn standIn(options);
    try {
        standIn.start(port);
    } catch (const std::exception& e) {
        std::cerr << "scrivlet-proxy: " << e.what() << "\n";
        return 1;
    }
    std::cout << standIn.origin() << std::endl;
    std::cerr << "scrivlet-proxy: serving " << PROMPT_BLOCKS.size() << " prompt blocks from " << folder << "\n";

    int signal = 0;
    sigwait(&stopSignals, &signal);
    standIn.stop();
    return 0;
}
