// What the live benches of the running program share: a scratch folder, the service stand-in in
// test mode, and this machine's install registered and signed in there, so the program started
// afterwards comes up signed in.
#pragma once

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "LiveApps.h"
#include "ProgramRun.h"
#include "StandIn.h"
#include "TrayHost.h"
#include "core/account/Account.h"
#include "core/account/ServiceOrigin.h"
#include "core/memory/MemoryStore.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "backends/x11/SecretServiceStore.h"

namespace scrivlet::live {

struct SignedIn {
    std::string folder;
    std::unique_ptr<proxy::StandIn> standIn;
    std::string token;

    // Null (with a line on stderr naming the bench) when the stand-in or the sign-in fails.
    static std::unique_ptr<SignedIn> start(const char* bench) {
        auto s = std::make_unique<SignedIn>();
        std::string pattern = std::string("/tmp/") + bench + "-XXXXXX";
        if (!mkdtemp(pattern.data())) return nullptr;
        s->folder = pattern;
        proxy::Options options;
        options.blocks = proxy::PromptBlocks::load(proxy::defaultPromptsFolder());
        options.accounts.testMode = true;
        s->standIn = std::make_unique<proxy::StandIn>(options);
        s->standIn->start();
        setenv("SCRIVLET_PROXY_ORIGIN", s->standIn->origin().c_str(), 1);
        setenv(Account::kSecretVariable, s->standIn->secret().c_str(), 1);
        Account::resetOriginForTesting();
        Account::installStore(x11::makeSecretStore());
        s->token = Account::ensureRegistered();
        if (s->token.empty() || !signInWithEmailCode(s->standIn->port(), s->token, "bench@example.org")) {
            std::fprintf(stderr, "%s: could not register and sign in at the stand-in\n", bench);
            return nullptr;
        }
        markOnboardingSeen();
        return s;
    }
};

// The writing memory made with the profile's one-time reveal already shown: the reveal would
// otherwise open in front of the application after the first rewrites and take the keyboard.
inline void revealShown() {
    const std::string memoryFile = platform::dataHome() + "/Scrivlet/memory.json";
    std::filesystem::create_directories(std::filesystem::path(memoryFile).parent_path());
    Memory::Store memory;
    memory.hasRevealed = true;
    std::ofstream(memoryFile) << Memory::encodeStore(memory);
}
// The typing pill on, as every user has it, and the reveal already shown.
inline void pillOnRevealShown() {
    platform::Defaults::standard().setBool("showTypingPill", true);
    revealShown();
}

// What the benches of the running program start from: signed in, the tests' tray up, the pill on
// and the reveal shown. Null (with a line on stderr naming the bench) when any of it fails.
struct TrayedSession {
    std::unique_ptr<SignedIn> session;
    std::unique_ptr<TrayHost> tray;

    static std::optional<TrayedSession> start(const char* bench) {
        TrayedSession s{SignedIn::start(bench), nullptr};
        if (!s.session) return std::nullopt;
        s.tray = TrayHost::start(s.session->folder);
        if (!s.tray) {
            std::fprintf(stderr, "%s: the tray host did not start\n", bench);
            return std::nullopt;
        }
        pillOnRevealShown();
        return s;
    }
    // The program started at login with its log in the bench's folder, once it is armed.
    std::unique_ptr<ProgramRun> armedProgram(const char* bench, const std::string& logName) const {
        const std::string log = session->folder + "/" + logName;
        auto run = ProgramRun::start(log, {}, kAtLogin);
        if (!run || !waitUntil([&] { return readWhole(log).find("app is armed") != std::string::npos; }, 30)) {
            std::fprintf(stderr, "%s: the program did not arm\n", bench);
            return nullptr;
        }
        return run;
    }
};

// The GTK 3 test application in front with its entry focused, where the benches rewrite; none
// (with a line on stderr naming the bench) when it did not come up so.
struct FocusedEntry {
    std::unique_ptr<LiveApp> app;
    platform::AXElement entry;

    static std::optional<FocusedEntry> start(const char* bench) {
        auto app = LiveApp::start(AppKind::gtk);
        const auto entry = app && app->activate(30) ? app->focused() : std::nullopt;
        if (!entry) {
            std::fprintf(stderr, "%s: the GTK 3 test application did not come up with its entry focused\n", bench);
            return std::nullopt;
        }
        return FocusedEntry{std::move(app), *entry};
    }
};

// The right Control double-tapped, each tap held as a person holds it, until the program follows a
// trigger in its log (`log`, read from `from` on): a tap in its first moments is refused while it
// settles, and a busy machine may stretch a double tap past what counts as one. False when five
// double taps were not followed.
inline bool tapUntilFollowed(const std::string& log, std::size_t from) {
    const auto since = [&] {
        const std::string text = readWhole(log);
        return text.substr(std::min(from, text.size()));
    };
    for (int tap = 0; tap < 5; ++tap) {
        const std::size_t refused = occurrences(since(), "still settling");
        doubleTapRightControl(50);
        if (waitUntil([&] { return since().find("  app=") != std::string::npos ||
                                   occurrences(since(), "still settling") > refused; }, 5) &&
            occurrences(since(), "still settling") == refused)
            return true;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return false;
}

// Ends the program as a session would, and says whether it ended within 10 s.
inline bool quit(ProgramRun& run) {
    kill(run.pid(), SIGTERM);
    return run.waitForEnd(10).has_value();
}

}  // namespace scrivlet::live
