// scrivlet-proxy: the local stand-in of the service, for demos and scripts/run.
//
//   scrivlet-proxy [--port N] [--prompts DIR] [--test-mode] [--verbose]
//                  [--upstream URL] [--api-key-file PATH] [--model-map FROM=TO]...
//                  [--forward-extensions] [--learn-model NAME]
//                  [--connect-timeout S] [--first-byte-timeout S]
//                  [--config PATH] [--state PATH] [--companion] [--socket PATH]
//
// --test-mode: the e-mail sign-in answers with its code, so tests sign in without mail, and the
// requests are kept (within a few MB) for a test to read.
// --upstream (or SCRIVLET_UPSTREAM) names a Messages-API model server; the key comes from
// ANTHROPIC_API_KEY or --api-key-file. With a key and no upstream the hosted model runs; with
// neither the stand-in echoes each draft back, and says so once at start.
// --verbose: a line for every answer of the model, not only for its failures.
// --first-byte-timeout S (at most 25, the default): how long the model may keep silent, for its
// first byte and then between pieces of text; tests make it short.
// --config PATH: the config file (default $XDG_CONFIG_HOME/Lumeno/service.conf, see
// ServiceConfig.h); the model's flags and variables win over it.
// --state PATH: the database of installs, accounts and synced data (default
// $XDG_DATA_HOME/Scrivlet/service.sqlite3); "--state :memory:" keeps them in memory for this run
// only, as --test-mode does unless it is given a --state.
// --companion: started by the program, which holds the other end of standard input; the stand-in
// ends when that closes (the program quit or died) as on SIGTERM.
// --socket PATH: the program's calls come over a Unix socket at PATH, in a folder only this user
// can enter; the TCP port then serves only the browser's sign-in pages.
//
// Prints its origin ("http://127.0.0.1:<port>") as the first line of standard output once it
// accepts connections, and the secret every call must carry (the program reads it from
// SCRIVLET_PROXY_SECRET) as the second; only its starter reads that pipe. Serves until it gets
// SIGINT or SIGTERM.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/text/KeyScrub.h"
#include "PromptBlocks.h"
#include "ServiceConfig.h"
#include "ServiceStore.h"
#include "StandIn.h"
#include "UpstreamConfig.h"
#include "core/text/OutsideText.h"

namespace {

int usage() {
    std::cerr << "usage: scrivlet-proxy [--port N] [--prompts DIR] [--test-mode] [--verbose] [--upstream URL]\n"
                 "                      [--api-key-file PATH] [--model-map FROM=TO]... [--forward-extensions]\n"
                 "                      [--learn-model NAME] [--connect-timeout S] [--first-byte-timeout S]\n"
                 "                      [--config PATH] [--state PATH|:memory:] [--companion] [--socket PATH]\n";
    return 2;
}

constexpr const char* kInMemory = ":memory:";

// Ends the stand-in as SIGTERM does once standard input reaches its end: the program that started
// it holds the other end, and the kernel closes it however that program ends.
void endWithStandardInput() {
    std::thread([] {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0 || (n < 0 && errno == EINTR)) continue;
            break;
        }
        ::kill(::getpid(), SIGTERM);
    }).detach();
}

// Connections other processes hold open on the TCP port each take a descriptor; at the usual soft
// limit of 1,024 they would leave none for the program's own calls on the socket.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace scrivlet::proxy;
    int port = 0;
    std::string folder = defaultPromptsFolder();
    bool testMode = false;
    bool verbose = false;
    UpstreamFlags flags;
    std::optional<std::string> configPath;
    std::optional<std::string> statePath;
    bool companion = false;
    std::string socketPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (!end || *end || value < 0 || value > 65535) return usage();
            port = static_cast<int>(value);
        } else if (arg == "--prompts" && i + 1 < argc) {
            folder = argv[++i];
        } else if (arg == "--test-mode") {
            testMode = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--upstream" && hasValue) {
            flags.upstream = argv[++i];
        } else if (arg == "--api-key-file" && hasValue) {
            flags.keyFile = argv[++i];
        } else if (arg == "--model-map" && hasValue) {
            flags.modelMaps.push_back(argv[++i]);
        } else if (arg == "--forward-extensions") {
            flags.forwardExtensions = true;
        } else if (arg == "--learn-model" && hasValue) {
            flags.learnModel = argv[++i];
        } else if (arg == "--connect-timeout" && hasValue) {
            flags.connectSeconds = argv[++i];
        } else if (arg == "--first-byte-timeout" && hasValue) {
            flags.firstByteSeconds = argv[++i];
        } else if (arg == "--config" && hasValue) {
            configPath = argv[++i];
        } else if (arg == "--state" && hasValue) {
            statePath = argv[++i];
        } else if (arg == "--companion") {
            companion = true;
        } else if (arg == "--socket" && hasValue) {
            socketPath = argv[++i];
        } else if (arg.starts_with("--api-key")) {
            // Never echoed: the argument may be the key itself.
            std::cerr << "scrivlet-proxy: the key is not taken on the command line, where every user's process list "
                         "shows it: export " << kKeyVariable << " or use --api-key-file PATH\n";
            return 2;
        } else {
            return usage();
        }
    }

    const Environment environment = processEnvironment();
    UpstreamChoice upstream = chooseUpstream(flags, environment);
    if (!upstream.error.empty()) {
        std::cerr << "scrivlet-proxy: " << upstream.error << "\n";
        return 2;
    }
    // The file's settings are under the flags and variables; what it gets wrong is said and left
    // out, and the stand-in starts all the same (echoing when no model is left).
    const std::string config = configPath.value_or(defaultConfigPath());
    const ServiceConfig settings = readServiceConfig(config, configPath.has_value());
    for (const auto& problem : settings.problems) std::cerr << "scrivlet-proxy: " << config << " " << problem << "\n";
    std::string refusal;
    if (settings.found) {
        UpstreamChoice configured = chooseUpstream(withConfig(flags, settings, environment), environment);
        if (configured.error.empty()) {
            upstream = std::move(configured);
        } else {
            std::cerr << "scrivlet-proxy: " << config << ": " << configured.error << "; its model settings are left out\n";
            refusal = configured.error;
        }
    }

    const PromptBlocks PROMPT_BLOCKS = PromptBlocks::load(folder);
    // A team's shared rules reach its members' prompts under this heading, which says they come
    // before the person's own rules and profile; without it that precedence would be lost.
    if (PROMPT_BLOCKS["team-rules-head"].empty()) {
        std::cerr << "scrivlet-proxy: no team-rules-head block in " << folder << "\n";
    }

    // Each of the serving threads would otherwise grow a memory arena of its own as it first
    // serves, and a stand-in that runs for months would hold them all.
    mallopt(M_ARENA_MAX, 2);
    // A model server or a program that hangs up mid-write fails that write; it must not end the
    // stand-in (the HTTP client is told to raise no signals of its own).
    std::signal(SIGPIPE, SIG_IGN);
    // Signals are taken by sigwait below, not by whichever thread they happen to hit.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Every line the stand-in writes goes through here: the model server's words reach them, so
    // each is one line, its control characters escaped, and without the key.
    const scrivlet::text::KeyScrub scrub(upstream.options.apiKey);
    const auto log = [scrub](const std::string& line) {
        std::cerr << scrivlet::text::oneLine(scrub(line)) + "\n" << std::flush;
    };
    const std::string state = statePath.value_or(testMode ? kInMemory : defaultStatePath());
    std::shared_ptr<ServiceStore> store;
    bool afresh = false;
    std::string keptAs;
    if (state != kInMemory) {
        auto opened = ServiceStore::open(state, log);
        if (!opened.store) {
            std::cerr << "scrivlet-proxy: " << opened.error << "\n";
            return 1;
        }
        store = std::move(opened.store);
        afresh = opened.afresh;
        keptAs = opened.keptAs;
    }

    Options options;
    options.store = store;
    options.blocks = PROMPT_BLOCKS;
    options.accounts.testMode = testMode;
    options.keepBodies = testMode;
    options.upstream = upstream.options;
    // The program says why it echoes though the person set a model up.
    options.echoReason = echoReason(config, settings, refusal);
    options.startedAfresh = afresh;
    options.stateKeptAs = keptAs;
    options.verbose = verbose;
    options.log = log;
    options.socketPath = socketPath;
    raiseDescriptorLimit();
    StandIn standIn(options);
    try {
        standIn.start(port);
    } catch (const std::exception& e) {
        std::cerr << "scrivlet-proxy: " << e.what() << "\n";
        return 1;
    }
    std::cout << standIn.origin() << "\n" << standIn.secret() << std::endl;
    std::cerr << "scrivlet-proxy: serving " << PROMPT_BLOCKS.size() << " prompt blocks from " << folder << "\n";
    std::cerr << "scrivlet-proxy: keeping installs, accounts and synced data "
              << (store ? "in " + store->path() : std::string("in memory only")) << "\n";
    std::cerr << modelLine(upstream, config) << std::endl;
    if (companion) endWithStandardInput();

    int signal = 0;
    sigwait(&stopSignals, &signal);
    standIn.stop();
    return 0;
}
